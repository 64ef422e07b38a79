// The classification of a revision's items: Subversion reports adds, deletes, modifications and
// replacements (some with a copy source); the target needs adds, edits, deletes, branches,
// renames and undeletes, with folder copies it cannot take whole expanded into their items.

#include "converters/subversion/SVNAnalysisEngine.h"

#include "converters/subversion/SVNVersionControlSession.h"
#include "converters/subversion/detail/ItemKinds.h"
#include "platform/core/ServerPath.h"
#include "platform/svn/SvnErrors.h"
#include "platform/toolkit/MigrationException.h"
#include "platform/toolkit/TraceManager.h"

#include <algorithm>
#include <set>

namespace vantrel::converters::subversion {

using framework::CommonChangeKind;
using framework::CommonItemType;
using framework::HasAnyKind;
using toolkit::MigrationException;
using toolkit::TraceManager;
using MessageType = framework::SessionMessageLog::MessageType;
using detail::Has;
using detail::IsFolder;
using detail::SetKind;

namespace {

// Bounds the loop in ClassifyRevision: passes 0 to 31 may run, and an error is raised if items are
// still waiting after them. If the last permitted pass returns nothing, the revision is accepted.
constexpr int MostPasses = 32;

void AddKind(SVNHistoryItem& item, CommonChangeKind kind) {
    SetKind(item, item.ChangeKind() | kind);
}

void RemoveKind(SVNHistoryItem& item, CommonChangeKind kind) {
    SetKind(item, item.ChangeKind() & ~kind);
}

// The TFS path a mapping gives a path (cloaked mappings included), for comparing places.
std::string TfsPathOf(const toolkit::VersionControlMapping& mapping, const std::string& path) {
    // The path must lie at or below the mapping's source, because only the lengths are compared
    // before the prefix is cut off. With source "/trunk/" and target "$/P/", "/trunk/a/b" leaves
    // "a/b" and gives "$/P/a/b"; "/trunk" itself leaves nothing and gives "$/P".
    std::string source = mapping.Source;
    while (source.size() > 1 && source.back() == '/') {
        source.pop_back();
    }
    std::string target = mapping.Target;
    // The limit of two characters keeps a root target "$/" whole; the join at the end then adds no
    // second slash to it.
    while (target.size() > 2 && target.back() == '/') {
        target.pop_back();
    }
    // A root source is cut at 0 instead of 1, so "/a" stays "/a" here and the loop below strips
    // its slash. Other sources are cut by their full length.
    std::string rest = path.size() > source.size() ? path.substr(source == "/" ? 0 : source.size()) : "";
    while (!rest.empty() && rest.front() == '/') {
        rest.erase(0, 1);
    }
    if (rest.empty()) {
        return target;
    }
    return target + (target.ends_with('/') ? "" : "/") + rest;
}

} // namespace

// Works as a queue of batches. The first holds the revision's own items; ClassifyChanges settles
// their kinds and returns the items its expansions created, which join the revision and form the
// next batch. It ends when a pass creates nothing new, so an item made by an expansion gets the
// same treatment as one from the log.
void SVNAnalysisEngine::ClassifyRevision(const ChangesetPtr& revision,
                                         const std::map<std::string, svn::ChangedPath, SegmentLess>&) {
    // A separate list, not a view of the revision: the passes add to and remove from the
    // revision's files while the batch is walked.
    ItemList batch = revision->ReadOnlyFiles();
    // Grows over the passes and is not trimmed. A replaced folder that an earlier pass expanded
    // and took out of the revision is therefore still known when the parent of a later item is
    // looked up.
    ItemList replaced;
    for (const ItemPtr& item : batch) {
        if (item->HasAction(svn::ChangeAction::Replace)) {
            replaced.push_back(item);
        }
    }
    for (int pass = 0; !batch.empty(); ++pass) {
        if (pass == MostPasses) {
            throw MigrationException("The changes of revision " + std::to_string(revision->Revision()) +
                                     " keep expanding; the classification gave up after " +
                                     std::to_string(MostPasses) + " passes.");
        }
        ItemList extra = ClassifyChanges(revision, batch, replaced);
        for (const ItemPtr& item : extra) {
            // New items must be in the revision before the next pass starts, because
            // ClassifyChanges finds related folders, moves and deletes by walking the revision's
            // files, not just its batch.
            item->SetChangeset(revision);
            revision->Files().push_back(item);
            if (item->HasAction(svn::ChangeAction::Replace)) {
                replaced.push_back(item);
            }
        }
        batch = std::move(extra);
    }
}

// One pass over a batch. Kinds are changed in place, and an item that is no longer wanted gets the
// kind None, which the later steps skip. Taking items out of the revision waits until the end,
// since the steps keep walking its file list. An item passes through the steps in a fixed order
// (deletes, copy, move, undelete, replace, content), and a later step relies on the kind the
// earlier ones left.
SVNAnalysisEngine::ItemList SVNAnalysisEngine::ClassifyChanges(const ChangesetPtr& revision,
                                                               const ItemList& batch,
                                                               const ItemList& replaced) {
    const int r = revision->Revision();
    ItemList extra;
    ItemList removals;
    // Old paths already used up by a rename in this pass, so that one source gives one rename. If
    // /a is copied to /b and /c while /a is replaced, the first copy handled becomes the rename
    // and the second finds /a taken. The record of the replaced /a keeps its kind, so this set is
    // what stops the second rename.
    std::set<std::string> renamedFrom;
    // Files whose content is compared with their source near the end of the loop, once their kind
    // is settled. The raw pointers are good for this pass only; the batch keeps the items alive.
    std::set<const SVNHistoryItem*> fileChanges;

    for (const ItemPtr& x : OrderFolderItems(batch)) {
        // An item can reach this point with the kind None because the handling of an earlier item
        // in the same batch absorbed it, for example a delete that became half of a move.
        if (x->ChangeKind() == CommonChangeKind::None || !x->NeedsClassification()) {
            continue;
        }
        SetBreadcrumb("context", x);
        // Built anew for each item, because the items handled before it may have been set to None
        // and must no longer count as folders or as deletions.
        ItemList folders, sameType;
        for (const ItemPtr& other : revision->ReadOnlyFiles()) {
            if (other == x || other->ChangeKind() == CommonChangeKind::None) {
                continue;
            }
            if (IsFolder(*other)) {
                folders.push_back(other);
            }
            if (other->ItemType() == x->ItemType()) {
                sameType.push_back(other);
            }
        }
        // May be null, so the uses below test it first.
        const ItemPtr parent = FindEnclosingChange(x, folders, replaced, false);
        // The revision to compare the item's source at. Without a source it is the state just
        // before this revision, so 119 for revision 120. Both helpers read the item when called
        // and so follow changes made by the steps in between.
        const auto previousRevision = [&]() {
            return x->PreviousRevision() ? RevisionOf(x->PreviousRevision()->Changeset(), r - 1) : r - 1;
        };
        const auto previousEffective = [&]() {
            return x->PreviousRevision() ? RevisionOf(x->PreviousRevision()->EffectiveChangeset(), r - 1)
                                         : r - 1;
        };

        SetBreadcrumb("same-name deletes", x);
        // This can absorb the item altogether, hence the check for None right after it.
        OrderAgainstDeletes(revision, x);
        if (x->ChangeKind() == CommonChangeKind::None) {
            continue;
        }
        // True means the item has been dealt with as part of its replaced folder, so none of the
        // steps below may touch it again.
        if (ExpandReplacedChildren(revision, x, folders, removals, extra)) {
            continue;
        }

        // A delete inside a folder copied in this revision: the copy brought it along.
        SetBreadcrumb("enclosing copy", x);
        if (Has(*x, CommonChangeKind::Rename) && x->ChangeKind() != CommonChangeKind::Rename) {
            ItemList enclosing;
            for (const ItemPtr& folder : folders) {
                if (folder->Recursive() && StartsWithFolder(x->Name(), folder->Name())) {
                    enclosing.push_back(folder);
                }
            }
            // The candidates all enclose the item, so the longest name is the nearest folder:
            // /t/a/b is tried before /t/a. The first one whose copy applies ends the search.
            std::sort(enclosing.begin(), enclosing.end(),
                      [](const ItemPtr& a, const ItemPtr& b) { return a->Name().size() > b->Name().size(); });
            for (const ItemPtr& folder : enclosing) {
                if (ApplyParentCopy(x, folder, CommonChangeKind::Branch)) {
                    break;
                }
            }
        }

        // A file moved from an older revision may differ from what the target has at R - 1.
        SetBreadcrumb("rename from an older revision", x);
        // Both sides of the comparison are the old path. For a move in revision 50 from /a@40,
        // /a@49 is compared with /a@40: the target renames what it holds at 49, so a difference
        // has to be sent as an edit.
        if (!IsFolder(*x) && Has(*x, CommonChangeKind::Rename) && x->PreviousRevision() &&
            previousEffective() != r - 1 &&
            ContentDiffers(x->PreviousRevision()->Name(), r - 1, x->PreviousRevision()->Name(),
                           previousRevision())) {
            AddKind(*x, CommonChangeKind::Edit);
        }

        // A branch needs a source. Without one the item becomes an add and keeps its other kinds,
        // so Branch with Edit turns into Add with Edit. The branch steps below can then use the
        // source without testing for null.
        if (Has(*x, CommonChangeKind::Branch) && !x->PreviousRevision()) {
            SetKind(*x, (x->ChangeKind() & ~CommonChangeKind::Branch) | CommonChangeKind::Add);
        }
        if (Has(*x, CommonChangeKind::Branch)) {
            SetBreadcrumb("copy", x);
            const auto& previous = x->PreviousRevision();
            const auto ownMapping = m_svnSession.GetMappingForPath(x->Name(), true);
            const auto sourceMapping = m_svnSession.GetMappingForPath(previous->Name(), true);
            // True when the copy lands strictly below its own source in the target, as when $/P/a
            // is copied to $/P/a/copy. The first comparison rules out the same place, and the
            // second ignores case. Such a copy is sent as adds, like one whose source is not
            // mapped.
            const bool inOwnSource =
                ownMapping && sourceMapping &&
                core::ComparePathsBySegment(TfsPathOf(*ownMapping, x->Name()),
                                            TfsPathOf(*sourceMapping, previous->Name()), '/', true) != 0 &&
                framework::PathMatcher('/', false)
                    .IsBelow(TfsPathOf(*ownMapping, x->Name()), TfsPathOf(*sourceMapping, previous->Name()));
            std::string sourceTag, sourceRest;
            if ((!sourceMapping || sourceMapping->Cloak) &&
                SplitBranchPath(previous->Name(), sourceTag, sourceRest) && !sourceTag.empty()) {
                // A branch from a tag: from what the tag holds, each part from its own source.
                SetBreadcrumb("branch from a tag", x);
                // The contents go to the extra list and are classified in the next pass, while the
                // item that stood for the whole copy is dropped.
                MergeItems(extra, ResolveTagContents(revision, sourceTag, x->Name(), previous->Name(),
                                                     previousEffective(), CommonChangeKind::Branch));
                SetKind(*x, CommonChangeKind::None);
                removals.push_back(x);
                continue;
            }
            if (!sourceMapping || sourceMapping->Cloak || inOwnSource) {
                // Nothing in the target to branch from: the copy arrives as adds of what it holds.
                if (IsFolder(*x) && x->Recursive()) {
                    ItemList changes;
                    // A replaced folder already has contents in the target, so the changes against
                    // them are needed and not a plain list of adds.
                    if (x->HasAction(svn::ChangeAction::Replace)) {
                        changes = ReplacedFolderChanges(revision, x, folders);
                        DetectExternalsChange(x, extra);
                        for (const ItemPtr& other : batch) {
                            if (other != x && other->ChangeKind() != CommonChangeKind::None &&
                                IsFolder(*other) && other->HasAction(svn::ChangeAction::Replace) &&
                                StartsWithFolder(other->Name(), x->Name())) {
                                // A replaced folder below this one is folded into the same set of
                                // changes. Its own record is set to None, so that it is not
                                // expanded a second time when its turn comes.
                                MergeItems(changes, ReplacedFolderChanges(revision, other, {x}));
                                SetKind(*other, CommonChangeKind::None);
                                removals.push_back(other);
                            }
                        }
                    } else {
                        // The listing is taken at this revision, so it already contains what the
                        // revision itself changed below the folder. The separate records below are
                        // cleared because they would repeat those items.
                        changes = ListItems(revision, x->Name(), r, CommonChangeKind::Add, false, false);
                        ClearItemsBelow(revision, x, std::nullopt, removals);
                    }
                    SetKind(*x, CommonChangeKind::None);
                    MergeExpansion(revision, x, changes, folders, extra, false);
                    removals.push_back(x);
                } else {
                    // A replaced path already has an item in the target, so it gets an edit; a new
                    // path gets an add. Folders that are not copied recursively also come here,
                    // since there is nothing below them to list.
                    SetKind(*x, x->HasAction(svn::ChangeAction::Replace) ? CommonChangeKind::Edit
                                                                         : CommonChangeKind::Add);
                }
                continue;
            }
            // A copy can be modified in the same commit. The file at this revision is compared
            // with its source at the copied revision, and a difference makes the kind Branch with
            // Edit.
            if (!IsFolder(*x) && x->ChangeItem() &&
                ContentDiffers(x->Name(), r, previous->Name(), previousRevision())) {
                AddKind(*x, CommonChangeKind::Edit);
            }
            // When the parent's own copy already accounts for this item, the search for a move is
            // skipped.
            if (!(parent && ApplyParentCopy(x, parent, CommonChangeKind::Branch))) {
                ItemPtr deletion;
                // A move needs the source path given up and this path newly taken. A replaced path
                // counts as taken when another item was copied from it. For a swap of /a and /b,
                // the item /a comes from /b: the replaced /b is the deletion, and because /b comes
                // from /a it also proves the addition, so both become renames.
                bool addition = x->HasAction(svn::ChangeAction::Add);
                for (const ItemPtr& other : sameType) {
                    if (other->Name() == previous->Name() && (other->HasAction(svn::ChangeAction::Delete) ||
                                                              other->HasAction(svn::ChangeAction::Replace))) {
                        deletion = other;
                    }
                    if (other->PreviousRevision() && other->PreviousRevision()->Name() == x->Name() &&
                        (other->HasAction(svn::ChangeAction::Add) ||
                         other->HasAction(svn::ChangeAction::Replace))) {
                        addition = true;
                    }
                }
                bool moved = false;
                if (deletion && addition && !renamedFrom.count(previous->Name())) {
                    SetBreadcrumb("move", x);
                    moved = true;
                    renamedFrom.insert(previous->Name());
                    // The content changes that came with the move stay.
                    SetKind(*x, CommonChangeKind::Rename | (x->ChangeKind() & CommonChangeKind::Edit));
                    if (IsFolder(*x)) {
                        // The rename carries the old folder as it was at the previous revision,
                        // while the copy may be of an older one. For /a@40 moved to /b in revision
                        // 50, the differences from /a@49 to /a@40 are added and then renamed to
                        // lie below /b.
                        ItemList changes = CompareFolders(revision, previous->Name(), r - 1, previous->Name(),
                                                          previousRevision());
                        for (const ItemPtr& change : changes) {
                            // A delete keeps its old path when another item of the revision has
                            // that path as its source; the two must go on naming the same place.
                            // Other changes follow the folder to its new name.
                            const bool keepsPath =
                                Has(*change, CommonChangeKind::Delete) &&
                                std::any_of(revision->ReadOnlyFiles().begin(),
                                            revision->ReadOnlyFiles().end(), [&](const ItemPtr& file) {
                                                return file->PreviousRevision() &&
                                                       file->PreviousRevision()->Name() == change->Name();
                                            });
                            if (!keepsPath) {
                                change->SetName(Moved(change->Name(), previous->Name(), x->Name()));
                            }
                        }
                        MergeExpansion(revision, x, changes, folders, extra, false);
                    }
                    // The rename already empties the old path, so a plain delete of it would be a
                    // second removal. A replacement is kept, because a new item takes that path.
                    // The sweep at the end of the pass removes the record set to None here.
                    if (deletion->HasAction(svn::ChangeAction::Delete)) {
                        SetKind(*deletion, CommonChangeKind::None);
                    }
                }
                ItemPtr vanished;
                if (!moved) {
                    for (const ItemPtr& folder : folders) {
                        // Covers a source below a folder deleted or replaced in this revision, and
                        // one below the path such a folder was copied from. The first match is
                        // enough, as the folder is used only in the warning.
                        if ((folder->HasAction(svn::ChangeAction::Delete) ||
                             folder->HasAction(svn::ChangeAction::Replace)) &&
                            (StartsWithFolder(previous->Name(), folder->Name()) ||
                             (folder->PreviousRevision() &&
                              StartsWithFolder(previous->Name(), folder->PreviousRevision()->Name())))) {
                            vanished = folder;
                            break;
                        }
                    }
                }
                if (vanished) {
                    SetBreadcrumb("copy from a deleted folder", x);
                    const std::string text = "Revision " + std::to_string(r) + " copies " + previous->Name() +
                                             " to " + x->Name() + " while it deletes or replaces " +
                                             vanished->Name() + "; the copy is migrated as added items.";
                    LogMessage(MessageType::Warning, vanished->Name(), text);
                    TraceManager::TraceWarning(text);
                    if (IsFolder(*x)) {
                        ItemList adds =
                            ListItems(revision, x->Name(), r, CommonChangeKind::Add, false, false);
                        ClearItemsBelow(revision, x, std::nullopt, removals);
                        MergeExpansion(revision, x, adds, folders, extra, false);
                    }
                    SetKind(*x, CommonChangeKind::Add);
                } else if (!moved && parent && ApplyParentCopy(x, parent, CommonChangeKind::Rename)) {
                    // The renamed parent brings along what lay in its source. An item left as a
                    // bare branch did not come with it and becomes an add; otherwise just the
                    // branch kind is taken off and the rest stays.
                    if (x->ChangeKind() == CommonChangeKind::Branch) {
                        SetKind(*x, CommonChangeKind::Add);
                    } else {
                        RemoveKind(*x, CommonChangeKind::Branch);
                    }
                    if (Has(*x, CommonChangeKind::Rename) && parent->PreviousRevision()) {
                        // Where the item's source sits once the parent has been renamed. With the
                        // parent moved from /a to /b and /a/f now at /b/g, this is /b/f. A delete
                        // of /b/f is dropped, since the item's own rename already empties that
                        // path.
                        const std::string old = Moved(x->PreviousRevision()->Name(),
                                                      parent->PreviousRevision()->Name(), parent->Name());
                        for (const ItemPtr& other : revision->ReadOnlyFiles()) {
                            if (other != x && other->Name() == old && Has(*other, CommonChangeKind::Delete)) {
                                SetKind(*other, CommonChangeKind::None);
                            }
                        }
                    }
                }
            }
            if (!IsFolder(*x)) {
                fileChanges.insert(x.get());
            }
        }

        // A copy of an older revision of the same path brings back what was deleted.
        if (Has(*x, CommonChangeKind::Branch) && x->PreviousRevision() &&
            x->PreviousRevision()->Name() == x->Name() &&
            (!x->ChangeItem() || x->HasAction(svn::ChangeAction::Add))) {
            SetKind(*x, CommonChangeKind::Undelete);
        }

        // A copy from a path deleted earlier and never recreated brings the deleted item back.
        if (Has(*x, CommonChangeKind::Branch) && x->PreviousRevision() && previousRevision() < r - 1) {
            SetBreadcrumb("resurrection", x);
            const auto& previous = x->PreviousRevision();
            const auto own = m_svnSession.GetMappingForPath(x->Name(), true);
            const auto source = m_svnSession.GetMappingForPath(previous->Name(), true);
            // Both paths must fall under an equal mapping; otherwise the copy stays a branch.
            if (own && source && *own == *source) {
                int changes = 0, copies = 0;
                const int deletion =
                    FindDeletion(previous->Name(), previousEffective(),
                                 RevisionOf(x->EffectiveChangeset(), r) - 1, x->ItemType(), changes, copies);
                if (deletion > 0 && copies == 0) {
                    // Read in windows, so a long gap never holds its whole log at once.
                    bool recreated = false;
                    std::vector<svn::LogEntry> entries;
                    // The scan starts at the deleting revision itself, because a rename away from
                    // the path there also counts: the item then lives on under its new name and is
                    // not a deleted one to bring back.
                    for (int later = deletion; later <= r - 1 && !recreated; ++later) {
                        // With a window of 50, a deletion in 100 and the current revision 180,
                        // entries are read at 100 for 100 to 149 and at 150 for 150 to 179. The
                        // upper bound keeps the read below the current revision.
                        if ((later - deletion) % m_prefetchSize == 0) {
                            entries =
                                MissingConvertedEntries(later, std::min(r - 1, later + m_prefetchSize - 1));
                        }
                        const ChangesetLink link = ConvertedChangeset(later, &entries);
                        for (const ItemPtr& item : link.Changeset->ReadOnlyFiles()) {
                            if ((Has(*item, CommonChangeKind::Rename) &&
                                 (item->Name() == previous->Name() ||
                                  (item->PreviousRevision() &&
                                   item->PreviousRevision()->Name() == previous->Name()))) ||
                                (Has(*item, CommonChangeKind::Undelete | CommonChangeKind::Add |
                                                CommonChangeKind::Branch) &&
                                 item->Name() == previous->Name())) {
                                recreated = true;
                            }
                        }
                        for (const auto& tag : link.TagChangesets) {
                            for (const ItemPtr& item : tag->ReadOnlyFiles()) {
                                recreated = recreated || item->Name() == previous->Name();
                            }
                        }
                    }
                    if (!recreated) {
                        // The item comes back from a deletion under another name, so both kinds
                        // are set. The undelete step below then looks up the deletion it refers
                        // to.
                        SetKind(*x, CommonChangeKind::Rename | CommonChangeKind::Undelete |
                                        (x->ChangeKind() & CommonChangeKind::Edit));
                    }
                }
            }
        }

        // A replaced item.
        if (Has(*x, CommonChangeKind::Branch | CommonChangeKind::Edit) &&
            x->HasAction(svn::ChangeAction::Replace)) {
            SetBreadcrumb("replace", x);
            // Looks for an item that has this path as its source, which means the old occupant
            // went elsewhere in the same revision.
            const auto vacating = std::find_if(revision->ReadOnlyFiles().begin(),
                                               revision->ReadOnlyFiles().end(), [&](const ItemPtr& other) {
                                                   return other != x &&
                                                          other->ChangeKind() != CommonChangeKind::None &&
                                                          other->PreviousRevision() &&
                                                          other->PreviousRevision()->Name() == x->Name();
                                               });
            const bool vacated = vacating != revision->ReadOnlyFiles().end();
            const auto& previous = x->PreviousRevision();
            if (!vacated && IsFolder(*x)) {
                // The folder stays in the target, only its contents change: so may its externals file.
                DetectExternalsChange(x, extra);
            }
            if (vacated) {
                // The new item takes a name the other one leaves in this revision: it comes after.
                SetKind(*x, CommonChangeKind::Add);
                Depend(*revision, *vacating, x);
            } else if (!IsFolder(*x)) {
                // The target still holds a file at this path, so the replacement is just new
                // content for it.
                SetKind(*x, CommonChangeKind::Edit);
            } else if (previous && previous->Name() != x->Name()) {
                ItemList changes;
                // The tree that the folder's present contents in the target came from. If the
                // parent /b was copied from /a and /b/s is replaced by a copy of /c/s, the base is
                // /a/s: it is compared with /c/s, and changes named under either tree are renamed
                // to lie below /b/s.
                std::string base = previous->Name();
                if (parent && parent->PreviousRevision()) {
                    const auto& source = parent->PreviousRevision();
                    base = StartsWithFolder(previous->Name(), source->Name())
                               ? previous->Name()
                               : source->Name() + x->Name().substr(parent->Name().size());
                    changes = CompareFolders(revision, base, RevisionOf(source->Changeset(), r - 1),
                                             previous->Name(), previousRevision());
                } else {
                    changes = CompareFolders(revision, x->Name(), r - 1, x->Name(), r);
                }
                for (const ItemPtr& change : changes) {
                    if (change->Name() == base || StartsWithFolder(change->Name(), base)) {
                        change->SetName(Moved(change->Name(), base, x->Name()));
                    } else {
                        change->SetName(Moved(change->Name(), previous->Name(), x->Name()));
                    }
                }
                SetKind(*x, CommonChangeKind::None);
                MergeExpansion(revision, x, changes, folders, extra, false);
            } else if (!previous) {
                // Replaced without a copy: what was there goes; the new contents have records.
                ItemList deletions =
                    ListItems(revision, x->Name(), r - 1, CommonChangeKind::Delete, false, false);
                // The listing includes the folder itself, which must stay in the target; only what
                // was inside it is deleted.
                deletions.erase(
                    std::remove_if(deletions.begin(), deletions.end(),
                                   [&](const ItemPtr& item) { return item->Name() == x->Name(); }),
                    deletions.end());
                SetKind(*x, CommonChangeKind::None);
                MergeExpansion(revision, x, deletions, folders, extra, false);
            } else {
                // The folder was put back to an older state of its own path. For /a@40 restored in
                // revision 50, the changes are those that lead from /a@49 to /a@40.
                ItemList changes = CompareFolders(revision, x->Name(), r - 1, x->Name(), previousRevision());
                SetKind(*x, CommonChangeKind::None);
                MergeExpansion(revision, x, changes, folders, extra, false);
            }
            // The folder has been turned into changes of its contents and needs no further step;
            // the sweep at the end of the pass takes its record out.
            if (x->ChangeKind() == CommonChangeKind::None) {
                continue;
            }
        }

        if (Has(*x, CommonChangeKind::Undelete)) {
            SetBreadcrumb("undelete", x);
            // Any folder of the revision may be the one whose undelete brings this item back, so
            // all are tried. The kind can change here, which is why the blocks below test for
            // Undelete again.
            for (const ItemPtr& folder : folders) {
                ApplyParentCopy(x, folder, CommonChangeKind::Undelete);
            }
        }
        // If the path still existed in the previous revision, nothing was deleted and the change
        // is an edit. When it is not found, the exception is the expected answer and the item
        // stays an undelete. Revision 1 has no earlier revision to ask about.
        if (Has(*x, CommonChangeKind::Undelete) && x->HasAction(svn::ChangeAction::Replace) && r > 1) {
            try {
                svn::InfoEntry info;
                if (SvnGetInfo(x->Name(), r - 1, info)) {
                    SetKind(*x, CommonChangeKind::Edit);
                }
            } catch (const svn::SvnNotFoundException&) {
            }
        }
        if (Has(*x, CommonChangeKind::Undelete) && x->PreviousRevision()) {
            SetBreadcrumb("deletion search", x);
            if (!IsFolder(*x)) {
                fileChanges.insert(x.get());
            }
            const auto& previous = x->PreviousRevision();
            int changes = 0, copies = 0;
            const int deletion =
                FindDeletion(previous->Name(), previousEffective(),
                             RevisionOf(x->EffectiveChangeset(), r) - 1, x->ItemType(), changes, copies);
            if (deletion > 0) {
                // Ties the source to the revision of its deletion, as the target brings back the
                // state at that deletion and not the one Subversion copied.
                previous->SetBareEffectiveChangeset(SVNChangeset::MakeBare(deletion));
                // The path changed between the copied revision and its deletion. With /a@40
                // changed in 45, deleted in 48 and restored in 50, the target brings back the
                // content of 45, so a file also needs an edit. A folder could differ anywhere
                // below, so it is listed in full as adds.
                if (changes > 0 && !IsFolder(*x)) {
                    AddKind(*x, CommonChangeKind::Edit);
                } else if (changes > 0) {
                    const std::string text =
                        "The folder " + x->Name() + " is a copy of " + previous->Name() + "@" +
                        std::to_string(previousEffective()) +
                        ", which changed before it was deleted; it is migrated as added items.";
                    TraceManager::TraceWarning(text);
                    LogMessage(MessageType::Warning, x->Name(), text);
                    ItemList adds = ListItems(revision, x->Name(), r, CommonChangeKind::Add, false, false);
                    ClearItemsBelow(revision, x, std::nullopt, removals);
                    SetKind(*x, CommonChangeKind::None);
                    removals.push_back(x);
                    MergeExpansion(revision, x, adds, folders, extra, false);
                    continue;
                } else {
                    // The roles are the reverse of the earlier loop: this item is now the
                    // enclosing copy, and the revision's folders are checked against it.
                    for (const ItemPtr& folder : folders) {
                        ApplyParentCopy(folder, x, CommonChangeKind::Undelete);
                    }
                }
            } else {
                const std::string text = "No deletion of " + previous->Name() + "@" + previous->Revision() +
                                         " was found for its copy to " + x->Name() + "@" + std::to_string(r) +
                                         "; it is migrated as added.";
                TraceManager::TraceWarning(text);
                LogMessage(MessageType::Warning, x->Name(), text);
                if (!IsFolder(*x)) {
                    SetKind(*x, CommonChangeKind::Add);
                } else {
                    ItemList adds = ListItems(revision, x->Name(), r, CommonChangeKind::Add, false, false);
                    ClearItemsBelow(revision, x, std::nullopt, removals);
                    SetKind(*x, CommonChangeKind::None);
                    removals.push_back(x);
                    MergeItems(extra, adds);
                    continue;
                }
            }
        }

        AddKeywordEdits(revision, x, extra);
        if (IsFolder(*x) && Has(*x, CommonChangeKind::Add)) {
            DetectExternalsChange(x, extra, true);
        } else if (IsFolder(*x) && x->PreviousRevision() && !x->HasAction(svn::ChangeAction::Replace) &&
                   !Has(*x, CommonChangeKind::Delete) &&
                   Has(*x,
                       CommonChangeKind::Branch | CommonChangeKind::Rename | CommonChangeKind::Undelete)) {
            // The copy brought its source's file; the log says nothing of a definition set on
            // the copy in the same revision.
            DetectExternalsChangeFrom(x, extra, x->PreviousRevision()->Name(), previousRevision());
        }

        SetBreadcrumb("content", x);
        // Catches differences for copied files whose Edit kind was never set or was overwritten by
        // a later step. A file that is already an edit or a delete is not compared.
        if (fileChanges.count(x.get()) && !Has(*x, CommonChangeKind::Delete | CommonChangeKind::Edit) &&
            x->PreviousRevision() &&
            ContentDiffers(x->Name(), r, x->PreviousRevision()->Name(), previousRevision())) {
            AddKind(*x, CommonChangeKind::Edit);
        } else if (IsFolder(*x) && Has(*x, CommonChangeKind::Edit)) {
            // A folder's own edit is a property change, which the target keeps only for the
            // externals definition (as a generated file); what changed below a folder copied with
            // its parent is compared here. Below a folder copied in this revision the target
            // holds the file the copy brought from the source.
            if (x->PreviousRevision() && !x->HasAction(svn::ChangeAction::Replace) &&
                Has(*x, CommonChangeKind::Branch | CommonChangeKind::Rename | CommonChangeKind::Undelete)) {
                // Compared with its copy's source below.
            } else if (parent && parent->PreviousRevision() && !x->HasAction(svn::ChangeAction::Replace) &&
                       !parent->HasAction(svn::ChangeAction::Replace) &&
                       Has(*parent, CommonChangeKind::Branch | CommonChangeKind::Rename |
                                        CommonChangeKind::Undelete)) {
                const auto& source = parent->PreviousRevision();
                DetectExternalsChangeFrom(x, extra, source->Name() + x->Name().substr(parent->Name().size()),
                                          RevisionOf(source->Changeset(), r - 1));
            } else {
                DetectExternalsChange(x, extra);
            }
            if (parent && x->PreviousRevision() && parent->PreviousRevision()) {
                const auto& source = parent->PreviousRevision();
                // With the parent /b copied from /a, the folder /b/s is expected to hold what /a/s
                // held at the previous revision. That is compared with the folder's real source,
                // and the differences are renamed from /a to /b.
                ItemList changes =
                    CompareFolders(revision, source->Name() + x->Name().substr(parent->Name().size()), r - 1,
                                   x->PreviousRevision()->Name(), previousRevision());
                for (const ItemPtr& change : changes) {
                    change->SetName(Moved(change->Name(), source->Name(), parent->Name()));
                }
                for (const ItemPtr& other : batch) {
                    if (other != x && other->ChangeKind() != CommonChangeKind::None && IsFolder(*other) &&
                        other->HasAction(svn::ChangeAction::Replace) &&
                        StartsWithFolder(other->Name(), x->Name())) {
                        // As in the copy step, replaced folders below are folded into this
                        // expansion and their records dropped, so their contents are not sent
                        // twice.
                        MergeItems(changes, ReplacedFolderChanges(revision, other, {x}));
                        SetKind(*other, CommonChangeKind::None);
                        removals.push_back(other);
                    }
                }
                MergeExpansion(revision, x, changes, folders, extra, true);
            }
            // With its effects now expressed as separate items, the folder's edit has no meaning
            // of its own. A folder that was nothing but an edit is dropped; one that is also a
            // branch or a rename keeps that kind.
            RemoveKind(*x, CommonChangeKind::Edit);
            if (ToInt(x->ChangeKind()) == 0) {
                SetKind(*x, CommonChangeKind::None);
                removals.push_back(x);
            }
        }

        // A delete wins over whatever else was combined with it, so Rename with Delete goes out as
        // a plain delete.
        if (Has(*x, CommonChangeKind::Delete) && x->ChangeKind() != CommonChangeKind::Delete) {
            SetKind(*x, CommonChangeKind::Delete);
        }
    }

    // Runs after the whole batch is settled, because a split depends on the final kind. Items in
    // the extra list get their turn as the batch of the next pass.
    for (const ItemPtr& item : batch) {
        if (item->ChangeKind() != CommonChangeKind::None) {
            SetBreadcrumb("mapping boundaries", item);
            SplitAtMappingBoundaries(revision, item, extra);
        }
    }
    for (const ItemPtr& item : removals) {
        revision->RemoveFile(item);
    }
    // A copy is walked, since removing a file changes the revision's own list. This also picks up
    // the items that were set to None without being put on the removal list.
    const ItemList files = revision->ReadOnlyFiles();
    for (const ItemPtr& item : files) {
        if (item->ChangeKind() == CommonChangeKind::None) {
            revision->RemoveFile(item);
        }
    }
    // Items absorbed while they were still in the extra list must not join the revision, and
    // without them ClassifyRevision sees an empty batch and stops.
    extra.erase(
        std::remove_if(extra.begin(), extra.end(),
                       [](const ItemPtr& item) { return item->ChangeKind() == CommonChangeKind::None; }),
        extra.end());
    return extra;
}

} // namespace vantrel::converters::subversion
