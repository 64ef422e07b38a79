// What each collected revision of a file means for the target: a branch from the parent view, an
// add, an edit, a rename or move, a delete when it leaves the mapped area, an edit that brings it
// back; and the file's id-map entries.
#include "converters/starteam/StarTeamAnalysisProvider.h"
#include "converters/starteam/StarTeamMappingHelper.h"
#include "converters/starteam/StarTeamVersionControlSession.h"
#include "platform/toolkit/MigrationException.h"
#include "platform/toolkit/TraceManager.h"

#include <algorithm>

namespace vantrel::converters::starteam {

using framework::CommonChangeKind;
using toolkit::MigrationException;
using toolkit::TraceManager;
namespace st = vantrel::starteam;

// Turns the collected revisions of one file, oldest first, into changesets for the target, and
// returns them after also appending them to the caller's list. In a child view with a mapped
// ancestor the inherited revisions are first condensed into one branch item. The loop then goes
// through the remaining revisions, keeps the id map up to date and picks a change kind by
// comparing the revision's path with the last item's. State carried from revision to revision
// (lastItem, outside, added) decides between add, edit, rename, delete and undelete, so the order
// of the revisions matters. Labels are attached last, from the finished items.
StarTeamAnalysisProvider::ChangesetList
StarTeamAnalysisProvider::ScanFileHistory(int viewId, const st::Item& file, ChangesetList& changesets) {
    m_session.ThrowIfAborted();
    ChangesetList result;
    if (m_processedFiles.contains(file.ItemID()))
        return result;
    // Marked before anything is read, so an item ID met again returns an empty list, even when its
    // first scan failed.
    m_processedFiles[file.ItemID()] = true;
    const st::View view = GetView(viewId);
    NoteItemSeen(view, file.ItemID());
    const std::string viewName = view.Name();
    // Names the phase under way; the handler at the end puts it into the error trace.
    const char* step = "collection";
    try {
        CollectedRevisions revisions = CollectRevisions(view, file);
        if (revisions.size() == 0)
            return result;
        const int newest = static_cast<int>(revisions.size()) - 1;
        const BranchStart start = FindBranchStartIndex(view, revisions);
        const NameOverride override = FindStandaloneNameOverride(view, revisions);
        // The index of the first revision to work on; b is the index of the revision the branch is
        // taken from, or -1 when there is none.
        int s = start.Start;
        int b = start.Source;
        if (LoggingMode() == LoggingModeType::Verbose)
            DetailLine("File " + file.Name() + ": start " + std::to_string(s) + ", branch source " +
                       std::to_string(b) + ", inherited name " + override.Name + " below " +
                       std::to_string(override.Index));

        const std::optional<st::Folder> parent = file.ParentFolder();
        const std::int32_t parentId = parent ? parent->ItemID() : -1;
        const std::optional<st::View> mappedAncestor = GetMappedAncestorView(view);
        // An empty path counts as unmapped, which covers a revision whose path the id map cannot
        // give.
        const auto mapped = [&](const std::string& path) {
            return !path.empty() &&
                   StarTeamMappingHelper::FindMapping(path, viewName, &m_session).has_value();
        };
        // Writes the detail line and returns the text, so each caller can end the session message
        // with what it did about the folder.
        const auto unreadFolder = [&](const st::Item& revision, std::int32_t folderId) {
            const std::string text = "The folder " + std::to_string(folderId) + " that held " +
                                     revision.Name() + " (object " + std::to_string(revision.ObjectID()) +
                                     ") version " + std::to_string(revision.ViewVersion()) + " (" +
                                     revision.DotNotation() + ") cannot be read";
            DetailLine(text);
            return text;
        };

        bool added = false;
        int branchedAt = -1; // the revision the view's Branch took
        // True while the last revision handled lay outside the mapped area or was passed over. It
        // keeps a run of unmapped revisions from producing more than one delete, and it switches
        // off the branch check at the end.
        bool outside = false;
        // Set when the branch start gives no item, because its folder cannot be read or its path
        // is not mapped. The branch check then does not demand an add.
        bool skip = false;
        ItemPtr lastItem;
        std::optional<st::Item> lastFile;
        ItemList items;

        step = "branch";
        if (!view.IsRoot() && mappedAncestor) {
            // The newest revision still belongs to another view, so this view has never changed
            // the file: the whole history is inherited, and the branch takes its newest revision.
            if (b == -1 && revisions.Views.back().ViewID() != view.ViewID())
                b = newest;
            if (b != -1) {
                const st::Item& g = revisions.Items[static_cast<std::size_t>(s)];
                const auto& r = revisions.ItemRevisions[static_cast<std::size_t>(s)];
                std::int32_t l = revisions.LocationIds[static_cast<std::size_t>(s)];
                std::int32_t location = parentId;
                // Used when there is no item revision record: a file modified before the view was
                // created gets the view's creation time, a file modified later keeps its own.
                core::DateTime date = std::max(g.ModifiedTime(), view.CreatedTime());
                if (r) {
                    location = r->LocationItemID;
                    // Never before the view exists: the inherited revision's date would show the
                    // branched file in the target before the view had it.
                    date = std::max(GetRevisionDate(view, revisions.Views[static_cast<std::size_t>(s)], r, g),
                                    view.CreatedTime());
                }
                auto branch = std::make_shared<StarTeamChangeset>();
                branch->SetAuthor(GetUserName(view.CreatedBy()));
                branch->SetComment(BranchComment(view));
                branch->SetDate(date);
                branch->SetName(viewName);
                branch->SetType(framework::CommonChangesetType::Branch);
                // The folder has to be worked through before the file gets its id-map entry, since
                // that entry refers to the folder by its ID.
                if (!ProcessFolderById(viewId, location, changesets)) {
                    const std::string text = unreadFolder(g, location);
                    // The present folder may stand in only when the branch takes the newest
                    // revision; an older one may have lain somewhere else.
                    if (parent && b == newest) {
                        SessionMessage(file.Name(),
                                       text + "; its present folder " + parent->Name() + " stands in.");
                        location = l = parentId;
                    } else {
                        SessionMessage(file.Name(), text + " at " + g.ParentFolderHierarchy() +
                                                        "; the revision is passed over.");
                        outside = skip = true;
                    }
                }
                if (!skip) {
                    // The entry is made before the mapping is tested, so the id map knows the
                    // file's place even when the start lies outside the mapped area.
                    IdMap().AddEntry(g.ItemID(), l, NormaliseName(g.Name()), date, branch);
                    ItemPtr item = NewFileItem(g, viewName, date);
                    if (!mapped(item->Name())) {
                        skip = outside = true;
                    } else {
                        item->SetChangeKind(CommonChangeKind::Branch);
                        const st::Item& from = revisions.Items[static_cast<std::size_t>(b)];
                        std::optional<ViewItem> found = FindItemInViewByRef(from, mappedAncestor->ViewID());
                        // The item shows revision s while the source is revision b. When they
                        // differ, a plain branch would carry the wrong content, so an edit goes
                        // with it: with s = 3 and b = 2, revision 3 becomes Branch and Edit.
                        if (found && b != s) {
                            item->SetChangeKind(CommonChangeKind::Branch | CommonChangeKind::Edit);
                        } else if (!found) {
                            // The mapped ancestor does not hold the source, so the target has
                            // nothing to branch from there. The file becomes an add, still linked
                            // to the source found in another view; with no source at all the scan
                            // fails.
                            found = FindSourceViewItem(from);
                            if (!found)
                                throw MigrationException("The source of the branched file " + g.Name() +
                                                         " (object " + std::to_string(g.ObjectID()) +
                                                         ") is not found in the parent views.");
                            item->SetChangeKind(CommonChangeKind::Add);
                        }
                        ItemPtr previous = NewFileItem(found->Item, found->View.Name(),
                                                       std::max(g.ModifiedTime(), GetViewBranchTime(view)));
                        previous->SetChangeset(branch);
                        item->SetPreviousRevision(previous);
                        item->SetChangeset(branch);
                        branch->Files().push_back(item);
                        result.push_back(branch);
                        IdMap().ReplaceChangeset(g.ItemID(), branch->Date(),
                                                 revisions.Changesets[static_cast<std::size_t>(b)], branch);
                        items.push_back(item);
                        lastItem = item;
                        lastFile = g;
                        added = true;
                    }
                }
                // Remembered even when the start was skipped. If s stays as it is, the loop meets
                // this revision again and must recognise it as already taken by the branch.
                branchedAt = s;
                // Revisions up to the source are covered by the branch. With s = 1 and b = 4 the
                // loop starts at 5; with b at the newest revision it does not run at all.
                if (s <= b)
                    s = b + 1;
            }
        }

        step = "revisions";
        const auto& timelines = IdMap().Timelines();
        for (int i = s; i <= newest; ++i) {
            const auto at = static_cast<std::size_t>(i);
            const st::Item& f = revisions.Items[at];
            const st::View& v = revisions.Views[at];
            const auto& r = revisions.ItemRevisions[at];
            std::int32_t l = revisions.LocationIds[at];
            const ChangesetPtr& c = revisions.Changesets[at];
            // Tells the view's own revisions from inherited ones, which need different treatment
            // further down.
            const bool own = v.ViewID() == view.ViewID();

            std::int32_t location = parentId;
            core::DateTime date = f.ModifiedTime();
            if (r) {
                location = r->LocationItemID;
                date = GetRevisionDate(view, v, r, f);
            } else if (s != 0 && f.ModifiedTime() < GetViewBranchTime(view)) {
                date = GetViewBranchTime(view);
            }
            date = NotBeforeReferenceView(view, date);
            // Revisions before the override's index carry the inherited name: with an index of 3,
            // revisions 0, 1 and 2 use it and revision 3 uses its own name.
            const std::string name = UseInheritedNames() && i < override.Index ? override.Name : f.Name();
            if (!ProcessFolderById(viewId, location, changesets)) {
                const std::string text = unreadFolder(f, location);
                if (r && r->ViewID != view.ViewID() && parent) {
                    // An inherited record names a folder of an unscanned ancestor view: the
                    // file's folder in this view stands in.
                    location = l = parentId;
                } else if (i == newest && parent) {
                    // The newest revision lies where the file is now, so its present folder is a
                    // fair substitute; for an older revision of the view there is none.
                    SessionMessage(file.Name(),
                                   text + "; its present folder " + parent->Name() + " stands in.");
                    location = l = parentId;
                } else {
                    SessionMessage(file.Name(), text + "; the revision is passed over.");
                    // A passed-over revision leaves lastItem as it was, so the next readable one
                    // is compared with the last item that was really written.
                    outside = true;
                    continue;
                }
            }

            // Has to be read before the entry below is added, because afterwards the map would
            // answer with the new path for this date.
            const std::optional<std::string> oldPath = IdMap().GetPath(f.ItemID(), date, true);
            // An entry already standing at exactly this date is kept for now and replaced only
            // after this revision has yielded a change. An entry whose changeset was abandoned
            // does not count and is overwritten at once.
            bool entryAtDate = false;
            if (auto timeline = timelines.find(f.ItemID()); timeline != timelines.end())
                if (auto entry = timeline->second.find(date); entry != timeline->second.end())
                    entryAtDate = !m_abandonedChangesets.contains(entry->second.Changeset);
            if (!entryAtDate)
                IdMap().AddEntry(f.ItemID(), l, NormaliseName(name), date, c);
            const std::string newPath = IdMap().GetPath(f.ItemID(), date).value_or(std::string());

            if (!mapped(newPath)) {
                // A delete needs something to delete: the path must have changed, the previous
                // state must have been inside the mapped area, and an item must have been written.
                // Further unmapped revisions then find outside set and add nothing.
                if (oldPath != newPath && !outside && lastItem) {
                    auto deleted = std::make_shared<StarTeamHistoryItem>();
                    // The IDs, name and revision are those of the last mapped state, since the
                    // target knows nothing of the revision lying outside.
                    deleted->CopyStarTeamIds(*lastFile);
                    deleted->SetBranch(lastItem->Branch());
                    deleted->SetName(lastItem->Name());
                    deleted->SetRevision(lastItem->Revision());
                    deleted->SetChangeKind(CommonChangeKind::Delete);
                    deleted->SetItemType(framework::CommonItemType::File);
                    deleted->SetDate(date);
                    deleted->SetChangeset(c);
                    c->SetDate(date);
                    c->Files().push_back(deleted);
                    result.push_back(c);
                    // Kept as the last item so that a later return is seen as bringing back a
                    // deleted file. It is not added to items, so labels are not matched against it
                    // there.
                    lastItem = deleted;
                }
                outside = true;
                continue;
            }
            // Inherited, or the branch's own start, which its Branch and Edit holds: a revision
            // whose view is not found counts as the view's own, yet it is no change of the view.
            if (mappedAncestor && (!own || i <= branchedAt) && !(view.CreatedTime() < date))
                continue;

            c->SetDate(date);
            ItemPtr item = NewFileItem(f, viewName, date);
            item->SetName(newPath);
            // The kind that remains when none of the cases below chooses another, such as a later
            // version at an unchanged path.
            CommonChangeKind kind = CommonChangeKind::Edit;
            // A revision from another view, yet modified after this view came into being. With the
            // branch start suffix it is a branch and needs its source as previous revision;
            // otherwise it stays an edit. Either way the file now exists in the target.
            if (view.CreatedTime() < f.ModifiedTime() && !own && mappedAncestor) {
                if (f.DotNotation().ends_with(BranchStartSuffix)) {
                    kind = CommonChangeKind::Branch;
                    std::optional<ViewItem> found = FindSourceViewItem(f);
                    if (!found)
                        throw MigrationException("The source of the branched file " + f.Name() + " (object " +
                                                 std::to_string(f.ObjectID()) + ") is not found.");
                    ItemPtr previous = NewFileItemAtModified(found->Item, found->View.Name());
                    previous->SetChangeset(c);
                    item->SetPreviousRevision(previous);
                }
                added = true;
            } else if (lastItem && lastItem->Name() != newPath) {
                // Asks where the file was just before this revision, which may differ from the
                // last item's name when a folder above it was renamed in between.
                const core::DateTime before = date.AddMilliseconds(-TimeResolutionRename());
                std::string earlier;
                ChangesetPtr earlierChangeset;
                core::DateTime from, until;
                const bool known =
                    IdMap().TryGetPath(f.ItemID(), before, earlier, earlierChangeset, from, until);
                // If the folder rename alone brought the file here, this is no rename of the file.
                // With the last item at \A\f.c, folder A renamed to B and the file then edited,
                // the map already gives \B\f.c, so the kind stays Edit.
                if (known && earlier != newPath) {
                    kind = CommonChangeKind::Rename;
                    ItemPtr previous = lastItem;
                    // The folder moved and then the file was renamed too. From \A\f.c by way of
                    // \B\f.c to \B\g.c, the rename must start at \B\f.c, where the target has the
                    // file by then.
                    if (earlier != lastItem->Name() && !Matcher().HaveSameParent(earlier, lastItem->Name()) &&
                        mapped(earlier)) {
                        // A copy takes the earlier path, because lastItem already belongs to a
                        // changeset in the result and must keep its own name.
                        previous = std::make_shared<StarTeamHistoryItem>();
                        previous->CopyProperties(*lastItem);
                        previous->SetName(earlier);
                        previous->SetChangeset(earlierChangeset);
                        previous->SetEffectiveChangeset(earlierChangeset);
                    }
                    // Back from outside the mapped area at another path: the deleted file is
                    // brought back there (a rename of the deleted path finds nothing to move).
                    if (previous->ChangeKind() == CommonChangeKind::Delete)
                        kind = CommonChangeKind::Edit | CommonChangeKind::Undelete;
                    item->SetPreviousRevision(previous);
                }
            } else if (lastItem && lastItem->ChangeKind() == CommonChangeKind::Delete) {
                // Back at the path it was deleted from: the deleted file is restored with the new
                // content and linked to that delete.
                kind = lastItem->Name() == newPath ? CommonChangeKind::Edit | CommonChangeKind::Undelete
                                                   : CommonChangeKind::Add;
                if (kind != CommonChangeKind::Add)
                    item->SetPreviousRevision(lastItem);
            } else if (f.ViewVersion() == 1) {
                // Version 1 in the view is normally an add, but if a branch or an earlier add has
                // already put the file into the target, adding it again would clash, so it becomes
                // an edit.
                kind = added ? CommonChangeKind::Edit : CommonChangeKind::Add;
                added = true;
            } else if (!lastItem && b == -1 && !added) {
                // Strictly: the entry just made would answer for any earlier date.
                const std::optional<std::string> earlier =
                    IdMap().GetPath(f.ItemID(), date.AddMilliseconds(-TimeResolutionRename()), true);
                // No path before this date compares unequal to any path, so a file the map did not
                // know earlier becomes an add.
                kind = earlier == newPath ? CommonChangeKind::Edit : CommonChangeKind::Add;
                if (kind == CommonChangeKind::Add)
                    added = true;
            }
            item->SetChangeKind(kind);
            item->SetChangeset(c);
            c->Files().push_back(item);
            result.push_back(c);
            // Of several revisions in one instant the last is what the view shows then: a branch
            // or label taken at that time is made from its changeset.
            if (entryAtDate)
                IdMap().AddEntry(f.ItemID(), l, NormaliseName(name), date, c);
            // The list holds written changes in order, without the deletes; the branch check and
            // the labels work from it.
            items.push_back(item);
            lastItem = item;
            lastFile = f;
            outside = false;
        }

        step = "branch check";
        // In a view with a mapped ancestor, the target has the file only if a branch or an add put
        // it there. When neither happened, the first change cannot be an edit. Files that ended
        // outside or whose start was skipped are exempt.
        if (!view.IsRoot() && mappedAncestor && !added && !outside && !skip) {
            if (items.empty())
                throw MigrationException("The file " + file.Name() + " of the view " + viewName +
                                         " yields no change at all.");
            DetailLine("The first change of " + file.Name() + " in " + viewName + " becomes an add");
            // The item is shared with its changeset in the result, so the new kind takes effect
            // there as well.
            items.front()->SetChangeKind(CommonChangeKind::Add);
        }
        step = "labels";
        // Runs last, because the labels are matched against the finished items and changesets.
        AddItemLabels(view, file, file.ItemID(), framework::CommonItemType::File, items, result,
                      m_labelChangesets);
    } catch (const toolkit::MigrationAbortedException&) {
        throw;
    } catch (const std::exception& failure) {
        TraceManager::TraceError("The history of the file " + file.Name() + " (" +
                                 std::to_string(file.ItemID()) + ") in the view " + viewName +
                                 " failed at the " + step + ": " + failure.what());
        // The changes made before the failure still reach the caller's list before the exception
        // is passed on.
        changesets.insert(changesets.end(), result.begin(), result.end());
        ReportMemoryByChangesets(changesets.size());
        throw;
    }
    changesets.insert(changesets.end(), result.begin(), result.end());
    ReportMemoryByChangesets(changesets.size());
    return result;
}

} // namespace vantrel::converters::starteam
