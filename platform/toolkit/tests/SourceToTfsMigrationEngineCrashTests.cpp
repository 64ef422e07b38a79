// The engine killed with SIGKILL at each step of one group's life, then run again: the target
// must equal that of an uninterrupted run, changeset for changeset, every change recorded once. The killed
// migration runs in a child process: this test program started again on the child test below.

#include "EngineTestConverter.h"

#include "platform/core/Files.h"
#include "platform/core/Process.h"
#include "platform/toolkit/CheckinRecovery.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace vantrel::toolkit::enginetest {
namespace {

constexpr const char* FolderVariable = "VANTREL_ENGINE_CRASH_FOLDER";
constexpr const char* StepVariable = "VANTREL_ENGINE_CRASH_STEP";
constexpr const char* GroupVariable = "VANTREL_ENGINE_CRASH_GROUP";

// The body of the child process; skipped when the program runs as itself.
TEST(EngineCrashChild, RunsTheMigrationAndDiesAtTheNamedStep) {
    const char* folder = std::getenv(FolderVariable);
    if (!folder) {
        GTEST_SKIP() << "runs only as the child process of the crash tests";
    }
    const char* stepName = std::getenv(StepVariable);
    const char* group = std::getenv(GroupVariable);
    const Step step = ParseStep(stepName ? stepName : "");
    Migration migration(folder);
    auto engine = migration.CreateEngine(group ? group : "", [step](Step reached) {
        if (reached == step) {
            std::raise(SIGKILL);
        }
    });
    engine->Run();
}

core::ProcessResult RunChild(const std::string& folder, Step step, const std::string& group) {
    core::ProcessOptions options;
    options.Arguments = {std::filesystem::read_symlink("/proc/self/exe").string(),
                         "--gtest_filter=EngineCrashChild.RunsTheMigrationAndDiesAtTheNamedStep"};
    options.Environment = {{FolderVariable, folder}, {StepVariable, StepName(step)}, {GroupVariable, group}};
    options.Timeout = std::chrono::seconds(120);
    return core::RunProcess(options);
}

std::string PrepareFolder(const std::string& folder) {
    Migration::Create(folder);
    Migration(folder).AddHistory();
    return folder;
}

struct Outcome {
    std::string Target;
    std::map<std::string, int> History;
    std::map<std::string, int> Status;
    // The stored states of each group's actions, in order (one digit each).
    std::map<std::string, std::string> ActionStates;
    // An intent whose group is not processed (none must be left).
    bool OpenIntent = false;
};

Outcome Inspect(const std::string& folder) {
    Migration migration(folder);
    Outcome outcome;
    outcome.Target = DescribeTarget(migration.Server());
    auto rows = migration.Database().GetSqlConnection().Prepare(
        "SELECT SourceChangeId, COUNT(*), MAX(TfsChangeset) FROM ConversionHistory GROUP BY SourceChangeId");
    while (rows.Step()) {
        EXPECT_EQ(rows.ColumnInt(1), 1) << rows.ColumnText(0) << " is recorded more than once";
        outcome.History[rows.ColumnText(0)] = rows.ColumnInt(2);
    }
    auto groups = migration.Database().GetSqlConnection().Prepare("SELECT Name, Status FROM ChangeGroups");
    while (groups.Step()) {
        outcome.Status[groups.ColumnText(0)] = groups.ColumnInt(1);
    }
    auto actions =
        migration.Database().GetSqlConnection().Prepare("SELECT g.Name, a.State FROM MigrationActions a JOIN "
                                                        "ChangeGroups g ON g.ChangeGroupId = a.ChangeGroupId "
                                                        "ORDER BY g.ChangeGroupId, a.OrderIndex, a.ActionId");
    while (actions.Step()) {
        outcome.ActionStates[actions.ColumnText(0)] += std::to_string(actions.ColumnInt(1));
    }
    if (auto intent = CheckinRecovery(DataAccessManager::Current()).Find("engine-test")) {
        outcome.OpenIntent = outcome.Status[intent->GroupName] != static_cast<int>(ChangeStatus::Complete);
    }
    EXPECT_TRUE(migration.Target().Workspace().GetPendingChanges().empty());
    return outcome;
}

class EngineCrashTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_reference = new core::TemporaryFolder();
        const auto folder = PrepareFolder(s_reference->Path() + "/run");
        const auto run = RunChild(folder, Step::None, "");
        ASSERT_TRUE(run.Succeeded()) << run.Combined;
        s_expected = new Outcome(Inspect(folder));
    }
    static void TearDownTestSuite() {
        delete s_expected;
        delete s_reference;
    }

    // Runs the migration in `folder` again to its end and checks it reached what the uninterrupted
    // run did, with no intent left open.
    static void ExpectResumedToTheUninterruptedOutcome(const std::string& folder) {
        const auto resumed = RunChild(folder, Step::None, "");
        ASSERT_TRUE(resumed.Succeeded()) << resumed.Combined;
        const auto outcome = Inspect(folder);
        EXPECT_EQ(outcome.Target, s_expected->Target);
        EXPECT_EQ(outcome.History, s_expected->History);
        EXPECT_EQ(outcome.Status, s_expected->Status);
        EXPECT_EQ(outcome.ActionStates, s_expected->ActionStates);
        EXPECT_FALSE(outcome.OpenIntent);
    }

    static core::TemporaryFolder* s_reference;
    static Outcome* s_expected;
};
core::TemporaryFolder* EngineCrashTest::s_reference = nullptr;
Outcome* EngineCrashTest::s_expected = nullptr;

TEST_F(EngineCrashTest, AKilledRunResumesToTheSameTargetAtEveryStep) {
    ASSERT_NE(s_expected, nullptr);
    ASSERT_EQ(s_expected->History.size(), 7u);
    // Each case: the kills, in order, of successive runs; a clean run follows them.
    struct Case {
        std::vector<std::pair<Step, std::string>> Kills;
    };
    std::vector<Case> cases;
    for (const char* group : {"r2", "r3"}) {
        for (auto step : {Step::Pend, Step::Download, Step::Intent, Step::Checkin, Step::History,
                          Step::Processed, Step::Complete}) {
            cases.push_back({{{step, group}}});
        }
    }
    // Groups without downloads: a folder branch, an undelete, and labels only (no check-in,
    // so the labels are simply applied again).
    for (auto step : {Step::Intent, Step::Checkin, Step::Processed}) {
        cases.push_back({{{step, "r4"}}});
        cases.push_back({{{step, "r6"}}});
    }
    cases.push_back({{{Step::History, "r7"}}});
    cases.push_back({{{Step::Processed, "r7"}}});
    // Recovery itself killed: after the check-in of r2, then while recovery records it.
    cases.push_back({{{Step::Checkin, "r2"}, {Step::History, "r2"}}});
    // Two groups in a row, each killed once.
    cases.push_back({{{Step::Intent, "r2"}, {Step::Checkin, "r3"}}});
    // Inside the commit that writes held completions: r1 to r6 at the labels-only r7, or r7
    // and the end of the run.
    cases.push_back({{{Step::Commit, "r2"}}});
    cases.push_back({{{Step::Commit, "r7"}}});
    // Recovery killed inside the commit of what it recorded (r1 to r3, before r4's check-in),
    // and killed once it recorded r2 of them, before that commit.
    cases.push_back({{{Step::Checkin, "r3"}, {Step::Commit, "r2"}}});
    cases.push_back({{{Step::Checkin, "r3"}, {Step::Complete, "r2"}}});
    // Recovery's runs again, killed: r3 never checked in, then the new run killed in r3 again.
    cases.push_back({{{Step::Download, "r3"}, {Step::Checkin, "r3"}}});

    for (const auto& c : cases) {
        std::string name;
        for (const auto& [step, group] : c.Kills) {
            name += std::string(name.empty() ? "" : ", then ") + "killed after " + StepName(step) + " of " +
                    group;
        }
        SCOPED_TRACE(name);
        core::TemporaryFolder scratch;
        const auto folder = PrepareFolder(scratch.Path() + "/run");
        for (const auto& [step, group] : c.Kills) {
            const auto killed = RunChild(folder, step, group);
            ASSERT_EQ(killed.Signal, SIGKILL) << "the run was not killed at that step:\n" << killed.Combined;
        }
        ExpectResumedToTheUninterruptedOutcome(folder);
    }
}

// The completions of r1 and r2 are held when the run dies in r3 (at its start, after its
// pends, its downloads or its check-in): the database holds the run row and at most some of
// them; each unrecorded one's token of that run is in TFS, r3's only once it was checked in;
// the resumed run records what TFS has, checks in the rest once, and names each in a warning.
TEST_F(EngineCrashTest, AKillWhileCompletionsAreHeldLosesAndRepeatsNothing) {
    ASSERT_NE(s_expected, nullptr);
    for (auto step : {Step::Intent, Step::Pend, Step::Download, Step::Checkin}) {
        SCOPED_TRACE(std::string("killed after ") + StepName(step) + " of r3");
        core::TemporaryFolder scratch;
        const auto folder = PrepareFolder(scratch.Path() + "/run");
        const auto killed = RunChild(folder, step, "r3");
        ASSERT_EQ(killed.Signal, SIGKILL) << killed.Combined;
        {
            Migration migration(folder);
            auto run = migration.Database().GetSqlConnection().Prepare(
                "SELECT RunId FROM MigrationRun WHERE SessionId = 'engine-test'");
            ASSERT_TRUE(run.Step()) << "the run row stays until the run ends";
            const std::string runId = run.ColumnText(0);
            for (const char* name : {"r1", "r2", "r3"}) {
                SCOPED_TRACE(name);
                auto group = migration.Database().GetSqlConnection().Prepare(
                    "SELECT g.ChangeGroupId, g.Status, h.TfsChangeset FROM ChangeGroups g LEFT JOIN "
                    "ConversionHistory h ON h.ChangeGroupId = g.ChangeGroupId WHERE g.Name = ?1");
                group.Bind(1, std::string(name));
                ASSERT_TRUE(group.Step());
                const auto landed = migration.Server().FindChangesetByToken(
                    CheckinRecovery::RunToken(runId, group.ColumnInt64(0)));
                const bool checkedIn = std::string(name) != "r3" || step == Step::Checkin;
                EXPECT_EQ(landed.has_value(), checkedIn);
                if (group.ColumnIsNull(2)) {
                    EXPECT_EQ(group.ColumnInt(1), static_cast<int>(ChangeStatus::Pending))
                        << "no status write per group: unrecorded groups stay pending";
                } else {
                    ASSERT_TRUE(landed);
                    EXPECT_EQ(group.ColumnInt(2), *landed);
                    EXPECT_EQ(group.ColumnInt(1), static_cast<int>(ChangeStatus::Complete));
                }
            }
        }
        ExpectResumedToTheUninterruptedOutcome(folder);
    }
}

// Recovery fails part way (r1 recorded, r2's record refused): the dead run's row stays, so the
// next run still finds r2 and r3 by their tokens instead of checking them in again.
TEST_F(EngineCrashTest, ARecoveryThatFailsKeepsTheRunRowOfTheChecksInItDidNotRecord) {
    ASSERT_NE(s_expected, nullptr);
    core::TemporaryFolder scratch;
    const auto folder = PrepareFolder(scratch.Path() + "/run");
    ASSERT_EQ(RunChild(folder, Step::Checkin, "r3").Signal, SIGKILL);
    const auto runRow = [&] {
        Migration migration(folder);
        auto run = migration.Database().GetSqlConnection().Prepare("SELECT RunId FROM MigrationRun");
        return run.Step() ? run.ColumnText(0) : std::string();
    };
    const std::string before = runRow();
    ASSERT_FALSE(before.empty());
    {
        Migration migration(folder);
        auto engine = migration.CreateEngine("r2", [](Step step) {
            if (step == Step::History) {
                throw std::runtime_error("disk full");
            }
        });
        EXPECT_ANY_THROW(engine->Run());
    }
    EXPECT_EQ(runRow(), before);
    ExpectResumedToTheUninterruptedOutcome(folder);
    EXPECT_EQ(runRow(), "") << "a run that ends with nothing unrecorded removes its row";
}

// A group whose merge into an unmapped folder is passed over (state 2) and whose edit is
// checked in: killed after that check-in, the resumed run stores the merge passed over, as an
// uninterrupted run does, not Completed.
TEST(EngineCrashPassedOver, ARecoveredGroupStoresItsPassedOverActionsAsTheRunWould) {
    auto prepare = [](const std::string& folder) {
        Migration::Create(folder);
        Migration migration(folder);
        const auto at = core::DateTime::FromUtcParts(2020, 1, 1);
        migration.AddGroup("r1", "alice", "add", at,
                           [&](ChangeGrouping& g) { migration.Add(g, "$/Proj/a.txt", "one\n"); });
        migration.AddGroup("r2", "bob", "edit, merge elsewhere", at.AddSeconds(60), [&](ChangeGrouping& g) {
            migration.Edit(g, "$/Proj/a.txt", "two\n");
            auto merge = g.CreateAction(ChangeAction::Merge, ItemType::File);
            merge->SetTargetSourceItem(migration.TfsItem("$/Proj/a.txt"));
            merge->SetTargetTargetItem(migration.TfsItem("$/Elsewhere/a.txt"));
            merge->SetVersion("1");
            g.AddAction(merge);
        });
        migration.AddGroup("r3", "carol", "edit", at.AddSeconds(120),
                           [&](ChangeGrouping& g) { migration.Edit(g, "$/Proj/a.txt", "three\n"); });
    };
    core::TemporaryFolder reference;
    prepare(reference.Path() + "/run");
    ASSERT_TRUE(RunChild(reference.Path() + "/run", Step::None, "").Succeeded());
    const auto expected = Inspect(reference.Path() + "/run");
    ASSERT_EQ(expected.ActionStates.at("r2"), "12");

    for (auto step : {Step::Checkin, Step::Complete}) {
        SCOPED_TRACE(std::string("killed after ") + StepName(step) + " of r2");
        core::TemporaryFolder scratch;
        prepare(scratch.Path() + "/run");
        const auto killed = RunChild(scratch.Path() + "/run", step, "r2");
        ASSERT_EQ(killed.Signal, SIGKILL) << killed.Combined;
        ASSERT_TRUE(RunChild(scratch.Path() + "/run", Step::None, "").Succeeded());
        const auto outcome = Inspect(scratch.Path() + "/run");
        EXPECT_EQ(outcome.Target, expected.Target);
        EXPECT_EQ(outcome.History, expected.History);
        EXPECT_EQ(outcome.Status, expected.Status);
        EXPECT_EQ(outcome.ActionStates, expected.ActionStates);
    }
    // Killed before the check-in: the merge is decided again, nothing of it stays stored.
    core::TemporaryFolder scratch;
    prepare(scratch.Path() + "/run");
    ASSERT_EQ(RunChild(scratch.Path() + "/run", Step::Download, "r2").Signal, SIGKILL);
    {
        Migration migration(scratch.Path() + "/run");
        auto rows = migration.Database().GetSqlConnection().Prepare("SELECT COUNT(*) FROM CheckinPassedOver");
        ASSERT_TRUE(rows.Step());
        EXPECT_EQ(rows.ColumnInt(0), 0) << "stored only just before the check-in";
    }
    ASSERT_TRUE(RunChild(scratch.Path() + "/run", Step::None, "").Succeeded());
    EXPECT_EQ(Inspect(scratch.Path() + "/run").ActionStates, expected.ActionStates);
}

} // namespace
} // namespace vantrel::toolkit::enginetest
