// Real repositories migrated through vantrel-run into a fresh collection, each compared with its
// source at every revision: paths, file bytes, owners, comments and dates.
#include "converters/subversion/tests/SvnMigrationTestSupport.h"

#include <gtest/gtest.h>

namespace vantrel::converters::subversion::test {
namespace {

struct Case {
    const char* Name;
    const char* Dump;
    std::vector<std::pair<std::string, std::string>> Mappings;
};

std::ostream& operator<<(std::ostream& out, const Case& c) {
    return out << c.Name;
}

const std::vector<std::pair<std::string, std::string>> TrunkAndBranches = {
    {"/trunk", "$/Sample/trunk"}, {"/branches", "$/Sample/branches"}};

class EndToEnd : public ::testing::TestWithParam<Case> {};

TEST_P(EndToEnd, TheTargetMatchesTheSourceAtEveryRevision) {
    const Case& c = GetParam();
    SvnMigration migration(std::string(c.Dump) + ".dump");
    SvnSessionOptions options;
    options.Mappings = c.Mappings;
    ASSERT_EQ(migration.Run(migration.WriteConfiguration(options)), 0)
        << migration.Problems() << migration.Actions();
    const auto differences = migration.Compare(options);
    EXPECT_TRUE(differences.empty()) << Describe(differences) << migration.Problems() << migration.Actions();
    EXPECT_FALSE(migration.MigratedRevisions().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Histories, EndToEnd,
    ::testing::Values(
        Case{"CopyOfAFolderWithLaterEdits", "copy-folder", TrunkAndBranches},
        Case{"ReplacedFolders", "replace-folder", {{"/trunk", "$/Sample/trunk"}}},
        Case{"RenamesAndMoves", "rename", {{"/trunk", "$/Sample/trunk"}}},
        Case{"BranchFromAnOlderRevision", "branch-older", TrunkAndBranches},
        Case{"MergeArrivesAsEdits", "merge", TrunkAndBranches},
        Case{"DeletionAndResurrection", "resurrect", {{"/trunk", "$/Sample/trunk"}}},
        Case{"PropertiesLinksBinaryAndEmptyFiles", "properties", {{"/trunk", "$/Sample/trunk"}}},
        Case{"NonAsciiAndSpaces", "names", {{"/trunk", "$/Sample/trunk"}}},
        Case{"SeveralBranchesInOneRevision", "branches", TrunkAndBranches},
        Case{"CopiesAndMovesAcrossTheMappingsEdge", "outside", {{"/project/trunk", "$/Sample/trunk"}}},
        Case{
            "FolderAboveTheMappingDeletedAndCopied", "above-mapping", {{"/project/trunk", "$/Sample/trunk"}}},
        Case{"RevisionsWithoutAuthorOrDate", "authors", {{"/trunk", "$/Sample/trunk"}}},
        Case{"BranchFromARevisionThatMigratedNothing", "branch-unmigrated", TrunkAndBranches}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.Name); });

} // namespace
} // namespace vantrel::converters::subversion::test
