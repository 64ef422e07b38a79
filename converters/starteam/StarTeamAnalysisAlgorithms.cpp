/*
 * Builds the migration actions for single history items. A handler other than DeleteLabel checks
 * its arguments, makes an action with a source and a target item, adds what its kind needs (a
 * previous place, a version, a label name) and hands it to AddIfTargeted, which decides whether
 * the group gets it. Target paths come from the session's folder mappings, and a null target item
 * means that no place in TFS was found. Rename reads that sign at both ends of a move to choose
 * between rename, add and delete.
 */
#include "converters/starteam/StarTeamAnalysisAlgorithms.h"

#include "converters/starteam/StarTeamChangeset.h"
#include "converters/starteam/StarTeamMigrationItem.h"
#include "converters/starteam/StarTeamProvider.h"
#include "converters/starteam/StarTeamVersionControlSession.h"
#include "framework/SessionMessageLog.h"
#include "platform/toolkit/TfsMigrationItem.h"
#include "platform/toolkit/TfsVersionControlTargetEndpoint.h"
#include "platform/toolkit/TraceManager.h"

#include <stdexcept>

namespace vantrel::converters::starteam {

using framework::CommonItemType;
using toolkit::ChangeAction;
using toolkit::TraceManager;

StarTeamAnalysisAlgorithms::StarTeamAnalysisAlgorithms(StarTeamVersionControlSession* session)
    : m_session(session) {
    // The item builders dereference the session without a check, so a null one is refused here.
    // The pointer is borrowed: the session must outlive this object.
    if (!session)
        throw std::invalid_argument("StarTeamAnalysisAlgorithms needs a session (session is null).");
}

toolkit::VersionControlSession* StarTeamAnalysisAlgorithms::Session() const {
    return m_session;
}

std::string StarTeamAnalysisAlgorithms::IdentifierOf(const StarTeamHistoryItem& item) {
    // The effective changeset wins over the item's own when both are set. With neither, the
    // identifier is empty and no error is raised.
    const auto changeset = item.EffectiveChangeset() ? item.EffectiveChangeset() : item.Changeset();
    return changeset ? changeset->ChangesetIdentifier() : std::string();
}

bool StarTeamAnalysisAlgorithms::IsItemMapped(const ItemPtr& item) {
    // The tests run left to right, so a null item, an empty name or an empty view gives false
    // before GetTargetPath is asked.
    return item && !item->Name().empty() && !item->Branch().empty() &&
           GetTargetPath(item->Name(), item->Branch(), '\\', '/').has_value();
}

std::shared_ptr<toolkit::IMigrationItem>
StarTeamAnalysisAlgorithms::CreateSourceMigrationItem(const ItemPtr& item) {
    // A session without a source endpoint still yields an item, with empty server and project
    // names.
    StarTeamProvider* endpoint = m_session->Provider();
    return std::make_shared<StarTeamMigrationItem>(
        endpoint ? endpoint->Server() : std::string(), endpoint ? endpoint->Project() : std::string(),
        item->Branch(), item->Name(), item->Revision(), item->Date(), IdentifierOf(*item), item->ItemId,
        item->ViewVersion, item->ItemType() == CommonItemType::Folder, m_session);
}

std::shared_ptr<toolkit::IMigrationItem>
StarTeamAnalysisAlgorithms::CreateTargetMigrationItem(const ItemPtr& item) {
    if (!item || item->Name().empty()) {
        TraceManager::TraceInformation("A StarTeam history item without a name has no target.");
        return nullptr;
    }
    // An item without a view skips the mapping lookup and ends in the same null result as one that
    // no mapping covers.
    const auto target =
        item->Branch().empty() ? std::nullopt : GetTargetPath(item->Name(), item->Branch(), '\\', '/');
    if (!target || target->empty()) {
        TraceManager::TraceInformation("No folder mapping of the view " + item->Branch() + " covers " +
                                       item->Name() + "; it has no target.");
        return nullptr;
    }
    // The cast gives null when the session's target is of another type; the item is then built
    // with a null endpoint.
    auto* endpoint = dynamic_cast<toolkit::TfsVersionControlTargetEndpoint*>(m_session->Target());
    return std::make_shared<toolkit::TfsMigrationItem>(endpoint, *target, m_session,
                                                       toolkit::TfsMigrationItem::UnknownChangeset, 0,
                                                       item->ItemType() == CommonItemType::Folder);
}

std::shared_ptr<toolkit::IMigrationAction>
StarTeamAnalysisAlgorithms::CreateMigrationAction(const ItemPtr& item, const GroupPtr& group,
                                                  ChangeAction code) {
    auto action =
        group->CreateAction(code, item->ItemType() == CommonItemType::Folder ? toolkit::ItemType::Folder
                                                                             : toolkit::ItemType::File);
    action->SetSourceItem(CreateSourceMigrationItem(item));
    // The target item may be null here. That is why the handlers add an action through
    // AddIfTargeted and not directly.
    action->SetTargetTargetItem(CreateTargetMigrationItem(item));
    return action;
}

bool StarTeamAnalysisAlgorithms::AddIfTargeted(const std::shared_ptr<toolkit::IMigrationAction>& action,
                                               const ItemPtr& item, const GroupPtr& group) {
    if (action->TargetTargetItem()) {
        group->AddAction(action);
        return true;
    }
    // The action is dropped and the analysis goes on. The trace gets the warning in any case, the
    // session's message log only when there is one.
    const std::string text = "The StarTeam item " + item->Branch() + ":" + item->Name() + " of the change " +
                             IdentifierOf(*item) + " has no place in TFS; its change is not migrated.";
    TraceManager::TraceWarning(text);
    if (auto log = m_session->MessageLog())
        log->AddMessage(framework::SessionMessageLog::MessageType::Warning,
                        framework::SessionMessageLog::Phase::Analysis, item->Name(), text);
    return false;
}

void StarTeamAnalysisAlgorithms::Simple(const ItemPtr& item, const GroupPtr& group, ChangeAction code) {
    ValidateArguments(item, group);
    AddIfTargeted(CreateMigrationAction(item, group, code), item, group);
}

void StarTeamAnalysisAlgorithms::Add(const ItemPtr& item, const GroupPtr& group) {
    Simple(item, group, ChangeAction::Add);
}

void StarTeamAnalysisAlgorithms::Edit(const ItemPtr& item, const GroupPtr& group) {
    Simple(item, group, ChangeAction::Edit);
}

void StarTeamAnalysisAlgorithms::Delete(const ItemPtr& item, const GroupPtr& group) {
    Simple(item, group, ChangeAction::Delete);
}

std::shared_ptr<toolkit::IMigrationAction>
StarTeamAnalysisAlgorithms::FromPrevious(const ItemPtr& item, const GroupPtr& group, ChangeAction code) {
    auto action = CreateMigrationAction(item, group, code);
    // Merge overrides this flag after the call; Rename and Branch keep the item's own.
    action->SetRecursive(item->Recursive());
    // Without a previous revision, or with one outside the mappings, the action ends up with no
    // target source item. Rename takes that as an arrival.
    if (const ItemPtr previous = GetPreviousRevision(item))
        action->SetTargetSourceItem(CreateTargetMigrationItem(previous));
    return action;
}

void StarTeamAnalysisAlgorithms::Rename(const ItemPtr& item, const GroupPtr& group) {
    ValidateArguments(item, group);
    // With only the view's folder A mapped, a move from A to B has an old place and no new one and
    // becomes a delete; a move from B to A has only a new place and becomes an add; a move inside
    // A stays a rename.
    auto action = FromPrevious(item, group, ChangeAction::Rename);
    const ItemPtr previous = GetPreviousRevision(item);
    if (action->TargetTargetItem() && !action->TargetSourceItem()) {
        // Moved in from outside the mappings: it arrives.
        Simple(item, group, ChangeAction::Add);
        return;
    }
    if (!action->TargetTargetItem() && action->TargetSourceItem() && previous) {
        // Moved out of the mappings: it leaves its old place.
        auto leave = CreateMigrationAction(previous, group, ChangeAction::Delete);
        // The delete is built from the previous revision to get the old path, but its source is
        // set to the moved item, the revision whose change caused it.
        leave->SetSourceItem(CreateSourceMigrationItem(item));
        AddIfTargeted(leave, previous, group);
        return;
    }
    // Either both places are known and this is a true rename, or neither is, and AddIfTargeted
    // warns and adds nothing.
    AddIfTargeted(action, item, group);
}

void StarTeamAnalysisAlgorithms::Branch(const ItemPtr& item, const GroupPtr& group) {
    ValidateArguments(item, group);
    auto action = FromPrevious(item, group, ChangeAction::Branch);
    // The version names the change that the branch starts from, so that change's identifier must
    // still be readable after it has been processed.
    if (const ItemPtr previous = GetPreviousRevision(item))
        action->SetVersion(IdentifierOf(*previous));
    AddIfTargeted(action, item, group);
}

void StarTeamAnalysisAlgorithms::Merge(const ItemPtr& item, const GroupPtr& group) {
    ValidateArguments(item, group);
    auto action = FromPrevious(item, group, ChangeAction::Merge);
    action->SetRecursive(false);
    if (const ItemPtr previous = GetPreviousRevision(item)) {
        // Both ends of the merged range get the same identifier: if the previous revision belongs
        // to change X, the merge runs from X to X.
        action->SetVersion(IdentifierOf(*previous));
        action->SetMergeVersionTo(IdentifierOf(*previous));
    }
    AddIfTargeted(action, item, group);
}

void StarTeamAnalysisAlgorithms::Label(const ItemPtr& item, const GroupPtr& group) {
    ValidateArguments(item, group);
    auto action = CreateMigrationAction(item, group, ChangeAction::Label);
    action->SetRecursive(item->Recursive());
    // For a label, the engine's ProcessOne first points the items at the label's changeset, so
    // this name is the label's. The group's name stands in when an item has no changeset.
    action->SetLabel(item->Changeset() ? item->Changeset()->Name() : group->Name());
    AddIfTargeted(action, item, group);
}

void StarTeamAnalysisAlgorithms::Undelete(const ItemPtr& item, const GroupPtr& group) {
    ValidateArguments(item, group);
    auto action = CreateMigrationAction(item, group, ChangeAction::Undelete);
    const ItemPtr previous = GetPreviousRevision(item);
    // Without a previous revision the item is its own origin, so it is restored at its present
    // path.
    action->SetTargetSourceItem(previous ? CreateTargetMigrationItem(previous)
                                         : CreateTargetMigrationItem(item));
    AddIfTargeted(action, item, group);
}

void StarTeamAnalysisAlgorithms::DeleteLabel(const ItemPtr& item, const GroupPtr&) {
    throw std::logic_error("The StarTeam converter deletes no labels (" +
                           (item ? framework::DescribeHistoryItem(*item) : std::string("no item")) + ").");
}

} // namespace vantrel::converters::starteam
