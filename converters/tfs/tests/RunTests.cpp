// Runs that are not a plain first migration: incremental runs, unreadable changesets, the path
// limits, line endings, and bad input that must fail clearly without touching the target.
#include "converters/tfs/tests/TfsMigrationTestSupport.h"
#include "runner/MigrationRunner.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace vantrel::converters::tfs::testing {
namespace {

// A new runner is built for each call and is gone on return, so two calls with one configuration
// share only what the runs leave in storage. The result is the runner's own code, such as
// Succeeded or SessionAborted. A test that also needs the run's Summary() has to keep a runner of
// its own.
int RunMigration(const std::string& configuration) {
    runner::MigrationRunner runner;
    runner.SetPollIntervalSeconds(1);
    return runner.RunConfiguration(configuration);
}

// Opens the collection anew, so an id read after a run shows what that run stored. Tests subtract
// the id from before a run to count the changesets it added.
int Latest(const std::string& folder) {
    return OpenCollection(folder)->GetVersionControlServer().GetLatestChangesetId();
}

// `server` is a reference obtained from the collection, so `collection` stays in a local until
// TreeAt has returned.
std::string TreeOf(const std::string& folder, const std::string& root = "$/Sample") {
    auto collection = OpenCollection(folder);
    auto& server = collection->GetVersionControlServer();
    return TreeAt(server, root, server.GetLatestChangesetId());
}

// The session's message log files (beside the configuration), for looking up what a run reported.
std::string MessageLogText(const std::string& folder) {
    // The iteration order of a directory is unspecified, so the joined text is fit for finding a
    // phrase, not for checking the order of messages across files. With no matching file it is
    // empty.
    std::string text;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        // rfind with position 0 can match only at the start, which makes it a prefix test. Trace
        // files are left out, so a phrase that appears only in the trace does not count as
        // reported.
        if (entry.is_regular_file() && name.rfind("tfs", 0) == 0 && name.find("trace") == std::string::npos) {
            text += core::ReadFile(entry.path().string());
        }
    }
    return text;
}

TEST(IncrementalRun, TakesOnlyTheNewSourceCheckinsAndEndsWithTheSourceTree) {
    TfsMigration migration("basic.tfs");
    const auto configuration = migration.WriteConfiguration();
    ASSERT_EQ(runner::MigrationRunner::Succeeded, RunMigration(configuration)) << migration.TraceProblems();
    const int first = Latest(migration.TargetFolder());

    migration.ApplyToSource("basic-more.tfs");
    ASSERT_EQ(runner::MigrationRunner::Succeeded, RunMigration(configuration)) << migration.TraceProblems();
    // The second run uses the same configuration and must continue where the first ended. Two
    // changesets come from basic-more.tfs; taking earlier check-ins again would push the id past
    // first + 2.
    EXPECT_EQ(first + 2, Latest(migration.TargetFolder()));
    EXPECT_EQ(TreeOf(migration.SourceFolder()), TreeOf(migration.TargetFolder()));
    EXPECT_NE(std::string::npos,
              TreeOf(migration.TargetFolder()).find("/main/source/util.c = int util(void) { return 3; }"));
}

TEST(ChangesetRange, EndingChangesetAndSkipAnalysisBoundWhatIsMigrated) {
    // basic.tfs changes the mappings in changesets 4, 5, 7, 8, 9, 10 and 11 (6 is outside them).
    const struct {
        const char* Name;
        const char* Key;
        const char* Value;
        // How many changesets the run must add to the target. With an end of 7 these are 4, 5 and
        // 7, so 3; with an end of 6 only 4 and 5 remain, so 2.
        int Migrated;
    } cases[] = {
        {"no end migrates everything", "EndingChangeset", "0", 7},
        {"an end of 7 stops after changeset 7", "EndingChangeset", "7", 3},
        {"an end on an unmapped changeset stops before the next mapped one", "EndingChangeset", "6", 2},
        {"skipping the analysis migrates nothing", "SkipAnalysis", "true", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TfsMigration migration("basic.tfs");
        // Counting from this id leaves out whatever the target held before the run. A fresh
        // TfsMigration per row keeps the progress of one row from shortening the next.
        const int before = Latest(migration.TargetFolder());
        SessionOptions options;
        options.Settings = {{c.Key, c.Value}};
        RunMigration(migration.WriteConfiguration(options));
        EXPECT_EQ(before + c.Migrated, Latest(migration.TargetFolder())) << migration.TraceProblems();
    }
}

TEST(UnreadableChangeset, IsSkippedWithAWarningAndTheRestMigrates) {
    TfsMigration migration("limits.tfs");
    const int before = Latest(migration.TargetFolder());
    // The file at the server's path limit is over the limit below the workspace folder: without
    // DropLongPaths the analysis refuses it, on the first run too.
    ASSERT_EQ(runner::MigrationRunner::SessionAborted, RunMigration(migration.WriteConfiguration()));
    EXPECT_EQ(before, Latest(migration.TargetFolder()));
    EXPECT_NE(std::string::npos, MessageLogText(migration.Path()).find("characters long"))
        << MessageLogText(migration.Path());

    // A second pair of collections, so nothing of the refused run carries over. `before` is still
    // the id read from the first target; it serves here because both are set up from limits.tfs in
    // the same way.
    TfsMigration dropping("limits.tfs");
    SessionOptions options;
    options.Settings = {{"DropLongPaths", "true"}};
    // Kept in the test instead of calling RunMigration because Summary() is read at the end. The
    // two answers differ: the run returns Succeeded while the summary's exit status is
    // CompletedWithItemErrors.
    runner::MigrationRunner runner;
    runner.SetPollIntervalSeconds(1);
    ASSERT_EQ(runner::MigrationRunner::Succeeded,
              runner.RunConfiguration(dropping.WriteConfiguration(options)))
        << dropping.TraceProblems();
    // Two of the four changesets: the one touching the unreadable folder is not migrated, and the
    // edit of the long file has nothing left once the paths the target cannot hold are left out,
    // each with an Error naming its change group.
    EXPECT_EQ(before + 2, Latest(dropping.TargetFolder()));
    const std::string tree = TreeOf(dropping.TargetFolder());
    EXPECT_EQ(std::string::npos, tree.find("hidden-sibling.txt"));
    EXPECT_NE(std::string::npos, tree.find("readme.txt = readme, later"));
    EXPECT_EQ(std::string::npos, tree.find("at the limit")) << "the file at the path limit";
    EXPECT_NE(std::string::npos, MessageLogText(dropping.Path()).find("is left out (DropLongPaths)"))
        << MessageLogText(dropping.Path());
    EXPECT_NE(std::string::npos, MessageLogText(dropping.Path()).find("Changeset 6 cannot be read"))
        << MessageLogText(dropping.Path());
    // The long path is an Error in the message log: the run completed with item errors.
    EXPECT_EQ(runner.Summary().ExitStatus(), runner::RunSummary::CompletedWithItemErrors)
        << runner.Summary().Line();
}

TEST(LineEndings, FollowTheMappingAndLeaveTheSourceBytesOtherwise) {
    const struct {
        const char* Name;
        const char* Setting;
        // The whole file content in the target. The Default row shows that the source text ends
        // its lines with LF, so Windows is the row whose bytes change, each \n becoming \r\n.
        const char* Expected;
    } cases[] = {
        {"Windows makes text CR LF", "Windows", "Sample project\r\nBuild it with make.\r\n"},
        {"Unix makes text LF", "Unix", "Sample project\nBuild it with make.\n"},
        {"Default leaves the bytes", "Default", "Sample project\nBuild it with make.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TfsMigration migration("basic.tfs");
        SessionOptions options;
        options.Mappings.clear();
        options.LineEndings = c.Setting;
        options.Mappings = {{"$/Sample", "$/Sample"}};
        ASSERT_EQ(runner::MigrationRunner::Succeeded, RunMigration(migration.WriteConfiguration(options)))
            << migration.TraceProblems();
        auto target = OpenCollection(migration.TargetFolder());
        EXPECT_EQ(c.Expected, target->GetVersionControlServer().GetFileContent("$/Sample/main/readme.txt"));
    }
}

TEST(BadInput, FailsNamingWhatIsWrongAndLeavesTheTargetAsItWas) {
    const struct {
        const char* Name;
        const char* Server;
        const char* MappingSource;
        bool CorruptSource;
        // A fragment of the printed message. It may start inside a quoted name, as "source')
        // cannot be opened" does, so the text in front of it is not pinned.
        const char* Expected;
    } cases[] = {
        {"a server missing from the server list", "nosuch", "$/Sample", false,
         "'nosuch' of session 'tfs' is not in the configuration's list"},
        {"a listed collection that does not exist", "missing", "$/Sample", false,
         "no-such-collection' (server 'missing') cannot be opened"},
        {"a mapped source path that does not exist", "source", "$/Nowhere/at/all", false,
         "exists in the source collection: $/Nowhere"},
        {"a corrupt source store", "source", "$/Sample", true, "source') cannot be opened"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TfsMigration migration("basic.tfs");
        if (c.CorruptSource) {
            // Replaces the store that TfsMigration has just built with 4096 bytes of 'x': the file
            // exists but is no database. Only the source is touched, so the target can still be
            // read below for its state before the run.
            core::WriteFileAtomically(migration.SourceFolder() + "/collection.db", std::string(4096, 'x'));
        }
        const int before = Latest(migration.TargetFolder());
        const std::string tree = TreeOf(migration.TargetFolder());
        SessionOptions options;
        options.SourceServer = c.Server;
        options.Mappings = {{c.MappingSource, "$/Sample"}};
        ::testing::internal::CaptureStdout();
        const int result = RunMigration(migration.WriteConfiguration(options));
        // The capture ends before the first expectation, so failure messages are printed normally
        // instead of landing in `output`.
        const std::string output = ::testing::internal::GetCapturedStdout();
        EXPECT_NE(runner::MigrationRunner::Succeeded, result);
        EXPECT_NE(std::string::npos, output.find(c.Expected)) << output;
        // The id catches an added changeset even when it leaves the tree alike; the tree
        // comparison covers the content itself.
        EXPECT_EQ(before, Latest(migration.TargetFolder()));
        EXPECT_EQ(tree, TreeOf(migration.TargetFolder()));
    }
}

} // namespace
} // namespace vantrel::converters::tfs::testing
