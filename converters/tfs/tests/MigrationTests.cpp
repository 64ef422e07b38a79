// End-to-end migrations of fixture histories through the framework's runner, and the target
// compared with the source at every migrated changeset.
#include "converters/tfs/tests/TfsMigrationTestSupport.h"
#include "framework/tests/LogReading.h"
#include "platform/core/Files.h"
#include "platform/core/Sqlite.h"
#include "runner/MigrationRunner.h"

#include <gtest/gtest.h>

#include <mutex>
#include <ostream>
#include <string>
#include <vector>

namespace vantrel::converters::tfs::testing {
namespace {

int RunMigration(const std::string& configuration) {
    runner::MigrationRunner runner;
    runner.SetPollIntervalSeconds(1);
    return runner.RunConfiguration(configuration);
}

// The target's changesets made by the migration must match the source's changesets that changed
// something mapped, one for one: owner, comment, date, the change kinds per path and the tree;
// then the branch and merge records, and every label with its scope, items, versions and contents.
void ExpectSameHistory(TfsMigration& migration, int targetBefore, const std::string& root = "$/Sample") {
    auto source = OpenCollection(migration.SourceFolder());
    auto target = OpenCollection(migration.TargetFolder());
    auto& sourceServer = source->GetVersionControlServer();
    auto& targetServer = target->GetVersionControlServer();
    const auto expected = Changesets(sourceServer, root, 2);
    const auto actual = Changesets(targetServer, root, targetBefore);
    ASSERT_EQ(expected.size(), actual.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("source changeset " + std::to_string(expected[i].Id));
        EXPECT_EQ(expected[i].Owner, actual[i].Owner);
        EXPECT_EQ(0u, actual[i].Comment.rfind(expected[i].Comment, 0)) << actual[i].Comment;
        // Back-dated check-ins keep the source's time to the second (the target adds
        // milliseconds where it must to keep dates increasing).
        EXPECT_EQ(expected[i].Date.substr(0, 19), actual[i].Date.substr(0, 19));
        EXPECT_EQ(expected[i].Changes, actual[i].Changes) << Describe(expected[i]) << "----\n"
                                                          << Describe(actual[i]);
        EXPECT_EQ(expected[i].Tree, actual[i].Tree);
    }
    EXPECT_EQ(Branches(sourceServer, root), Branches(targetServer, root));
    EXPECT_EQ(Merges(sourceServer, root), Merges(targetServer, root));
    EXPECT_EQ(Labels(sourceServer, root, expected), Labels(targetServer, root, actual));
}

struct FixtureCase {
    const char* Name;
    const char* Script;
    int ServerVersion;
};

// Failures and test lists name the case, not the bytes of its pointers.
void PrintTo(const FixtureCase& row, std::ostream* out) {
    *out << row.Name << " (" << row.Script << ", server version " << row.ServerVersion << ")";
}

class FixtureMigration : public ::testing::TestWithParam<FixtureCase> {};

TEST_P(FixtureMigration, TargetMatchesTheSourceAtEveryChangeset) {
    TfsMigration migration(GetParam().Script, GetParam().ServerVersion);
    const int before =
        OpenCollection(migration.TargetFolder())->GetVersionControlServer().GetLatestChangesetId();
    ASSERT_EQ(runner::MigrationRunner::Succeeded, RunMigration(migration.WriteConfiguration()))
        << migration.TraceProblems();
    ExpectSameHistory(migration, before);

    // A second run finds nothing new, says so, leaves the target as it was and is a success.
    const int after =
        OpenCollection(migration.TargetFolder())->GetVersionControlServer().GetLatestChangesetId();
    {
        runner::MigrationRunner again;
        again.SetPollIntervalSeconds(1);
        std::vector<std::string> errors;
        std::mutex lock;
        auto messages =
            again.MessageReported.Connect([&](runner::RunnerMessageLevel level, const std::string& text) {
                if (level == runner::RunnerMessageLevel::Error) {
                    std::lock_guard guard(lock);
                    errors.push_back(text);
                }
            });
        again.RunConfiguration(migration.WriteConfiguration());
        EXPECT_TRUE(errors.empty()) << "finding nothing new is no error: " << errors.front();
        EXPECT_TRUE(again.Summary().NothingNew);
        EXPECT_EQ(again.Summary().Changesets, 0);
        EXPECT_EQ(again.Summary().ExitStatus(), runner::RunSummary::Migrated) << again.Summary().Line();
    }
    EXPECT_EQ(after,
              OpenCollection(migration.TargetFolder())->GetVersionControlServer().GetLatestChangesetId());
}

// A changeset of more changes than a page is read and built a page at a time, a folder whose
// content runs past its page migrated item by item; pages this small split every folder operation
// of the fixtures, and the target must still match the source at every changeset.
TEST_P(FixtureMigration, TargetMatchesTheSourceWhenChangesetsAreBuiltInPages) {
    for (const char* size : {"1", "3"}) {
        SCOPED_TRACE(std::string("pages of ") + size);
        TfsMigration migration(GetParam().Script, GetParam().ServerVersion);
        const int before =
            OpenCollection(migration.TargetFolder())->GetVersionControlServer().GetLatestChangesetId();
        SessionOptions options;
        options.Settings = {{"ChangesetPageSize", size}};
        ASSERT_EQ(runner::MigrationRunner::Succeeded, RunMigration(migration.WriteConfiguration(options)))
            << migration.TraceProblems();
        EXPECT_NE(core::ReadFile(migration.Path() + "/tfs.trace.log")
                      .find(" pages of at most " + std::string(size)),
                  std::string::npos);
        ExpectSameHistory(migration, before);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, FixtureMigration,
    ::testing::Values(
        FixtureCase{"adds_edits_deletes_undelete_non_ascii", "basic.tfs", 1},
        FixtureCase{"renames_on_a_version_one_server", "renames.tfs", 1},
        FixtureCase{"renames_on_a_version_zero_server", "renames.tfs", 0},
        FixtureCase{"branches_and_merges", "branches.tfs", 1},
        FixtureCase{"folder_rename_with_a_child_moved_out", "rename-folder-move-child-out.tfs", 1},
        FixtureCase{"folder_rename_with_a_child_moved_out_version_zero", "rename-folder-move-child-out.tfs",
                    0},
        FixtureCase{"merge_resolved_by_hand", "merge-resolved-by-hand.tfs", 1},
        FixtureCase{"merge_keeps_the_target", "merge-keeps-target.tfs", 1},
        FixtureCase{"merge_of_two_sources", "merge-two-sources.tfs", 1},
        FixtureCase{"merge_carries_a_rename", "merge-carries-rename.tfs", 1},
        FixtureCase{"merge_carries_a_rename_version_zero", "merge-carries-rename.tfs", 0},
        FixtureCase{"delete_and_readd", "delete-and-readd.tfs", 1},
        FixtureCase{"undelete_with_a_child_renamed", "undelete-with-child-rename.tfs", 1},
        FixtureCase{"long_mixed_history", "mixed-history-1.tfs", 1},
        FixtureCase{"long_mixed_history_version_zero", "mixed-history-1.tfs", 0},
        FixtureCase{"long_mixed_history_with_branches", "mixed-history-2.tfs", 1},
        FixtureCase{"long_mixed_history_with_branches_version_zero", "mixed-history-2.tfs", 0},
        FixtureCase{"merge_creates_items", "merge-creates-items.tfs", 1},
        FixtureCase{"merge_creates_a_folder", "merge-creates-folder.tfs", 1},
        FixtureCase{"merge_creates_a_folder_version_zero", "merge-creates-folder.tfs", 0},
        FixtureCase{"undelete_by_deletion", "undelete-deletion-identity.tfs", 1},
        FixtureCase{"folder_branch_after_deletes", "folder-branch-after-deletes.tfs", 1},
        FixtureCase{"folder_branch_after_deletes_version_zero", "folder-branch-after-deletes.tfs", 0},
        FixtureCase{"folder_branched_alone_then_its_items", "folder-branch-alone.tfs", 1},
        FixtureCase{"folder_branched_alone_then_its_items_version_zero", "folder-branch-alone.tfs", 0},
        FixtureCase{"renames_with_dependent_changes", "renames-with-changes.tfs", 1},
        FixtureCase{"renames_with_dependent_changes_version_zero", "renames-with-changes.tfs", 0}),
    [](const auto& info) { return std::string(info.param.Name); });

int BranchActions(TfsMigration& migration) {
    core::SqliteDatabase database(migration.Path() + "/migration.db", false);
    auto query = database.Prepare("SELECT COUNT(*) FROM MigrationActions WHERE Action = 6");
    return query.Step() ? query.ColumnInt(0) : -1;
}

// A folder branch of more changes than a page stays one target changeset and one recursive branch:
// its pages end before each sub-folder that would not fit whole, and the folder that runs past its
// page still stands for what its own items bring.
TEST(PagedChangesetMigration, AFolderBranchLargerThanAPageIsOneChangesetAndOneBranch) {
    const struct {
        const char* PageSize;
        const char* Pages;
    } cases[] = {{"500", nullptr},
                 {"4", " was built in 4 pages of at most 4 changes"},
                 {"1", " was built in 10 pages of at most 1 changes"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("pages of ") + c.PageSize);
        TfsMigration migration("large-folder-branch.tfs");
        const int before =
            OpenCollection(migration.TargetFolder())->GetVersionControlServer().GetLatestChangesetId();
        SessionOptions options;
        options.Settings = {{"ChangesetPageSize", c.PageSize}};
        ASSERT_EQ(runner::MigrationRunner::Succeeded, RunMigration(migration.WriteConfiguration(options)))
            << migration.TraceProblems();
        ExpectSameHistory(migration, before);
        EXPECT_EQ(BranchActions(migration), 1);
        const auto trace = core::ReadFile(migration.Path() + "/tfs.trace.log");
        EXPECT_EQ(trace.find(" was built in ") == std::string::npos, c.Pages == nullptr);
        if (c.Pages) {
            EXPECT_NE(trace.find(c.Pages), std::string::npos);
        }
    }
}

// A branch, merge or undelete from outside the mappings reaches the target as content only; the
// message log names each one, so no record is lost without a word.
TEST(OutsideSourcesMigration, ABranchMergeOrUndeleteFromOutsideTheMappingsIsAWarning) {
    TfsMigration migration("from-outside-the-mappings.tfs");
    SessionOptions options;
    options.Mappings = {{"$/Sample/main", "$/Sample/main"}};
    ASSERT_EQ(runner::MigrationRunner::Succeeded, RunMigration(migration.WriteConfiguration(options)))
        << migration.TraceProblems();
    auto source = OpenCollection(migration.SourceFolder());
    auto target = OpenCollection(migration.TargetFolder());
    const int latest = source->GetVersionControlServer().GetLatestChangesetId();
    EXPECT_EQ(TreeAt(source->GetVersionControlServer(), "$/Sample/main", latest),
              TreeAt(target->GetVersionControlServer(), "$/Sample/main",
                     target->GetVersionControlServer().GetLatestChangesetId()));
    std::vector<std::string> warnings;
    for (const auto& message : framework::testing::ReadMessages(migration.Path() + "/tfs.messages.xml")) {
        if (message.Type == "Warning") {
            warnings.push_back(message.Context + ": " + message.Text);
        }
    }
    const auto mentions = [&](const std::string& text) {
        return std::any_of(warnings.begin(), warnings.end(),
                           [&](const std::string& line) { return line.find(text) != std::string::npos; });
    };
    EXPECT_TRUE(mentions("$/Sample/main/x.txt: Changeset 5") && mentions("migrated as an add"))
        << ::testing::PrintToString(warnings);
    EXPECT_TRUE(mentions("$/Sample/main/x.txt: Changeset 7") && mentions("is dropped"))
        << ::testing::PrintToString(warnings);
    EXPECT_TRUE(
        mentions("$/Sample/main/y.txt: Changeset 10: the undelete of $/Sample/main/y.txt") &&
        mentions("is added instead: its deleted version $/Sample/old/y.txt lies outside the mappings"))
        << ::testing::PrintToString(warnings);
    EXPECT_EQ("y\n", target->GetVersionControlServer().GetItem("$/Sample/main/y.txt").DownloadContent());
}

// A changeset whose only change moves a folder out of the mapped root is found through the
// source-rename the server records at the old path, and migrates as a delete.
TEST(MoveOutMigration, AChangesetThatOnlyMovesAFolderOutOfTheMappingIsADeleteInTheTarget) {
    TfsMigration migration("move-out-of-mapping.tfs");
    const int before =
        OpenCollection(migration.TargetFolder())->GetVersionControlServer().GetLatestChangesetId();
    SessionOptions options;
    options.Mappings = {{"$/Sample/main", "$/Sample/main"}};
    ASSERT_EQ(runner::MigrationRunner::Succeeded, RunMigration(migration.WriteConfiguration(options)))
        << migration.TraceProblems();
    ExpectSameHistory(migration, before, "$/Sample/main");
    auto target = OpenCollection(migration.TargetFolder());
    EXPECT_FALSE(target->GetVersionControlServer().ServerItemExists("$/Sample/main/lib"));
    EXPECT_FALSE(target->GetVersionControlServer().ServerItemExists("$/Sample/main/solo.txt"));
}

} // namespace
} // namespace vantrel::converters::tfs::testing
