/*
 * Exercises branching and merging end to end: changes are pended in a workspace, checked in, and
 * then read back from the server as items, changesets, branch records and merge records. Several
 * tests start from BranchedTree, the others build their own tree in a TestCollection. Version
 * arguments lean on changeset numbers rising by one per check-in, so branch + 1 names the first
 * check-in after the branch. Failures show up in two ways: a handler connected to NonFatalError
 * collects them while the call returns 0, and a failing PendBranch with no handler connected
 * throws instead.
 */
#include "platform/tfs/tests/TestCollection.h"

#include <gtest/gtest.h>

#include <set>

namespace vantrel::tfs {
namespace {

using testing::TestCollection;

// main/ holds a.txt and sub/b.txt; dev/ is branched from main at `base`.
struct BranchedTree {
    TestCollection t;
    // base is the check-in that added sub/b.txt, branch the one that created dev. The edit of
    // a.txt lies between them, so with one changeset per check-in branch is base + 2.
    int base, branch;
    BranchedTree() {
        t.Add("$/P/main/a.txt", "a1");
        base = t.Add("$/P/main/sub/b.txt", "b1");
        // Makes a.txt differ between base and the latest version. Without this edit, a branch that
        // took the latest content could not be told from one taken at base.
        t.Edit("$/P/main/a.txt", "a2-after-base");
        t.Ws->PendBranch("$/P/main", "$/P/dev", VersionSpec::Changeset(base));
        branch = t.Checkin("branch");
    }
};

TEST(BranchMerge, FolderBranchTakesItsSubtreeAtTheVersionAndRecordsEachParent) {
    BranchedTree b;
    auto& s = *b.t.Server;
    EXPECT_EQ(s.GetItem("$/P/dev/a.txt").DownloadContent(), "a1");
    EXPECT_EQ(s.GetItem("$/P/dev/sub/b.txt").DownloadContent(), "b1");
    auto changes = s.GetChangeset(b.branch).Changes;
    // Four changes: the folders dev and dev/sub and the two files. Folders are branched as items
    // too, which is also why QueryBranches gives four records below.
    ASSERT_EQ(changes.size(), 4u);
    for (const auto& c : changes)
        EXPECT_EQ(c.ChangeType, ChangeType::Branch) << c.Item.ServerItem;
    auto devA = s.GetItem("$/P/dev/a.txt");
    // The branched file is an item with an id of its own, while the parent reached through it has
    // the id that main/a.txt still carries after its later edit.
    EXPECT_NE(devA.ItemId, s.GetItem("$/P/main/a.txt").ItemId);
    auto parent = s.GetBranchParent(devA);
    ASSERT_TRUE(parent);
    EXPECT_EQ(parent->ServerItem, "$/P/main/a.txt");
    EXPECT_EQ(parent->ItemId, s.GetItem("$/P/main/a.txt").ItemId);
    // An upper bound and not an equality, since a.txt was last changed before base, by the first
    // Add. The later edit at base + 1 would break the bound.
    EXPECT_LE(parent->ChangesetId, b.base);
    auto records = s.QueryBranches("$/P/dev");
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[0].SourceChangesetId, b.base);
    EXPECT_EQ(records[0].BranchChangesetId, b.branch);
}

TEST(BranchMerge, AFolderBranchWithoutRecursionLeavesItsItemsToBeBranchedFromTheirOwnVersions) {
    TestCollection t;
    const int first = t.Add("$/P/main/a.txt", "a1");
    t.Add("$/P/main/sub/b.txt", "b1");
    t.Edit("$/P/main/a.txt", "a2");
    // RecursionType::None pends the folder alone, so the count is 1 and not 4 for main, a.txt, sub
    // and b.txt.
    EXPECT_EQ(t.Ws->PendBranch("$/P/main", "$/P/dev", VersionSpec::Latest(), RecursionType::None), 1);
    // The folder dev is itself still pending here. The file goes into it at changeset first, so it
    // must read a1 although the folder was branched at the latest version, where the file holds
    // a2.
    EXPECT_EQ(t.Ws->PendBranch("$/P/main/a.txt", "$/P/dev/a.txt", VersionSpec::Changeset(first)), 1);
    t.Checkin("branch");
    auto& s = *t.Server;
    EXPECT_EQ(s.GetItem("$/P/dev/a.txt").DownloadContent(), "a1");
    EXPECT_THROW(s.GetItem("$/P/dev/sub/b.txt"), ItemNotFoundException);
    // Collected as a set, so the order of the records does not matter, but an extra one, for
    // instance for sub, makes the comparison fail.
    std::set<std::string> records;
    for (const auto& record : s.QueryBranches("$/P/dev"))
        records.insert(record.ServerItem + " <- " + record.SourceServerItem);
    EXPECT_EQ(records, (std::set<std::string>{"$/P/dev <- $/P/main", "$/P/dev/a.txt <- $/P/main/a.txt"}));

    SCOPED_TRACE("from a label version too, which must not take the folder's labelled subtree");
    // The label is made with full recursion and so covers the files below main, which gives the
    // RecursionType::None in the branch below something to leave out.
    s.CreateLabel({"REL", {}, {}, {}}, {{{"$/P/main", RecursionType::Full, 0}, VersionSpec::Latest(), false}},
                  LabelChildOption::Replace);
    EXPECT_EQ(t.Ws->PendBranch("$/P/main", "$/P/rel", VersionSpec::Label("REL", "$/P"), RecursionType::None),
              1);
    t.Checkin("branch of the label");
    EXPECT_NO_THROW(s.GetItem("$/P/rel"));
    EXPECT_THROW(s.GetItem("$/P/rel/a.txt"), ItemNotFoundException);
}

TEST(BranchMerge, MergeBringsSourceChangesAndRecordsSourceItemAndVersions) {
    BranchedTree b;
    auto& s = *b.t.Server;
    int newFile = b.t.Add("$/P/main/new.txt", "n");
    int last = b.t.Edit("$/P/main/sub/b.txt", "b2");
    // The range runs from branch + 1 (new.txt) to last (the edit of b.txt), so two items are
    // pended. main/a.txt was edited at base + 1, before the range starts, and stays out.
    int pended = b.t.Ws->PendMerge("$/P/main", "$/P/dev", VersionSpec::Changeset(b.branch + 1),
                                   VersionSpec::Changeset(last), RecursionType::Full);
    EXPECT_EQ(pended, 2);
    std::map<std::string, ChangeType> pending;
    for (const auto& p : b.t.Ws->GetPendingChanges())
        pending[p.ServerItem] = p.ChangeType;
    // An item that dev does not have yet arrives as a branch, one it already has as an edit; both
    // carry the Merge flag as well.
    EXPECT_EQ(pending["$/P/dev/new.txt"], ChangeType::Merge | ChangeType::Branch);
    EXPECT_EQ(pending["$/P/dev/sub/b.txt"], ChangeType::Merge | ChangeType::Edit);
    int merge = b.t.Checkin("merge");

    EXPECT_EQ(s.GetItem("$/P/dev/sub/b.txt").DownloadContent(), "b2");
    // Passing the merge's own changeset as both ends of the range confines the answer to that one
    // check-in.
    auto details = s.QueryMergesWithDetails({}, VersionSpec::Latest(), 0, "$/P/dev", VersionSpec::Latest(), 0,
                                            VersionSpec::Changeset(merge), VersionSpec::Changeset(merge),
                                            RecursionType::Full);
    ASSERT_EQ(details.MergedItems.size(), 2u);
    std::map<std::string, ItemMerge> byTarget;
    for (const auto& m : details.MergedItems)
        byTarget[m.TargetServerItem] = m;
    EXPECT_EQ(byTarget["$/P/dev/sub/b.txt"].SourceServerItem, "$/P/main/sub/b.txt");
    EXPECT_EQ(byTarget["$/P/dev/sub/b.txt"].SourceItemId, s.GetItem("$/P/main/sub/b.txt").ItemId);
    // Each item reports the changeset of its own source change: b.txt gives last although the
    // range began at branch + 1, and new.txt gives newFile although the range ended at last.
    EXPECT_EQ(byTarget["$/P/dev/sub/b.txt"].SourceVersionFrom, last);
    EXPECT_EQ(byTarget["$/P/dev/new.txt"].SourceVersionFrom, newFile);
    ASSERT_EQ(details.Changesets.size(), 1u);
    EXPECT_EQ(details.Changesets[0].ChangesetId, merge);
    auto change = s.GetChangeset(merge).Changes;
    ASSERT_EQ(change.size(), 2u);
    // Index 1 relies on the changes being listed with new.txt ahead of sub/b.txt.
    ASSERT_EQ(change[1].MergeSources.size(), 1u);
    EXPECT_EQ(change[1].MergeSources[0].ServerItem, "$/P/main/sub/b.txt");
}

TEST(BranchMerge, TwoSourcesMergeIntoOneItemInOneChangeset) {
    TestCollection t;
    auto& s = *t.Server;
    t.Add("$/P/one/x.txt", "base");
    // Both branches are pended before a single check-in, so two and target have the same parent
    // and start with the same content.
    t.Ws->PendBranch("$/P/one", "$/P/two", VersionSpec::Latest());
    t.Ws->PendBranch("$/P/one", "$/P/target", VersionSpec::Latest());
    int branched = t.Checkin("branch twice");
    int e1 = t.Edit("$/P/one/x.txt", "from one");
    int e2 = t.Edit("$/P/two/x.txt", "from two");
    // Each merge starts at branched + 1, past the branch itself. The edits are e1 = branched + 1
    // and e2 = branched + 2, one per source, so each call pends a single item.
    EXPECT_EQ(
        t.Ws->PendMerge("$/P/one", "$/P/target", VersionSpec::Changeset(branched + 1), VersionSpec::Latest()),
        1);
    EXPECT_EQ(
        t.Ws->PendMerge("$/P/two", "$/P/target", VersionSpec::Changeset(branched + 1), VersionSpec::Latest()),
        1);
    // The second merge joins the pending change that the first made for target/x.txt instead of
    // adding another or being refused.
    EXPECT_EQ(t.Ws->GetPendingChanges().size(), 1u);
    int merge = t.Checkin("merge both");
    auto details = s.QueryMergesWithDetails({}, VersionSpec::Latest(), 0, "$/P/target/x.txt",
                                            VersionSpec::Latest(), 0, VersionSpec::Changeset(merge),
                                            VersionSpec::Changeset(merge), RecursionType::None);
    ASSERT_EQ(details.MergedItems.size(), 2u);
    std::map<std::string, int> versions;
    for (const auto& m : details.MergedItems)
        versions[m.SourceServerItem] = m.SourceVersionFrom;
    EXPECT_EQ(versions["$/P/one/x.txt"], e1);
    EXPECT_EQ(versions["$/P/two/x.txt"], e2);
    // One change carries both sources, but the file has a single content: that of the merge pended
    // last.
    EXPECT_EQ(s.GetChangeset(merge).Changes[0].MergeSources.size(), 2u);
    EXPECT_EQ(s.GetFileContent("$/P/target/x.txt"), "from two");
    // The same source a second time is already pending.
    t.Edit("$/P/one/x.txt", "again");
    t.Ws->PendMerge("$/P/one", "$/P/target", VersionSpec::Changeset(merge), VersionSpec::Latest());
    // The merge from two into an already pending target was accepted above because its source
    // differed; here source and target both repeat.
    EXPECT_THROW(
        t.Ws->PendMerge("$/P/one", "$/P/target", VersionSpec::Changeset(merge), VersionSpec::Latest()),
        ChangeAlreadyPendingException);
}

TEST(BranchMerge, MergeOfNothingWarnsAndPendsNothing) {
    BranchedTree b;
    // Declared ahead of the connection so that it outlives it: the handler writes into this vector
    // by reference for as long as it is connected.
    std::vector<Failure> failures;
    auto connection = b.t.Server->NonFatalError.Connect(
        [&](const ExceptionEventArgs& e) { failures.push_back(*e.Failure); });
    // The range starts at the branch changeset, which touched dev alone and is also the latest, so
    // main has no change in it.
    EXPECT_EQ(
        b.t.Ws->PendMerge("$/P/main", "$/P/dev", VersionSpec::Changeset(b.branch), VersionSpec::Latest()), 0);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].Severity, SeverityType::Warning);
    EXPECT_EQ(failures[0].Code, FailureCodes::NoChangesToMerge);
}

// A merge records only the items that have something the target lacks: changes already merged
// into it, and what the branch between the two carried, are nothing to merge.
TEST(BranchMerge, AMergeRecordsOnlyWhatHasNotReachedTheTargetYet) {
    BranchedTree b;
    auto& s = *b.t.Server;
    auto& ws = *b.t.Ws;
    std::vector<Failure> failures;
    auto connection =
        s.NonFatalError.Connect([&](const ExceptionEventArgs& e) { failures.push_back(*e.Failure); });
    // Merges from the given changeset up to the latest. The calls below pass 1 throughout, so a
    // change that was merged before has to be left out by the merge itself and not by the range.
    auto mergeDevIntoMain = [&](int from) {
        return ws.PendMerge("$/P/dev", "$/P/main", VersionSpec::Changeset(from), VersionSpec::Latest(),
                            RecursionType::Full);
    };
    // Maps each target item merged in one changeset to the pair of its source and target versions.
    // Comparing whole maps also catches an item that should not have been recorded.
    auto merged = [&](int changeset) {
        std::map<std::string, std::pair<int, int>> records;
        for (const auto& m :
             s.QueryMergesWithDetails({}, VersionSpec::Latest(), 0, "$/P/main", VersionSpec::Latest(), 0,
                                      VersionSpec::Changeset(changeset), VersionSpec::Changeset(changeset),
                                      RecursionType::Full)
                 .MergedItems)
            records[m.TargetServerItem] = {m.SourceVersionFrom, m.TargetVersionFrom};
        return records;
    };

    // Straight after the branch, neither side has anything for the other up to the version
    // branched (main's edit after it is still to merge).
    EXPECT_EQ(mergeDevIntoMain(1), 0);
    // Stops at base because main/a.txt was edited at base + 1; a range up to the latest would find
    // that edit.
    EXPECT_EQ(ws.PendMerge("$/P/main", "$/P/dev", VersionSpec::Changeset(1), VersionSpec::Changeset(b.base),
                           RecursionType::Full),
              0);
    // One warning for each of the two empty merges.
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_EQ(failures[1].Code, FailureCodes::NoChangesToMerge);

    const int editA = b.t.Edit("$/P/dev/a.txt", "a on dev");
    EXPECT_EQ(mergeDevIntoMain(1), 1);
    const int first = b.t.Checkin("merge a");
    // The source version is the edit on dev, the target version the merge check-in itself.
    EXPECT_EQ(merged(first),
              (std::map<std::string, std::pair<int, int>>{{"$/P/main/a.txt", {editA, first}}}));
    // main/a.txt held a2-after-base until this merge replaced it with dev's content.
    EXPECT_EQ(s.GetFileContent("$/P/main/a.txt"), "a on dev");

    // The same whole-branch merge again: a.txt is merged already, only b.txt's new edit goes.
    const int editB = b.t.Edit("$/P/dev/sub/b.txt", "b on dev");
    EXPECT_EQ(mergeDevIntoMain(1), 1);
    ASSERT_EQ(ws.GetPendingChanges().size(), 1u);
    EXPECT_EQ(ws.GetPendingChanges()[0].ServerItem, "$/P/main/sub/b.txt");
    // The range asked for begins at 1, yet the pended merge begins at the edit, since what the
    // branch carried is nothing to merge.
    EXPECT_EQ(ws.GetPendingChanges()[0].MergeVersionFrom, editB);
    const int second = b.t.Checkin("merge b");
    EXPECT_EQ(merged(second),
              (std::map<std::string, std::pair<int, int>>{{"$/P/main/sub/b.txt", {editB, second}}}));
    EXPECT_EQ(s.GetChangeset(second).Changes.size(), 1u);

    // A version merged on its own (a cherry-pick) leaves the older change still to merge.
    const int olderA = b.t.Edit("$/P/dev/a.txt", "a again");
    // Two edits of one file, so that the newer can go over alone while the older stays behind.
    const int newerA = b.t.Edit("$/P/dev/a.txt", "a third");
    // Both ends of the range are newerA, which limits the merge to that one version.
    EXPECT_EQ(ws.PendMerge("$/P/dev/a.txt", "$/P/main/a.txt", VersionSpec::Changeset(newerA),
                           VersionSpec::Changeset(newerA), RecursionType::None),
              1);
    b.t.Checkin("cherry-pick");
    EXPECT_EQ(mergeDevIntoMain(1), 1);
    // The file is offered again for the skipped edit: the merge starts at olderA, not at the
    // newerA already taken.
    EXPECT_EQ(ws.GetPendingChanges()[0].MergeVersionFrom, olderA);
    b.t.Checkin("the rest");
    // Drops the two warnings from the start of the test, so the next count stands for the last
    // merge alone.
    failures.clear();
    EXPECT_EQ(mergeDevIntoMain(1), 0);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].Code, FailureCodes::NoChangesToMerge);
    EXPECT_EQ(failures[0].Severity, SeverityType::Warning);
}

TEST(BranchMerge, MissingBranchSourceAndOccupiedTargetFailWithTheirCodes) {
    BranchedTree b;
    std::vector<Failure> failures;
    auto connection = b.t.Server->NonFatalError.Connect(
        [&](const ExceptionEventArgs& e) { failures.push_back(*e.Failure); });
    // Both calls return 0 and leave one failure each, in call order: the first has no source, the
    // second would branch onto the dev that already exists.
    EXPECT_EQ(b.t.Ws->PendBranch("$/P/nothing", "$/P/x", VersionSpec::Latest()), 0);
    EXPECT_EQ(b.t.Ws->PendBranch("$/P/main", "$/P/dev", VersionSpec::Latest()), 0);
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_EQ(failures[0].Code, FailureCodes::BranchSourceNotFound);
    EXPECT_EQ(failures[0].RequestType, RequestType::Branch);
    EXPECT_EQ(failures[1].Code, FailureCodes::ItemExists);
    // From here on no handler listens, and the same failing branch throws.
    connection.Disconnect();
    EXPECT_THROW(b.t.Ws->PendBranch("$/P/nothing", "$/P/x", VersionSpec::Latest()),
                 BranchSourceNotFoundException);
}

TEST(BranchMerge, CollectionsCanBeSetToFailMergeQueries) {
    BranchedTree b;
    auto store = b.t.Server->StoreHandle();
    auto query = [&] {
        b.t.Server->QueryMergesWithDetails({}, VersionSpec::Latest(), 0, "$/P/dev", VersionSpec::Latest(), 0,
                                           std::nullopt, std::nullopt, RecursionType::Full);
    };
    {
        std::lock_guard lock(store->Mutex());
        // The stored setting merge_query_failure picks the error that merge queries end in. It is
        // written under the store's mutex, and the inner block releases that before query() runs.
        store->SetMeta("merge_query_failure", "client");
    }
    EXPECT_THROW(query(), ClientNotCompatibleException);
    {
        std::lock_guard lock(store->Mutex());
        store->SetMeta("merge_query_failure", "server");
    }
    // Caught by hand because the exception itself is examined: first its code, then the
    // ServerFaultException nested in it. rethrow_if_nested does nothing when no exception is
    // nested, and EXPECT_THROW then fails.
    try {
        query();
        FAIL() << "no failure";
    } catch (const VersionControlException& e) {
        EXPECT_EQ(e.Code(), FailureCodes::ServerNotCompatible);
        EXPECT_THROW(std::rethrow_if_nested(e), ServerFaultException);
    }
}

} // namespace
} // namespace vantrel::tfs
