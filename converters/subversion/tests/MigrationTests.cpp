// Real repositories migrated through vantrel-run into a fresh collection, each compared with its
// source at every revision: paths, file bytes, owners, comments and dates, and the generated
// externals file of every folder with a definition.
#include "converters/subversion/tests/SvnMigrationTestSupport.h"
#include "platform/core/Files.h"
#include "platform/svn/testing/DumpWriter.h"

#include <gtest/gtest.h>

#include <sstream>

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

// The fixtures' externals definitions name no URL of their repository (relative forms only), so
// the translating mode writes them with every line ended by LF and nothing else changed.
std::string WithLineEnds(const std::string& definition) {
    std::string text;
    std::istringstream lines(definition);
    for (std::string line; std::getline(lines, line);) {
        text += (line.ends_with('\r') ? line.substr(0, line.size() - 1) : line) + "\n";
    }
    return text;
}

TEST_P(EndToEnd, TheTargetMatchesTheSourceAtEveryRevision) {
    const Case& c = GetParam();
    SvnMigration migration(std::string(c.Dump) + ".dump");
    SvnSessionOptions options;
    options.Mappings = c.Mappings;
    options.Settings = {{"ExternalsHandler", "MapToFileAndTranslateInfo"}};
    options.ExternalsFile = WithLineEnds;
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
        Case{"BranchFromARevisionThatMigratedNothing", "branch-unmigrated", TrunkAndBranches},
        Case{"BranchFromAMixedRevisionWorkingCopy", "mixed-branch", TrunkAndBranches},
        Case{"CopiesOfFilesWithKeywords", "keywords", TrunkAndBranches},
        Case{"ExternalsDefinitions", "externals", TrunkAndBranches},
        Case{"ExternalsDefinitionsChangedOnCopies", "externals-copy", TrunkAndBranches},
        Case{"CopiesFromElsewhereInACopiedFolder", "parent-copies", TrunkAndBranches}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.Name); });

} // namespace
} // namespace vantrel::converters::subversion::test

namespace vantrel::converters::subversion::test {
namespace {

// A file much larger than any fixture's, made at run time: its bytes survive the download and
// the check-in whole, in each of its versions.
TEST(LargeFile, MigratesWithEveryByte) {
    const std::size_t size = std::size_t(12) << 20;
    const auto content = [&](char seed) {
        std::string text(size, ' ');
        for (std::size_t i = 0; i < size; ++i) {
            text[i] = static_cast<char>('a' + (i * 7919 + static_cast<std::size_t>(seed)) % 26);
        }
        text[size / 2] = seed;
        return text;
    };
    svn::test::DumpWriter dump;
    dump.Revision(0, "", "2015-01-01T00:00:00.000000Z", "");
    dump.Revision(1, "alice", svn::test::DumpWriter::DateOf(1), "Add a large file");
    dump.AddDir("trunk");
    dump.AddFile("trunk/large.bin", content('A'));
    dump.Revision(2, "bob", svn::test::DumpWriter::DateOf(2), "Change it");
    dump.Change("trunk/large.bin", content('B'));
    core::TemporaryFolder folder(svn::test::FastTemporaryParent());
    const std::string path = folder.Path() + "/large.dump";
    core::WriteFileAtomically(path, dump.Text());

    SvnMigration migration(path);
    SvnSessionOptions options;
    options.Mappings = {{"/trunk", "$/Sample/trunk"}};
    ASSERT_EQ(migration.Run(migration.WriteConfiguration(options)), 0) << migration.Problems();
    const auto differences = migration.Compare(options);
    EXPECT_TRUE(differences.empty()) << differences.size() << " differences" << migration.Problems();
}

} // namespace
} // namespace vantrel::converters::subversion::test
