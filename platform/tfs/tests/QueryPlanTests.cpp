#include "platform/tfs/tests/TestCollection.h"

#include "platform/tfs/detail/Schema.h"

#include <gtest/gtest.h>

#include <regex>

namespace vantrel::tfs {
namespace {

using testing::TestCollection;

// The tables that grow with the history. A statement of the pend and check-in path may reach them
// only through an index that bounds what it reads by the request (an item, a path, a changeset,
// the open rows below a folder), never by the history before it.
const std::regex HistoryScan(R"(^SCAN (versions|changes|changesets|items|branches|merges|labels|label_items|)"
                             R"(contents|local_items|v|c|m|o|x)\b)");
// A range over the path index reads every version ever below a folder.
const std::regex VersionsByPathRange(R"(versions_path \(path_key>\? AND path_key<\?\))");

// Every statement the store prepared during the requests, with its plan.
std::vector<std::pair<std::string, std::string>> Plans(detail::Store& store) {
    std::vector<std::pair<std::string, std::string>> plans;
    for (const auto& sql : store.PreparedSql()) {
        auto statement = store.Db().Prepare("EXPLAIN QUERY PLAN " + sql);
        std::string plan;
        while (statement.Step())
            plan += statement.ColumnText(3) + "\n";
        plans.emplace_back(sql, plan);
    }
    return plans;
}

TEST(QueryPlans, EveryStatementOfPendAndCheckInIsBoundedByTheRequest) {
    TestCollection t;
    for (int i = 0; i < 3; ++i) {
        t.Add("$/P/main/f" + std::to_string(i) + ".txt", "f");
        t.Add("$/P/main/sub/g" + std::to_string(i) + ".txt", "g");
    }
    t.AddFolder("$/P/old");
    t.Add("$/P/old/gone.txt", "gone");
    int deleted = t.Delete("$/P/old");

    // A second client on the same collection starts with no prepared statement, so what it
    // prepares is what these requests use.
    auto collection = TfsTeamProjectCollection::Open(t.Collection->Uri());
    auto& server = collection->GetVersionControlServer();
    auto ws = server.GetWorkspace("ws");
    auto local = [&](const std::string& path) { return ws->GetLocalItemForServerItem(path); };
    auto write = [&](const std::string& path, const std::string& content) {
        std::filesystem::create_directories(std::filesystem::path(local(path)).parent_path());
        std::error_code ec;
        std::filesystem::permissions(local(path), std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::add, ec);
        core::WriteFileAtomically(local(path), content);
    };
    auto checkIn = [&](const std::string& comment) {
        WorkspaceCheckInParameters p;
        p.Comment = comment;
        p.CheckinToken = "token-" + comment;
        return ws->CheckIn(p);
    };
    write("$/P/main/new/a.txt", "a");
    write("$/P/main/new/b.txt", "b");
    ws->PendAdd(std::vector<std::string>{"$/P/main/new/a.txt", "$/P/main/new/b.txt"});
    ws->PendEdit(std::vector<std::string>{"$/P/main/f0.txt"}, RecursionType::None);
    write("$/P/main/f0.txt", "edited");
    ws->PendRename("$/P/main/f1.txt", "$/P/main/f1-renamed.txt");
    ws->PendDelete(std::vector<std::string>{"$/P/main/f2.txt"}, RecursionType::Full);
    ws->PendUndelete("$/P/old", deleted, {});
    checkIn("files");
    ws->PendRename("$/P/main/sub", "$/P/main/moved");
    ws->PendEdit("$/P/main/moved/g0.txt");
    write("$/P/main/moved/g0.txt", "moved and edited");
    checkIn("folder");
    int branched = 0;
    ws->PendBranch("$/P/main", "$/P/dev", VersionSpec::Latest());
    branched = checkIn("branch");
    ws->PendEdit("$/P/main/f0.txt");
    write("$/P/main/f0.txt", "again");
    checkIn("edit");
    ws->PendMerge("$/P/main", "$/P/dev", VersionSpec::Changeset(branched + 1), VersionSpec::Latest(),
                  RecursionType::Full);
    checkIn("merge");
    ws->PendDelete("$/P/old");
    checkIn("delete folder");
    ASSERT_EQ(ws->GetPendingChanges().size(), 0u);

    auto plans = Plans(*server.StoreHandle());
    ASSERT_GT(plans.size(), 20u);
    int folderMoveLookUps = 0, batchInserts = 0, checkInReads = 0;
    for (const auto& [sql, plan] : plans) {
        // A batch's pending rows go in with one statement, and a check-in reads its pending rows
        // with their items in one statement.
        if (sql.starts_with("INSERT INTO pending(") && sql.find("), (") != std::string::npos)
            ++batchInserts;
        if (sql.find("FROM pending p LEFT JOIN versions v") != std::string::npos)
            ++checkInReads;
        // Every pend looks for pending folder renames and undeletes: a merge pended an item at a
        // time must not read the workspace's other pending rows for each item.
        if (sql.find("FROM pending WHERE workspace_key = ? AND item_type = 1") != std::string::npos) {
            ++folderMoveLookUps;
            EXPECT_NE(plan.find("pending_folder_moves"), std::string::npos) << sql << "\n" << plan;
        }
        std::istringstream lines(plan);
        for (std::string line; std::getline(lines, line);) {
            EXPECT_FALSE(std::regex_search(line, HistoryScan)) << sql << "\n" << plan;
            EXPECT_FALSE(std::regex_search(line, VersionsByPathRange)) << sql << "\n" << plan;
        }
    }
    EXPECT_GT(folderMoveLookUps, 0);
    EXPECT_GT(batchInserts, 0);
    EXPECT_EQ(checkInReads, 1);
}

TEST(QueryPlans, OpeningAStoreWithoutThePendingFolderMovesIndexAddsIt) {
    // A store made before the index existed: its pends would read every pending row per item.
    TestCollection t;
    t.Add("$/P/a.txt", "a");
    const auto uri = t.Collection->Uri();
    auto indexed = [](detail::Store& store) {
        auto q = store.Db().Prepare("SELECT COUNT(*) FROM sqlite_master WHERE name = 'pending_folder_moves'");
        return q.Step() && q.ColumnInt(0) == 1;
    };
    ASSERT_TRUE(indexed(*t.Server->StoreHandle()));
    t.Server->StoreHandle()->Db().Execute("DROP INDEX pending_folder_moves");

    auto reopened = TfsTeamProjectCollection::Open(uri);
    EXPECT_TRUE(indexed(*reopened->GetVersionControlServer().StoreHandle()));
    auto ws = reopened->GetVersionControlServer().GetWorkspace("ws");
    ws->PendRename("$/P/a.txt", "$/P/b.txt");
    ASSERT_EQ(1u, ws->GetPendingChanges().size());
    EXPECT_EQ("$/P/b.txt", ws->GetPendingChanges().front().ServerItem);
}

TEST(QueryPlans, APageOfAChangesetStartsWhereTheLastEndedAlongItsIndex) {
    // Reading a changeset of n changes in pages must not read the changeset whole for each page.
    TestCollection t;
    std::vector<std::string> adds;
    for (int i = 0; i < 5; ++i) {
        adds.push_back("$/P/main/f" + std::to_string(i) + ".txt");
        t.Write(adds.back(), "f");
    }
    t.Ws->PendAdd(adds);
    const int added = t.Checkin("adds");
    auto first = t.Server->QueryChangesetChanges(added, {}, 0, 2);
    ASSERT_EQ(first.size(), 2u);
    auto second =
        t.Server->QueryChangesetChanges(added, first.back().Item.ServerItem, first.back().Item.ItemId, 2);
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(second.front().Item.ServerItem, "$/P/main/f1.txt");

    int pageQueries = 0;
    for (const auto& [sql, plan] : Plans(*t.Server->StoreHandle())) {
        if (sql.find("FROM changes ch JOIN versions v") == std::string::npos ||
            sql.find("LIMIT") == std::string::npos)
            continue;
        ++pageQueries;
        EXPECT_NE(plan.find("USING INDEX changes_page (changeset_id=? AND <expr>>?)"), std::string::npos)
            << plan;
        EXPECT_EQ(plan.find("TEMP B-TREE"), std::string::npos) << plan;
    }
    EXPECT_EQ(pageQueries, 1);
}

TEST(QueryPlans, AVersionThreeCollectionOpensWithEveryChangeKeptInKeyOrder) {
    // Changes used to sit in a table of their own beside their key's index: the upgrade copies them
    // into a table kept in key order, with the index of a changeset's pages.
    TestCollection t;
    t.Add("$/P/d/a.txt", "a");
    t.Edit("$/P/d/a.txt", "a2");
    const int renamed = t.Rename("$/P/d", "$/P/e");
    t.Ws->PendBranch("$/P/e", "$/P/f", VersionSpec::Latest());
    const int branched = t.Checkin("branch");
    auto changesOf = [](VersionControlServer& server, int changeset) {
        std::vector<std::string> changes;
        for (const auto& c : server.GetChangeset(changeset).Changes)
            changes.push_back(ToString(c.ChangeType) + " " + c.Item.ServerItem + "@" +
                              std::to_string(c.Item.ChangesetId));
        return changes;
    };
    std::vector<std::vector<std::string>> before;
    for (int c = 1; c <= branched; ++c)
        before.push_back(changesOf(*t.Server, c));
    const auto history = t.Server->QueryHistory("$/P/e/a.txt", VersionSpec::Latest(), 0, RecursionType::None,
                                                {}, std::nullopt, std::nullopt, 0, true, false);
    const auto uri = t.Collection->Uri();
    const auto database = t.Collection->Folder() + "/" + detail::Store::DatabaseFileName;
    {
        core::SqliteDatabase db(database, false);
        db.Execute(
            "CREATE TABLE old_changes(changeset_id INTEGER NOT NULL, item_id INTEGER NOT NULL, "
            "change_type INTEGER NOT NULL, path_key TEXT NOT NULL, PRIMARY KEY(changeset_id, item_id)); "
            "INSERT INTO old_changes SELECT * FROM changes; DROP TABLE changes; "
            "ALTER TABLE old_changes RENAME TO changes; "
            "CREATE INDEX changes_item ON changes(item_id, changeset_id); "
            "CREATE INDEX changes_path ON changes(path_key, changeset_id); "
            "UPDATE meta SET value = '3' WHERE key = 'schema_version'");
    }

    auto upgraded = TfsTeamProjectCollection::Open(uri);
    auto& server = upgraded->GetVersionControlServer();
    for (int c = 1; c <= branched; ++c)
        EXPECT_EQ(changesOf(server, c), before[static_cast<std::size_t>(c - 1)]) << "changeset " << c;
    const auto after = server.QueryHistory("$/P/e/a.txt", VersionSpec::Latest(), 0, RecursionType::None, {},
                                           std::nullopt, std::nullopt, 0, true, false);
    ASSERT_EQ(after.size(), history.size());
    EXPECT_EQ(after.front().ChangesetId, renamed);
    auto& db = server.StoreHandle()->Db();
    auto read = [&](const std::string& sql) {
        auto q = db.Prepare(sql);
        return q.Step() ? q.ColumnText(0) : std::string();
    };
    EXPECT_NE(read("SELECT sql FROM sqlite_master WHERE name = 'changes'").find("WITHOUT ROWID"),
              std::string::npos);
    EXPECT_EQ(
        read("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND tbl_name = 'changes' AND name LIKE "
             "'changes_%'"),
        "3");
    EXPECT_EQ(read("SELECT value FROM meta WHERE key = 'schema_version'"),
              std::to_string(detail::SchemaVersion));
    // The new form takes new changes.
    t.Ws.reset();
    auto ws = server.GetWorkspace("ws");
    ws->PendEdit("$/P/f/a.txt");
    WorkspaceCheckInParameters p;
    p.Comment = "after";
    const int edited = ws->CheckIn(p);
    EXPECT_EQ(changesOf(server, edited),
              (std::vector<std::string>{"Edit $/P/f/a.txt@" + std::to_string(edited)}));
}

TEST(QueryPlans, OpeningAStoreMadeBeforeTheChangePageAndItemIndexesGivesItThem) {
    // A store of an older client: its item index holds every pending row, and it has no change page
    // index. Its pending changes are found as before once it is opened.
    TestCollection t;
    t.Add("$/P/a.txt", "a");
    t.Add("$/P/b.txt", "b");
    t.Ws->PendEdit("$/P/a.txt");
    const auto uri = t.Collection->Uri();
    t.Server->StoreHandle()->Db().Execute("DROP INDEX changes_page; DROP INDEX pending_item; "
                                          "CREATE INDEX pending_item ON pending(workspace_key, item_id)");

    auto reopened = TfsTeamProjectCollection::Open(uri);
    auto& server = reopened->GetVersionControlServer();
    auto definition = [&](const std::string& name) {
        auto q = server.StoreHandle()->Db().Prepare(
            "SELECT sql FROM sqlite_master WHERE type = 'index' AND name = ?");
        q.Bind(1, name);
        return q.Step() ? q.ColumnText(0) : std::string();
    };
    EXPECT_NE(definition("changes_page"), "");
    EXPECT_NE(definition("pending_item").find("WHERE item_id <> 0"), std::string::npos)
        << definition("pending_item");
    auto ws = server.GetWorkspace("ws");
    EXPECT_THROW(ws->PendEdit("$/P/a.txt"), ChangeAlreadyPendingException);
    ws->PendEdit("$/P/b.txt");
    ASSERT_EQ(ws->GetPendingChanges().size(), 2u);
    WorkspaceCheckInParameters p;
    p.Comment = "both";
    const int both = ws->CheckIn(p);
    auto first = server.QueryChangesetChanges(both, {}, 0, 1);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].Item.ServerItem, "$/P/a.txt");
    auto rest = server.QueryChangesetChanges(both, first[0].Item.ServerItem, first[0].Item.ItemId, 10);
    ASSERT_EQ(rest.size(), 1u);
    EXPECT_EQ(rest[0].Item.ServerItem, "$/P/b.txt");
}

} // namespace
} // namespace vantrel::tfs
