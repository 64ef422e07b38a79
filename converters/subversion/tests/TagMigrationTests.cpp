// Tags migrated through vantrel-run: the repository grows one revision at a time, and after each
// run every label equals its tag; the trees match the source at every revision throughout.
#include "converters/subversion/tests/SvnLabelComparison.h"
#include "converters/subversion/tests/SvnMigrationTestSupport.h"
#include "platform/core/Files.h"
#include "platform/core/Process.h"

#include <gtest/gtest.h>

#include <set>

namespace vantrel::converters::subversion::test {
namespace {

// Revisions first..last of a loaded repository as an incremental dump file.
std::string DumpRange(const svn::test::TestRepository& repository, const std::string& folder, int first,
                      int last) {
    core::ProcessOptions process;
    process.Arguments = {core::FindExecutable("svnadmin").value_or("svnadmin"),
                         "dump",
                         "--quiet",
                         "--incremental",
                         "-r",
                         std::to_string(first) + ":" + std::to_string(last),
                         repository.Path()};
    const auto result = core::RunProcess(process);
    if (!result.Succeeded()) {
        throw std::runtime_error("svnadmin dump failed: " + result.Stderr);
    }
    const std::string path = folder + "/r" + std::to_string(first) + "-" + std::to_string(last) + ".dump";
    core::WriteFileAtomically(path, result.Stdout);
    return path;
}

SvnSessionOptions TagOptions() {
    SvnSessionOptions options;
    options.Mappings = {{"/trunk", "$/Sample/trunk"}, {"/branches", "$/Sample/branches"}};
    // A revision that only changes tags leaves only labels to migrate.
    options.Settings = {{"TagFolders", "/tags"}, {"MigrateLabelsOnly", "true"}};
    return options;
}

// tags.dump (see TagLabelTests.cpp for what each revision does), 19 revisions.
TEST(TagMigration, AfterEachRevisionEveryLabelEqualsItsTag) {
    const svn::test::TestRepository full("tags.dump");
    core::TemporaryFolder dumps;
    const int head = 19;
    SvnMigration migration(DumpRange(full, dumps.Path(), 0, 1));
    const SvnSessionOptions options = TagOptions();
    const std::string configuration = migration.WriteConfiguration(options);
    // Revisions whose analysis reports a change inside a tag: the modification itself (8), the
    // copy (9) and the branch (10) of the tag that holds it, the folder of release tags made
    // without a copy (16), the branch from a tag of an unmapped folder (19).
    const std::set<int> reported = {8, 9, 10, 16, 19};
    for (int revision = 1; revision <= head; ++revision) {
        SCOPED_TRACE("after revision " + std::to_string(revision));
        if (revision > 1) {
            migration.LoadMore(DumpRange(full, dumps.Path(), revision, revision));
        }
        // 3: done, with the changes inside tags reported as errors in the message log.
        const int expected = reported.count(revision) ? 3 : 0;
        ASSERT_EQ(migration.Run(configuration), expected) << migration.Problems() << migration.Actions();
        const auto differences = CompareLabels(migration, options, revision);
        EXPECT_TRUE(differences.empty()) << Describe(differences) << migration.Actions();
    }
    const auto differences = migration.Compare(options);
    EXPECT_TRUE(differences.empty()) << Describe(differences) << migration.Problems() << migration.Actions();
    const std::string messages = migration.MessageLogText();
    EXPECT_NE(messages.find("/tags/v1/n.txt"), std::string::npos) << "the change inside the tag is reported";
    EXPECT_NE(messages.find("/tags/other"), std::string::npos) << "the tag of an unmapped folder is reported";
}

} // namespace
} // namespace vantrel::converters::subversion::test
