// A migration killed with SIGKILL at random points of both phases and run again ends like an
// uninterrupted run, generated externals files included; a run with nothing new migrates nothing and exits 0;
// revisions loaded later migrate alone. An analysis killed and run again stores the same change groups.
#include "converters/subversion/SVNAnalysisEngine.h"
#include "converters/subversion/tests/SvnMigrationTestSupport.h"
#include "platform/core/Files.h"
#include "platform/core/Sqlite.h"
#include "platform/core/Text.h"
#include "platform/svn/testing/DumpWriter.h"
#include "platform/toolkit/testing/KilledRuns.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <signal.h>
#include <sys/wait.h>
#include <thread>

namespace vantrel::converters::subversion::test {
namespace {

// The generated history sets, changes and removes externals definitions now and then: their files
// are compared too.
const SvnSessionOptions Options = [] {
    SvnSessionOptions options;
    options.Mappings = {{"/trunk", "$/Sample/trunk"}};
    options.Settings = {{"ExternalsHandler", "MapToFile"}};
    options.ExternalsFile = [](const std::string& definition) { return definition; };
    return options;
}();

std::string WriteDump(const std::string& folder, const std::string& name, const std::string& text) {
    const std::string path = folder + "/" + name;
    core::WriteFileAtomically(path, text);
    return path;
}

// The comments of the target's changesets after `after`, in order: what was checked in, once each.
std::vector<std::string> Comments(const SvnMigration& migration) {
    std::vector<std::string> comments;
    for (const auto& [revision, changeset] : migration.MigratedRevisions()) {
        comments.push_back(std::to_string(revision) + ":" + std::to_string(changeset));
    }
    return comments;
}

TEST(KilledMigration, ResumesToTheSameTargetAsAnUninterruptedRun) {
    core::TemporaryFolder dumps;
    const std::string history = WriteDump(dumps.Path(), "history.dump", svn::test::GenerateHistory(200));

    SvnMigration reference(history);
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(reference.Run(reference.WriteConfiguration(Options)), 0) << reference.Problems();
    const auto whole =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);

    // Kills spread over the whole run (analysis first, then migration); each run goes on from
    // where the last one stopped, so the points move through the history.
    SvnMigration migration(history);
    const std::string configuration = migration.WriteConfiguration(Options);
    std::mt19937 random(20240301);
    const auto kills =
        toolkit::testing::KillAfterPauses(random, {10, std::max(20, static_cast<int>(whole.count() / 3))}, 15,
                                          [&] { return migration.Start(configuration); });
    if (!kills.Finished) {
        ASSERT_EQ(migration.Run(configuration), 0) << migration.Problems();
    }
    EXPECT_GT(kills.Killed, 0);

    const auto differences = migration.Compare(Options);
    EXPECT_TRUE(differences.empty()) << Describe(differences) << migration.Problems();
    EXPECT_EQ(migration.TargetLatest(), reference.TargetLatest()) << "no revision checked in twice";
    EXPECT_EQ(Comments(migration), Comments(reference));

    // A second run finds nothing new, changes nothing and ends well (0, not 2 "stopped").
    const int latest = migration.TargetLatest();
    EXPECT_EQ(migration.Run(configuration), 0) << migration.RunLog() << migration.Problems();
    EXPECT_EQ(migration.TargetLatest(), latest);

    // Revisions loaded later migrate alone.
    migration.LoadMore(WriteDump(dumps.Path(), "more.dump", svn::test::GenerateHistory(230, 201)));
    ASSERT_EQ(migration.Run(configuration), 0) << migration.Problems();
    EXPECT_EQ(migration.TargetLatest(), latest + 30);
    const auto after = migration.Compare(Options);
    EXPECT_TRUE(after.empty()) << Describe(after) << migration.Problems();
}

// Every stored change group with every column of its actions, ids left out, in order; and the
// analysis mark.
std::string StoredAnalysis(const SvnMigration& migration) {
    core::SqliteDatabase db(migration.Path() + "/migration.db", false);
    std::string text;
    auto groups = db.Prepare("SELECT ChangeGroupId, Name, Owner, Comment, ChangeTimeUtc, Status, ChangesetId "
                             "FROM ChangeGroups ORDER BY ChangeGroupId");
    auto actions = db.Prepare("SELECT OrderIndex, Action, COALESCE(SourceItem, '-'), "
                              "COALESCE(TargetSourceItem, '-'), TargetSourceItemSide, "
                              "COALESCE(TargetTargetItem, '-'), Version, MergeVersionTo, Label, Recursive, "
                              "ItemType, State FROM MigrationActions WHERE ChangeGroupId = ?1 ORDER BY "
                              "OrderIndex");
    while (groups.Step()) {
        for (int column = 1; column < 7; ++column) {
            text += groups.ColumnText(column) + "|";
        }
        text += "\n";
        actions.Bind(1, groups.ColumnInt64(0));
        while (actions.Step()) {
            text += "  ";
            for (int column = 0; column < 12; ++column) {
                text += actions.ColumnText(column) + "|";
            }
            text += "\n";
        }
        actions.Reset();
    }
    auto marks = db.Prepare("SELECT Name, Value FROM HighWaterMarks ORDER BY Name");
    while (marks.Step()) {
        text += marks.ColumnText(0) + "=" + marks.ColumnText(1) + "\n";
    }
    // Each migration has a repository of its own.
    return core::ReplaceAll(text, migration.Repository().FileUrl(), "REPOSITORY");
}

int StoredMark(const SvnMigration& migration) {
    if (!std::filesystem::exists(migration.Path() + "/migration.db")) {
        return 0;
    }
    core::SqliteDatabase db(migration.Path() + "/migration.db", false);
    auto schema = db.Prepare("SELECT COUNT(*) FROM sqlite_master WHERE name = 'HighWaterMarks'");
    if (!schema.Step() || schema.ColumnInt(0) == 0) {
        return 0; // killed before the schema was made
    }
    auto mark = db.Prepare("SELECT Value FROM HighWaterMarks WHERE Name = ?1");
    mark.Bind(1, SVNAnalysisEngine::CurrentMarkName);
    return mark.Step() ? mark.ColumnInt(0) : 0;
}

// Kills the run soon after its analysis has committed past `after` (within a batch that follows),
// so the next run resumes mid-way; false when the run ended first.
bool KillAfterNextCommit(const SvnMigration& migration, pid_t run, int after, std::mt19937& random) {
    std::uniform_int_distribution<int> extra(0, 20);
    while (StoredMark(migration) <= after) {
        if (::waitpid(run, nullptr, WNOHANG) == run) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(extra(random)));
    ::kill(run, SIGKILL);
    return SvnMigration::Wait(run) == -SIGKILL;
}

// The analysis commits its revisions in batches; a run killed anywhere in it (before its first
// commit, and within later batches) and run again stores exactly the groups, in the same order,
// that one uninterrupted analysis stores.
TEST(KilledAnalysis, ResumesToTheSameChangeGroupsAsAnUninterruptedOne) {
    core::TemporaryFolder dumps;
    const std::string history = WriteDump(dumps.Path(), "history.dump", svn::test::GenerateHistory(400));
    SvnSessionOptions analysisOnly = Options;
    analysisOnly.Settings.emplace_back("SkipMigration", "true");

    SvnMigration reference(history);
    ASSERT_EQ(reference.Run(reference.WriteConfiguration(analysisOnly)), 0) << reference.Problems();
    const std::string expected = StoredAnalysis(reference);
    ASSERT_NE(expected.find("|1|0|"), std::string::npos) << "pending groups were stored";

    SvnMigration migration(history);
    const std::string configuration = migration.WriteConfiguration(analysisOnly);
    std::mt19937 random(20270101);
    // Early: while the process starts or before the first commit.
    const pid_t early = migration.Start(configuration);
    ASSERT_GT(early, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(5, 60)(random)));
    ::kill(early, SIGKILL);
    SvnMigration::Wait(early);
    // Then twice within the history, each run resuming after the last one's commits.
    int resumedMidway = 0;
    for (int kill = 0; kill < 2; ++kill) {
        const int before = StoredMark(migration);
        const pid_t run = migration.Start(configuration);
        ASSERT_GT(run, 0);
        if (!KillAfterNextCommit(migration, run, before, random)) {
            break;
        }
        const int mark = StoredMark(migration);
        resumedMidway += mark > before && mark < 400 ? 1 : 0;
    }
    if (StoredMark(migration) < 400) {
        ASSERT_EQ(migration.Run(configuration), 0) << migration.Problems();
    }
    EXPECT_GT(resumedMidway, 0) << "no run was killed between two commits of the analysis";
    EXPECT_EQ(StoredAnalysis(migration), expected);
}

// Groups analysed by one run and migrated by the next come back from the store, their items
// unmarked: the externals files are written by the migration, never downloaded from the folder.
TEST(StoredGroups, MigrateTheirExternalsFilesInALaterRun) {
    core::TemporaryFolder dumps;
    SvnMigration migration(WriteDump(dumps.Path(), "history.dump", svn::test::GenerateHistory(130)));
    SvnSessionOptions analysisOnly = Options;
    analysisOnly.Settings.emplace_back("SkipMigration", "true");
    ASSERT_EQ(migration.Run(migration.WriteConfiguration(analysisOnly, "analysis.xml")), 0)
        << migration.Problems();
    ASSERT_TRUE(migration.MigratedRevisions().empty());
    ASSERT_EQ(migration.Run(migration.WriteConfiguration(Options)), 0) << migration.Problems();
    const auto differences = migration.Compare(Options);
    EXPECT_TRUE(differences.empty()) << Describe(differences) << migration.Problems();
    EXPECT_NE(migration.Actions().find(": 11 $/Sample/trunk/module0"), std::string::npos)
        << migration.Actions();
}

} // namespace
} // namespace vantrel::converters::subversion::test
