// The operations the classification uses to look past a revision's changed paths: ordering,
// copies of enclosing folders, folder comparisons and listings, merging by path, and the search
// for the revision in which a path was deleted.

#include "converters/subversion/SVNAnalysisEngine.h"

#include "converters/subversion/detail/ItemKinds.h"
#include "converters/subversion/detail/RepositoryPaths.h"
#include "platform/core/Text.h"
#include "platform/svn/SvnErrors.h"
#include "platform/toolkit/MigrationException.h"
#include "platform/toolkit/TraceManager.h"

#include <algorithm>
#include <functional>

namespace vantrel::converters::subversion {

using detail::Has;
using detail::IsFolder;
using detail::RecursiveKinds;
using detail::SetKind;
using framework::CommonChangeKind;
using framework::CommonItemType;
using framework::HasAnyKind;
using toolkit::MigrationException;
using toolkit::TraceManager;

// True for paths strictly below the folder: the folder itself does not count, and the comparison
// is case-sensitive, unlike the name check in OrderAgainstDeletes.
bool SVNAnalysisEngine::StartsWithFolder(std::string_view path, std::string_view folder) {
    if (folder == "/") {
        // The root needs its own case because it already ends in the separator, so the check below
        // would look for a second slash in "/trunk" and find none.
        return path.size() > 1 && path.front() == '/';
    }
    // The character after the prefix must be a slash, otherwise "/trunk2/a" would count as lying
    // below "/trunk". The size check comes first so that the index stays inside the string.
    return path.size() > folder.size() && path.starts_with(folder) && path[folder.size()] == '/';
}

// Carries a path from one folder to another by swapping the prefix. A path outside `from` comes
// back unchanged, so callers can pass it names they have not checked.
std::string SVNAnalysisEngine::Moved(const std::string& path, const std::string& from,
                                     const std::string& to) {
    if (path == from) {
        return to;
    }
    if (StartsWithFolder(path, from)) {
        // For the root nothing is cut, since its slash is also the separator: "/x" moved from "/"
        // to "/b" gives "/b/x". For any other folder the rest starts with the slash: "/a/x" moved
        // from "/a" to "/b" gives "/b" + "/x".
        return to + path.substr(from == "/" ? 0 : from.size());
    }
    return path;
}

int SVNAnalysisEngine::RevisionOf(const std::shared_ptr<SVNChangeset>& changeset, int fallback) {
    return changeset ? changeset->Revision() : fallback;
}

// Records that `first` must be carried out before `then`. Null or identical items are ignored, so
// callers need not check them. An order that contradicts an earlier one is dropped with a warning,
// which means that the order of calls decides which of two conflicting dependencies stays.
void SVNAnalysisEngine::Depend(SVNChangeset& changeset, const ItemPtr& first, const ItemPtr& then) {
    if (!first || !then || first == then) {
        return;
    }
    // Refuse a dependency through which `then` would (indirectly) wait for itself.
    std::vector<ItemPtr> stack{then};
    // Two branches of the graph can lead to the same item; remembering the visited ones keeps the
    // walk from expanding it again.
    std::set<const SVNHistoryItem*> seen;
    while (!stack.empty()) {
        const ItemPtr current = stack.back();
        stack.pop_back();
        // With A already before B, a call asking for B before A starts at A, reaches B through its
        // successors and stops here.
        if (current == first) {
            TraceManager::TraceWarning("The order of " + first->ToString() + " before " + then->ToString() +
                                       " would close a cycle and is left out.");
            return;
        }
        if (!seen.insert(current.get()).second) {
            continue;
        }
        for (const ItemPtr& next : changeset.Successors(current)) {
            stack.push_back(next);
        }
    }
    changeset.AddFileDependency(first, then);
}

// Builds an item that points back to the revision but leaves it to the caller to put it in a list.
// `atRevision` is the item's own revision and may differ from the changeset's, as it does when
// ListItems passes the revision of a listed entry.
SVNAnalysisEngine::ItemPtr SVNAnalysisEngine::MakeItem(const ChangesetPtr& revision, std::string path,
                                                       CommonItemType type, CommonChangeKind kind,
                                                       int atRevision) {
    auto item = std::make_shared<SVNHistoryItem>();
    item->SetName(std::move(path));
    item->SetItemType(type);
    item->SetChangeKind(kind);
    // Being a folder is not enough: the kind must also be one that acts on the whole tree.
    // ApplyParentCopy relies on this flag and refuses parents without it.
    item->SetRecursive(type == CommonItemType::Folder && HasAnyKind(kind, RecursiveKinds));
    item->SetRevision(std::to_string(atRevision));
    item->SetDate(revision->Date());
    item->SetChangeset(revision);
    return item;
}

// Sorts folder changes so that one which frees or creates a path runs before those that depend on
// that path. Files follow after the folders in the order they came in. The items themselves are
// not changed.
SVNAnalysisEngine::ItemList SVNAnalysisEngine::OrderFolderItems(const ItemList& items) {
    // A throwaway changeset serves as the dependency graph, so the orders found here do not end up
    // in the real revision.
    auto scratch = std::make_shared<SVNChangeset>();
    ItemList folders, files;
    for (const ItemPtr& item : items) {
        (IsFolder(*item) ? folders : files).push_back(item);
    }
    scratch->SetFiles(folders);
    for (const ItemPtr& a : folders) {
        // Where the folder's content comes from. The previous revision, when there is one, takes
        // precedence over the copy source that Subversion recorded; an empty string means no
        // source.
        std::string source = a->IsCopy() ? a->ChangeItem()->CopyFromPath : std::string();
        if (a->PreviousRevision()) {
            source = a->PreviousRevision()->Name();
        }
        for (const ItemPtr& b : folders) {
            if (a == b) {
                continue;
            }
            // The path that `b` leaves free: its own name for a delete, its old name for a rename.
            // When both kinds are set, the rename's old name wins.
            std::string vacates = Has(*b, CommonChangeKind::Delete) ? b->Name() : std::string();
            if (Has(*b, CommonChangeKind::Rename) && b->PreviousRevision()) {
                vacates = b->PreviousRevision()->Name();
            }
            const std::string creates =
                Has(*b, CommonChangeKind::Rename | CommonChangeKind::Branch) ? b->Name() : std::string();
            // Empty strings stand for "no such path" here and must not reach the matcher as if
            // they were folders.
            const auto atOrBelow = [this](const std::string& path, const std::string& folder) {
                return !folder.empty() && !path.empty() && m_matcher.IsAtOrBelow(path, folder);
            };
            // `a` waits for `b` when its target or its source lies in a place that `b` vacates, or
            // when its target lies in a folder that `b` creates. If `b` renames "/x" to "/y" and
            // `a` branches something to "/y/c", the third test puts `b` first.
            if (atOrBelow(a->Name(), vacates) || atOrBelow(source, vacates) ||
                atOrBelow(a->Name(), creates)) {
                // Each pair is looked at in both directions, so two folders can each ask to wait
                // for the other; Depend keeps the first order and drops the second.
                Depend(*scratch, b, a);
            }
        }
    }
    ItemList ordered = scratch->GetOrderedFiles();
    ordered.insert(ordered.end(), files.begin(), files.end());
    return ordered;
}

// Looks for a deleted item with the same name, ignoring case, and settles how the two relate. The
// result tells whether such a delete was found, not whether a dependency was added. The search
// ends at the first match.
bool SVNAnalysisEngine::OrderAgainstDeletes(const ChangesetPtr& revision, const ItemPtr& item) {
    for (const ItemPtr& other : revision->ReadOnlyFiles()) {
        // The test is on the action Subversion recorded, not on the change kind, but items whose
        // kind was already set to None are passed over.
        if (other == item || other->ChangeKind() == CommonChangeKind::None ||
            !other->HasAction(svn::ChangeAction::Delete) ||
            !core::EqualsIgnoreCase(other->Name(), item->Name())) {
            continue;
        }
        // The same path is deleted and filled again in one revision, so the delete has to go first
        // or it would remove the new item.
        if (other->Name() == item->Name()) {
            Depend(*revision, other, item);
            return true;
        }
        // Two deletes whose names differ in case need no order between them.
        if (item->ChangeKind() == CommonChangeKind::Delete) {
            return true;
        }
        const auto& previous = item->PreviousRevision();
        // Example: "/t/Readme" is deleted and "/t/README" is copied from it. The delete is dropped
        // and the copy becomes a rename with an edit, because carrying out both where case is
        // ignored would hit the same item.
        if (Has(*item, CommonChangeKind::Branch | CommonChangeKind::Rename) && previous &&
            core::EqualsIgnoreCase(previous->Name(), other->Name())) {
            // Only the case of the name changed.
            SetKind(*other, CommonChangeKind::None);
            SetKind(*item, CommonChangeKind::Rename | CommonChangeKind::Edit);
            return true;
        }
        // The names differ in case but the item does not come from the deleted one. The delete
        // still goes first, so that it cannot hit the new item where case is ignored.
        Depend(*revision, other, item);
        return true;
    }
    return false;
}

// Works out what is left to do for an item once its parent folder's copy, move or undelete has
// been carried out. On false nothing has been changed; on true the item's kind is settled and it
// waits for the parent if it has a changeset.
bool SVNAnalysisEngine::ApplyParentCopy(const ItemPtr& item, const ItemPtr& parent, CommonChangeKind kind) {
    if (!item || !parent || !IsFolder(*parent) || !parent->Recursive() || !Has(*parent, kind)) {
        return false;
    }
    const auto& previous = item->PreviousRevision();
    const auto& parentPrevious = parent->PreviousRevision();
    // Both ends have to match: the item lies below the parent and the item's source lies below the
    // parent's source. Otherwise the parent's copy says nothing about where this item came from.
    if (!StartsWithFolder(item->Name(), parent->Name()) || !previous || !parentPrevious ||
        !StartsWithFolder(previous->Name(), parentPrevious->Name())) {
        return false;
    }
    // Comparing the paths relative to each folder shows whether the copy kept the item in place.
    // With "/b" copied from "/a", an item "/b/x" from "/a/x" has "/x" on both sides; from "/a/y"
    // it has "/x" against "/y".
    const std::string below = item->Name().substr(parent->Name().size());
    const std::string previousBelow = previous->Name().substr(parentPrevious->Name().size());
    const int parentRevision = RevisionOf(parentPrevious->Changeset(), 0);
    if (below == previousBelow) {
        // The item came with the parent's copy.
        bool counts = true;
        // The item was taken from another revision than the parent. The parent's copy can only
        // have brought it along if the path also existed at the parent's source revision; if it
        // did not, the kind is left alone.
        if (previous->Revision() != parentPrevious->Revision()) {
            counts = PathExists(previous->Name(), parentRevision);
        }
        if (counts) {
            try {
                // A delete is reduced to a plain one: the parent's copy brings the item in, and
                // the delete then removes it.
                if (Has(*item, CommonChangeKind::Delete)) {
                    // The comparison uses the parent's source revision, not the item's own,
                    // because that is the content the parent's copy delivers. Equal content leaves
                    // nothing to do; different content leaves an edit. The item's revision must be
                    // a decimal number here.
                    SetKind(*item, CommonChangeKind::Delete);
                } else if (ContentDiffers(item->Name(), std::stoi(item->Revision()), previous->Name(),
                                          parentRevision)) {
                    SetKind(*item, CommonChangeKind::Edit);
                } else {
                    SetKind(*item, CommonChangeKind::None);
                }
            } catch (const svn::SvnNotFoundException&) {
                SetKind(*item, CommonChangeKind::Edit);
            }
        }
    } else {
        // The item came from another place of the parent's source. Only kinds the change
        // handlers carry out: a copy stays a branch of its own source (the parent's branch or
        // undelete brings that source back at its own place, so it must not be renamed away);
        // a move stays a move; under a moved parent the caller settles the branch.
        const CommonChangeKind edit = item->ChangeKind() & CommonChangeKind::Edit;
        CommonChangeKind changed = item->ChangeKind();
        // The parent's kind is added to the item's own branch or rename, so a branched item leaves
        // here as Rename and Branch together.
        if (kind == CommonChangeKind::Rename) {
            changed = kind | (Has(*item, CommonChangeKind::Branch) ? CommonChangeKind::Branch
                                                                   : CommonChangeKind::Rename);
        } else if (Has(*item, CommonChangeKind::Branch)) {
            changed = CommonChangeKind::Branch | edit;
        } else if (Has(*item, CommonChangeKind::Rename)) {
            // Already a move, from a place the parent's copy does not bring along.
        } else if (kind == CommonChangeKind::Undelete) {
            // The undelete restores the source at its old relative place, so a rename is added to
            // bring it to the item's name.
            changed = kind | CommonChangeKind::Rename | edit;
        } else {
            changed = kind | edit;
        }
        // A deleted item has no content left to edit: Branch with Edit and Delete becomes Branch
        // with Delete.
        if (Has(*item, CommonChangeKind::Delete)) {
            changed = (changed & ~CommonChangeKind::Edit) | CommonChangeKind::Delete;
        }
        SetKind(*item, changed);
    }
    // Whatever kind was chosen, it assumes that the parent's change has already happened.
    if (const auto changeset = item->Changeset()) {
        Depend(*changeset, parent, item);
    }
    return true;
}

// Finds the deepest folder change above the item. With `matchSource` the item's source must also
// lie below the folder's source, the same condition that ApplyParentCopy sets. Returns null when
// nothing encloses the item.
SVNAnalysisEngine::ItemPtr SVNAnalysisEngine::FindEnclosingChange(const ItemPtr& item,
                                                                  const ItemList& folders,
                                                                  const ItemList& replaced,
                                                                  bool matchSource) {
    ItemPtr best;
    const auto consider = [&](const ItemPtr& folder) {
        if (folder == item || !IsFolder(*folder) || !StartsWithFolder(item->Name(), folder->Name())) {
            return;
        }
        if (matchSource &&
            (!item->PreviousRevision() || !folder->PreviousRevision() ||
             !StartsWithFolder(item->PreviousRevision()->Name(), folder->PreviousRevision()->Name()))) {
            return;
        }
        // The candidates are all ancestors of one path, so the longest name is the deepest. On
        // equal names the first one stays, which gives `folders` precedence over `replaced`.
        if (!best || folder->Name().size() > best->Name().size()) {
            best = folder;
        }
    };
    for (const ItemPtr& folder : folders) {
        consider(folder);
    }
    for (const ItemPtr& folder : replaced) {
        // Replaced folders whose change was already settled to None no longer enclose anything;
        // the entries of `folders` are not filtered this way.
        if (folder->ChangeKind() != CommonChangeKind::None) {
            consider(folder);
        }
    }
    return best;
}

// Gives an item the source it got through the nearest copied folder above it, and sets its kind to
// `kind`. On false the item is untouched.
bool SVNAnalysisEngine::InheritEnclosingCopy(const ItemPtr& item, const ItemList& folders,
                                             CommonChangeKind kind) {
    ItemList enclosing;
    for (const ItemPtr& folder : folders) {
        if (folder != item && m_matcher.IsBelow(item->Name(), folder->Name())) {
            enclosing.push_back(folder);
        }
    }
    // Longest name first, so the loop below meets the nearest folder before the ones above it.
    std::sort(enclosing.begin(), enclosing.end(),
              [](const ItemPtr& a, const ItemPtr& b) { return a->Name().size() > b->Name().size(); });
    // A folder that only changed its properties came with the copy above it, and so did what it
    // holds; a folder added or replaced without a copy holds nothing of that copy.
    ItemPtr deepest;
    for (const ItemPtr& folder : enclosing) {
        if (folder->IsCopy() || !folder->HasAction(svn::ChangeAction::Modify)) {
            deepest = folder;
            break;
        }
    }
    // The search may have stopped at a folder added without a copy. That folder cuts the item off
    // from any copy further up, so nothing is inherited.
    if (!deepest || !deepest->IsCopy() || !deepest->PreviousRevision()) {
        return false;
    }
    const auto& source = deepest->PreviousRevision();
    SetKind(*item, kind);
    // The item's place below the copy is appended to the copy's source: with "/b" copied from "/a"
    // at revision 5, "/b/d/x" gets "/a/d/x" at revision 5 as its predecessor.
    auto previous =
        SVNHistoryItem::MakePreviousRevision(source->Name() + item->Name().substr(deepest->Name().size()),
                                             RevisionOf(source->Changeset(), 0), item->ItemType());
    item->SetPreviousRevision(previous);
    return true;
}

// Lists a path with everything below it and turns each entry into an item of the given kind. A
// path that does not exist at that revision gives an empty list, while an entry of unknown type
// ends the conversion of the listing with an exception.
SVNAnalysisEngine::ItemList SVNAnalysisEngine::ListItems(const ChangesetPtr& revision,
                                                         const std::string& path, int atRevision,
                                                         CommonChangeKind kind, bool useEntryRevision,
                                                         bool includeUnmapped) {
    std::vector<ListEntry> entries;
    try {
        SvnGetList(path, atRevision, svn::Depth::Infinity, entries, useEntryRevision);
    } catch (const svn::SvnNotFoundException&) {
        return {};
    }
    ItemList items;
    for (const ListEntry& entry : entries) {
        std::string name = entry.Entry.RepositoryPath;
        if (name.empty()) {
            // Used when the entry has no full path. An empty relative path means the listed item
            // itself, and the root gets no extra slash, so "a" below "/" becomes "/a" and not
            // "//a".
            name = entry.Path.empty() ? path : (path == "/" ? "/" : path + "/") + entry.Path;
        }
        const auto type = detail::ItemTypeOf(entry.Entry.Kind);
        if (!type) {
            // Never pass a listing cut short off as the whole folder.
            throw MigrationException("The listing of " + path + " at revision " + std::to_string(atRevision) +
                                     " holds " + name + ", which is neither a file nor a folder.");
        }
        if (!includeUnmapped && !IsMapped(name)) {
            continue;
        }
        // The type learned from the listing is recorded together with its revision, for the
        // entries that pass the mapping check.
        m_itemTypes.SetListed(name, *type, atRevision);
        items.push_back(
            MakeItem(revision, name, *type, kind,
                     useEntryRevision ? static_cast<int>(entry.Entry.CreatedRevision) : atRevision));
    }
    return items;
}

// Returns the changes that turn A into B. Deleted items carry names below `pathA`, the others
// names below `pathB`, so a caller comparing two different places has to translate them, as
// ReplacedFolderChanges does.
SVNAnalysisEngine::ItemList SVNAnalysisEngine::CompareFolders(const ChangesetPtr& revision,
                                                              const std::string& pathA, int revisionA,
                                                              const std::string& pathB, int revisionB) {
    const bool existsA = PathExists(pathA, revisionA);
    const bool existsB = PathExists(pathB, revisionB);
    const int r = revision->Revision();
    if (!existsA && !existsB) {
        return {};
    }
    // A diff needs both sides. When one is missing, the whole listing of the other stands in for
    // it, as adds or as deletes.
    if (!existsA) {
        return ListItems(revision, pathB, revisionB, CommonChangeKind::Add, false, false);
    }
    if (!existsB) {
        return ListItems(revision, pathA, revisionA, CommonChangeKind::Delete, false, false);
    }
    std::vector<svn::DiffSummaryEntry> entries;
    SvnGetDiffSummary(pathA, revisionA, pathB, revisionB, entries);
    ItemList items;
    for (const svn::DiffSummaryEntry& entry : entries) {
        const bool folder = entry.Kind == svn::NodeKind::Directory;
        // An empty path in the diff means the compared item itself, which then gets no suffix.
        const std::string suffix = entry.Path.empty() ? std::string() : "/" + entry.Path;
        const CommonItemType type = folder ? CommonItemType::Folder : CommonItemType::File;
        switch (entry.Change) {
        case svn::DiffKind::Added:
            items.push_back(MakeItem(revision, pathB + suffix, type, CommonChangeKind::Add, r));
            break;
        case svn::DiffKind::Deleted:
            items.push_back(MakeItem(revision, pathA + suffix, type, CommonChangeKind::Delete, r));
            break;
        case svn::DiffKind::Modified:
            // A folder reported as modified differs in its properties, not in its entries; the
            // changed entries are reported on their own, so no item is made for it.
            if (!folder) {
                items.push_back(MakeItem(revision, pathB + suffix, type, CommonChangeKind::Edit, r));
            }
            break;
        default:
            // Files with any other diff kind are kept with kind None. MergeExpansion passes over
            // such items.
            if (!folder) {
                items.push_back(MakeItem(revision, pathB + suffix, type, CommonChangeKind::None, r));
            }
            break;
        }
    }
    return items;
}

// Merges by path into `target`, changing the items already there in place. Other holders of those
// items see the new kinds too.
void SVNAnalysisEngine::MergeItems(ItemList& target, const ItemList& additions) {
    for (const ItemPtr& addition : additions) {
        if (!IsMapped(addition->Name())) {
            continue;
        }
        // Items already settled to None and externals items do not count as a match, so an
        // addition with the same name is appended next to them.
        auto found = std::find_if(target.begin(), target.end(), [&](const ItemPtr& item) {
            return item->ChangeKind() != CommonChangeKind::None && item->Name() == addition->Name() &&
                   !IsExternalsItem(*item);
        });
        ItemPtr merged;
        if (found != target.end()) {
            // This copy of the pointer keeps the item reachable after `found` has been erased from
            // the list.
            const ItemPtr existing = *found;
            const bool deleteMeetsAdd =
                Has(*existing, CommonChangeKind::Delete) && Has(*addition, CommonChangeKind::Add);
            // Added, then deleted again: for a file the content may have changed, so it is an
            // edit; a folder stays as it was.
            const bool addMeetsDelete =
                Has(*existing, CommonChangeKind::Add) && Has(*addition, CommonChangeKind::Delete);
            if (deleteMeetsAdd || addMeetsDelete) {
                if (IsFolder(*existing)) {
                    // Erasing it here does not reach other lists that hold the same item, so its
                    // kind is cleared as well.
                    SetKind(*existing, CommonChangeKind::None);
                    target.erase(found);
                    continue;
                }
                SetKind(*existing, CommonChangeKind::Edit);
                continue;
            }
            // Apart from the add and delete pairs above, the later change replaces the earlier
            // kind entirely; the two are not combined.
            SetKind(*existing, addition->ChangeKind());
            merged = existing;
        } else {
            // A delete below a folder this merge deletes already goes with the folder.
            const bool covered = Has(*addition, CommonChangeKind::Delete) &&
                                 std::any_of(target.begin(), target.end(), [&](const ItemPtr& item) {
                                     // The kind must be exactly Delete: a folder that combines a
                                     // delete with another kind does not cover its content here.
                                     return IsFolder(*item) &&
                                            item->ChangeKind() == CommonChangeKind::Delete &&
                                            m_matcher.IsBelow(addition->Name(), item->Name());
                                 });
            if (covered) {
                continue;
            }
            target.push_back(addition);
            merged = addition;
        }
        // The counterpart of the covered check, for when the folder's delete arrives after changes
        // below it. With "/a/x" edited in the target and "/a" now deleted, "/a/x" is set to None
        // but stays in the list.
        if (IsFolder(*merged) && Has(*merged, CommonChangeKind::Delete)) {
            for (const ItemPtr& item : target) {
                if (item != merged && m_matcher.IsBelow(item->Name(), merged->Name())) {
                    SetKind(*item, CommonChangeKind::None);
                }
            }
        }
    }
}

// Fits the changes found by expanding `item` into the revision. Each change is tried against an
// item with the same path, then against one that has this path as its source, then against a
// deleted folder above it. What matches none of these is merged into `extra`.
void SVNAnalysisEngine::MergeExpansion(const ChangesetPtr& revision, const ItemPtr& item,
                                       const ItemList& expansion, const ItemList& folders, ItemList& extra,
                                       bool keepExisting) {
    // In these cases the item's place was filled from a copy, so a delete of a path and its
    // creation can belong to the same replacement.
    const bool copyLike = item->HasAction(svn::ChangeAction::Replace) ||
                          (item->HasAction(svn::ChangeAction::Add) && item->IsCopy());
    const auto apply = [&](const ItemPtr& existing, const ItemPtr& change) {
        // The old content was deleted and the revision puts something in the same place: seen from
        // before and after, that is an edit. This applies even with `keepExisting`.
        if (Has(*change, CommonChangeKind::Delete) &&
            Has(*existing, CommonChangeKind::Add | CommonChangeKind::Branch) && copyLike) {
            SetKind(*existing, CommonChangeKind::Edit);
        } else if (Has(*existing, CommonChangeKind::Delete) &&
                   Has(*change, CommonChangeKind::Add | CommonChangeKind::Edit | CommonChangeKind::Branch)) {
            // The revision deletes what the expansion would bring in, so the two cancel out.
            SetKind(*existing, CommonChangeKind::None);
        } else if (!keepExisting) {
            SetKind(*existing, change->ChangeKind());
        }
    };
    ItemList collected;
    for (const ItemPtr& change : expansion) {
        if (change->ChangeKind() == CommonChangeKind::None || !IsMapped(change->Name())) {
            continue;
        }
        const auto& files = revision->ReadOnlyFiles();
        const auto same = std::find_if(files.begin(), files.end(), [&](const ItemPtr& file) {
            return file->ChangeKind() != CommonChangeKind::None && file->Name() == change->Name() &&
                   !IsExternalsItem(*file);
        });
        if (same != files.end()) {
            apply(*same, change);
            continue;
        }
        const auto from = std::find_if(files.begin(), files.end(), [&](const ItemPtr& file) {
            return file->ChangeKind() != CommonChangeKind::None && file->PreviousRevision() &&
                   file->PreviousRevision()->Name() == change->Name();
        });
        if (from != files.end()) {
            const ItemPtr& moved = *from;
            // Tests whether the found item sits exactly where this copy puts its source. With "/b"
            // copied from "/a", "/b/x" from "/a/x" passes and is handled like a match by path;
            // "/c/x" from "/a/x" does not.
            if (item->PreviousRevision() &&
                moved->Name() == Moved(moved->PreviousRevision()->Name(), item->PreviousRevision()->Name(),
                                       item->Name())) {
                apply(moved, change);
            } else if (Has(*change, CommonChangeKind::Delete) && Has(*moved, CommonChangeKind::Branch)) {
                // A branch whose source is deleted in the same revision amounts to a move. The
                // edit flag is kept because the content may have changed as well.
                SetKind(*moved, CommonChangeKind::Rename | (moved->ChangeKind() & CommonChangeKind::Edit));
            }
            continue;
        }
        // The nearest folder decides: if it is deleted, its delete already takes this path along
        // and no separate change is needed.
        ItemPtr enclosing;
        for (const ItemPtr& folder : folders) {
            if (m_matcher.IsBelow(change->Name(), folder->Name()) &&
                (!enclosing || folder->Name().size() > enclosing->Name().size())) {
                enclosing = folder;
            }
        }
        if (enclosing && Has(*enclosing, CommonChangeKind::Delete)) {
            continue;
        }
        collected.push_back(change);
    }
    MergeItems(extra, collected);
}

// Finds what replacing a folder changed inside it, with names translated to the folder's present
// place.
SVNAnalysisEngine::ItemList SVNAnalysisEngine::ReplacedFolderChanges(const ChangesetPtr& revision,
                                                                     const ItemPtr& item,
                                                                     const ItemList& folders) {
    ItemPtr enclosing;
    for (const ItemPtr& folder : folders) {
        if (folder != item && StartsWithFolder(item->Name(), folder->Name()) &&
            (!enclosing || folder->Name().size() > enclosing->Name().size())) {
            enclosing = folder;
        }
    }
    const auto& previous = item->PreviousRevision();
    const int r = revision->Revision();
    ItemList changes;
    // The enclosing branch has already filled this place, so the comparison starts from what that
    // branch brought. With "/b" branched from "/a" at 7 and "/b/d" replaced from "/c/d" at 6,
    // "/a/d" at 7 is compared with "/c/d" at 6.
    if (enclosing && Has(*enclosing, CommonChangeKind::Branch) && enclosing->PreviousRevision() && previous) {
        const auto& source = enclosing->PreviousRevision();
        changes = CompareFolders(revision, source->Name() + item->Name().substr(enclosing->Name().size()),
                                 RevisionOf(source->Changeset(), r - 1), previous->Name(),
                                 RevisionOf(previous->Changeset(), r - 1));
    } else {
        // The folder as it was against the folder as the replacement made it.
        changes = CompareFolders(revision, item->Name(), r - 1, item->Name(), r);
    }
    for (const ItemPtr& change : changes) {
        // The names still point to the compared sources. In the example, an added "/c/d/x" becomes
        // "/b/d/x" here, and a deleted "/a/d/y" becomes "/b/d/y" through the enclosing folder's
        // source below.
        if (previous &&
            (change->Name() == previous->Name() || StartsWithFolder(change->Name(), previous->Name()))) {
            change->SetName(Moved(change->Name(), previous->Name(), item->Name()));
        } else if (enclosing && enclosing->PreviousRevision()) {
            change->SetName(Moved(change->Name(), enclosing->PreviousRevision()->Name(), enclosing->Name()));
        }
    }
    return changes;
}

// Sets items below `item` to None, limited to those with `kind` if one is given. The revision's
// list is not shortened while it is being walked; the affected items are appended to `removals`
// for the caller.
void SVNAnalysisEngine::ClearItemsBelow(const ChangesetPtr& revision, const ItemPtr& item,
                                        std::optional<CommonChangeKind> kind, ItemList& removals) {
    for (const ItemPtr& other : revision->ReadOnlyFiles()) {
        if (other != item && m_matcher.IsBelow(other->Name(), item->Name()) &&
            (!kind || Has(*other, *kind))) {
            SetKind(*other, CommonChangeKind::None);
            removals.push_back(other);
        }
    }
}

// Returns the first revision after `fromRevision` whose converted changeset deletes `path`, or 0.
// The counters are reset on entry. After the deletion is found, the scan goes on to count copies,
// until the path or a folder above it is deleted again or the range ends.
int SVNAnalysisEngine::FindDeletion(const std::string& path, int fromRevision, int toRevision,
                                    CommonItemType type, int& changeCount, int& copyCount) {
    changeCount = 0;
    copyCount = 0;
    int deletion = 0;
    if (toRevision < fromRevision) {
        return 0;
    }
    try {
        // The parent's log; when the parent went too (its own folder was deleted), the nearest
        // folder above it that still has a log over the range.
        std::string parent = detail::ParentOf(path);
        auto cached = m_parentLogs.end();
        for (;;) {
            // The range is part of the key, since a log read for one range cannot answer for
            // another. Items with the same parent and range share one request.
            const auto key = std::make_tuple(parent, fromRevision, toRevision);
            cached = m_parentLogs.find(key);
            if (cached != m_parentLogs.end()) {
                break;
            }
            svn::LogOptions options;
            options.Peg = svn::Revision::Number(fromRevision);
            options.Ranges = {{svn::Revision::Number(toRevision), svn::Revision::Number(fromRevision)}};
            options.StrictNodeHistory = true;
            options.ChangedPaths = true;
            options.RevisionProperties = {};
            std::vector<svn::LogEntry> entries;
            try {
                SvnGetLog(parent, options, entries);
            } catch (const svn::SvnNotFoundException&) {
                // There is nothing above the root to try, so the failure goes to the outer
                // handler, which logs it and returns what is known so far.
                if (parent == "/") {
                    throw;
                }
                parent = detail::ParentOf(parent);
                continue;
            } catch (const svn::SvnUnrelatedResourcesException&) {
                if (parent == "/") {
                    throw;
                }
                parent = detail::ParentOf(parent);
                continue;
            }
            // The scan relies on ascending revisions: copies count only once the deletion has been
            // seen, while the log was requested from the newest end.
            std::sort(entries.begin(), entries.end(),
                      [](const svn::LogEntry& a, const svn::LogEntry& b) { return a.Revision < b.Revision; });
            cached = m_parentLogs.emplace(key, std::move(entries)).first;
            break;
        }
        for (const svn::LogEntry& entry : cached->second) {
            // The starting revision is where the path is known to exist; its own changes are not
            // part of the search.
            if (entry.Revision == fromRevision) {
                continue;
            }
            bool marked = false;
            for (const svn::ChangedPath& change : entry.ChangedPaths) {
                // Deleting any folder above the path deletes the path too, so "/a" being deleted
                // marks "/a/b/x".
                if ((change.Path == path || StartsWithFolder(path, change.Path)) &&
                    change.Action == svn::ChangeAction::Delete) {
                    marked = true;
                    break;
                }
                // A file is counted by changes to itself, a folder by changes strictly below it,
                // so a change to the folder's own properties is not counted.
                if (change.Path == path && type == CommonItemType::File) {
                    ++changeCount;
                } else if (StartsWithFolder(change.Path, path) && type == CommonItemType::Folder) {
                    ++changeCount;
                }
                // Counts later copies that bring the path back from before its deletion. With a
                // start at 10 and the deletion at 15, a copy from revision 12 counts, one from 9
                // or 15 does not. Copies in the deleting revision itself are not counted either,
                // as `deletion` is set after its changes were read.
                if (deletion > 0 && change.IsCopy() &&
                    (change.CopyFromPath == path || StartsWithFolder(path, change.CopyFromPath)) &&
                    change.CopyFromRevision >= fromRevision && change.CopyFromRevision < deletion) {
                    ++copyCount;
                }
            }
            if (!marked) {
                continue;
            }
            // A second delete ends the scan; the first one remains the answer.
            if (deletion > 0) {
                return deletion;
            }
            // The log alone does not decide. The converted changeset must still hold a delete for
            // exactly this path; if it was turned into something else, such as a rename, the
            // search goes on.
            const ChangesetLink link = ConvertedChangeset(static_cast<int>(entry.Revision));
            for (const ItemPtr& item : link.Changeset->ReadOnlyFiles()) {
                if (item->Name() == path && Has(*item, CommonChangeKind::Delete)) {
                    deletion = static_cast<int>(entry.Revision);
                }
            }
        }
    } catch (const svn::SvnNotFoundException& failure) {
        TraceManager::TraceWarning("The search for the deletion of " + path + " stopped: " + failure.what());
    } catch (const svn::SvnUnrelatedResourcesException& failure) {
        TraceManager::TraceWarning("The search for the deletion of " + path + " stopped: " + failure.what());
    }
    return deletion;
}

bool SVNAnalysisEngine::ContentDiffers(const std::string& pathA, int revisionA, const std::string& pathB,
                                       int revisionB) {
    try {
        std::vector<svn::DiffSummaryEntry> entries;
        SvnGetDiffSummary(pathA, revisionA, pathB, revisionB, entries, true);
        // No entries, or a first entry marked Normal, means that both sides are equal.
        return !entries.empty() && entries.front().Change != svn::DiffKind::Normal;
    } catch (const svn::SvnNotFoundException& failure) {
        // Cannot compare: an extra edit fetches the right content, a missed one keeps wrong content.
        TraceManager::TraceWarning("Comparing " + pathA + "@" + std::to_string(revisionA) + " with " + pathB +
                                   "@" + std::to_string(revisionB) + " at " + Breadcrumb() +
                                   " failed: " + failure.what() + "; they are taken to differ.");
        return true;
    }
}

bool SVNAnalysisEngine::PathExists(const std::string& path, int revision) {
    // Callers pass "the revision before", which is -1 for revision 0; nothing exists there and no
    // request is needed.
    if (revision < 0) {
        return false;
    }
    try {
        std::vector<ListEntry> entries;
        // Depth Empty asks for the path itself without its children, which keeps the check cheap
        // even for large folders.
        SvnGetList(path, revision, svn::Depth::Empty, entries);
        return !entries.empty();
    } catch (const svn::SvnNotFoundException&) {
        // Only "not found" counts as absence. Other errors pass through, so that a failed request
        // is not mistaken for a missing path.
        return false;
    }
}

} // namespace vantrel::converters::subversion
