/*
 * Adapts the framework's migration engine to Subversion, where a revision may have no TFS
 * changeset of its own. The lookups share one list of migrated revisions, loaded on first use and
 * extended as groups are marked processed, and walk down it until a recorded changeset turns up.
 * Branch versions and changeset identifiers are moved to such a revision beforehand, while the
 * failure handler does the same walk when the framework's own lookup finds nothing.
 */
#include "converters/subversion/SVNMigrationEngine.h"

#include "converters/subversion/ResourceStrings.h"
#include "converters/subversion/SVNAnalysisAlgorithms.h"
#include "converters/subversion/SVNChangeset.h"
#include "converters/subversion/SVNMigrationItem.h"
#include "converters/subversion/SVNProvider.h"
#include "converters/subversion/SVNVersionControlSession.h"
#include "framework/ConversionHistory.h"
#include "platform/toolkit/MigrationException.h"
#include "platform/toolkit/TraceManager.h"

#include <charconv>

namespace vantrel::converters::subversion {

using toolkit::TraceManager;

namespace {

// The whole text has to be a number that fits an int: "", "12a" and an overflowing value give
// nothing. A minus sign is accepted, so "-5" gives -5.
std::optional<int> ParseRevision(const std::string& text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

} // namespace

SVNMigrationEngine::SVNMigrationEngine(SVNVersionControlSession& session,
                                       toolkit::ChangeGroupingMananger& manager,
                                       std::shared_ptr<framework::SessionMessageLog> log)
    : CommonMigrationEngine(session, manager, std::move(log)), m_svnSession(session) {
    InitializeCommentModifier(ResourceStrings::DefaultMigrationCommentModifier());
    m_externalsHandler = session.Settings().GetValue("ExternalsHandler", DefaultExternalsHandler);
    SVNProvider* provider = session.Provider();
    if (!provider) {
        throw toolkit::MigrationException("The session " + session.Id() +
                                          " has no Subversion source endpoint.");
    }
    // The base engine applied the download settings, IgnoreKeywordSubstitution among them.
    // Downloads find their cache folder by the repository's UUID: learn it now, not per file.
    provider->OpenRepository();
    m_algorithms = std::make_shared<SVNAnalysisAlgorithms>(&session);
}

SVNMigrationEngine::~SVNMigrationEngine() = default;

// The result can be lower than the item's own revision, as it names the one whose changeset stands
// for the item.
std::string SVNMigrationEngine::GetChangesetIdentifier(const toolkit::IMigrationItem& item) {
    const auto* svnItem = dynamic_cast<const SVNMigrationItem*>(&item);
    return svnItem ? RevisionWithChangeset(svnItem->ChangesetIdentifier()) : std::string();
}

// If 42 and 40 have no changeset but 37 does, "42" becomes "37". Text that isn't a number comes
// back unchanged, and when nothing below has a changeset either, the last revision tried is
// returned.
std::string SVNMigrationEngine::RevisionWithChangeset(const std::string& revision) {
    auto number = ParseRevision(revision);
    std::string at = revision;
    while (number) {
        if (LookupRecordedChangeset(at) != framework::ConversionHistory::NoChangeset) {
            break;
        }
        // Asking from one below the current number makes each step strictly lower, so the walk
        // ends.
        const auto lower = *number > 0 ? MigratedRevisions().AtOrBelow(*number - 1) : std::nullopt;
        if (!lower || *lower < 0) {
            break;
        }
        number = *lower;
        at = std::to_string(*lower);
    }
    return at;
}

void SVNMigrationEngine::Branch(toolkit::IMigrationAction& action, toolkit::BatchingContext& context) {
    // The version has to be replaced before the base call, which works from the action. An action
    // without a version is left as it is.
    if (!action.Version().empty()) {
        action.SetVersion(RevisionWithChangeset(action.Version()));
    }
    CommonMigrationEngine::Branch(action, context);
}

tfs::LabelChildOption SVNMigrationEngine::GetLabelAddScheme() {
    // A label call changes only the items it names: removals come from DeleteLabel items.
    return tfs::LabelChildOption::Merge;
}

const framework::MigratedChangeList& SVNMigrationEngine::MigratedRevisions() {
    if (!m_migrated.IsLoaded()) {
        m_migrated.Load(*Database(), Manager().SessionId());
    }
    return m_migrated;
}

void SVNMigrationEngine::MarkChangeGroupProcessed(toolkit::ChangeGrouping& group, int changeset) {
    // The base call goes first, so a group it fails on does not enter the list. A group whose name
    // holds no revision adds nothing.
    CommonMigrationEngine::MarkChangeGroupProcessed(group, changeset);
    if (const auto revision = SVNChangeset::RevisionOfGroupName(group.Name())) {
        m_migrated.Add(*revision);
    }
}

bool SVNMigrationEngine::OnGetChangeIdFromConversionHistoryFailure(const std::string& first,
                                                                   const std::string& sourceChangeId,
                                                                   std::string& result) {
    result.clear();
    // The lookups in the walk below can lead back into this handler. The flag makes such a nested
    // call fail at once instead of starting a walk of its own.
    if (m_resolving) {
        return false; // the nearest lower revision itself has no changeset: nothing to fall back on
    }
    const auto revision = ParseRevision(sourceChangeId);
    if (!revision) {
        return false;
    }
    const auto lower = MigratedRevisions().AtOrBelow(*revision);
    if (!lower || *lower < 0) {
        return false;
    }
    // While revision 50 is being migrated, a source revision 55 that resolves to 50 is refused,
    // since that group can't refer to its own result. The walk below goes only downwards, so
    // checking its starting point is enough.
    if (const auto& group = CurrentChangeGroup()) {
        if (const auto current = SVNChangeset::RevisionOfGroupName(group->Name());
            current && *lower >= *current) {
            TraceManager::TraceWarning("Revision " + sourceChangeId + " resolves to revision " +
                                       std::to_string(*lower) + ", which is not below the revision " +
                                       std::to_string(*current) + " being migrated.");
            return false;
        }
    }
    m_resolving = true;
    try {
        // A lower revision whose group checked in nothing (it changed only tags) stands for the
        // same tree as the one below it.
        for (auto at = lower; at && *at >= 0;
             at = *at > 0 ? MigratedRevisions().AtOrBelow(*at - 1) : std::nullopt) {
            // For source revision 55 and migrated revisions 52 and 48, 52 is looked up first and
            // 48 only if 52 has no changeset.
            result = LookupRecordedChangeset(first, std::to_string(*at));
            if (result != framework::ConversionHistory::NoChangeset) {
                break;
            }
        }
    } catch (...) {
        // Left set after an exception, the flag would make every later call of this handler return
        // false.
        m_resolving = false;
        throw;
    }
    m_resolving = false;
    return !result.empty();
}

} // namespace vantrel::converters::subversion
