// A migration killed with SIGKILL at random points of both phases and run again ends like an
// uninterrupted run, generated externals files included; a run with nothing new migrates nothing and exits 0;
// revisions loaded later migrate alone.
#include "converters/subversion/tests/SvnMigrationTestSupport.h"
#include "platform/core/Files.h"
#include "platform/svn/testing/DumpWriter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <signal.h>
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
    std::uniform_int_distribution<int> pause(10, std::max(20, static_cast<int>(whole.count() / 3)));
    int kills = 0;
    bool finished = false;
    for (int attempt = 0; attempt < 15 && !finished; ++attempt) {
        const pid_t run = migration.Start(configuration);
        ASSERT_GT(run, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(pause(random)));
        ::kill(run, SIGKILL);
        const int status = SvnMigration::Wait(run);
        finished = status == 0;
        kills += status == -SIGKILL ? 1 : 0;
    }
    if (!finished) {
        ASSERT_EQ(migration.Run(configuration), 0) << migration.Problems();
    }
    EXPECT_GT(kills, 0);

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
