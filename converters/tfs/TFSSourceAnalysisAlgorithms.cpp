#include "converters/tfs/TFSSourceAnalysisAlgorithms.h"

#include "converters/tfs/TFSAnalysisAlgorithms.h"
#include "converters/tfs/TFSMappingHelper.h"
#include "converters/tfs/TFSVersionControlSession.h"
#include "platform/toolkit/TraceManager.h"

namespace vantrel::converters::tfs {

TFSSourceAnalysisAlgorithms::TFSSourceAnalysisAlgorithms(TFSVersionControlSession& session,
                                                         TFSAnalysisAlgorithms& owner)
    : m_session(session), m_owner(owner) {
    SetSourceServerVersion(owner.SourceServerVersion());
}

bool TFSSourceAnalysisAlgorithms::IsItemMapped(const vantrel::tfs::Item* item) {
    return item && !item->ServerItem.empty() && TFSMappingHelper::FindMapping(item->ServerItem, &m_session);
}

std::shared_ptr<toolkit::IMigrationItem>
TFSSourceAnalysisAlgorithms::CreateMigrationItem(const vantrel::tfs::Item& item) {
    auto target = m_owner.CreateTargetItem(item.ServerItem, item.ChangesetId, item.IsFolder());
    if (!target) {
        toolkit::TraceManager::TraceVerbose("The source path " + item.ServerItem +
                                            " maps to no target path.");
    }
    return target;
}

toolkit::VersionControlSession* TFSSourceAnalysisAlgorithms::Session() const {
    return &m_session;
}

} // namespace vantrel::converters::tfs
