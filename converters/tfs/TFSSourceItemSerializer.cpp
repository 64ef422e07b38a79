/*
 * Lets the base class parse the stored text, then builds a new item with the same path, changeset,
 * deletion id and folder flag, bound to the session's source server.
 */
#include "converters/tfs/TFSSourceItemSerializer.h"

#include "converters/tfs/TFSVersionControlSession.h"
#include "platform/tfs/VersionControlServer.h"

namespace vantrel::converters::tfs {

std::shared_ptr<toolkit::IMigrationItem>
TFSSourceItemSerializer::LoadItem(const std::string& text, toolkit::ChangeGroupingMananger& manager) {
    auto loaded = TfsMigrationItemSerialzier::LoadItem(text, manager);
    const auto* item = dynamic_cast<const toolkit::TfsMigrationItem*>(loaded.get());
    // Null, or an item of another type, is passed on just as the base returned it.
    if (!item) {
        return loaded;
    }
    return std::make_shared<toolkit::TfsMigrationItem>(&m_session.SourceServer(), item->ServerPath(),
                                                       &m_session, item->Changeset(), item->DeletionId(),
                                                       item->IsDirectory());
}

} // namespace vantrel::converters::tfs
