/*
 * Runs stored change groups through the engine that turns them into TFS changesets, then compares
 * three records of the result: the changesets and trees on the server, the ConversionHistory rows,
 * and the status of groups and actions. The fixture gives each test its own Migration under a
 * temporary folder; a test fills it with groups, builds an engine and calls Run. Interruptions are
 * staged by a callback that throws when a named group reaches a given Step, after which a second
 * engine over the same Migration has to finish the work. Recovery tests end by comparing the
 * target with that of a run that was never interrupted, so a lost or doubled changeset shows up as
 * a difference.
 */
#include "EngineTestConverter.h"

#include "platform/core/Files.h"
#include "platform/tfs/Exceptions.h"
#include "platform/toolkit/ChangeGroupMigrationException.h"
#include "platform/toolkit/CheckinRecovery.h"
#include "platform/toolkit/MigrationStatements.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace vantrel::toolkit::enginetest {
namespace {

// Sorting makes the text independent of the order in which the server lists changes, so expected
// strings must be in sorted order as well. Each change ends in a newline, so a single edit reads
// "Edit $/Proj/rel/a.txt\n" and a changeset without changes gives an empty string.
std::string ChangesOf(const tfs::Changeset& changeset) {
    std::vector<std::string> lines;
    for (const auto& change : changeset.Changes) {
        lines.push_back(tfs::ToString(change.ChangeType) + " " + change.Item.ServerItem);
    }
    std::sort(lines.begin(), lines.end());
    std::string text;
    for (const auto& line : lines) {
        text += line + "\n";
    }
    return text;
}

// Maps each server path to its content at the given version, so one map comparison catches missing
// items, extra items and wrong text together.
std::map<std::string, std::string> TreeAt(tfs::VersionControlServer& server,
                                          const tfs::VersionSpec& version) {
    std::map<std::string, std::string> tree;
    for (const auto& item : server.GetItems("$/Proj", version, tfs::RecursionType::Full)) {
        // Folders have no content to fetch, so a marker stands in for it; a file whose text was
        // "<folder>" would look the same, which the test data avoids.
        tree[item.ServerItem] =
            item.IsFolder() ? "<folder>" : server.GetFileContent(item.ServerItem, version);
    }
    return tree;
}

// Maps a group name to the changeset recorded for it, where 0 means the group was finished without
// a changeset.
std::map<std::string, int> ConversionHistory(DataAccessManager& database) {
    std::map<std::string, int> history;
    auto statement = database.GetSqlConnection().Prepare(
        "SELECT SourceChangeId, TfsChangeset FROM ConversionHistory ORDER BY ConversionId");
    while (statement.Step()) {
        // The check has to come before the assignment, because the map would silently swallow a
        // second row for the same group. It does not stop the loop: the duplicate is reported and
        // the later row's number is kept.
        EXPECT_EQ(history.count(statement.ColumnText(0)), 0u)
            << "two history rows for " << statement.ColumnText(0);
        history[statement.ColumnText(0)] = statement.ColumnInt(1);
    }
    return history;
}

class EngineTest : public ::testing::Test {
protected:
    // Create must lay out the folder before the Migration constructor opens it. One test also
    // calls this pair by hand to get a fresh migration per case, so SetUp has to work again after
    // TearDown.
    void SetUp() override {
        m_folder = std::make_unique<core::TemporaryFolder>();
        Migration::Create(Folder());
        m_migration = std::make_unique<Migration>(Folder());
    }
    void TearDown() override {
        // The download hook is static and outlives the fixture, so one left set would still be
        // called in the next test.
        ScriptedItem::OnDownload() = nullptr;
        // Closes the migration while its folder still exists; a following SetUp replaces the
        // folder.
        m_migration.reset();
    }
    std::string Folder() const { return m_folder->Path() + "/run"; }
    Migration& M() { return *m_migration; }

    // Declared before the migration because members are destroyed in reverse order: the migration
    // goes first, then the folder it works in.
    std::unique_ptr<core::TemporaryFolder> m_folder;
    std::unique_ptr<Migration> m_migration;
};

TEST_F(EngineTest, MigratesAHistoryIntoAFreshCollection) {
    M().AddHistory();
    const int before = M().Server().GetLatestChangesetId();
    M().CreateEngine()->Run();

    struct Expected {
        const char* Group;
        const char* Owner;
        const char* Comment;
        // Hours after 10:00 UTC on 2020-01-01. For r5 the value 4 means a changeset dated 14:00,
        // so the check shows that the source time is kept rather than the time of the run.
        int Hour;
        const char* Changes;
    };
    // Row i must become changeset before + 1 + i, so the rows are in migration order. In r4 the
    // branch includes c.txt although r3 deleted it from src, so the expected copy comes from a
    // version of src older than that delete.
    const Expected expected[] = {
        {"r1", "VANTREL\\alice", "Initial import", 0,
         "Add $/Proj/src\nAdd $/Proj/src/a.txt\nAdd $/Proj/src/b.txt\n"},
        // The target (a version-1 server) records the old side of the rename too.
        {"r2", "VANTREL\\bob", "Edit a, rename b", 1,
         "Edit $/Proj/src/a.txt\nRename $/Proj/src/c.txt\nSourceRename $/Proj/src/b.txt\n"},
        {"r3", "VANTREL\\carol", "Docs; c is dropped", 2,
         "Add $/Proj/docs\nAdd $/Proj/docs/readme.md\nDelete $/Proj/src/c.txt\n"},
        {"r4", "VANTREL\\alice", "Branch src to rel", 3,
         "Branch $/Proj/rel\nBranch $/Proj/rel/a.txt\nBranch $/Proj/rel/c.txt\n"},
        {"r5", "VANTREL\\bob", "Edit on rel", 4, "Edit $/Proj/rel/a.txt\n"},
        {"r6", "VANTREL\\carol", "Bring c back", 5, "Undelete $/Proj/src/c.txt\n"},
    };
    auto& server = M().Server();
    // Fatal on purpose, since the loop below fetches changesets by number and would read wrong or
    // absent ones if the count were off.
    ASSERT_EQ(server.GetLatestChangesetId(), before + 6)
        << "one changeset per group with changes, none for the label";
    const auto history = ConversionHistory(M().Database());
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(expected[i].Group);
        const auto changeset = server.GetChangeset(before + 1 + i, true);
        EXPECT_EQ(changeset.Owner, expected[i].Owner);
        EXPECT_EQ(changeset.Comment, expected[i].Comment);
        EXPECT_EQ(changeset.CreationDate, core::DateTime::FromUtcParts(2020, 1, 1, 10 + expected[i].Hour));
        EXPECT_EQ(ChangesOf(changeset), expected[i].Changes);
        // at() throws for a group without a row, so a missing record cannot pass for the 0 that
        // marks a group without a changeset.
        EXPECT_EQ(history.at(expected[i].Group), before + 1 + i);
        EXPECT_EQ(M().StatusOf(expected[i].Group), ChangeStatus::Complete);
    }
    EXPECT_EQ(history.at("r7"), 0) << "a group without changes is recorded without a changeset";
    EXPECT_EQ(M().StatusOf("r7"), ChangeStatus::Complete);

    const std::map<std::string, std::string> afterFirst = {
        {"$/Proj", "<folder>"},
        {"$/Proj/src", "<folder>"},
        {"$/Proj/src/a.txt", "alpha\n"},
        {"$/Proj/src/b.txt", "beta\n"},
    };
    // Reads the tree as of r1 after the later groups have run: b.txt is still under its old name
    // and a.txt has its first text, so history is checked as well as the final state.
    EXPECT_EQ(TreeAt(server, tfs::VersionSpec::Changeset(before + 1)), afterFirst);
    const std::map<std::string, std::string> latest = {
        {"$/Proj", "<folder>"},
        {"$/Proj/docs", "<folder>"},
        {"$/Proj/docs/readme.md", "read me\n"},
        {"$/Proj/rel", "<folder>"},
        {"$/Proj/rel/a.txt", "alpha rel\n"},
        {"$/Proj/rel/c.txt", "beta\n"},
        {"$/Proj/src", "<folder>"},
        {"$/Proj/src/a.txt", "alpha 2\n"},
        {"$/Proj/src/c.txt", "beta\n"},
    };
    EXPECT_EQ(TreeAt(server, tfs::VersionSpec::Latest()), latest);

    const auto labels = server.QueryLabels("v1", "", "", true);
    ASSERT_EQ(labels.size(), 1u);
    std::vector<std::string> labelled;
    for (const auto& item : labels.front().Items) {
        labelled.push_back(item.ServerItem);
    }
    std::sort(labelled.begin(), labelled.end());
    // The label holds the folder itself and the two files under src, but nothing from rel or docs.
    // That c.txt is among them shows the label saw src after r6 had brought the file back.
    EXPECT_EQ(labelled, (std::vector<std::string>{"$/Proj/src", "$/Proj/src/a.txt", "$/Proj/src/c.txt"}));
    EXPECT_TRUE(M().Target().Workspace().GetPendingChanges().empty());
}

TEST_F(EngineTest, ASecondRunFindsNothingAndChangesNothing) {
    M().AddHistory();
    M().CreateEngine()->Run();
    const auto target = DescribeTarget(M().Server());
    // A new engine starts with no processed groups, so the 0 below speaks for the second run
    // alone.
    auto engine = M().CreateEngine();
    engine->Run();
    EXPECT_EQ(engine->GroupsProcessed(), 0);
    EXPECT_EQ(DescribeTarget(M().Server()), target);
}

// Bad input: the group fails with an error naming it and its action, what was checked in
// before stays, and the group stays pending for the next run.
TEST_F(EngineTest, AGroupThatCannotBeCarriedOutStaysPendingWithAClearError) {
    struct Case {
        const char* Name;
        // Takes the Migration as a parameter because the table is built once while the loop
        // replaces the fixture's migration for each case.
        std::function<void(Migration&, ChangeGrouping&)> Fill;
        std::vector<std::string> MessageParts;
    };
    const std::vector<Case> cases = {
        {"unknown action code",
         [](Migration& m, ChangeGrouping& g) {
             // A valid first action makes the faulty one action 2, which shows that the message
             // counts actions from 1 and names the right one. It also shows that ok.txt is not
             // checked in on its own when a later action of its group fails.
             m.Add(g, "$/Proj/ok.txt", "fine\n");
             auto action = g.CreateAction(static_cast<ChangeAction>(42), ItemType::File);
             action->SetTargetTargetItem(m.TfsItem("$/Proj/odd.txt"));
             g.AddAction(action);
         },
         {"'bad'", "action 2", "code 42", "$/Proj/odd.txt"}},
        {"target outside every mapping",
         [](Migration& m, ChangeGrouping& g) { m.Add(g, "$/Elsewhere/x.txt", "x\n"); },
         {"'bad'", "action 1", "$/Elsewhere/x.txt"}},
        {"branch without a source version",
         [](Migration& m, ChangeGrouping& g) {
             // Source and target items are both set, so the missing source version is the only
             // thing wrong with this branch.
             auto action = g.CreateAction(ChangeAction::Branch, ItemType::File);
             action->SetTargetSourceItem(m.TfsItem("$/Proj/good.txt"));
             action->SetTargetTargetItem(m.TfsItem("$/Proj/copy.txt"));
             g.AddAction(action);
         },
         {"'bad'", "action 1", "Branch", "no source version"}},
        {"file added without a source item",
         [](Migration& m, ChangeGrouping& g) {
             auto action = g.CreateAction(ChangeAction::Add, ItemType::File);
             action->SetTargetTargetItem(m.TfsItem("$/Proj/empty.txt"));
             g.AddAction(action);
         },
         {"'bad'", "action 1", "$/Proj/empty.txt", "no source item"}},
        {"edit of a file that does not exist",
         [](Migration& m, ChangeGrouping& g) { m.Edit(g, "$/Proj/missing.txt", "new\n"); },
         {"'bad'", "action 1", "$/Proj/missing.txt"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // The framework has already run SetUp once, so the first pass discards an unused
        // migration. Later passes need the reset because groups named good and bad would otherwise
        // still be there from the previous case.
        TearDown();
        SetUp();
        const auto time = core::DateTime::FromUtcParts(2021, 5, 1);
        // Added before the bad group and therefore migrated first, which gives the test a finished
        // changeset that the failure must leave alone.
        M().AddGroup("good", "alice", "good", time,
                     [&](ChangeGrouping& g) { M().Add(g, "$/Proj/good.txt", "good\n"); });
        M().AddGroup("bad", "bob", "bad", time.AddSeconds(60), [&](ChangeGrouping& g) { c.Fill(M(), g); });
        // The engine of the framework itself: no converter override is involved.
        SourceToTfsMigrationEngine engine(M().Session(), M().Manager());
        // The number the good group's changeset will get, taken before anything runs. It must
        // remain the latest number after both runs.
        const int good = M().Server().GetLatestChangesetId() + 1;
        // The first run migrates good and fails on bad; the second finds only bad left and must
        // fail in the same way. The expected values are therefore the same in both passes, and a
        // good group migrated twice would raise the latest changeset number.
        for (int run = 0; run < 2; ++run) {
            SCOPED_TRACE("run " + std::to_string(run + 1));
            try {
                engine.Run();
                // Reports without leaving the test, so the state checks below still run. An
                // exception of another type is not caught here and fails the test by itself.
                ADD_FAILURE() << "the bad group was migrated";
            } catch (const ChangeGroupMigrationException& e) {
                EXPECT_EQ(e.GroupName(), "bad");
                for (const auto& part : c.MessageParts) {
                    EXPECT_NE(std::string(e.what()).find(part), std::string::npos)
                        << "'" << part << "' missing from: " << e.what();
                }
            }
            EXPECT_EQ(M().Server().GetLatestChangesetId(), good)
                << "nothing but the good group was checked in";
            EXPECT_EQ(M().Server().GetChangeset(good, false).Comment, "good");
            EXPECT_EQ(M().StatusOf("good"), ChangeStatus::Complete);
            EXPECT_EQ(M().StatusOf("bad"), ChangeStatus::Pending);
            EXPECT_EQ(M().Server().GetFileContent("$/Proj/good.txt"), "good\n");
            EXPECT_TRUE(M().Target().Workspace().GetPendingChanges().empty())
                << "the failed group was undone";
        }
        EXPECT_EQ(ConversionHistory(M().Database()).count("bad"), 0u);
    }
}

// A failure after the check-in reached TFS (here: the history write fails) must not lead to a
// second copy: the group stays in progress, and the next run records the changeset it made.
TEST_F(EngineTest, ACheckinWhoseBookkeepingFailedIsRecordedNotRepeated) {
    M().AddHistory();
    {
        // Throws at the History step of r3, when the changeset is already on the server but no
        // history row has been written.
        auto failing = M().CreateEngine("r3", [](Step step) {
            if (step == Step::History) {
                throw std::runtime_error("database went away");
            }
        });
        EXPECT_THROW(failing->Run(), ChangeGroupMigrationException);
    }
    // In progress rather than pending is what separates a group known to be checked in from one
    // that should simply run again.
    EXPECT_EQ(M().StatusOf("r3"), ChangeStatus::InProgress);
    const int latest = M().Server().GetLatestChangesetId();
    EXPECT_EQ(M().Server().GetChangeset(latest, false).Comment, "Docs; c is dropped");
    EXPECT_EQ(ConversionHistory(M().Database()).count("r3"), 0u);

    M().CreateEngine()->Run();
    EXPECT_EQ(ConversionHistory(M().Database()).at("r3"), latest) << "the existing changeset was recorded";
    EXPECT_EQ(M().StatusOf("r3"), ChangeStatus::Complete);

    // The same history migrated without a failure, in a folder of its own. Equal descriptions show
    // that recovery left no extra changeset behind and that the groups after r3 came out the same.
    core::TemporaryFolder reference;
    Migration::Create(reference.Path() + "/run");
    Migration uninterrupted(reference.Path() + "/run");
    uninterrupted.AddHistory();
    uninterrupted.CreateEngine()->Run();
    EXPECT_EQ(DescribeTarget(M().Server()), DescribeTarget(uninterrupted.Server()));
}

// A check-in whose outcome TFS cannot tell (the look-up by its token fails too) is neither
// recorded nor undone: the group stays as it is and so does the run row, through any run that
// still cannot ask; the first run that can settles it from the token, with no second copy.
TEST_F(EngineTest, ACheckinTfsCannotTellOfKeepsTheRunRowUntilARunThatCanAskSettlesIt) {
    M().AddHistory();
    // Shared by reference between the step callback, which sets it, and the look-up hook, which
    // obeys it. It starts false so that look-ups work until r3's check-in.
    bool tfsAway = false;
    const auto lookUp = [&](const std::string&) {
        if (tfsAway) {
            throw std::runtime_error("TFS cannot be reached");
        }
    };
    // Counts the run rows stored for this session; 1 means a check-in may still need settling, 0
    // that nothing is open.
    const auto runRows = [this] {
        return M()
            .Database()
            .ExecuteReader(Statements::FindRun, {SqlParameter::Text("SessionId", M().Manager().SessionId())})
            .Rows.size();
    };
    {
        auto failing = M().CreateEngine("r3", [&](Step step) {
            if (step == Step::Checkin) {
                tfsAway = true; // the check-in went through, then the connection went
                throw std::runtime_error("connection lost");
            }
        });
        failing->OnTokenLookup = lookUp;
        EXPECT_THROW(failing->Run(), ChangeGroupMigrationException);
    }
    const int landed = M().Server().GetLatestChangesetId();
    EXPECT_EQ(M().Server().GetChangeset(landed, false).Comment, "Docs; c is dropped");
    // The same checks run twice: first on what the failed run left, then after another engine has
    // tried while look-ups still fail. The group is pending here, not in progress, because the
    // engine never learned whether the check-in succeeded.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run == 0 ? "after the failed run" : "after a run that could not ask TFS");
        EXPECT_EQ(runRows(), 1u) << "the run row stays while a check-in may be unrecorded";
        EXPECT_EQ(M().StatusOf("r3"), ChangeStatus::Pending);
        EXPECT_EQ(ConversionHistory(M().Database()).count("r3"), 0u);
        EXPECT_EQ(M().Server().GetLatestChangesetId(), landed);
        if (run == 0) {
            auto blind = M().CreateEngine();
            blind->OnTokenLookup = lookUp;
            // Only the failure matters here, not its type, so anything thrown is accepted.
            EXPECT_ANY_THROW(blind->Run());
        }
    }

    tfsAway = false;
    // This engine is given no failing look-up, so the token can be resolved and r3 is matched to
    // the changeset already on the server before the remaining groups run.
    M().CreateEngine()->Run();
    EXPECT_EQ(ConversionHistory(M().Database()).at("r3"), landed) << "the landed changeset was recorded";
    EXPECT_EQ(runRows(), 0u);
    core::TemporaryFolder reference;
    Migration::Create(reference.Path() + "/run");
    Migration uninterrupted(reference.Path() + "/run");
    uninterrupted.AddHistory();
    uninterrupted.CreateEngine()->Run();
    EXPECT_EQ(DescribeTarget(M().Server()), DescribeTarget(uninterrupted.Server()));
}

// What became of each action is stored with its group's completion: migrated actions are
// Completed (which the actions tool never edits by hand), an action left out keeps its state,
// and a group checked in but not yet recorded keeps its actions unchanged until recovery
// records it.
TEST_F(EngineTest, AProcessedGroupStoresItsActionsAsCompleted) {
    M().AddHistory();
    auto extra = M().AddGroup("r8", "alice", "Edit a again", core::DateTime::FromUtcParts(2020, 1, 1, 17),
                              [this](ChangeGrouping& g) {
                                  M().Edit(g, "$/Proj/src/a.txt", "alpha 3\n");
                                  M().Edit(g, "$/Proj/src/c.txt", "left out\n");
                              });
    // Marks the second edit, the one to c.txt, as left out before any run, so r8 mixes an action
    // to be carried out with one to be passed over.
    M().Manager().UpdateActionState(*extra->Actions()[1], ActionState::NoWorkspaceMapping);
    {
        auto failing = M().CreateEngine("r3", [](Step step) {
            if (step == Step::History) {
                throw std::runtime_error("database went away");
            }
        });
        EXPECT_THROW(failing->Run(), ChangeGroupMigrationException);
    }
    // Two entries because r2 consists of two actions, an edit and a rename; the third change in
    // its changeset is the SourceRename that the server adds itself.
    const std::vector<ActionState> completed2(2, ActionState::Completed);
    EXPECT_EQ(M().ActionStatesOf("r2"), completed2);
    EXPECT_EQ(M().ActionStatesOf("r3"),
              std::vector<ActionState>(M().ActionStatesOf("r3").size(), ActionState::Default))
        << "checked in, not recorded: not processed yet";

    M().CreateEngine()->Run();
    for (const char* name : {"r1", "r2", "r3", "r4", "r5", "r6", "r7"}) {
        const auto states = M().ActionStatesOf(name);
        // Without this check a group with no actions would pass, since an empty list equals a list
        // of zero Completed entries.
        ASSERT_FALSE(states.empty()) << name;
        EXPECT_EQ(states, std::vector<ActionState>(states.size(), ActionState::Completed)) << name;
    }
    EXPECT_EQ(M().ActionStatesOf("r8"),
              (std::vector<ActionState>{ActionState::Completed, ActionState::NoWorkspaceMapping}));
    EXPECT_EQ(M().Server().GetFileContent("$/Proj/src/c.txt"), "beta\n") << "the action left out stays out";
    // The return value is the number of rows changed. Asking for state 0 on r8's completed first
    // action must touch none, so the protection lies in the statement itself.
    EXPECT_EQ(
        M().Database().ExecuteNonQuery(
            Statements::ToolSetActionState,
            {SqlParameter::Int("State", 0), SqlParameter::Int("ActionId", extra->Actions()[0]->ActionId())}),
        0)
        << "the actions tool leaves a Completed action alone";
}

// A failure between recording the intent and checking in: the check-in never happened, so the
// group goes back to pending and runs again.
TEST_F(EngineTest, AnIntentWhoseCheckinNeverHappenedIsUndoneAndRetried) {
    M().AddHistory();
    {
        // Throws at the Intent step of r2, after the intent is stored and before the check-in, so
        // there is no changeset for a later run to find.
        auto failing = M().CreateEngine("r2", [](Step step) {
            if (step == Step::Intent) {
                throw std::runtime_error("connection lost");
            }
        });
        EXPECT_THROW(failing->Run(), ChangeGroupMigrationException);
    }
    EXPECT_EQ(M().StatusOf("r2"), ChangeStatus::Pending);
    CheckinRecovery recovery(DataAccessManager::Current());
    EXPECT_FALSE(recovery.Find("engine-test")) << "the failed group's intent was withdrawn";
    EXPECT_TRUE(M().Target().Workspace().GetPendingChanges().empty());

    M().CreateEngine()->Run();
    // r7 is the last group of the history, so its completion shows that the retry went past r2 to
    // the end. The text "alpha 2\n" comes from r2's own edit.
    EXPECT_EQ(M().StatusOf("r7"), ChangeStatus::Complete);
    EXPECT_EQ(M().Server().GetFileContent("$/Proj/src/a.txt"), "alpha 2\n");
}

TEST_F(EngineTest, AnAbortStopsBeforeTheNextGroupAndKeepsWhatWasMigrated) {
    M().AddHistory();
    // The abort is requested inside r2's Complete step. It does not cut r2 short, which still ends
    // Complete, but takes effect before r3 is carried out.
    auto engine = M().CreateEngine("r2", [this](Step step) {
        if (step == Step::Complete) {
            M().Session().Abort();
        }
    });
    EXPECT_THROW(engine->Run(), MigrationAbortedException);
    EXPECT_EQ(M().StatusOf("r2"), ChangeStatus::Complete);
    EXPECT_EQ(M().StatusOf("r3"), ChangeStatus::Pending);
    EXPECT_FALSE(CheckinRecovery(DataAccessManager::Current()).Find("engine-test"))
        << "the intent r2's completion recorded for r3 is withdrawn";
    EXPECT_TRUE(M().Target().Workspace().GetPendingChanges().empty());
}

TEST_F(EngineTest, GroupsRunInIdOrderWhateverUnfinishedStatusTheyWereLeftIn) {
    const auto time = core::DateTime::FromUtcParts(2021, 5, 1);
    std::vector<std::shared_ptr<ChangeGrouping>> groups;
    for (const char* name : {"g1", "g2", "g3", "g4"}) {
        // The size is read before the new group is appended, so g1 to g4 are dated 0, 1, 2 and 3
        // seconds after the base time.
        groups.push_back(M().AddGroup(
            name, "alice", name, time.AddSeconds(static_cast<int>(groups.size())),
            [&](ChangeGrouping& g) { M().Add(g, std::string("$/Proj/") + name + ".txt", name); }));
    }
    // Leaves the groups Failed, Pending, InProgress and Skipped in that order. The first three
    // count as unfinished and must run by id, not grouped by status; g4 must be passed over.
    M().Manager().MarkFailed(*groups[0]);
    M().Manager().MarkInProgress(*groups[2]); // left without an intent by some tool
    M().Manager().MarkSkipped(*groups[3]);
    const int before = M().Server().GetLatestChangesetId();
    M().CreateEngine()->Run();
    ASSERT_EQ(M().Server().GetLatestChangesetId(), before + 3) << "a skipped group is not migrated";
    for (int i = 0; i < 3; ++i) {
        // Each group was added with its name as its comment, so the comments of the three new
        // changesets spell out the order in which the groups ran.
        EXPECT_EQ(M().Server().GetChangeset(before + 1 + i, false).Comment, groups[i]->Name());
        EXPECT_EQ(M().StatusOf(groups[i]->Name()), ChangeStatus::Complete);
    }
    EXPECT_EQ(M().StatusOf("g4"), ChangeStatus::Skipped);
}

TEST_F(EngineTest, ItemFailuresReachSingleItemErrorAndAnOverrideMayEndThem) {
    // An engine that lets the failed add of an existing file pass (as an "ignore" setting does).
    class Lenient : public TestEngine {
    public:
        using TestEngine::TestEngine;
        // Records the failure and passes it on as a warning instead of calling the base error
        // handler; that is what lets the rest of the group continue.
        void SingleItemError(BatchingContext& sender, const BatchedItemEventArgs& e) override {
            Failures.push_back(e.Item().Target + " " + e.Code());
            SingleItemWarning(sender, e);
        }
        std::vector<std::string> Failures;
    };
    const auto time = core::DateTime::FromUtcParts(2021, 5, 1);
    M().AddGroup("first", "alice", "first", time,
                 [&](ChangeGrouping& g) { M().Add(g, "$/Proj/x.txt", "1\n"); });
    M().AddGroup("again", "alice", "again", time.AddSeconds(1), [&](ChangeGrouping& g) {
        // Fails because the first group already added x.txt. The add of y.txt after it shows that
        // the group carries on past the failed item.
        M().Add(g, "$/Proj/x.txt", "2\n");
        M().Add(g, "$/Proj/y.txt", "y\n");
    });
    Lenient engine(M().Session(), M().Manager());
    engine.Run();
    // Exactly one entry, so the failure was reported once and y.txt caused none. The file keeps
    // "1\n" below, so the refused add did not overwrite it even though its group is Complete.
    EXPECT_EQ(engine.Failures, (std::vector<std::string>{"$/Proj/x.txt ItemExists"}));
    EXPECT_EQ(M().StatusOf("again"), ChangeStatus::Complete);
    EXPECT_EQ(M().Server().GetFileContent("$/Proj/x.txt"), "1\n");
    EXPECT_EQ(M().Server().GetFileContent("$/Proj/y.txt"), "y\n");
}

} // namespace
} // namespace vantrel::toolkit::enginetest
