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

namespace vantrel::converters::subversion::test {
namespace {

// With DropLongPaths, a file the target cannot hold (its server path, or the workspace path it
// maps to, over the limit) is left out of every change, each time with an Error naming the
// change group and the item; everything else migrates and the target lacks only those files.
TEST(LongPaths, DropLongPathsLeavesOutWhatTheTargetCannotHoldAndSaysSo) {
    const std::string folder(120, 'f');
    const std::string overServerLimit = "trunk/" + folder + "/" + std::string(150, 's') + ".txt";
    // 250 characters as a server path: within its limit, over it below the workspace folder.
    const std::string overLocalLimit = "trunk/" + std::string(235, 'l');
    svn::test::DumpWriter dump;
    dump.Revision(0, "", "2015-01-01T00:00:00.000000Z", "");
    dump.Revision(1, "alice", svn::test::DumpWriter::DateOf(1), "Add files with long paths");
    dump.AddDir("trunk");
    dump.AddFile("trunk/a.txt", "a\n");
    dump.AddDir("trunk/" + folder);
    dump.AddFile(overServerLimit, "server\n");
    dump.AddFile(overLocalLimit, "local\n");
    dump.Revision(2, "bob", svn::test::DumpWriter::DateOf(2), "Edit them");
    dump.Change("trunk/a.txt", "a two\n");
    dump.Change(overServerLimit, "server two\n");
    dump.Change(overLocalLimit, "local two\n");
    core::TemporaryFolder temporary(svn::test::FastTemporaryParent());
    const std::string path = temporary.Path() + "/long.dump";
    core::WriteFileAtomically(path, dump.Text());

    SvnMigration migration(path);
    ASSERT_GT((migration.Path() + "/ws/svn-ws/Sample/" + overLocalLimit).size(), 258u);
    SvnSessionOptions options;
    options.Mappings = {{"/trunk", "$/Sample/trunk"}};
    options.Settings = {{"DropLongPaths", "true"}};
    EXPECT_EQ(migration.Run(migration.WriteConfiguration(options)), 3) << migration.Problems();

    std::vector<std::string> expected;
    for (int revision = 1; revision <= 2; ++revision) {
        const auto changeset = migration.MigratedRevisions().at(revision);
        const auto source = migration.SourceTree(options, revision);
        const auto target = migration.TargetTree(options, changeset);
        for (const auto& [item, content] : source) {
            if (!target.count(item)) {
                expected.push_back("r" + std::to_string(revision) + " " + item);
            } else {
                EXPECT_EQ(target.at(item), content) << item;
            }
        }
        EXPECT_EQ(target.size() + 2, source.size()) << "r" << revision;
    }
    EXPECT_EQ(expected, (std::vector<std::string>{"r1 $/Sample/trunk/" + overServerLimit.substr(6),
                                                  "r1 $/Sample/trunk/" + overLocalLimit.substr(6),
                                                  "r2 $/Sample/trunk/" + overServerLimit.substr(6),
                                                  "r2 $/Sample/trunk/" + overLocalLimit.substr(6)}));
    const std::string log = migration.MessageLogText();
    for (const std::string& group : {"change group 1 ", "change group 2 "}) {
        for (const std::string& file : {overServerLimit, overLocalLimit}) {
            const std::string text = "of $/Sample/trunk/" + file.substr(6) + " in " + group + "is left out";
            EXPECT_NE(log.find(text), std::string::npos) << text << "\n" << log;
        }
    }
}

} // namespace
} // namespace vantrel::converters::subversion::test
