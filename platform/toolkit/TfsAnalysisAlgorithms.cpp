/*
 * Each handler works out where the item lies on the target and, for moves and undeletes, where its
 * earlier version lay, then picks the action from which of the two exist. Both answers come from
 * the converter's IsItemMapped and CreateMigrationItem; earlier versions are read from the source
 * server. The group is both output and memory: CoveredByFolderAction searches the actions that
 * earlier calls put there, so a folder's change has to arrive before those of its children.
 * Without a source server no earlier version is found, and a mapped rename or undelete becomes an
 * add.
 */
#include "platform/toolkit/TfsAnalysisAlgorithms.h"

#include "platform/core/ServerPath.h"
#include "platform/core/Text.h"
#include "platform/tfs/Exceptions.h"
#include "platform/tfs/VersionControlServer.h"
#include "platform/toolkit/MigrationException.h"
#include "platform/toolkit/TfsMigrationItem.h"
#include "platform/toolkit/TraceManager.h"

#include <algorithm>

namespace vantrel::toolkit {

namespace {

// Gives null both for a null item and for an item of another type, so callers need one check only.
const TfsMigrationItem* AsTfs(const std::shared_ptr<IMigrationItem>& item) {
    return dynamic_cast<const TfsMigrationItem*>(item.get());
}

// An empty string stands for "no TFS path"; CoveredByFolderAction relies on it to pass over such
// actions.
std::string PathOf(const std::shared_ptr<IMigrationItem>& item) {
    const auto* tfsItem = AsTfs(item);
    return tfsItem ? tfsItem->ServerPath() : std::string();
}

ItemType TypeOf(const tfs::Item& item) {
    return item.IsFolder() ? ItemType::Folder : ItemType::File;
}

} // namespace

// The source server is a plain pointer that is not deleted here, so its owner must keep it alive
// while handlers run.
TfsAnalysisAlgorithms::~TfsAnalysisAlgorithms() = default;

std::optional<tfs::Item> TfsAnalysisAlgorithms::GetBranchParent(const tfs::Item& item) const {
    return m_sourceServer ? m_sourceServer->GetBranchParent(item) : std::nullopt;
}

std::optional<tfs::Item> TfsAnalysisAlgorithms::GetRenameParent(const tfs::Item& item) const {
    if (!m_sourceServer) {
        return std::nullopt;
    }
    if (m_serverVersion >= TFSServerVersion::Version1) {
        return m_sourceServer->GetRenameParent(item);
    }
    // An older server is asked for the item by its id one changeset back, which finds it under its
    // former path. The comparison is exact, so a rename that changes only letter case still counts
    // as one.
    auto before = PreviousVersion(item);
    if (before && before->ServerItem == item.ServerItem) {
        return std::nullopt;
    }
    return before;
}

std::optional<tfs::Item> TfsAnalysisAlgorithms::PreviousVersion(const tfs::Item& item) const {
    // Changeset 1 has nothing before it. For an item at changeset 42 the lookup below asks for
    // changeset 41.
    if (!m_sourceServer || item.ChangesetId <= 1) {
        return std::nullopt;
    }
    try {
        return m_sourceServer->GetItem(item.ItemId, item.ChangesetId - 1);
    } catch (const tfs::ItemNotFoundException&) {
        // An item that did not exist one changeset earlier is an ordinary answer here; other
        // exceptions pass through to the caller.
        return std::nullopt;
    }
}

std::shared_ptr<IMigrationItem> TfsAnalysisAlgorithms::CreateSourceItem(const tfs::Item& item) {
    return std::make_shared<TfsMigrationItem>(m_sourceServer, item.ServerItem, Session(), item.ChangesetId,
                                              item.DeletionId, item.IsFolder());
}

std::shared_ptr<IMigrationItem> TfsAnalysisAlgorithms::CreateItemIfMapped(const tfs::Item& item) {
    return IsItemMapped(&item) ? CreateMigrationItem(item) : nullptr;
}

// Unlike AddAction, this sets the target item even when CreateMigrationItem gives null, and leaves
// adding the action to the caller.
std::shared_ptr<IMigrationAction> TfsAnalysisAlgorithms::createMigrationAction(const tfs::Item& item,
                                                                               ChangeGrouping& group,
                                                                               ChangeAction code) {
    auto action = group.CreateAction(code, TypeOf(item));
    action->SetSourceItem(CreateSourceItem(item));
    action->SetTargetTargetItem(CreateMigrationItem(item));
    return action;
}

void TfsAnalysisAlgorithms::AddAction(ChangeGrouping& group, const tfs::Item& item, ChangeAction code,
                                      std::shared_ptr<IMigrationItem> target,
                                      std::shared_ptr<IMigrationItem> targetSource, bool withContent) {
    // CreateMigrationItem can give null for a mapped item, so Add and Edit pass its result on
    // unchecked and rely on this test to drop the change.
    if (!target) {
        return;
    }
    auto action = group.CreateAction(code, TypeOf(item));
    // Deletes and renames pass false: their actions carry no source item, since no content has to
    // be fetched for them.
    if (withContent) {
        action->SetSourceItem(CreateSourceItem(item));
    }
    action->SetTargetTargetItem(std::move(target));
    action->SetTargetSourceItem(std::move(targetSource));
    group.AddAction(action);
}

bool TfsAnalysisAlgorithms::CoveredByFolderAction(const ChangeGrouping& group, ChangeAction code,
                                                  const std::string& targetPath,
                                                  const std::string& earlierTargetPath) {
    for (const auto& action : group.Actions()) {
        if (action->Action() != code || action->GetItemType() != ItemType::Folder) {
            continue;
        }
        const std::string folder = PathOf(action->TargetTargetItem());
        // The folder's own path does not count as covered; only items strictly below it travel
        // with its action.
        if (folder.empty() || core::ServerPathEquals(folder, targetPath) ||
            !core::IsServerPathAtOrBelow(targetPath, folder)) {
            continue;
        }
        // A delete has no earlier path to compare, so lying below a deleted folder is enough.
        if (earlierTargetPath.empty()) {
            return true;
        }
        // The folder's paths compare as TFS compares them; the place below it must be the same to
        // the letter, since a child whose name changes only in case is renamed all the same.
        const std::string earlierFolder = PathOf(action->TargetSourceItem());
        // With $/T/A renamed to $/T/B, a child going from $/T/A/f to $/T/B/f leaves "/f" on both
        // sides and is covered. One going from $/T/A/g to $/T/B/f leaves "/g" against "/f" and
        // needs its own rename. The size test keeps the first substr from starting past the end of
        // the string, which would throw. On a mismatch the loop goes on, as another folder action
        // may still match.
        if (!earlierFolder.empty() && core::IsServerPathAtOrBelow(earlierTargetPath, earlierFolder) &&
            earlierTargetPath.size() >= earlierFolder.size() &&
            earlierTargetPath.substr(earlierFolder.size()) == targetPath.substr(folder.size())) {
            return true;
        }
    }
    return false;
}

void TfsAnalysisAlgorithms::Add(const tfs::Change& change, ChangeGrouping& group) {
    if (!IsItemMapped(&change.Item)) {
        return;
    }
    AddAction(group, change.Item, ChangeAction::Add, CreateMigrationItem(change.Item), nullptr, true);
}

void TfsAnalysisAlgorithms::Edit(const tfs::Change& change, ChangeGrouping& group) {
    // A folder has no content to edit.
    if (change.Item.IsFolder() || !IsItemMapped(&change.Item)) {
        return;
    }
    AddAction(group, change.Item, ChangeAction::Edit, CreateMigrationItem(change.Item), nullptr, true);
}

void TfsAnalysisAlgorithms::Delete(const tfs::Change& change, ChangeGrouping& group) {
    if (!IsItemMapped(&change.Item)) {
        return;
    }
    auto target = CreateMigrationItem(change.Item);
    if (!target || CoveredByFolderAction(group, ChangeAction::Delete, PathOf(target), {})) {
        return;
    }
    AddAction(group, change.Item, ChangeAction::Delete, std::move(target), nullptr, false);
}

// The earlier and the new path are mapped independently, which gives four cases: neither mapped is
// ignored, only the new one is an add, only the earlier one is a delete, and both are a rename. An
// unknown rename parent counts as an unmapped earlier path.
void TfsAnalysisAlgorithms::Rename(const tfs::Change& change, ChangeGrouping& group) {
    const auto parent = GetRenameParent(change.Item);
    auto earlier = parent ? CreateItemIfMapped(*parent) : nullptr;
    auto target = IsItemMapped(&change.Item) ? CreateMigrationItem(change.Item) : nullptr;
    if (!earlier && !target) {
        return;
    }
    if (!earlier) {
        // Moved in from outside the mappings: the target sees it appear.
        AddAction(group, change.Item, ChangeAction::Add, std::move(target), nullptr, true);
        return;
    }
    if (!target) {
        // Moved out of the mappings: the target sees it go.
        if (!CoveredByFolderAction(group, ChangeAction::Delete, PathOf(earlier), {})) {
            // The earlier item exists only when the parent does, so the parent can be dereferenced
            // here; it also supplies the item type of the delete.
            AddAction(group, *parent, ChangeAction::Delete, std::move(earlier), nullptr, false);
        }
        return;
    }
    const std::string to = PathOf(target);
    const std::string from = PathOf(earlier);
    // Two source paths can map to the same target path, which leaves nothing to rename. The test
    // is exact, so a change of case alone is still carried over.
    if (from == to || CoveredByFolderAction(group, ChangeAction::Rename, to, from)) {
        return;
    }
    AddAction(group, change.Item, ChangeAction::Rename, std::move(target), std::move(earlier), false);
}

void TfsAnalysisAlgorithms::Undelete(const tfs::Change& change, ChangeGrouping& group) {
    if (!IsItemMapped(&change.Item)) {
        return;
    }
    // The version one changeset before the undelete is the deleted one, and it holds both the old
    // path and the deletion id needed below.
    const auto deleted = PreviousVersion(change.Item);
    auto target = CreateMigrationItem(change.Item);
    auto earlier = deleted ? CreateItemIfMapped(*deleted) : nullptr;
    // Tested before the warning below, so an undelete that maps to nothing on the target leaves no
    // trace message.
    if (!target) {
        return;
    }
    if (!earlier) {
        // Deleted outside the mappings (or its deleted version is unknown): it arrives as new.
        UndeleteBecomesAdd(change, deleted);
        AddAction(group, change.Item, ChangeAction::Add, std::move(target), nullptr, true);
        return;
    }
    if (auto* earlierItem = dynamic_cast<TfsMigrationItem*>(earlier.get())) {
        // Which of the items deleted at the path comes back: the source's deletion (a source
        // changeset), which the migration engine turns into the target's through the conversion
        // history.
        earlierItem->SetDeletionId(deleted->DeletionId);
    }
    // Both paths are compared, so an item that comes back at another place below the folder than
    // it had before keeps its own undelete.
    if (CoveredByFolderAction(group, ChangeAction::Undelete, PathOf(target), PathOf(earlier))) {
        return;
    }
    // The undelete carries the source content too, unlike a rename. The deletion id had to be set
    // earlier, because the earlier item is moved away here.
    AddAction(group, change.Item, ChangeAction::Undelete, std::move(target), std::move(earlier), true);
}

void TfsAnalysisAlgorithms::UndeleteBecomesAdd(const tfs::Change& change,
                                               const std::optional<tfs::Item>& deleted) {
    TraceManager::TraceWarning(
        "Changeset " + std::to_string(change.Item.ChangesetId) + ": the undelete of " +
        change.Item.ServerItem + " is added instead: its deleted version " +
        (deleted ? deleted->ServerItem + " lies outside the mappings." : std::string("is unknown.")));
}

void TfsAnalysisAlgorithms::RenameUndelete(const tfs::Change& change, ChangeGrouping& group) {
    // The undelete names the deleted path and the new one; the target moves it as it comes back.
    Undelete(change, group);
}

void TfsAnalysisAlgorithms::RenameDelete(const tfs::Change& change, ChangeGrouping& group) {
    // Moved and deleted: the target deletes it where it was.
    const auto parent = GetRenameParent(change.Item);
    // With no earlier path known, the delete falls back to the item's current path and to that
    // handler's own mapping and folder checks.
    if (!parent) {
        Delete(change, group);
        return;
    }
    auto earlier = CreateItemIfMapped(*parent);
    // Only the earlier path decides: when it is unmapped the change is dropped, even if the new
    // path is mapped, because the item never arrived there on the target.
    if (!earlier || CoveredByFolderAction(group, ChangeAction::Delete, PathOf(earlier), {})) {
        return;
    }
    AddAction(group, *parent, ChangeAction::Delete, std::move(earlier), nullptr, false);
}

// Adds nothing to the group and does not consult the mappings, so unmapped items are traced as
// well.
void TfsAnalysisAlgorithms::RenameDeleteUndelete(const tfs::Change& change, ChangeGrouping& group) {
    TraceManager::TraceVerbose("The change of " + change.Item.ServerItem + " in changeset " +
                               std::to_string(change.Item.ChangesetId) +
                               " brings it back and deletes it again; the target keeps it deleted.");
}

void TfsAnalysisAlgorithms::RenameDeleteUndeleteMerge(const tfs::Change& change, ChangeGrouping& group) {
    // Goes through the virtual call, so a converter that overrides RenameDeleteUndelete changes
    // both kinds.
    RenameDeleteUndelete(change, group);
}

} // namespace vantrel::toolkit
