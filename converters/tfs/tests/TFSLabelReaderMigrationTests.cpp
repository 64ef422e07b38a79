// Labels and folder operations migrated end to end through the TFS-to-TFS plug-in: the target's
// trees after every changeset and its label contents compared with the source's.
#include "converters/tfs/tests/TfsMigrationTestSupport.h"
#include "platform/core/Sqlite.h"
#include "runner/MigrationRunner.h"

#include <gtest/gtest.h>

namespace vantrel::converters::tfs::testing {
namespace {

using LabelContents = std::map<std::string, std::map<std::string, std::string>>;

int RunMigration(const std::string& configuration) {
    runner::MigrationRunner runner;
    return runner.RunConfiguration(configuration);
}

// Every label's content below the root: label name and scope ("name@scope", the scope relative to
// the root) → path relative to the root → file content (folders "/"). A name in two scopes is two
// labels, as the server tells them apart.
LabelContents Labels(vantrel::tfs::VersionControlServer& server, const std::string& root,
                     const std::map<std::string, std::string>& renames = {}) {
    LabelContents labels;
    for (const auto& label : server.QueryLabels("*", root, {}, true)) {
        const auto renamed = renames.find(label.Name);
        auto& content = labels[(renamed == renames.end() ? label.Name : renamed->second) + "@" +
                               Relative(label.Scope, root)];
        for (const auto& item : label.Items) {
            const std::string path = Relative(item.ServerItem, root);
            if (!path.empty()) {
                content[path] = item.IsFolder() ? "/" : item.DownloadContent();
            }
        }
    }
    return labels;
}

std::string Describe(const LabelContents& labels) {
    std::string text;
    for (const auto& [name, content] : labels) {
        text += name + "\n";
        for (const auto& [path, value] : content) {
            text += "  " + path + " = " + value + "\n";
        }
    }
    return text;
}

// The target's changesets since `targetBefore` match the source's, change kinds and trees.
void ExpectSameTrees(TfsMigration& migration, int targetBefore, const std::string& root = "$/Sample") {
    auto source = OpenCollection(migration.SourceFolder());
    auto target = OpenCollection(migration.TargetFolder());
    const auto expected = Changesets(source->GetVersionControlServer(), root, 2);
    const auto actual = Changesets(target->GetVersionControlServer(), root, targetBefore);
    ASSERT_EQ(expected.size(), actual.size()) << migration.TraceProblems();
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("source changeset " + std::to_string(expected[i].Id));
        EXPECT_EQ(expected[i].Changes, actual[i].Changes) << testing::Describe(expected[i]) << "----\n"
                                                          << testing::Describe(actual[i]);
        EXPECT_EQ(expected[i].Tree, actual[i].Tree);
    }
    EXPECT_EQ(Branches(source->GetVersionControlServer(), root),
              Branches(target->GetVersionControlServer(), root));
}

TEST(FolderOperationMigration, RenamesBranchesReaddsAndUndeletesGiveTheSourceTrees) {
    TfsMigration migration("folder-history.tfs");
    const int before =
        OpenCollection(migration.TargetFolder())->GetVersionControlServer().GetLatestChangesetId();
    ASSERT_EQ(runner::MigrationRunner::Succeeded, RunMigration(migration.WriteConfiguration()))
        << migration.TraceProblems();
    ExpectSameTrees(migration, before);

    // One action per folder operation: a folder's rename moves what it holds, both branches are
    // recursive, the undeleted folder alone brings back its children.
    core::SqliteDatabase database(migration.Path() + "/migration.db", false);
    auto query =
        database.Prepare("SELECT Action, Recursive, COUNT(*) FROM MigrationActions WHERE Action IN (3, 5, 6) "
                         "GROUP BY Action, Recursive ORDER BY Action, Recursive");
    std::vector<std::string> counts;
    while (query.Step()) {
        counts.push_back(std::to_string(query.ColumnInt(0)) +
                         (query.ColumnInt(1) ? " recursive " : " single ") +
                         std::to_string(query.ColumnInt(2)));
    }
    EXPECT_EQ(counts, (std::vector<std::string>{"3 single 2", "5 single 1", "6 recursive 2"}));
}

// The number of label actions the session's analysis has made so far.
int LabelActions(TfsMigration& migration) {
    core::SqliteDatabase database(migration.Path() + "/migration.db", false);
    auto query = database.Prepare("SELECT COUNT(*) FROM MigrationActions WHERE Action = 8");
    return query.Step() ? query.ColumnInt(0) : -1;
}

TEST(LabelMigration, LabelsMigrateOnceWithTheSourceContentAcrossRuns) {
    TfsMigration migration("label-history.tfs");
    SessionOptions options;
    options.Settings = {{"IncludeLabels", "^[A-Za-z]+-[0-9]+$;^MIXED$;^DUP$"},
                        {"ExcludeLabels", "^tmp-"},
                        {"RenameLabels", "beta:rc"}};
    const std::map<std::string, std::string> renames = {{"beta-1", "rc-1"}};
    const auto configuration = migration.WriteConfiguration(options);

    {
        runner::MigrationRunner runner;
        runner.SetPollIntervalSeconds(1);
        ASSERT_EQ(runner::MigrationRunner::Succeeded, runner.RunConfiguration(configuration))
            << migration.TraceProblems();
        // The run's summary counts the label groups apart from the changesets.
        EXPECT_EQ(runner.Summary().Labels, 5) << runner.Summary().Line();
        EXPECT_GT(runner.Summary().Changesets, 0) << runner.Summary().Line();
        EXPECT_EQ(runner.Summary().ExitStatus(), runner::RunSummary::Migrated) << runner.Summary().Line();
    }
    auto source = OpenCollection(migration.SourceFolder());
    auto target = OpenCollection(migration.TargetFolder());
    auto expected = Labels(source->GetVersionControlServer(), "$/Sample", renames);
    expected.erase("tmp-1@"); // excluded by the setting
    const auto first = Labels(target->GetVersionControlServer(), "$/Sample");
    EXPECT_EQ(Describe(first), Describe(expected));
    // One label changeset per source label in range: REL-1, MIXED, DUP of each scope, beta-1.
    const int firstActions = LabelActions(migration);
    EXPECT_EQ(firstActions, 5);

    // Between the runs: a new check-in, REL-1 moved onto it, REL-2 created on it.
    migration.ApplyToSource("label-history-later.tfs");
    ASSERT_EQ(runner::MigrationRunner::Succeeded, RunMigration(configuration)) << migration.TraceProblems();
    source = OpenCollection(migration.SourceFolder());
    target = OpenCollection(migration.TargetFolder());
    auto second = Labels(target->GetVersionControlServer(), "$/Sample");
    // REL-2 is new; REL-1 and the renamed beta-1 were migrated already and keep what the first run
    // gave them, though REL-1 moved in the source.
    const auto now = Labels(source->GetVersionControlServer(), "$/Sample", renames);
    EXPECT_EQ(second["REL-2@"], now.at("REL-2@"));
    EXPECT_EQ(second["REL-1@"], first.at("REL-1@"));
    EXPECT_NE(now.at("REL-1@"), first.at("REL-1@"));
    second.erase("REL-2@");
    EXPECT_EQ(Describe(second), Describe(first));
    // Only REL-2 was analysed again: neither REL-1 nor beta-1 (known by its new name rc-1).
    EXPECT_EQ(LabelActions(migration), firstActions + 1);

    // A third run has nothing to migrate: no label is labelled again.
    const auto labelsBefore = target->GetVersionControlServer().QueryLabels("*", "$/Sample", {}, false);
    RunMigration(configuration);
    target = OpenCollection(migration.TargetFolder());
    const auto labelsAfter = target->GetVersionControlServer().QueryLabels("*", "$/Sample", {}, false);
    EXPECT_EQ(LabelActions(migration), firstActions + 1);
    ASSERT_EQ(labelsBefore.size(), labelsAfter.size());
    for (std::size_t i = 0; i < labelsBefore.size(); ++i) {
        EXPECT_EQ(labelsBefore[i].Name, labelsAfter[i].Name);
        EXPECT_EQ(labelsBefore[i].LastModifiedDate, labelsAfter[i].LastModifiedDate) << labelsBefore[i].Name;
    }
}

// A label of more items than a page is saved as several groups: the target label still holds
// every item at its version, and the run counts it as one label.
TEST(LabelMigration, ALabelOfMoreItemsThanAPageMigratesWhole) {
    for (const char* size : {"1", "2", "3"}) {
        SCOPED_TRACE(std::string("pages of ") + size);
        TfsMigration migration("label-history.tfs");
        SessionOptions options;
        options.Settings = {{"IncludeLabels", "^REL-1$;^MIXED$;^DUP$;^beta-1$"}, {"LabelPageSize", size}};
        runner::MigrationRunner runner;
        runner.SetPollIntervalSeconds(1);
        ASSERT_EQ(runner::MigrationRunner::Succeeded,
                  runner.RunConfiguration(migration.WriteConfiguration(options)))
            << migration.TraceProblems();
        EXPECT_EQ(runner.Summary().Labels, 5) << runner.Summary().Line();
        auto expected =
            Labels(OpenCollection(migration.SourceFolder())->GetVersionControlServer(), "$/Sample");
        expected.erase("tmp-1@");
        EXPECT_EQ(
            Describe(Labels(OpenCollection(migration.TargetFolder())->GetVersionControlServer(), "$/Sample")),
            Describe(expected));
        EXPECT_GT(LabelActions(migration), 5);
    }
}

} // namespace
} // namespace vantrel::converters::tfs::testing
