/*
 * Adapts the framework's TFS change analysis to one session: paths are checked against the
 * session's mappings, target items come from the owning analysis object, and an undelete that
 * turns into an add is also logged as a warning. The session and the owner are held by reference,
 * so both must outlive this object.
 */
#include "converters/tfs/TFSSourceAnalysisAlgorithms.h"

#include "converters/tfs/TFSAnalysisAlgorithms.h"
#include "converters/tfs/TFSMappingHelper.h"
#include "converters/tfs/TFSVersionControlSession.h"
#include "framework/SessionMessageLog.h"
#include "platform/toolkit/TraceManager.h"

namespace vantrel::converters::tfs {

TFSSourceAnalysisAlgorithms::TFSSourceAnalysisAlgorithms(TFSVersionControlSession& session,
                                                         TFSAnalysisAlgorithms& owner)
    : m_session(session), m_owner(owner) {
    // The version is read once, here, so the owner must already know it; a later change in the
    // owner does not reach this object.
    SetSourceServerVersion(owner.SourceServerVersion());
}

bool TFSSourceAnalysisAlgorithms::IsItemMapped(const vantrel::tfs::Item* item) {
    // A null item or an empty path counts as unmapped without a lookup.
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

void TFSSourceAnalysisAlgorithms::UndeleteBecomesAdd(const vantrel::tfs::Change& change,
                                                     const std::optional<vantrel::tfs::Item>& deleted) {
    TfsAnalysisAlgorithms::UndeleteBecomesAdd(change, deleted);
    // An empty optional means the deleted version is unknown; a value means it was found but lies
    // outside the mappings, and the text names its path.
    const std::string text =
        "Changeset " + std::to_string(change.Item.ChangesetId) + ": the undelete of " +
        change.Item.ServerItem + " (session " + m_session.Id() + ") is added instead: " +
        (deleted ? "its deleted version " + deleted->ServerItem + " lies outside the mappings"
                 : std::string("its deleted version is unknown")) +
        ", so the target has no deleted item to bring back.";
    // The message log is optional: without one only the warning is lost, as the base call above
    // has already run.
    if (const auto log = m_session.MessageLog()) {
        log->AddMessage(framework::SessionMessageLog::MessageType::Warning,
                        framework::SessionMessageLog::Phase::Analysis, change.Item.ServerItem, text);
    }
}

} // namespace vantrel::converters::tfs
