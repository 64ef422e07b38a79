#include "converters/starteam/StarTeamMigrationEngine.h"

#include "converters/starteam/ResourceStrings.h"
#include "converters/starteam/StarTeamMigrationItem.h"
#include "converters/starteam/StarTeamVersionControlSession.h"
#include "platform/toolkit/ChangeGrouping.h"
#include "platform/toolkit/DataAccessManager.h"
#include "platform/toolkit/MigrationException.h"
#include "platform/toolkit/TfsMigrationItem.h"

#include <charconv>

namespace vantrel::converters::starteam {

namespace {

bool IsPositiveNumber(const std::string& text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && error == std::errc() && end == text.data() + text.size() && value > 0;
}

bool IsContentAction(toolkit::ChangeAction action) {
    using A = toolkit::ChangeAction;
    return action == A::Add || action == A::Edit || action == A::Rename || action == A::Undelete ||
           action == A::Branch || action == A::Merge;
}

} // namespace

StarTeamMigrationEngine::StarTeamMigrationEngine(StarTeamVersionControlSession& session,
                                                 toolkit::ChangeGroupingMananger& manager,
                                                 std::shared_ptr<framework::SessionMessageLog> log)
    : CommonMigrationEngine(session, manager, std::move(log)) {
    InitializeCommentModifier(ResourceStrings::DefaultMigrationCommentModifier());
}

StarTeamMigrationEngine::~StarTeamMigrationEngine() = default;

std::string StarTeamMigrationEngine::GetChangesetIdentifier(const toolkit::IMigrationItem& item) {
    const auto* starteamItem = dynamic_cast<const StarTeamMigrationItem*>(&item);
    return starteamItem ? starteamItem->ChangesetIdentifier() : std::string();
}

const StarTeamMigratedRevisions& StarTeamMigrationEngine::MigratedRevisions() {
    if (!m_migrated.IsLoaded()) {
        auto database = toolkit::DataAccessManager::Current();
        if (!database)
            throw toolkit::MigrationException("No migration database is open, so the migrated revisions of "
                                              "session '" +
                                              Manager().SessionId() + "' cannot be read.");
        m_migrated.Load(*database, Manager().SessionId());
    }
    return m_migrated;
}

void StarTeamMigrationEngine::MarkChangeGroupProcessed(toolkit::ChangeGrouping& group, int changeset) {
    CommonMigrationEngine::MarkChangeGroupProcessed(group, changeset);
    if (!m_migrated.IsLoaded() || changeset <= 0)
        return; // read from the database, this group included, when first needed
    for (const auto& action : group.Actions())
        if (IsContentAction(action->Action()))
            if (const auto* item = dynamic_cast<const StarTeamMigrationItem*>(action->SourceItem().get()))
                m_migrated.Add(*item, changeset);
}

void StarTeamMigrationEngine::Label(toolkit::IMigrationAction& action, toolkit::BatchingContext& context) {
    const auto* item = dynamic_cast<const StarTeamMigrationItem*>(action.SourceItem().get());
    if (!item || item->ChangesetIdentifier().empty() || IsPositiveNumber(action.Version()) ||
        IsPositiveNumber(LookupRecordedChangeset(item->ChangesetIdentifier()))) {
        CommonMigrationEngine::Label(action, context);
        return;
    }
    const auto* target = dynamic_cast<const toolkit::TfsMigrationItem*>(action.TargetTargetItem().get());
    const std::string path = target ? target->ServerPath() : item->File();
    const toolkit::ChangeGrouping* group =
        action.ChangeGroup() ? action.ChangeGroup() : CurrentChangeGroup().get();
    const core::DateTime labelTime = group ? group->ChangeTimeUtc() : core::DateTime::MaxValue();
    const std::string revision = item->View() + ":" + item->File() + " (item " +
                                 std::to_string(item->ItemId()) + ", revision " + item->Revision() + ")";

    const auto changeset = MigratedRevisions().LatestAtOrBefore(item->View(), item->ItemId(), labelTime);
    if (!changeset) {
        LogItemError(&action, path,
                     "The label " + action.Label() + " holds " + revision +
                         ", and no revision of that item at or before the label's time was migrated: the "
                         "item is left out of the label.");
        return;
    }
    LogItemWarning(&action, path,
                   "The label " + action.Label() + " holds " + revision +
                       ", whose change was not migrated: the item is labelled at changeset " +
                       std::to_string(*changeset) +
                       ", its latest migrated revision at or before the label's time.");
    action.SetVersion(std::to_string(*changeset));
    CommonMigrationEngine::Label(action, context);
}

} // namespace vantrel::converters::starteam
