/*
 * Exercises the migration database through real SQLite files: creating and upgrading its schema,
 * one connection per thread, the named statements and their parameters, and resetting a session. A
 * TemporaryDatabase is set up first, and the grouping manager, session variables and high-water
 * marks then reach it without being handed a connection, so it has to outlive them. Tests prepare
 * rows through those classes or by direct SQL, run the operation, and count or read rows to see
 * what changed. Several upgrade tests imitate an older database by dropping tables and lowering
 * the stored version.
 */
#include "TestSupport.h"

#include "platform/toolkit/CheckinRecovery.h"
#include "platform/toolkit/HighWaterMark.h"
#include "platform/toolkit/MigrationStatements.h"
#include "platform/toolkit/SessionVariables.h"
#include "platform/toolkit/SqlChangeGroupingMananger.h"
#include "platform/toolkit/detail/Statements.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <thread>

using namespace vantrel;
using namespace vantrel::toolkit;
using namespace vantrel::toolkit::testing;

namespace {

// A table name cannot be bound as a parameter, so it is joined into the SQL; pass literals from
// the tests only. COUNT(*) gives one row even for an empty table, so a single Step is enough.
std::int64_t Count(core::SqliteDatabase& db, const std::string& table) {
    auto statement = db.Prepare("SELECT COUNT(*) FROM " + table);
    statement.Step();
    return statement.ColumnInt64(0);
}

// Stores one pending group with one label action in the current database. Tests rely on that ratio
// when they count ChangeGroups and MigrationActions. The comment repeats the name.
void AddGroup(const std::string& session, const std::string& name) {
    SqlChangeGroupingMananger manager(std::make_shared<PathItemSerializer>("S"),
                                      std::make_shared<PathItemSerializer>("T"), session,
                                      MigrationDirection::SourceToTfs);
    auto group = manager.Create(name);
    group->SetComment(name);
    auto label = group->CreateAction(ChangeAction::Label, ItemType::File);
    label->SetLabel("L");
    group->AddAction(label);
    group->Save();
    // Save alone leaves the group in analysis; NextPending hands out groups after this promotion.
    manager.PromoteAnalysisToPending();
}

} // namespace

TEST(MigrationDatabase, CreateSchemaIsIdempotentAndVersioned) {
    TemporaryDatabase database;
    auto& manager = database.Manager();
    EXPECT_TRUE(manager.DoesDbExist());
    EXPECT_EQ(manager.SchemaVersion(), DataAccessManager::CurrentSchemaVersion);
    struct stat info {};
    ASSERT_EQ(::stat(manager.GetSqlConnection().Path().c_str(), &info), 0);
    // The mask drops the file type bits and leaves the permissions: read and write for the owner,
    // nothing for others.
    EXPECT_EQ(info.st_mode & 0777, 0600u) << "the database holds identities and history";
    AddGroup("s", "1");
    manager.CreateSchema(false);
    manager.CreateSchema(false);
    EXPECT_EQ(Count(manager.GetSqlConnection(), "ChangeGroups"), 1)
        << "creating the schema again keeps the data";
    // Repeated creation must not add a second version row either.
    EXPECT_EQ(Count(manager.GetSqlConnection(), "SchemaInfo"), 1);

    // A version above the current one stands for a database written by later code, which must be
    // refused and not treated as one to upgrade.
    manager.GetSqlConnection().Execute("UPDATE SchemaInfo SET Version = 99");
    try {
        manager.CreateSchema(false);
        FAIL() << "a newer schema was accepted";
    } catch (const MigrationDatabaseException& e) {
        EXPECT_NE(std::string(e.what()).find("newer version"), std::string::npos) << e.what();
    }
}

// A long-lived host runs many threads over one manager: each thread's connection closes when the
// thread ends, and a thread that ends after the manager is gone touches nothing.
TEST(MigrationDatabase, AThreadsConnectionClosesWhenTheThreadEnds) {
    TemporaryDatabase database;
    auto& manager = database.Manager();
    // Opens this thread's connection first, so the counts below start from a known 1.
    manager.GetSqlConnection();
    ASSERT_EQ(manager.OpenConnections(), 1u);
    for (int round = 0; round < 20; ++round) {
        std::thread worker([&] {
            AddGroup("s", std::to_string(round));
            // One connection for the main thread and one that AddGroup opened for this worker.
            EXPECT_EQ(manager.OpenConnections(), 2u);
        });
        worker.join();
        // join returns once the worker has ended, so its connection must be closed by now. Were it
        // kept, the count would grow by one a round.
        EXPECT_EQ(manager.OpenConnections(), 1u) << "round " << round;
    }
    EXPECT_EQ(Count(manager.GetSqlConnection(), "ChangeGroups"), 20);

    // A second manager over the same file, which can be destroyed while the first stays in use.
    auto shortLived = std::make_unique<DataAccessManager>(manager.Settings());
    // Fixes the order of the two threads: 1 means the late thread has its connection, 2 means the
    // manager is gone and the thread may end.
    std::atomic<int> stage{0};
    std::thread late([&] {
        shortLived->GetSqlConnection();
        stage = 1;
        while (stage.load() != 2) {
            std::this_thread::yield();
        }
    });
    while (stage.load() != 1) {
        std::this_thread::yield();
    }
    // Connections are counted per manager: the main thread's connection belongs to the other one.
    EXPECT_EQ(shortLived->OpenConnections(), 1u);
    // The manager has to go before stage becomes 2; the other way round, the thread could end
    // first and the case would not be tested. There is no assertion after this: a thread that
    // touched the dead manager would show as a crash or a sanitizer report.
    shortLived.reset();
    stage = 2;
    late.join();
}

TEST(MigrationDatabase, AVersionOneDatabaseIsUpgradedWithItsDataAndTheCheckinIntentTable) {
    TemporaryDatabase database;
    auto& manager = database.Manager();
    auto& db = manager.GetSqlConnection();
    AddGroup("s", "1");
    // What a database of version 1 holds: no check-in intent table.
    db.Execute("DROP TABLE CheckinIntent");
    db.Execute("UPDATE SchemaInfo SET Version = 1");
    ASSERT_EQ(manager.SchemaVersion(), 1);

    manager.CreateSchema(false);
    EXPECT_EQ(manager.SchemaVersion(), DataAccessManager::CurrentSchemaVersion);
    // The upgrade has to change the version row, not add one beside it.
    EXPECT_EQ(Count(db, "SchemaInfo"), 1);
    EXPECT_EQ(Count(db, "ChangeGroups"), 1) << "the upgrade keeps the data";
    EXPECT_EQ(Count(db, "CheckinIntent"), 0);

    // A version-1 database whose engine had made the table itself keeps its intent.
    db.Execute("INSERT INTO CheckinIntent VALUES ('s', 1, '1', 't', 'f', 1, '2024-01-02T10:00:00.000Z')");
    // Lowers the version but leaves the table, so the upgrade step meets a CheckinIntent that
    // already exists and holds a row.
    db.Execute("UPDATE SchemaInfo SET Version = 1");
    manager.CreateSchema(false);
    EXPECT_EQ(manager.SchemaVersion(), DataAccessManager::CurrentSchemaVersion);
    EXPECT_EQ(Count(db, "CheckinIntent"), 1);
}

// Version 2 lacks the run row and the passed-over actions of a check-in: the upgrade adds both
// and keeps the intent an engine of that version left, which recovery still settles.
TEST(MigrationDatabase, AVersionTwoDatabaseIsUpgradedWithItsIntentAndTheRunTables) {
    TemporaryDatabase database;
    auto& manager = database.Manager();
    auto& db = manager.GetSqlConnection();
    AddGroup("s", "1");
    db.Execute("DROP TABLE CheckinPassedOver");
    db.Execute("DROP TABLE MigrationRun");
    db.Execute("INSERT INTO CheckinIntent VALUES ('s', 1, '1', 't', '', 1, '2024-01-02T10:00:00.000Z')");
    db.Execute("UPDATE SchemaInfo SET Version = 2");

    manager.CreateSchema(false);
    // A literal, unlike CurrentSchemaVersion elsewhere, so it has to be raised along with the
    // schema version.
    EXPECT_EQ(manager.SchemaVersion(), 3);
    EXPECT_EQ(Count(db, "ChangeGroups"), 1);
    EXPECT_EQ(Count(db, "CheckinIntent"), 1);
    EXPECT_EQ(Count(db, "MigrationRun"), 0);
    EXPECT_EQ(Count(db, "CheckinPassedOver"), 0);
    // A second call on an upgraded database must leave the version as it is.
    manager.CreateSchema(false);
    EXPECT_EQ(manager.SchemaVersion(), 3);
}

TEST(MigrationDatabase, DroppingTheSchemaDropsTheCheckinIntents) {
    TemporaryDatabase database;
    auto& manager = database.Manager();
    auto& db = manager.GetSqlConnection();
    db.Execute("INSERT INTO CheckinIntent VALUES ('s', 1, '1', 't', 'f', 1, '2024-01-02T10:00:00.000Z')");
    AddGroup("s", "1");
    // true drops the schema and builds it again. The counts below need the new tables, since
    // preparing a query on a missing table would throw.
    manager.CreateSchema(true);
    EXPECT_EQ(Count(db, "CheckinIntent"), 0);
    EXPECT_EQ(Count(db, "ChangeGroups"), 0);
    EXPECT_EQ(manager.SchemaVersion(), DataAccessManager::CurrentSchemaVersion);
}

TEST(MigrationDatabase, MissingFileIsNotADatabase) {
    core::TemporaryFolder folder;
    DatabaseSettings settings;
    settings.FilePath = folder.Path() + "/absent.db";
    // Constructing a manager for a missing file does not throw; absence is reported by
    // DoesDbExist.
    DataAccessManager manager(settings);
    EXPECT_FALSE(manager.DoesDbExist());
}

TEST(MigrationDatabase, EveryNamedStatementPrepares) {
    TemporaryDatabase database;
    auto& db = database.Manager().GetSqlConnection();
    for (auto name : detail::StatementNames()) {
        // SQLite resolves table and column names while preparing, so a statement that no longer
        // fits the schema fails here without being run.
        EXPECT_NO_THROW(db.Prepare(detail::StatementSql(name))) << name;
    }
}

TEST(MigrationDatabase, ParametersMustMatchTheStatement) {
    TemporaryDatabase database;
    auto& manager = database.Manager();
    EXPECT_THROW(manager.ExecuteReader(Statements::GroupStatusCounts, {}), MigrationDatabaseException)
        << "a missing parameter would read as NULL";
    // A surplus parameter is refused too, even when the needed one is present.
    EXPECT_THROW(manager.ExecuteReader(Statements::GroupStatusCounts, {SqlParameter::Text("SessionId", "s"),
                                                                       SqlParameter::Text("Other", "x")}),
                 MigrationDatabaseException);
    EXPECT_THROW(manager.ExecuteNonQuery("No.Such.Statement", {}), MigrationDatabaseException);

    // Whatever order the parameters come in, each value lands in its own column, and one left
    // out anywhere is named.
    const std::vector<SqlParameter> inOrder = {
        SqlParameter::Text("SessionId", "s"), SqlParameter::Int("Direction", 1),
        SqlParameter::Text("Name", "n"),      SqlParameter::Text("Owner", "o"),
        SqlParameter::Text("Comment", "c"),   SqlParameter::Text("ChangeTimeUtc", "2024-01-02T10:00:00.000Z"),
        SqlParameter::Int("Status", 4),       SqlParameter::Int("ChangesetId", 7)};
    // Each list is a permutation of the indices into inOrder. The last one, for example, passes
    // ChangeTimeUtc first and Owner last.
    const std::vector<std::vector<int>> orders = {{0, 1, 2, 3, 4, 5, 6, 7},
                                                  {7, 6, 5, 4, 3, 2, 1, 0},
                                                  {2, 3, 4, 5, 6, 7, 0, 1},
                                                  {5, 0, 7, 2, 4, 1, 6, 3}};
    for (const auto& order : orders) {
        std::vector<SqlParameter> given;
        for (int i : order) {
            given.push_back(inOrder[static_cast<std::size_t>(i)]);
        }
        const std::int64_t id = manager.ExecuteInsert(Statements::InsertChangeGroup, given);
        // Reads back by the id just returned, so rows from earlier rounds do not interfere.
        const auto rows =
            manager.ExecuteReader(Statements::ChangeGroupById, {SqlParameter::Int("ChangeGroupId", id)});
        ASSERT_EQ(rows.Rows.size(), 1u);
        const SqlRow& row = rows.Rows.front();
        EXPECT_EQ(row.Text("SessionId"), "s");
        EXPECT_EQ(row.Int64("Direction"), 1);
        EXPECT_EQ(row.Text("Name"), "n");
        EXPECT_EQ(row.Text("Owner"), "o");
        EXPECT_EQ(row.Text("Comment"), "c");
        EXPECT_EQ(row.Text("ChangeTimeUtc"), "2024-01-02T10:00:00.000Z");
        EXPECT_EQ(row.Int64("Status"), 4);
        EXPECT_EQ(row.Int64("ChangesetId"), 7);
        // Leaves out one parameter at a time, which makes 8 attempts per order and 32 in all.
        for (std::size_t left = 0; left < given.size(); ++left) {
            std::vector<SqlParameter> missing = given;
            const std::string name = missing[left].Name;
            missing.erase(missing.begin() + static_cast<std::ptrdiff_t>(left));
            try {
                manager.ExecuteInsert(Statements::InsertChangeGroup, missing);
                ADD_FAILURE() << "ran without " << name;
            } catch (const MigrationDatabaseException& failure) {
                // The quotes are part of the search, so the exact parameter name has to appear.
                EXPECT_NE(std::string(failure.what()).find("'" + name + "'"), std::string::npos)
                    << failure.what();
            }
        }
    }
}

// Values that would change a statement built from text: they must be stored and matched as
// plain values, and touch nothing else.
TEST(MigrationDatabase, HostileSessionIdsAndNamesChangeNothingElse) {
    TemporaryDatabase database;
    auto& manager = database.Manager();
    AddGroup("victim", "1");
    // Besides quotes and comment marks the list holds %, a wildcard in LIKE, and a value that
    // begins with the other session's id.
    const std::vector<std::string> hostile = {
        "x'; DROP TABLE ChangeGroups; --",
        "' OR '1'='1",
        "a\"; DELETE FROM MigrationActions; --",
        "%",
        "victim' --",
    };
    // The same text serves as session id, group name, comment, variable name and value, and mark
    // name and value, so it passes through many columns and statements.
    for (const auto& id : hostile) {
        AddGroup(id, id);
        SessionVariables(id).SetSessionVariable(id, id);
        HighWaterMark<std::string> mark(id, id, "");
        mark.Update(id);
    }
    auto& db = manager.GetSqlConnection();
    // One group for the victim and one for each of the five values makes 6; the actions add up the
    // same way.
    EXPECT_EQ(Count(db, "ChangeGroups"), 1 + static_cast<std::int64_t>(hostile.size()));
    EXPECT_EQ(Count(db, "MigrationActions"), 1 + static_cast<std::int64_t>(hostile.size()));
    for (const auto& id : hostile) {
        EXPECT_EQ(SessionVariables(id).GetSessionVariable(id), id);
        // A new object has to fetch the value from the database, which shows that it was stored
        // and not just remembered.
        HighWaterMark<std::string> mark(id, id, "");
        EXPECT_EQ(mark.Value(), id);
        auto counts =
            manager.ExecuteReader(Statements::GroupStatusCounts, {SqlParameter::Text("SessionId", id)});
        ASSERT_EQ(counts.Rows.size(), 1u) << id;
        EXPECT_EQ(counts.Rows[0].Int64("GroupCount"), 1) << id;
    }
    // The victim's rows are untouched by the others' maintenance.
    for (const auto& id : hostile) {
        manager.ExecuteNonQuery(Statements::NothingToMigrateCleanup, {SqlParameter::Text("SessionId", id)});
        // The groups of these sessions are all pending, so the reset removes them, and the
        // victim's single group is what remains in the table.
        manager.ResetSession(id, id, "");
    }
    auto victim =
        manager.ExecuteReader(Statements::GroupStatusCounts, {SqlParameter::Text("SessionId", "victim")});
    ASSERT_EQ(victim.Rows.size(), 1u);
    EXPECT_EQ(victim.Rows[0].Int64("GroupCount"), 1);
    EXPECT_EQ(Count(db, "ChangeGroups"), 1);

    // A search for a wildcard finds only literal matches.
    AddGroup("victim", "100% done");
    auto first =
        manager.ExecuteScalar(Statements::ToolFirstGroup, {SqlParameter::Text("SessionId", "victim")});
    ASSERT_TRUE(first);
    // The search starts from id 0, before any group. An unescaped % would match the first group,
    // named "1"; LikeContains makes it literal, so "100% done" is found and the two ids differ.
    auto found = manager.ExecuteScalar(Statements::ToolSearchNextGroup,
                                       {SqlParameter::Text("SessionId", "victim"),
                                        SqlParameter::Int("ChangeGroupId", 0),
                                        SqlParameter::Text("Pattern", LikeContains("%"))});
    ASSERT_TRUE(found);
    // SqlRow wraps the bare scalar to read it as an integer; without column names it is addressed
    // by index.
    EXPECT_NE(SqlRow(nullptr, {*found}).Int64(0), SqlRow(nullptr, {*first}).Int64(0));
}

TEST(MigrationDatabase, ConversionHistoryQueries) {
    TemporaryDatabase database;
    auto& manager = database.Manager();
    auto add = [&](const std::string& session, const std::string& change, int changeset,
                   MigrationDirection direction) {
        manager.ExecuteNonQuery(
            Statements::InsertConversionHistory,
            {SqlParameter::Text("SessionId", session), SqlParameter::Int("ChangeGroupId", 0),
             SqlParameter::Text("SourceChangeId", change), SqlParameter::Int("TfsChangeset", changeset),
             SqlParameter::Text("UtcWhen", "2024-01-02T10:00:00.000Z"), SqlParameter::Int("SourceSystem", 1),
             SqlParameter::Text("Comment", ""), SqlParameter::Int("Direction", static_cast<int>(direction))});
    };
    add("s", "r10", 5, MigrationDirection::SourceToTfs);
    add("s", "r11", 6, MigrationDirection::SourceToTfs);
    add("s", "r12", 9, MigrationDirection::TfsToSource);
    // The same change id in another session, with a changeset of its own, so a query that forgot
    // the session filter would give a wrong row or count.
    add("other", "r10", 50, MigrationDirection::SourceToTfs);

    auto exists = [&](const std::string& change, bool forward) {
        return manager
                   .ExecuteReader(Statements::ExistsInConversionHistory,
                                  {SqlParameter::Text("SessionId", "s"),
                                   SqlParameter::Int("Forward", forward ? 1 : 0),
                                   SqlParameter::Text("SourceChangeId", change)})
                   .Rows.size() == 1;
    };
    EXPECT_TRUE(exists("r10", true));
    // r12 was recorded from TFS to source, so it exists in the backward direction alone.
    EXPECT_FALSE(exists("r12", true));
    EXPECT_TRUE(exists("r12", false));

    // Looks up by source change id with the changeset given as 0; r11 leads to changeset 6.
    auto lookup = manager.ExecuteReader(
        Statements::LookupConversionHistory,
        {SqlParameter::Text("SessionId", "s"), SqlParameter::Text("SourceChangeId", "r11"),
         SqlParameter::Int("TfsChangeset", 0), SqlParameter::Bit("Forward", true)});
    ASSERT_EQ(lookup.Rows.size(), 1u);
    EXPECT_EQ(lookup.Rows[0].Int64("TfsChangeset"), 6);

    auto preload =
        manager.ExecuteReader(Statements::PreloadConversionHistory,
                              {SqlParameter::Text("SessionId", "s"), SqlParameter::Bit("Forward", true)});
    // r10 and r11, in that order: r12 goes the other way, and the second r10 belongs to the other
    // session.
    ASSERT_EQ(preload.Rows.size(), 2u);
    EXPECT_EQ(preload.Rows[1].Text("SourceChangeId"), "r11");

    auto first =
        manager.ExecuteScalar(Statements::FirstConvertedChangeset,
                              {SqlParameter::Text("SessionId", "s"), SqlParameter::Bit("Forward", true)});
    ASSERT_TRUE(first);
    // Of the forward changesets 5 and 6 the lower one is returned.
    EXPECT_EQ(SqlRow(nullptr, {*first}).Int64(0), 5);
}

TEST(MigrationDatabase, ResetSessionDropsUnfinishedGroupsAndRewindsMarks) {
    TemporaryDatabase database;
    auto& manager = database.Manager();
    SqlChangeGroupingMananger groups(std::make_shared<PathItemSerializer>("S"),
                                     std::make_shared<PathItemSerializer>("T"), "s",
                                     MigrationDirection::SourceToTfs);
    for (const char* name : {"10", "11", "12"}) {
        groups.Create(name)->Save();
    }
    groups.PromoteAnalysisToPending();
    // Pending groups come out in the order they were created, so this is "10".
    auto first = groups.NextPending();
    groups.MarkProcessed(*first, 3);
    HighWaterMark<int> mark("s", "Revision", 0);
    mark.Update(12);
    // The result is the number of groups dropped: "11" and "12", which were still pending.
    EXPECT_EQ(manager.ResetSession("s", "Revision", ""), 2);
    // The reset rewinds the stored mark, so the object has to read it again before Value shows the
    // change.
    mark.Reload();
    EXPECT_EQ(mark.Value(), 10) << "the next analysis starts after the last migrated change";
    EXPECT_EQ(groups.NextPending(), nullptr);
}

TEST(MigrationDatabase, ResetSessionPassesOverLabelGroupsAndRefusesAnOpenCheckin) {
    TemporaryDatabase database;
    auto& manager = database.Manager();
    SqlChangeGroupingMananger groups(std::make_shared<PathItemSerializer>("S"),
                                     std::make_shared<PathItemSerializer>("T"), "s",
                                     MigrationDirection::SourceToTfs);
    // After a full run the newest processed groups are labels; one change is still pending.
    for (const char* name : {"7", "9", "REL-1@$/P", "2024", "11"}) {
        groups.Create(name)->Save();
    }
    groups.PromoteAnalysisToPending();
    for (int i = 0; i < 4; ++i) {
        // "7" and "9" get changesets 5 and 6; the two labels get 0. Four rounds leave "11" as the
        // pending group.
        groups.MarkProcessed(*groups.NextPending(), i < 2 ? 5 + i : 0);
    }
    HighWaterMark<int> mark("s", "Revision", 0);
    mark.Update(11);
    const auto rows = [&] { return Count(manager.GetSqlConnection(), "ChangeGroups"); };

    // The pending group's check-in may have landed: nothing is reset.
    CheckinRecovery recovery(DataAccessManager::Current());
    const auto pending = groups.NextPending();
    recovery.Record({pending->ChangeGroupId(), "s", pending->Name(), "t", "f", 1, ""});
    EXPECT_THROW(manager.ResetSession("s", "Revision", ""), MigrationException);
    mark.Reload();
    // A refused reset must change neither the mark nor the five groups.
    EXPECT_EQ(mark.Value(), 11);
    EXPECT_EQ(rows(), 5);

    // So is it while a run row stands (a run is under way or died): the first unfinished
    // group's check-in may have landed unrecorded.
    recovery.Record({1, "s", "7", "t", "f", 1, ""});
    manager.ExecuteNonQuery(Statements::RecordRun,
                            {SqlParameter::Text("SessionId", "s"), SqlParameter::Text("RunId", "r"),
                             SqlParameter::Text("StartedUtc", "2024-01-02T10:00:00.000Z")});
    try {
        manager.ResetSession("s", "Revision", "");
        ADD_FAILURE() << "reset while a run row stands";
    } catch (const MigrationException& refused) {
        EXPECT_NE(
            std::string(refused.what()).find("change group " + std::to_string(pending->ChangeGroupId())),
            std::string::npos)
            << refused.what();
    }
    EXPECT_EQ(rows(), 5);
    // Without this the reset below would be refused as well.
    manager.ExecuteNonQuery(Statements::ForgetRun, {SqlParameter::Text("SessionId", "s")});

    // An intent of a processed group is settled. A tag named like a number is passed over by the
    // converter's own test of names.
    EXPECT_EQ(manager.ResetSession("s", "Revision", "",
                                   [](std::string_view name) {
                                       // Going back from the newest processed group, "2024" is
                                       // ruled out by name and "REL-1@$/P" is not a decimal
                                       // number, which leaves "9". The decimal test alone would
                                       // accept "2024" and set the mark far too high.
                                       return name != "2024" && DataAccessManager::IsDecimalChangeName(name);
                                   }),
              1);
    mark.Reload();
    EXPECT_EQ(mark.Value(), 9) << "the newest processed change, not the label after it";
    // Of the five groups just the pending "11" is gone; the processed labels stay.
    EXPECT_EQ(rows(), 4);
}
