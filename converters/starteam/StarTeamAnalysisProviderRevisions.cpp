// One item's revisions in a view, merged with its location records so that a move between
// folders (which makes no revision) becomes a revision of its own.
#include "converters/starteam/StarTeamAnalysisProvider.h"
#include "platform/toolkit/MigrationException.h"
#include "platform/toolkit/TraceManager.h"

#include <algorithm>

namespace vantrel::converters::starteam {

using toolkit::TraceManager;
namespace st = vantrel::starteam;

namespace {

// The comment of a revision made in a view that did not exist in the scanned view's line.
constexpr const char* ForeignViewPrefix = "Made in the view ";

} // namespace

StarTeamAnalysisProvider::ChangesetPtr
StarTeamAnalysisProvider::NewRevisionChangeset(const st::Item& revision, const std::string& viewName) {
    auto changeset = std::make_shared<StarTeamChangeset>();
    changeset->SetAuthor(GetUserName(revision.ModifiedBy()));
    changeset->SetComment(revision.Comment());
    changeset->SetDate(revision.ModifiedTime());
    changeset->SetName(viewName);
    changeset->SetType(framework::CommonChangesetType::File);
    return changeset;
}

StarTeamAnalysisProvider::ChangesetPtr
StarTeamAnalysisProvider::NewMoveChangeset(const st::ItemRevision& record, const std::string& viewName) {
    auto changeset = std::make_shared<StarTeamChangeset>();
    changeset->SetAuthor(GetUserName(record.UserID));
    changeset->SetDate(record.Time);
    changeset->SetName(viewName);
    changeset->SetType(framework::CommonChangesetType::File);
    return changeset;
}

// A server failure earns one second attempt. Each attempt fills a fresh result, so nothing half
// read carries over; a second server failure, or another kind of exception, reaches the caller.
StarTeamAnalysisProvider::CollectedRevisions
StarTeamAnalysisProvider::CollectRevisions(const st::View& view, const st::Item& item) {
    try {
        return CollectRevisionsOnce(view, item);
    } catch (const st::ServerException& failure) {
        WarnServerRetry("the revisions of an item", failure);
    }
    return CollectRevisionsOnce(view, item);
}

// Walks the view versions from the newest down to 1, stops where the branch settings say, turns
// the lists to oldest first and hands them to MergeLocationRecords. The lists are parallel: index
// i in each speaks of the same revision.
StarTeamAnalysisProvider::CollectedRevisions
StarTeamAnalysisProvider::CollectRevisionsOnce(const st::View& view, const st::Item& item) {
    // At most one of the two flags becomes true: branchRoot needs a mapped ancestor view, ownOnly
    // needs that there is none. cutOff is read only under branchRoot.
    bool branchRoot = false;
    bool ownOnly = false;
    core::DateTime cutOff = core::DateTime::MaxValue();
    if (GetMappedAncestorView(view)) {
        branchRoot = BranchedFileScanMode == BranchedFileScanModeType::StopAtBranchRoot;
        if (branchRoot)
            cutOff = GetViewBranchTime(view);
    } else {
        ownOnly = StandaloneBranchMode == StandaloneBranchModeType::BranchedRevisionsOnly;
    }

    CollectedRevisions revisions;
    const char* step = "history";
    try {
        // Keyed by view version so that the countdown below finds gaps; if two revisions gave the
        // same version, the first would stay.
        std::map<int, st::Item> byVersion;
        for (const st::Item& revision : item.History())
            byVersion.emplace(revision.ViewVersion(), revision);
        step = "revisions";
        const int total = item.ViewVersion();
        std::optional<st::View> previousView;
        for (int version = total; version >= 1; --version) {
            // With 250 revisions this reports at version 151 (100 of 250) and at 51 (200 of 250);
            // an item with fewer than 100 reports nothing.
            if ((total - version) % 100 == 99)
                DetailLine("Reading " + item.Name() + " (" + std::to_string(item.ItemID()) +
                           "): " + std::to_string(total - version + 1) + " of " + std::to_string(total) +
                           " revisions");
            const auto found = byVersion.find(version);
            if (found == byVersion.end()) {
                SessionMessage(item.Name(), "The history of " + item.Name() + " (item " +
                                                std::to_string(item.ItemID()) + ") lacks the view version " +
                                                std::to_string(version) + "; it is passed over.");
                continue;
            }
            const st::Item& revision = found->second;
            std::optional<st::View> revisionView = GetRevisionView(revision);
            const bool missing = !revisionView;
            if (missing) {
                SessionMessage(item.Name(), "The view in which " + item.Name() + " (item " +
                                                std::to_string(item.ItemID()) + ") version " +
                                                std::to_string(version) +
                                                " was made is not found; the view of the next revision "
                                                "stands in.");
                // The walk goes backwards, so previousView is the next newer revision's view; the
                // newest revision has none and takes the scanned view.
                revisionView = previousView ? *previousView : view;
            }
            // This test comes before the append: the first revision from another view ends the
            // walk and is itself left out.
            if (ownOnly && revisionView->ViewID() != view.ViewID())
                break;
            revisions.Items.push_back(revision);
            revisions.Views.push_back(*revisionView);
            revisions.Changesets.push_back(NewRevisionChangeset(revision, revisionView->Name()));
            // Unlike the ownOnly test, this one takes effect after the append, so the stopping
            // revision is kept as the oldest. With neither flag set, a missing view ends the walk
            // here.
            bool stop = missing && !branchRoot && !ownOnly;
            // Under branchRoot the walk ends at a revision of another view, mapped at or above
            // this one, that is no later than the branch time. If versions 5 and 4 were made here
            // and 3 in a mapped parent before the branch, 3 is kept and 2 and 1 are not taken. A
            // revision in the same view as its newer neighbour does not stop the walk.
            if (branchRoot)
                stop = revisionView->ViewID() != view.ViewID() && !(cutOff < revision.ModifiedTime()) &&
                       (!previousView || previousView->ViewID() != revisionView->ViewID()) &&
                       IsMappedAtOrAbove(view, *revisionView);
            previousView = revisionView;
            if (stop)
                break;
        }
        std::reverse(revisions.Items.begin(), revisions.Items.end());
        std::reverse(revisions.Views.begin(), revisions.Views.end());
        std::reverse(revisions.Changesets.begin(), revisions.Changesets.end());

        step = "location records";
        std::vector<st::ItemRevision> records;
        // With the switch off the list stays empty, and the merge places each revision in the
        // item's present parent folder.
        if (UseItemRevisions) {
            records = item.ItemRevisions();
            std::reverse(records.begin(), records.end());
        }
        step = "merge";
        MergeLocationRecords(view, item, revisions, std::move(records), branchRoot || ownOnly);
    } catch (const toolkit::MigrationAbortedException&) {
        throw;
    } catch (const std::exception& failure) {
        ProgressLine("Collecting the revisions of " + item.Name() + " (" + std::to_string(item.ItemID()) +
                     ") in the view " + view.Name() + " failed at the " + step + ": " + failure.what());
        // Rethrown as it is, so that CollectRevisions still sees a ServerException and tries
        // again.
        throw;
    }
    if (LoggingMode() == LoggingModeType::Verbose)
        for (std::size_t i = 0; i < revisions.size(); ++i)
            DetailLine("  " + item.Name() + " " + revisions.Items[i].DotNotation() + " in " +
                       revisions.Views[i].Name() + " at " + revisions.Changesets[i]->Date().ToIsoString() +
                       " in folder " + std::to_string(revisions.LocationIds[i]));
    return revisions;
}

// Merges two lists in time order, i over the revisions and j over the records. Take revisions at
// 10 and 30, and records of folder A at 10 and B at 20: the revision of 10 lies in A, then comes
// an inserted move to B dated 20, then the revision of 30 in B. The five lists of the result grow
// and shrink together, so one index fits all.
void StarTeamAnalysisProvider::MergeLocationRecords(const st::View& view, const st::Item& item,
                                                    CollectedRevisions& revisions,
                                                    std::vector<st::ItemRevision> records, bool modes) {
    auto& items = revisions.Items;
    auto& views = revisions.Views;
    auto& changesets = revisions.Changesets;
    revisions.ItemRevisions.assign(items.size(), std::nullopt);
    revisions.LocationIds.assign(items.size(), -1);
    const int scanned = view.ViewID();
    const auto inLine = [&](int viewId) { return viewId == scanned || IsDescendantById(scanned, viewId); };
    // Records of unrelated views, and branch records that say nothing here, are dropped.
    const auto dropped = [&](const st::ItemRevision& record, const st::View& revisionView) {
        if (!inLine(record.ViewID))
            return true;
        if (modes && record.BranchFlag == 1 && record.ObjectTime.Year() == 1899)
            return true;
        // The verdict depends on the revision at hand: the same branch record may count beside a
        // revision of another view and not beside one of the scanned view.
        return record.BranchFlag == 1 && revisionView.ViewID() == scanned;
    };
    const auto insertMove = [&](std::size_t at, std::size_t from, const st::ItemRevision& record) {
        items.insert(items.begin() + static_cast<std::ptrdiff_t>(at), items[from]);
        views.insert(views.begin() + static_cast<std::ptrdiff_t>(at), views[from]);
        // Built after the view is inserted, since for a move at the end views[at] exists only from
        // then on.
        changesets.insert(changesets.begin() + static_cast<std::ptrdiff_t>(at),
                          NewMoveChangeset(record, views[at].Name()));
        revisions.ItemRevisions.insert(revisions.ItemRevisions.begin() + static_cast<std::ptrdiff_t>(at),
                                       record);
        revisions.LocationIds.insert(revisions.LocationIds.begin() + static_cast<std::ptrdiff_t>(at),
                                     record.LocationItemID);
    };
    const auto removeRevision = [&](std::size_t at) {
        const auto offset = static_cast<std::ptrdiff_t>(at);
        items.erase(items.begin() + offset);
        views.erase(views.begin() + offset);
        changesets.erase(changesets.begin() + offset);
        revisions.ItemRevisions.erase(revisions.ItemRevisions.begin() + offset);
        revisions.LocationIds.erase(revisions.LocationIds.begin() + offset);
    };

    std::size_t i = 0;
    std::size_t j = 0;
    std::int32_t lastLocation = -1;
    while (i < items.size()) {
        bool removed = false;
        while (j < records.size()) {
            const st::ItemRevision& record = records[j];
            if (dropped(record, views[i])) {
                records.erase(records.begin() + static_cast<std::ptrdiff_t>(j));
                continue;
            }
            // Revisions older than the item's first record were made before it lay here (the
            // revisions of an item it shares): only the last of them stays, as its content then.
            if (lastLocation == -1 && j == 0 && i + 1 < items.size() &&
                items[i + 1].ModifiedTime() < record.Time) {
                // With revisions at 5, 8 and 12 and a first record at 10, the one of 5 goes and
                // the one of 8 stays.
                removeRevision(i);
                removed = true;
                break;
            }
            const st::View& oldest = views.front();
            if (!inLine(oldest.ViewID()) && oldest.CreatedTime() < record.Time) {
                if (i + 1 < items.size() && items[i + 1].ModifiedTime() < record.Time) {
                    removeRevision(i);
                    removed = true;
                    break;
                }
                // The comment takes the old view name, so it must be set before the name is
                // replaced by the scanned view's.
                changesets[i]->SetComment(ForeignViewPrefix + changesets[i]->Name());
                changesets[i]->SetName(view.Name());
            }
            // The record belongs to a later revision. At equal times it is taken now, which puts a
            // move before the revision of the same time.
            if (items[i].ModifiedTime() < record.Time)
                break;
            if (lastLocation != -1 && lastLocation != record.LocationItemID) {
                if (i == 0)
                    DetailLine("A move of " + item.Name() + " precedes its first revision");
                // The move carries the content of the revision before it, as the one at i came
                // later; at 0 there is none before, so that one is copied. Raising i afterwards
                // keeps it on the same revision.
                insertMove(i, i == 0 ? 0 : i - 1, record);
                ++i;
            }
            lastLocation = record.LocationItemID;
            ++j;
        }
        // The next revision has slid into place i, so i must not be raised.
        if (removed)
            continue;
        if (lastLocation != -1) {
            // Records before j are never erased, so the last one taken lies at j - 1 and has the
            // folder in lastLocation.
            const std::size_t at = j == 0 ? 0 : std::min(j, records.size()) - 1;
            revisions.LocationIds[i] = lastLocation;
            revisions.ItemRevisions[i] = records[at];
        } else if (!records.empty()) {
            // Every record is later: the first says where the item lay.
            revisions.ItemRevisions[i] = records.front();
            revisions.LocationIds[i] = records.front().LocationItemID;
            lastLocation = records.front().LocationItemID;
            // Counts that record as taken, so that only a later record with another folder makes a
            // move.
            j = std::max<std::size_t>(j, 1);
        } else {
            const std::optional<st::Folder> parent = item.ParentFolder();
            revisions.LocationIds[i] = parent ? parent->ItemID() : -1;
        }
        ++i;
    }
    // Records later than the last revision: each change of folder adds a move at the end, copied
    // from the last entry. Records of A, B and B after a revision in A give one move. With no
    // revisions there is nothing to copy.
    for (; j < records.size() && !items.empty(); ++j) {
        const st::ItemRevision& record = records[j];
        if (dropped(record, views.back()))
            continue;
        if (record.LocationItemID == lastLocation)
            continue;
        insertMove(items.size(), items.size() - 1, record);
        lastLocation = record.LocationItemID;
    }
}

} // namespace vantrel::converters::starteam
