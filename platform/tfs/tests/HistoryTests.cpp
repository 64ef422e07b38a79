/*
 * Checks how changesets are queried: history by item or by path, ranges, limits, owner filters,
 * paging, permissions and checkin tokens. Most tests build a small history with the TestCollection
 * helpers, keep the changeset ids those return, and compare them with the ids a query gives back.
 * The local History and Ids helpers cover the common query; tests that need a range call
 * QueryHistory directly. Results are expected newest first, so expected lists run from the last
 * checkin to the earliest.
 */
#include "platform/tfs/tests/TestCollection.h"

#include "platform/core/ServerPath.h"

#include <gtest/gtest.h>

#include <set>

namespace vantrel::tfs {
namespace {

using testing::TestCollection;

// Keeps the order of the query, so comparing the result checks the sorting as well as the
// membership.
std::vector<int> Ids(const std::vector<Changeset>& changesets) {
    std::vector<int> ids;
    for (const auto& c : changesets)
        ids.push_back(c.ChangesetId);
    return ids;
}

// Asks for history at the latest version with no range and with the changes included. A max of 0
// sets no limit and an empty user matches all owners. The slot flag chooses what is followed:
// false follows the item through its renames, true follows whatever was at the path.
std::vector<Changeset> History(TestCollection& t, const std::string& path, RecursionType recursion, bool slot,
                               int max = 0, const std::string& user = {}) {
    return t.Server->QueryHistory(path, VersionSpec::Latest(), 0, recursion, user, std::nullopt, std::nullopt,
                                  max, true, slot);
}

// a.txt is added, renamed to b.txt, edited; then a new a.txt is added.
struct RenamedHistory {
    TestCollection t;
    // Ids of the four checkins, in rising order. The a.txt of add and the one of readd are
    // different items at one path, which is what separates the two history modes.
    int add, rename, edit, readd;
    RenamedHistory() {
        add = t.Add("$/P/a.txt", "1");
        rename = t.Rename("$/P/a.txt", "$/P/b.txt");
        edit = t.Edit("$/P/b.txt", "2");
        readd = t.Add("$/P/a.txt", "new");
    }
};

TEST(History, IdentityModeFollowsTheItemAcrossRenames) {
    RenamedHistory h;
    // The add is included although the item was called a.txt then; the new a.txt below has a
    // history of one entry, since it shares just the path with the old item.
    EXPECT_EQ(Ids(History(h.t, "$/P/b.txt", RecursionType::None, false)),
              (std::vector<int>{h.edit, h.rename, h.add}));
    EXPECT_EQ(Ids(History(h.t, "$/P/a.txt", RecursionType::None, false)), (std::vector<int>{h.readd}));
}

TEST(History, SlotModeFollowsThePath) {
    RenamedHistory h;
    // The rename that took the first a.txt away is in the path's history (as its source rename).
    EXPECT_EQ(Ids(History(h.t, "$/P/a.txt", RecursionType::None, true)),
              (std::vector<int>{h.readd, h.rename, h.add}));
    // Nothing was at b.txt before the rename, so by path its history starts there and leaves out
    // the add.
    EXPECT_EQ(Ids(History(h.t, "$/P/b.txt", RecursionType::None, true)),
              (std::vector<int>{h.edit, h.rename}));
}

// A version-1 server records the old path of a rename as a SourceRename change, so the history of
// the folder a file left shows the move (and a version-0 server does not).
TEST(History, AMoveOutOfAFolderIsInTheFolderHistoryOnAVersionOneServer) {
    for (int version : {1, 0}) {
        SCOPED_TRACE("server version " + std::to_string(version));
        CollectionOptions options;
        // Set before the collection is built, because the server version decides what a rename
        // records.
        options.ServerVersion = version;
        TestCollection t(options);
        t.Add("$/P/in/f", "1");
        t.AddFolder("$/P/out");
        int move = t.Rename("$/P/in/f", "$/P/out/f");
        auto history = History(t, "$/P/in", RecursionType::Full, false);
        ASSERT_FALSE(history.empty());
        if (version == 0) {
            // Without a recorded old side, the folder's newest entry is the add of f, and the
            // changeset holds the rename at the new path alone.
            EXPECT_NE(history.front().ChangesetId, move);
            EXPECT_EQ(t.Server->GetChangeset(move).Changes.size(), 1u);
            continue;
        }
        ASSERT_EQ(history.front().ChangesetId, move);
        ASSERT_EQ(history.front().Changes.size(), 1u);
        const auto& old = history.front().Changes[0];
        EXPECT_EQ(old.ChangeType, ChangeType::SourceRename);
        EXPECT_EQ(old.Item.ServerItem, "$/P/in/f");
        // A zero deletion id shows that the old side is not a deletion: the item lives on
        // elsewhere.
        EXPECT_EQ(old.Item.DeletionId, 0);
        // The changeset lists both sides: the rename at the new path, its source at the old.
        auto changes = t.Server->GetChangeset(move).Changes;
        ASSERT_EQ(changes.size(), 2u);
        EXPECT_EQ(changes[0].Item.ServerItem, "$/P/in/f");
        EXPECT_EQ(changes[0].ChangeType, ChangeType::SourceRename);
        EXPECT_EQ(changes[1].Item.ServerItem, "$/P/out/f");
        EXPECT_EQ(changes[1].ChangeType, ChangeType::Rename);
        // Both sides refer to one item, which ties the old path to the new one.
        EXPECT_EQ(changes[0].Item.ItemId, changes[1].Item.ItemId);
        // The new side's history does not take the source rename for a change of its own.
        EXPECT_EQ(Ids(History(t, "$/P/out", RecursionType::Full, false)).size(), 2u);
    }
}

// A collection made before renames recorded their old side opens upgraded, with the old sides its
// history implies, so a move out of a folder shows in that folder's history as in a new collection;
// a version this client does not know is still refused, naming it.
TEST(History, AVersionOneCollectionOpensWithTheOldSidesOfItsRenames) {
    TestCollection t;
    t.Add("$/P/in/f", "1");
    t.AddFolder("$/P/out");
    int move = t.Rename("$/P/in/f", "$/P/out/f");
    int edit = t.Edit("$/P/out/f", "2");
    const auto uri = t.Collection->Uri();
    const auto database = t.Collection->Folder() + "/" + detail::Store::DatabaseFileName;
    // Makes the stored collection look older or newer by editing its database file directly.
    // Dropping the table and the index takes away what the upgrade has to rebuild; the connection
    // closes when the lambda returns, before the collection is opened again.
    auto setVersion = [&](const std::string& version, bool dropRenames) {
        core::SqliteDatabase db(database, false);
        if (dropRenames)
            db.Execute("DROP TABLE source_renames; DROP INDEX branches_source;");
        db.Execute("UPDATE meta SET value = '" + version + "' WHERE key = 'schema_version'");
    };
    setVersion("1", true);

    // Opening is what triggers the upgrade, so the queries must go through this new object and not
    // through t.
    auto upgraded = TfsTeamProjectCollection::Open(uri);
    auto& server = upgraded->GetVersionControlServer();
    auto history = server.QueryHistory("$/P/in", VersionSpec::Latest(), 0, RecursionType::Full, {},
                                       std::nullopt, std::nullopt, 0, true, false);
    ASSERT_FALSE(history.empty());
    EXPECT_EQ(history.front().ChangesetId, move);
    ASSERT_EQ(history.front().Changes.size(), 1u);
    EXPECT_EQ(history.front().Changes[0].ChangeType, ChangeType::SourceRename);
    EXPECT_EQ(history.front().Changes[0].Item.ServerItem, "$/P/in/f");
    EXPECT_EQ(server.GetChangeset(move).Changes.size(), 2u);
    // The edit after the move still has one change: the upgrade adds old sides to renames and
    // leaves other changesets as they were.
    EXPECT_EQ(server.GetChangeset(edit).Changes.size(), 1u);
    // A second opening must accept the collection that the first one upgraded.
    EXPECT_NO_THROW(TfsTeamProjectCollection::Open(uri));

    // The tables stay in place here, so the unknown version number alone causes the refusal.
    setVersion("7", false);
    try {
        TfsTeamProjectCollection::Open(uri);
        FAIL();
    } catch (const CollectionNotFoundException& e) {
        EXPECT_NE(std::string(e.what()).find("'7'"), std::string::npos) << e.what();
    }
}

TEST(History, RecursiveHistoryOfAFolderIsNewestFirstAndRespectsRangeAndCount) {
    RenamedHistory h;
    auto all = History(h.t, "$/P", RecursionType::Full, false);
    ASSERT_GE(all.size(), 5u); // the team project's own creation too
    EXPECT_EQ(all[0].ChangesetId, h.readd);
    EXPECT_EQ(Ids(History(h.t, "$/P", RecursionType::Full, false, 2)), (std::vector<int>{h.readd, h.edit}));
    // Both ends of the range are inclusive. The first false leaves the changes out, which is why
    // Changes is empty below.
    auto range = h.t.Server->QueryHistory("$/P", VersionSpec::Latest(), 0, RecursionType::Full, {},
                                          VersionSpec::Changeset(h.rename), VersionSpec::Changeset(h.edit), 0,
                                          false, false);
    EXPECT_EQ(Ids(range), (std::vector<int>{h.edit, h.rename}));
    EXPECT_TRUE(range[0].Changes.empty());
}

TEST(History, ACountLimitsChangesetsNotTheirChanges) {
    // A page of recursive history must hold `max` changesets however many files each one changes;
    // a short page would read as the end of the history and a reader would stop early.
    TestCollection t;
    std::vector<int> ids;
    // Four checkins of five files make twenty changes. If the limit counted changes, a max of 3
    // would not get past the newest checkin.
    for (int c = 0; c < 4; ++c) {
        for (int f = 0; f < 5; ++f) {
            const std::string path = "$/P/c" + std::to_string(c) + "-" + std::to_string(f);
            t.Write(path, "x");
            t.Ws->PendAdd(path);
        }
        ids.push_back(t.Checkin("five files"));
    }
    EXPECT_EQ(Ids(History(t, "$/P", RecursionType::Full, false, 3)),
              (std::vector<int>{ids[3], ids[2], ids[1]}));
    auto page = History(t, "$/P", RecursionType::Full, false, 2);
    ASSERT_EQ(page.size(), 2u);
    // The last changeset on the page must be complete, not cut off at the limit.
    EXPECT_EQ(page[1].Changes.size(), 5u);
}

TEST(History, ChangesOfAHistoryEntryAreThoseOfTheQueriedItem) {
    TestCollection t;
    t.Write("$/P/x", "x");
    t.Write("$/P/y", "y");
    t.Ws->PendAdd("$/P/x");
    t.Ws->PendAdd("$/P/y");
    int c = t.Checkin("two files");
    auto history = History(t, "$/P/x", RecursionType::None, false);
    ASSERT_EQ(history.size(), 1u);
    // The checkin changed two files, but the entry lists the one that was asked for. GetChangeset
    // gives both, or none when called with false.
    ASSERT_EQ(history[0].Changes.size(), 1u);
    EXPECT_EQ(history[0].Changes[0].Item.ServerItem, "$/P/x");
    EXPECT_EQ(t.Server->GetChangeset(c).Changes.size(), 2u);
    EXPECT_TRUE(t.Server->GetChangeset(c, false).Changes.empty());
}

TEST(History, ARangeBeyondTheLatestChangesetStopsAtTheLatest) {
    RenamedHistory h;
    int latest = h.t.Server->GetLatestChangesetId();
    // An end 100 past the latest is accepted and has no effect; edit and readd are the last two
    // checkins, so both are returned.
    auto beyond = h.t.Server->QueryHistory("$/P", VersionSpec::Latest(), 0, RecursionType::Full, {},
                                           VersionSpec::Changeset(h.edit),
                                           VersionSpec::Changeset(latest + 100), 0, false, false);
    EXPECT_EQ(Ids(beyond), (std::vector<int>{h.readd, h.edit}));
    // A start past the latest gives an empty result, unlike GetChangeset, which throws for an id
    // that doesn't exist.
    auto after = h.t.Server->QueryHistory("$/P", VersionSpec::Latest(), 0, RecursionType::Full, {},
                                          VersionSpec::Changeset(latest + 1), std::nullopt, 0, false, false);
    EXPECT_TRUE(after.empty());
}

TEST(History, UserFilterMatchesTheOwnerInAnyAccountForm) {
    TestCollection t;
    // The account has to be known before a checkin can name it as owner.
    t.Collection->GetIdentityManagementService().AddIdentity("CORP\\ann");
    t.Write("$/P/f", "1");
    t.Ws->PendAdd("$/P/f");
    int byAnn = t.Checkin("by ann", "ann");
    // This second checkin has another owner, so a filter that did nothing would return two ids and
    // fail the checks below.
    t.Edit("$/P/f", "2");
    // Case is ignored and the domain may be left out: both forms find CORP\ann.
    EXPECT_EQ(Ids(History(t, "$/P/f", RecursionType::None, false, 0, "corp\\ANN")),
              (std::vector<int>{byAnn}));
    EXPECT_EQ(Ids(History(t, "$/P/f", RecursionType::None, false, 0, "ann")), (std::vector<int>{byAnn}));
    EXPECT_EQ(t.Server->GetChangeset(byAnn).Owner, "CORP\\ann");
    // Owner and committer differ when a checkin is made for someone else; the filter above goes by
    // the owner.
    EXPECT_EQ(t.Server->GetChangeset(byAnn).Committer, "VANTREL\\migrator");
}

TEST(History, MissingItemsAndChangesetsRaiseTheirOwnFailures) {
    TestCollection t;
    EXPECT_THROW(History(t, "$/P/none", RecursionType::None, false), ItemNotFoundException);
    EXPECT_THROW(t.Server->GetChangeset(999), ChangesetNotFoundException);
    // The path $/P exists, so the failure must be about the changeset and not the item.
    EXPECT_THROW(t.Server->GetItem("$/P", VersionSpec::Changeset(999)), ChangesetNotFoundException);
}

TEST(History, ADeniedReadMakesAChangesetUnreadable) {
    TestCollection t;
    int secret = t.Add("$/P/secret/s.txt", "s");
    int open = t.Add("$/P/open.txt", "o");
    // The denial is set on the folder and has to reach s.txt below it. It applies to the very user
    // who runs the queries, so the following reads are refused.
    t.Server->DenyPermission(t.Server->AuthorizedUser(), "$/P/secret", Permissions::Read);
    EXPECT_THROW(t.Server->GetChangeset(secret), ResourceAccessException);
    EXPECT_NO_THROW(t.Server->GetChangeset(open));
    // Also when only the changeset is asked for, or a page of its changes.
    EXPECT_THROW(t.Server->GetChangeset(secret, false), ResourceAccessException);
    EXPECT_THROW(t.Server->QueryChangesetChanges(secret, {}, 0, 10), ResourceAccessException);
    EXPECT_NO_THROW(t.Server->QueryChangesetChanges(open, {}, 0, 10));
}

TEST(History, PagesOfAChangesetGiveEachChangeOnceWithEveryFolderBeforeItsSubtree) {
    TestCollection t;
    // The names are chosen to upset a plain string sort: '-' comes before '/' and '0' after it, so
    // d-x.txt would land between the folder d and the items below it. D and d differ in case to
    // check that they end up as one folder.
    for (const char* path : {"$/P/main/d-x.txt", "$/P/main/D/c.txt", "$/P/main/d/e/f.txt", "$/P/main/d0.txt"})
        t.Write(path, path);
    t.Ws->PendAdd(std::vector<std::string>{"$/P/main/d-x.txt", "$/P/main/D/c.txt", "$/P/main/d/e/f.txt",
                                           "$/P/main/d0.txt"});
    t.Checkin("tree");
    t.Ws->PendBranch("$/P/main", "$/P/dev", VersionSpec::Latest());
    const int branch = t.Checkin("branch");
    const auto whole = t.Server->GetChangeset(branch).Changes;
    // The seven are dev, its folders D and e, and the four files.
    ASSERT_EQ(whole.size(), 7u); // D and d are one folder
    EXPECT_EQ(t.Server->QueryChangeCount(branch), 7);

    // Seven changes come as 3, 3 and 1 for size 3. Size 1 divides seven evenly, so the loop needs
    // an eighth, empty page to stop; size 100 ends with the first page.
    for (int size : {1, 2, 3, 100}) {
        SCOPED_TRACE("page size " + std::to_string(size));
        std::vector<Change> read;
        for (;;) {
            // The last change read is the cursor: its path and item id tell the server where to go
            // on. An empty path asks for the first page.
            const auto page = read.empty()
                                  ? t.Server->QueryChangesetChanges(branch, {}, 0, size)
                                  : t.Server->QueryChangesetChanges(branch, read.back().Item.ServerItem,
                                                                    read.back().Item.ItemId, size);
            ASSERT_LE(page.size(), static_cast<std::size_t>(size));
            read.insert(read.end(), page.begin(), page.end());
            // A page shorter than asked for marks the end, so the server may not return a short
            // page earlier.
            if (page.size() < static_cast<std::size_t>(size))
                break;
        }
        ASSERT_EQ(read.size(), whole.size());
        std::set<std::string> paths;
        for (std::size_t i = 0; i < read.size(); ++i) {
            EXPECT_EQ(read[i].ChangeType, ChangeType::Branch) << read[i].Item.ServerItem;
            // The insert reports false for a path already seen, which catches a change that two
            // pages both return.
            EXPECT_TRUE(paths.insert(read[i].Item.ServerItem).second) << read[i].Item.ServerItem;
            if (!read[i].Item.IsFolder())
                continue;
            // Moves past the items directly after the folder that lie at or below it. What follows
            // is then outside the run, so an item of the folder found there means its subtree was
            // split.
            std::size_t end = i + 1;
            while (end < read.size() &&
                   core::IsServerPathAtOrBelow(read[end].Item.ServerItem, read[i].Item.ServerItem))
                ++end;
            for (std::size_t j = end; j < read.size(); ++j)
                EXPECT_FALSE(core::IsServerPathAtOrBelow(read[j].Item.ServerItem, read[i].Item.ServerItem))
                    << read[j].Item.ServerItem << " is apart from its folder " << read[i].Item.ServerItem;
        }
    }
    EXPECT_THROW(t.Server->QueryChangesetChanges(999, {}, 0, 10), ChangesetNotFoundException);
}

TEST(History, CheckinTokenFindsItsChangesetOnce) {
    TestCollection t;
    t.Write("$/P/f", "1");
    t.Ws->PendAdd("$/P/f");
    // The same parameters serve both checkins, so the second one repeats the token.
    WorkspaceCheckInParameters p;
    p.Comment = "with token";
    p.CheckinToken = "group-17";
    int c = t.Ws->CheckIn(p);
    EXPECT_EQ(t.Server->FindChangesetByToken("group-17"), c);
    EXPECT_EQ(t.Server->FindChangesetByToken("group-18"), std::nullopt);
    t.Ws->PendEdit("$/P/f");
    t.Write("$/P/f", "2");
    // A token that already has a changeset is refused, and the edit stays pending, so the failed
    // checkin loses no work.
    EXPECT_THROW(t.Ws->CheckIn(p), CheckinException);
    EXPECT_EQ(t.Ws->GetPendingChanges().size(), 1u);
}

} // namespace
} // namespace vantrel::tfs
