// What each collected revision of a folder means for the target: an add, a branch from the
// parent view, a rename or move, a delete when it leaves the mapped area, or nothing; and the
// id-map entries from which every path at every date is composed.
#include "converters/starteam/StarTeamAnalysisProvider.h"
#include "converters/starteam/StarTeamMappingHelper.h"
#include "converters/starteam/StarTeamVersionControlSession.h"
#include "platform/core/Text.h"
#include "platform/toolkit/MigrationException.h"
#include "platform/toolkit/TraceManager.h"

#include <algorithm>

namespace vantrel::converters::starteam {

using framework::CommonChangeKind;
using framework::CommonItemType;
using toolkit::MigrationException;
using toolkit::TraceManager;
namespace st = vantrel::starteam;

namespace {

std::string TrimEnd(std::string text) {
    // The cast matters: std::isspace has undefined behaviour for a negative char, which a byte of
    // non-ASCII text can be.
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.pop_back();
    return text;
}

} // namespace

// Used for the branch changesets of ScanFolderHistory. A description made of blanks alone still
// wins, since only an empty one gives way to the prefix and name.
std::string StarTeamAnalysisProvider::BranchComment(const st::View& view) {
    const std::string description = view.Description();
    return description.empty() ? std::string(BranchCommentPrefix) + view.Name() : description;
}

// Walks the revisions up to the branch time and relies on their being ordered oldest first. Start
// is the last revision within that time and Source the last of them made in an accepted view. With
// five revisions, three of them not later than the branch, the walk stops at 3 and Start is 2.
// ScanFolderHistory begins there, so the older revisions give neither changes nor id-map entries.
StarTeamAnalysisProvider::BranchStart
StarTeamAnalysisProvider::FindBranchStartIndex(const st::View& view, const CollectedRevisions& revisions) {
    BranchStart start;
    // A mapped reference view has no tree parent, yet its items carry the parent's revisions and
    // folders from before the view was made: its history starts at the revision it began with.
    const bool reference = IsMappedReferenceView(view);
    // A view with nothing mapped above it has no branch point to look for, so its default start is
    // returned untouched.
    if (!reference && !GetMappedAncestorView(view))
        return start;
    const core::DateTime branchTime = GetViewBranchTime(view);
    std::optional<int> lastAccepted;
    std::size_t at = 0;
    for (; at < revisions.size(); ++at) {
        const st::Item& revision = revisions.Items[at];
        const auto& record = revisions.ItemRevisions[at];
        // Either time can end the walk: the folder's own modification after the branch, or a
        // record later than the view's creation. A revision made exactly at the branch time still
        // counts as inherited.
        if (branchTime < revision.ModifiedTime() || (record && view.CreatedTime() < record->Time))
            break;
        const st::View& made = revisions.Views[at];
        if (reference)
            continue; // nothing to branch from: its start is an add
        // Remembering the last accepted view spares the mapping test for a run of revisions made
        // in the same view. Source keeps moving on to the latest accepted one.
        if ((lastAccepted && *lastAccepted == made.ViewID()) || IsMappedAtOrAbove(view, made)) {
            start.Source = static_cast<int>(at);
            lastAccepted = made.ViewID();
        }
    }
    // With no revision before the branch the start has to stay 0; minus one would become a huge
    // index when the caller casts it to std::size_t.
    start.Start = at == 0 ? 0 : static_cast<int>(at) - 1;
    return start;
}

// Finds the newest revision that came from another view or from before this view was made. The
// caller gives its name to the revisions with a lower index, while the found revision and later
// ones keep their own. If revisions 0 to 2 of five are inherited, Index is 2 and revisions 0 and 1
// take the name of revision 2. This has effect only while UseInheritedNames() holds.
StarTeamAnalysisProvider::NameOverride
StarTeamAnalysisProvider::FindStandaloneNameOverride(const st::View& view,
                                                     const CollectedRevisions& revisions) {
    NameOverride result;
    // A root view inherits nothing: a revision another view made through a copy that follows the
    // root's object is no inherited name, and would rename every older revision.
    // Nor does a mapped reference view: its copies take the parent's names with each revision.
    if (view.IsRoot() || IsMappedReferenceView(view) || GetMappedAncestorView(view))
        return result;
    // The counter is unsigned, so it is tested before it is decremented: index 0 is still visited
    // and an empty list is never entered.
    for (std::size_t at = revisions.size(); at-- > 0;) {
        if (revisions.Views[at].ViewID() != view.ViewID() ||
            revisions.Items[at].ModifiedTime() < view.CreatedTime()) {
            result.Index = static_cast<int>(at);
            result.Name = NormaliseName(revisions.Items[at].Name());
            break;
        }
    }
    return result;
}

// Brings in a folder's history on demand and answers whether the folder is now processed. An id of
// -1 stands for no parent and counts as done. The view is searched first, the deleted folders
// second.
bool StarTeamAnalysisProvider::ProcessFolderById(int viewId, std::int32_t folderId,
                                                 ChangesetList& changesets) {
    if (folderId == -1)
        return true;
    if (!m_processedFolders.contains(folderId)) {
        const st::View view = GetView(viewId);
        if (std::optional<st::Folder> folder = view.FindFolder(folderId))
            ReadFolderUnderPrompt(viewId, *folder, changesets);
        else
            DetailLine("The folder " + std::to_string(folderId) + " is not in the view " + view.Name());
    }
    // Asked again because the read above may have added the folder; the search among deleted
    // folders is left for one that is still missing and for modes that allow it.
    if (!m_processedFolders.contains(folderId) &&
        DeletedItemDiscoveryMode != DeletedItemDiscoveryModeType::None)
        ProcessDeletedFolder(viewId, folderId, changesets);
    return m_processedFolders.contains(folderId);
}

// For each revision this adds an id-map entry, composes the path at that date and compares it with
// the state kept from earlier revisions to choose the change. The folder's changesets are both
// appended to the caller's list and returned. The result is empty when the folder was processed
// before or has no revisions.
StarTeamAnalysisProvider::ChangesetList
StarTeamAnalysisProvider::ScanFolderHistory(int viewId, const st::Folder& folder, ChangesetList& changesets) {
    m_session.ThrowIfAborted();
    ChangesetList result;
    if (m_processedFolders.contains(folder.ItemID()))
        return result;
    // Marked before any location is looked up below, so that a ProcessFolderById call for this
    // same folder finds it done instead of starting its history again. The mark stays even when no
    // revisions are found.
    m_processedFolders[folder.ItemID()] = true;
    const st::View view = GetView(viewId);
    CollectedRevisions revisions = CollectRevisions(view, folder);
    if (revisions.size() == 0)
        return result;
    const BranchStart start = FindBranchStartIndex(view, revisions);
    const NameOverride override = FindStandaloneNameOverride(view, revisions);
    int source = start.Source;
    if (LoggingMode() == LoggingModeType::Verbose)
        DetailLine("Folder " + folder.Name() + ": start " + std::to_string(start.Start) + ", branch source " +
                   std::to_string(source) + ", inherited name " + override.Name + " below " +
                   std::to_string(override.Index));

    const std::optional<st::Folder> parent = folder.ParentFolder();
    const std::int32_t parentId = parent ? parent->ItemID() : -1;
    const std::optional<st::View> mappedAncestor = GetMappedAncestorView(view);
    const std::string viewName = view.Name();
    // Both path tests answer false for an empty path, so a folder whose path cannot be composed is
    // treated as lying outside the mapped area.
    const auto mapping = [&](const std::string& path) {
        return !path.empty() && StarTeamMappingHelper::FindMapping(path, viewName, &m_session).has_value();
    };
    const auto mappedBelow = [&](const std::string& path) {
        return !path.empty() && StarTeamMappingHelper::IsPathMapped(path, viewName, &m_session);
    };

    // State carried between revisions. The location, previousFolder, previousName and previousDate
    // describe the last revision inside the mapped area, because the outside case skips their
    // update. A lastLocation of -1 means that no location is known yet, or that a delete has reset
    // it.
    std::int32_t lastLocation = -1;
    bool outside = false;
    std::string lastOutsidePath;
    std::optional<st::Item> previousFolder;
    std::string previousName;
    core::DateTime previousDate;
    // The last item given out, with lastFolder as the revision behind it. A null lastItem means
    // the target has seen nothing of this folder, so there is nothing to delete.
    ItemPtr lastItem;
    std::optional<st::Item> lastFolder;
    // Set by an add as well as by a branch: the folder now exists in the target. It prevents a
    // second first appearance and lets unchanged revisions be copied for the labels.
    bool branched = false;
    ItemList items;
    // Holds the branch date when it had to be taken from the folder's own modification; the path
    // of the branch source is then looked up at that same time.
    std::optional<core::DateTime> branchTimeStandIn;

    for (std::size_t i = static_cast<std::size_t>(start.Start); i < revisions.size(); ++i) {
        const st::Item& f = revisions.Items[i];
        const st::View& v = revisions.Views[i];
        const auto& r = revisions.ItemRevisions[i];
        const ChangesetPtr& c = revisions.Changesets[i];

        int user = f.ModifiedBy();
        std::int32_t location = parentId;
        core::DateTime date = f.ModifiedTime();
        // A revision record tells who placed the folder where and when. Without one, the item's
        // own user and time and its current parent have to serve.
        if (r) {
            user = r->UserID;
            location = r->LocationItemID;
            date = GetRevisionDate(view, v, r, f);
        } else if (start.Start != 0 && f.ModifiedTime() < GetViewBranchTime(view)) {
            // An inherited revision without a record is lifted to the branch time, as the view
            // could not show it earlier. With a branch at time 100 and a folder modified at 80,
            // the date becomes 100.
            date = GetViewBranchTime(view);
        }
        date = NotBeforeReferenceView(view, date);
        const std::string name =
            UseInheritedNames() && static_cast<int>(i) < override.Index ? override.Name : f.Name();
        // The location's history has to be in the id map before a path through it can be composed.
        // A location that cannot be processed gives way to the current parent; the root folder has
        // none and keeps its value.
        if (!ProcessFolderById(viewId, location, changesets) && parent)
            location = parentId;

        // Read before AddEntry, so that it gives the path known without this revision's entry. The
        // first-appearance test below compares it with the path composed afterwards.
        const std::optional<std::string> oldPath = IdMap().GetPath(f.ItemID(), date, true);
        // The root folder's name begins the path at the separator.
        const std::string entryName =
            parent ? NormaliseName(name) : StarTeamIdMap::Separator + NormaliseName(name);
        IdMap().AddEntry(f.ItemID(), location, entryName, date, c);
        std::string newPath = IdMap().GetPath(f.ItemID(), date).value_or(std::string());
        // A location without a path at that date cannot give the folder a full path through the id
        // map, so the path is taken from the view instead.
        if (parent && IdMap().GetPath(location, date).value_or(std::string()).empty())
            newPath = GetFolderPathAt(view, folder, date);

        // Outside the mapped area.
        if (!mapping(newPath) && !mappedBelow(newPath)) {
            // Only the step from inside to outside makes a delete: further outside revisions find
            // the flag set, and a folder that was never given out has no lastItem.
            if (!outside && lastItem) {
                c->SetAuthor(GetUserName(user));
                c->SetComment(TrimEnd(c->Comment()));
                c->SetDate(date);
                c->SetName(viewName);
                auto deleted = std::make_shared<StarTeamHistoryItem>();
                // The delete names the folder by the path and revision last given out, not by the
                // new ones, because that is where the target has it. lastFolder holds a value
                // here, as it is set together with the first lastItem.
                deleted->CopyStarTeamIds(*lastFolder);
                deleted->SetBranch(lastItem->Branch());
                deleted->SetName(lastItem->Name());
                deleted->SetRevision(lastItem->Revision());
                deleted->SetChangeKind(CommonChangeKind::Delete);
                deleted->SetItemType(CommonItemType::Folder);
                deleted->SetDate(date);
                if (!mapping(lastItem->Name()) && mappedBelow(lastItem->Name()))
                    m_viewItems.push_back(deleted);
                deleted->SetChangeset(c);
                c->Files().push_back(deleted);
                result.push_back(c);
                lastItem = deleted;
                // A later return must count as a first appearance again. Clearing the source as
                // well makes that return an add, not a second branch from the parent view.
                if (branched) {
                    branched = false;
                    lastLocation = -1;
                    source = -1;
                }
                ProgressLine("The folder " + deleted->Name() + " leaves the mapped area for " + newPath);
            }
            // When the branch source itself lies outside the mapped area there is nothing mapped
            // to branch from, so a later entry becomes an add.
            if (static_cast<int>(i) == source)
                source = -1;
            outside = true;
            lastOutsidePath = newPath;
            continue;
        }

        // A revision whose path was already known gives no item here, but it still sets the
        // previous state at the end of the loop, so a later move is seen as a rename.
        if (lastLocation == -1 && !branched && oldPath != newPath) {
            // First appearance: a branch from the parent view, or an add.
            if (source == -1 && !outside && revisions.Views.back().ViewID() != view.ViewID())
                source = static_cast<int>(revisions.size()) - 1;
            if (mappedAncestor && source != -1) {
                core::DateTime branchDate = view.CreatedTime();
                if (r) {
                    // Never before the view exists: an inherited record's time would show the
                    // child's folder in the target before the view had it.
                    branchDate = std::max(r->Time, view.CreatedTime());
                } else if (view.CreatedTime() < f.ModifiedTime()) {
                    // The folder was changed after the view was made and no record tells more.
                    // With a view created at 100 and a folder modified at 130, the branch is dated
                    // 130 and its source path is taken at 130 too.
                    branchDate = f.ModifiedTime();
                    branchTimeStandIn = branchDate;
                }
                // The branch belongs to the creation of the view, so its author is the view's
                // creator and not the user who last changed the folder.
                c->SetAuthor(GetUserName(view.CreatedBy()));
                c->SetComment(BranchComment(view));
                c->SetName(viewName);
                c->SetDate(branchDate);
                c->SetType(framework::CommonChangesetType::Branch);
                ItemPtr item = NewFolderItem(f, view, branchDate, branchDate, newPath);
                item->SetChangeKind(CommonChangeKind::Branch);
                const st::Item& from = revisions.Items[static_cast<std::size_t>(source)];
                // The source is sought by reference in the mapped ancestor first and more widely
                // second. Failing both, the analysis stops with an exception, since a branch item
                // without a previous revision would name no origin.
                std::optional<ViewItem> found = FindItemInViewByRef(from, mappedAncestor->ViewID());
                if (!found)
                    found = FindSourceViewItem(from);
                if (!found)
                    throw MigrationException("The source of the branched folder " + f.Name() + " (object " +
                                             std::to_string(f.ObjectID()) +
                                             ") is not found in the parent views.");
                // The source is named by its path at the branch: a folder moved after its last
                // revision lay elsewhere when the view branched.
                const core::DateTime sourceTime = branchTimeStandIn.value_or(GetViewBranchTime(view));
                ItemPtr previous = NewFolderItem(found->Item, found->View, sourceTime, sourceTime);
                // Only the new item joins the changeset's files; the source is reached through it
                // as its previous revision.
                previous->SetChangeset(c);
                item->SetPreviousRevision(previous);
                item->SetChangeset(c);
                c->Files().push_back(item);
                result.push_back(c);
                lastItem = item;
                lastFolder = f;
                branched = true;
            } else {
                // Reached without a mapped ancestor or without a source, and also for a folder
                // that returns after a delete.
                c->SetAuthor(GetUserName(user));
                c->SetComment(TrimEnd(c->Comment()));
                c->SetDate(date);
                c->SetName(viewName);
                ItemPtr item = NewFolderItem(f, view, date, date, newPath);
                item->SetChangeKind(CommonChangeKind::Add);
                item->SetChangeset(c);
                c->Files().push_back(item);
                result.push_back(c);
                lastItem = item;
                lastFolder = f;
                // Contents that came along from outside need adds of their own. They follow the
                // folder's changeset in the result, so the folder exists before anything is put
                // into it.
                if (outside)
                    AddReturningFolderContents(viewId, view, folder, location, name, date, user, c,
                                               lastOutsidePath, result);
                branched = true;
            }
        } else if ((lastLocation != -1 && lastLocation != location) ||
                   (previousFolder && previousName != name)) {
            // previousFolder holds a value in both cases that lead here, as it is set in the same
            // step as lastLocation. The changeset's comment is emptied for a move or rename.
            c->SetAuthor(GetUserName(user));
            c->SetComment({});
            c->SetDate(date);
            c->SetName(viewName);
            ItemPtr item = NewFolderItem(f, view, date, date, newPath);
            item->SetChangeKind(CommonChangeKind::Rename);
            // The old state is taken one rename resolution before the move, because from the date
            // itself on the id map holds the new entry. With a date of 5000 ms and a resolution of
            // 1000, that is 4000.
            ItemPtr previous = NewFolderItem(*previousFolder, view,
                                             date.AddMilliseconds(-TimeResolutionRename()), previousDate);
            previous->SetChangeset(c);
            item->SetPreviousRevision(previous);
            // Its mapped folders move with it: seen from the old place as well as the new, or a
            // move of an unmapped folder out of the mapped area would leave them behind.
            if ((!mapping(newPath) && mappedBelow(newPath)) ||
                (!mapping(previous->Name()) && mappedBelow(previous->Name())))
                m_viewItems.push_back(item);
            item->SetChangeset(c);
            c->Files().push_back(item);
            result.push_back(c);
            lastItem = item;
            lastFolder = f;
        } else if (branched && lastItem) {
            // Neither place nor name changed, so no changeset is made. The revision is kept as a
            // copy for the labels, because lastItem may already sit in a changeset and must not
            // take on this revision's ids.
            auto copy = std::make_shared<StarTeamHistoryItem>();
            copy->CopyProperties(*lastItem);
            copy->CopyStarTeamIds(f);
            copy->SetRevision(f.DotNotation());
            lastItem = copy;
            items.push_back(copy);
        }
        previousFolder = f;
        previousName = name;
        lastLocation = location;
        previousDate = date;
        outside = false;
    }
    // Labels may sit on either kind of revision: those that made a change are in result, those
    // that did not are in items.
    AddItemLabels(view, folder, folder.ItemID(), CommonItemType::Folder, items, result, m_labelChangesets);
    // Appended only now, so that whatever ProcessFolderById put into the list for a location
    // during the loop stands before this folder's own changes.
    changesets.insert(changesets.end(), result.begin(), result.end());
    ReportMemoryByChangesets(changesets.size());
    return result;
}

// Gives each item found in the returning folder an add in a changeset of its own, with the date,
// user and comment of the folder's return. The contents are sought in the view as of the return,
// by id and then by path; the folder's current contents are the last resort.
void StarTeamAnalysisProvider::AddReturningFolderContents(int viewId, const st::View& view,
                                                          const st::Folder& folder, std::int32_t location,
                                                          const std::string& name, const core::DateTime& date,
                                                          int userId, const ChangesetPtr& folderChangeset,
                                                          const std::string& lastOutsidePath,
                                                          ChangesetList& result) {
    ProgressLine("The folder " + name + " comes back into the mapped area from " + lastOutsidePath);
    ItemList contents;
    // The view is opened one resolution step after the return, so that the return itself is
    // already visible in it.
    const st::View then = ViewAtTime(view, date.AddMilliseconds(TimeResolutionView()));
    try {
        if (std::optional<st::Item> found = FindItemOfType(then, FolderType(), folder.ItemID(), true)) {
            CollectFolderContents(st::Folder(*found), then, date, contents, {}, true);
        } else {
            const std::string path =
                IdMap().GetPath(location, date).value_or(std::string()) + StarTeamIdMap::Separator + name;
            if (std::optional<st::Folder> byPath = FindFolderByPath(then, path)) {
                TraceManager::TraceError("The returning folder " + name + " is found by its path " + path);
                CollectFolderContents(*byPath, then, date, contents, {}, true);
            } else {
                TraceManager::TraceError("The returning folder " + name + " is not found at " +
                                         date.ToIsoString() + "; its current contents stand in");
                CollectFolderContents(folder, view, date, contents, {}, false);
            }
        }
    } catch (const toolkit::MigrationAbortedException&) {
        // An abort is passed on, so that it is not taken for a failed read and answered with the
        // fallback below.
        throw;
    } catch (const std::exception& failure) {
        TraceManager::TraceError("The contents of the returning folder " + name +
                                 " cannot be read: " + failure.what() + "; its current contents stand in");
        // A read that failed halfway may have left items behind, which the second read would
        // duplicate. A failure of that second read is not caught here and reaches the caller.
        contents.clear();
        CollectFolderContents(folder, view, date, contents, {}, false);
    }
    then.RootFolder().DiscardItems(FileType().Name(), -1);

    for (const ItemPtr& item : contents) {
        // The folder itself has its add already, from ScanFolderHistory.
        if (item->ItemId == folder.ItemID())
            continue;
        // With the discovery of deleted items off, an item no longer found in the current view is
        // left out. A lookup that throws leaves present at false and so counts as not found.
        if (DeletedItemDiscoveryMode == DeletedItemDiscoveryModeType::None) {
            bool present = false;
            try {
                present = FindItemOfType(view, item->ItemType(), item->ItemId, false).has_value();
            } catch (const std::exception&) {
            }
            if (!present)
                continue;
        }
        auto changeset = std::make_shared<StarTeamChangeset>();
        changeset->SetAuthor(GetUserName(userId));
        changeset->SetComment(TrimEnd(folderChangeset->Comment()));
        changeset->SetDate(date);
        changeset->SetName(view.Name());
        changeset->SetType(framework::CommonChangesetType::File);
        item->SetChangeKind(CommonChangeKind::Add);
        item->SetDate(date);
        item->SetChangeset(changeset);
        changeset->Files().push_back(item);
        // The id map wants the item's own name, not its path. A name without a separator is used
        // whole.
        const std::size_t cut = item->Name().rfind(StarTeamIdMap::Separator);
        const std::string leaf = cut == std::string::npos ? item->Name() : item->Name().substr(cut + 1);
        if (item->ParentFolderId == -1)
            item->ParentFolderId = folder.ItemID();
        // The parent's history goes first: its entries let the item's path be composed, and its
        // changesets stand before the item's add.
        ProcessFolderById(viewId, item->ParentFolderId, result);
        IdMap().AddEntry(item->ItemId, item->ParentFolderId, leaf, date, changeset);
        AddItemLabels(view, std::nullopt, item->ItemId, item->ItemType(), {item}, {changeset},
                      m_labelChangesets);
        result.push_back(changeset);
    }
}

} // namespace vantrel::converters::starteam
