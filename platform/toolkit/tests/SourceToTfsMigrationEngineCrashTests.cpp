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
        const auto resumed = RunChild(folder, Step::None, "");
        ASSERT_TRUE(resumed.Succeeded()) << resumed.Combined;

        const auto outcome = Inspect(folder);
        EXPECT_EQ(outcome.Target, s_expected->Target);
        EXPECT_EQ(outcome.History, s_expected->History);
        EXPECT_EQ(outcome.Status, s_expected->Status);
        EXPECT_EQ(outcome.ActionStates, s_expected->ActionStates);
        EXPECT_FALSE(outcome.OpenIntent);
    }
}

// One commit completes a group and records the next group's intent. Killed after it, before
// the next group's check-in (at its start, after its pends, after its downloads): the
// completed group is recorded once, the next group's check-in is known not to have happened,
// and the resumed run checks it in once.
TEST_F(EngineCrashTest, AKillBetweenTheSharedCommitAndTheNextCheckinLosesAndRepeatsNothing) {
    ASSERT_NE(s_expected, nullptr);
    for (auto step : {Step::Intent, Step::Pend, Step::Download}) {
        SCOPED_TRACE(std::string("killed after ") + StepName(step) + " of r3");
        core::TemporaryFolder scratch;
        const auto folder = PrepareFolder(scratch.Path() + "/run");
        const auto killed = RunChild(folder, step, "r3");
        ASSERT_EQ(killed.Signal, SIGKILL) << killed.Combined;
        {
            Migration migration(folder);
            EXPECT_EQ(migration.StatusOf("r2"), ChangeStatus::Complete);
            EXPECT_EQ(migration.StatusOf("r3"), ChangeStatus::InProgress);
            auto rows = migration.Database().GetSqlConnection().Prepare(
                "SELECT SourceChangeId, TfsChangeset FROM ConversionHistory ORDER BY ConversionId");
            std::vector<std::pair<std::string, int>> history;
            while (rows.Step()) {
                history.emplace_back(rows.ColumnText(0), rows.ColumnInt(1));
            }
            ASSERT_EQ(history.size(), 2u);
            EXPECT_EQ(history.back().first, "r2");
            EXPECT_EQ(history.back().second, migration.Server().GetLatestChangesetId())
                << "r2 is the last check-in";
            const auto intent = CheckinRecovery(DataAccessManager::Current()).Find("engine-test");
            ASSERT_TRUE(intent);
            EXPECT_EQ(intent->GroupName, "r3");
            EXPECT_FALSE(migration.Server().FindChangesetByToken(intent->Token));
        }
        const auto resumed = RunChild(folder, Step::None, "");
        ASSERT_TRUE(resumed.Succeeded()) << resumed.Combined;
        const auto outcome = Inspect(folder);
        EXPECT_EQ(outcome.Target, s_expected->Target);
        EXPECT_EQ(outcome.History, s_expected->History);
        EXPECT_EQ(outcome.Status, s_expected->Status);
        EXPECT_EQ(outcome.ActionStates, s_expected->ActionStates);
        EXPECT_FALSE(outcome.OpenIntent);
    }
}

} // namespace
} // namespace vantrel::toolkit::enginetest
