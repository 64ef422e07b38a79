// A child view's branch of a whole folder whose contents in the parent view were complete at the
// branch time becomes one recursive folder branch; the folder collapse that does it also turns a
// label of a complete folder into one recursive label item.
#include "converters/starteam/StarTeamAnalysisProvider.h"
#include "converters/starteam/StarTeamMappingHelper.h"
#include "converters/starteam/StarTeamVersionControlSession.h"
#include "platform/toolkit/MigrationException.h"
#include "platform/toolkit/TraceManager.h"

#include <algorithm>

namespace vantrel::converters::starteam {

using framework::CommonChangeKind;
using framework::CommonChangesetType;
using framework::CommonItemType;
namespace st = vantrel::starteam;

// Works by comparison: the items of the view's branch changeset are set against what the mapped
// ancestor view held at the branch time, and CollapseFolder folds the folders where both agree. A
// root view, a view without a mapped ancestor, or a view with no filled branch changeset is left
// as it is. A view that cannot be fetched costs only a message, since the unfolded branch items
// are still valid.
void StarTeamAnalysisProvider::OptimizeBranchChangeset(int viewId, ChangesetList& changesets) {
    if (m_branchOptimizationOff)
        return;
    m_linkIndex = {};
    std::optional<st::View> found;
    try {
        found = GetView(viewId);
    } catch (const toolkit::MigrationException& failure) {
        SessionMessage(std::to_string(viewId), "The branches of the view " + std::to_string(viewId) +
                                                   " are not optimised: " + failure.what());
        return;
    }
    const st::View& view = *found;
    std::optional<st::View> ancestor;
    if (view.IsRoot() || !TryGetMappedAncestorView(view, ancestor) || !ancestor)
        return;
    const auto branch =
        std::find_if(changesets.begin(), changesets.end(), [&](const ChangesetPtr& changeset) {
            return changeset->Type() == CommonChangesetType::Branch && changeset->Name() == view.Name() &&
                   !changeset->ReadOnlyFiles().empty();
        });
    if (branch == changesets.end())
        return;
    const ChangesetPtr changeset = *branch;
    try {
        ItemList items;
        std::map<std::int32_t, ItemPtr> byRootObject;
        // Adds have no source in the parent, so they stay out of the comparison. The index goes
        // from the parent's root object id to the branch item; emplace keeps the first item if two
        // share an id.
        for (const ItemPtr& item : changeset->ReadOnlyFiles())
            if (item->ChangeKind() != CommonChangeKind::Add) {
                items.push_back(item);
                if (item->PreviousRevision())
                    byRootObject.emplace(item->PreviousRevision()->RootObjectId, item);
            }
        const core::DateTime time = GetViewBranchTime(view).AddMilliseconds(TimeResolutionView());
        const st::View configured = ViewAtTime(*ancestor, time);
        ItemList contents = CollectViewContentsAt(configured, time);
        // An unlinked item leaves both sides, so it does not keep its folder from matching. If the
        // parent folder holds a, b and c and c is unlinked, c is erased from contents, and its
        // branch item turns into an add and drops out of items below. Then a and b are compared
        // with a and b, and c stays in the changeset as an add beside the folder branch.
        for (const ItemPtr& unlinked : LinkItemsToChangesets(contents, changesets, time, nullptr, false)) {
            std::erase(contents, unlinked);
            // Its source revision was never migrated: the copy arrives as an add.
            if (auto source = byRootObject.find(unlinked->RootObjectId); source != byRootObject.end())
                source->second->SetChangeKind(CommonChangeKind::Add);
        }
        std::erase_if(items, [](const ItemPtr& item) { return item->ChangeKind() == CommonChangeKind::Add; });
        // Both lists get the same order from the same comparer before they are split by folder and
        // compared.
        std::sort(items.begin(), items.end(), framework::HistoryItemTertiaryComparer::Instance);
        std::sort(contents.begin(), contents.end(), framework::HistoryItemTertiaryComparer::Instance);
        OptimizeBranchFolder(configured.RootFolder(), configured, changeset, items, contents, changesets,
                             true);
        // Items without a mapping go only after the collapse, so they still count when a folder is
        // checked for completeness. They are gathered first because RemoveFile changes the list
        // being walked.
        std::vector<ItemPtr> unmapped;
        for (const ItemPtr& item : changeset->ReadOnlyFiles())
            if (!StarTeamMappingHelper::FindItemMapping(item.get(), &m_session))
                unmapped.push_back(item);
        for (const ItemPtr& item : unmapped)
            changeset->RemoveFile(item);
    } catch (const toolkit::MigrationAbortedException&) {
        // An abort has to stop the run, so it is passed on before the general handler can turn it
        // into a message.
        throw;
    } catch (const std::exception& failure) {
        SessionMessage(changeset->Name(),
                       "The branch of the view " + view.Name() +
                           " stays one branch per item; it could not be optimised: " + failure.what());
    }
}

// Decides where collapsing starts. If the root folder's path is covered by a mapping, the whole
// tree is tried from there; otherwise each mapping below the root is a start of its own, provided
// the changeset has a folder item at its source path. An empty changeset or a root without a known
// path ends the work.
void StarTeamAnalysisProvider::OptimizeBranchFolder(const st::Folder& root, const st::View& view,
                                                    const ChangesetPtr& changeset, const ItemList& items,
                                                    const ItemList& contents, const ChangesetList& changesets,
                                                    bool recursive) {
    if (changeset->ReadOnlyFiles().empty())
        return;
    // The mappings are the changeset's view's; the configured view may be its parent.
    const std::string branch = changeset->ReadOnlyFiles().front()->Branch();
    const std::string path = m_idMap.GetPath(root.ItemID(), root.ModifiedTime()).value_or(std::string());
    if (path.empty())
        return;
    if (StarTeamMappingHelper::FindMapping(path, branch, &m_session)) {
        CollapseFolder(path, view, changeset, items, contents, changesets, recursive);
        return;
    }
    const auto& files = changeset->ReadOnlyFiles();
    for (const toolkit::VersionControlMapping& mapping : m_session.GetMappingsBelow(path, branch, false)) {
        // The list items is not shortened when a collapse removes entries from the changeset, so a
        // folder already swallowed by an earlier one must be ruled out by looking in the changeset
        // too.
        const auto folder = std::find_if(items.begin(), items.end(), [&](const ItemPtr& item) {
            return item->ItemType() == CommonItemType::Folder && PathsEqual(item->Name(), mapping.Source) &&
                   std::find(files.begin(), files.end(), item) != files.end();
        });
        if (folder != items.end())
            CollapseFolder((*folder)->Name(), view, changeset, items, contents, changesets, recursive);
    }
}

// Tries the folder as a whole first and goes down into its subfolders only if that fails. If \A
// holds \A\B and \A\C and one file in \A\C differs, \A is refused, \A\B can still become one
// recursive item, and \A\C keeps single items down to any complete folder within it.
void StarTeamAnalysisProvider::CollapseFolder(const std::string& path, const st::View& view,
                                              const ChangesetPtr& changeset, const ItemList& items,
                                              const ItemList& contents, const ChangesetList& changesets,
                                              bool recursive) {
    ItemList below;
    ItemPtr folderItem;
    ItemList subfolders;
    GetFolderContents(path, items, below, folderItem, subfolders);
    ItemList contentsBelow;
    GetFolderContents(path, contents, contentsBelow);
    // Only what lies strictly below is compared; the folder's own item is the one that stays.
    std::erase(below, folderItem);
    std::erase_if(contentsBelow, [&](const ItemPtr& item) { return PathsEqual(item->Name(), path); });
    ChangesetList latest;
    // A folder without an item of its own has nothing to carry the recursive flag, and an empty
    // one has nothing to fold. A branch item refers to the parent's revision through its previous
    // revision, while a label item is compared by its own revision; hence the two modes.
    if (folderItem && !below.empty() &&
        CompareItemLists(below, contentsBelow,
                         recursive ? framework::ItemListMatchMode::PreviousRevisions
                                   : framework::ItemListMatchMode::Revisions,
                         latest) &&
        !latest.empty()) {
        const std::string viewName = view.Name();
        ChangesetPtr target = FindLastChangesetAtStartDate(changesets, latest, viewName);
        if (!target)
            target = FindPrecedingChangesetOnBranch(changesets, latest, viewName);
        if (!target)
            return;
        // Deletes right after the target up to the limit change nothing the folder holds.
        core::DateTime limit = changeset->Date();
        // A branch is bounded by the branch time of the view bearing the changeset's name. A
        // label, or a branch whose name matches no view in the tree, keeps the changeset's own
        // date as the limit.
        if (changeset->Type() == CommonChangesetType::Branch)
            for (const auto& [id, parent] : m_viewTree)
                if (const st::View tree = GetView(id); tree.Name() == changeset->Name()) {
                    limit = GetViewBranchTime(tree);
                    break;
                }
        const auto at = std::find(changesets.begin(), changesets.end(), target);
        // Relies on the changesets being in date order. With the target at 5, an edit on another
        // branch at 6, deletes only on this view at 7 and an edit on this view at 8, all within
        // the limit, 6 is skipped, 7 becomes the target and 8 ends the walk.
        for (auto next = at == changesets.end() ? at : std::next(at); next != changesets.end(); ++next) {
            const auto& files = (*next)->ReadOnlyFiles();
            if (files.empty())
                continue;
            if (files.front()->Branch() != viewName) {
                if (limit < (*next)->Date())
                    break;
                continue;
            }
            if (limit < (*next)->Date() || !(*next)->ContainsOnlyDeletes())
                break;
            target = *next;
        }
        for (const ItemPtr& item : below)
            changeset->RemoveFile(item);
        folderItem->SetDate(target->Date());
        folderItem->SetRecursive(true);
        folderItem->SetEffectiveChangeset(target);
        if (const ItemPtr& previous = folderItem->PreviousRevision()) {
            previous->SetEffectiveChangeset(target);
            previous->SetChangeset(target);
        }
        DetailLine("The " + std::string(recursive ? "branch" : "label") + " " + changeset->Name() +
                   " takes " + path + " whole, at " + target->ChangesetIdentifier());
        return;
    }
    for (const ItemPtr& sub : subfolders) {
        if (sub == folderItem)
            continue;
        // The narrowed lists go down, and they still hold the subfolder's own item, which the next
        // level needs as its folderItem.
        CollapseFolder(sub->Name(), view, changeset, below, contentsBelow, changesets, recursive);
    }
}

} // namespace vantrel::converters::starteam
