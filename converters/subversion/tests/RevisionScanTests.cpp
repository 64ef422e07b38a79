// Which revisions the analysis reads: marks and start settings, the paths it scans, the ranges
// it reads the log in, and the mends for resumed runs.
#include "converters/subversion/tests/AnalysisRig.h"
#include "platform/svn/testing/DumpWriter.h"
#include "platform/toolkit/MigrationException.h"

#include <gtest/gtest.h>

namespace vantrel::converters::subversion::test {
namespace {

using Settings = std::vector<std::pair<std::string, std::string>>;

// Both ends are included: Range(1, 5) gives 1, 2, 3, 4, 5. A last below first gives an empty list.
std::vector<int> Range(int first, int last) {
    std::vector<int> revisions;
    for (int r = first; r <= last; ++r) {
        revisions.push_back(r);
    }
    return revisions;
}

// The setting names the first revision to read, while the stored variable names the last one
// already done, and the later start wins. A variable of 120 therefore starts at 121 despite a
// setting of 100; a variable of 50 would start at 51, so the setting's 100 holds.
TEST(RevisionScan, TheStartSettingAndTheStoredVariableChooseTheFirstRevision) {
    const std::string history = svn::test::GenerateHistory(130);
    const struct {
        const char* What;
        Settings Configured;
        Settings Variables;
        int First;
    } rows[] = {
        {"a new session", {}, {}, 1},
        {"StartingChangeset 100", {{"StartingChangeset", "100"}}, {}, 100},
        {"a stored variable of 120",
         {{"StartingChangeset", "100"}},
         {{"SVNAnalysisStartRevision", "120"}},
         121},
        {"a variable below the start",
         {{"StartingChangeset", "100"}},
         {{"SVNAnalysisStartRevision", "50"}},
         100},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.What);
        AnalysisRig rig(history, {Mapping("/trunk", "$/P/trunk")}, row.Configured, row.Variables);
        // The mark is the last revision already dealt with, so reading goes on one above it.
        const auto revisions = rig.Scan(rig.Engine->CurrentMark() + 1, rig.Engine->EndMark());
        ASSERT_FALSE(revisions.empty());
        EXPECT_EQ(revisions.front(), row.First);
        EXPECT_EQ(revisions.back(), 130);
    }
}

// Pages run upwards through the history, each written here as its paths, youngest and oldest
// revision. With 600 revisions and a size of 250 they are 1 to 250, 251 to 500 and a short last
// page, 501 to 600. The size limits the span of revisions a page covers, not the number of
// matches: /branches takes three pages for two revisions.
TEST(RevisionScan, TheSetIsReadInPagesOfAtMostThePrefetchSize) {
    const std::string history = svn::test::GenerateHistory(600);
    using Read = SVNAnalysisEngine::PageRead;
    const struct {
        const char* What;
        const char* Mapped;
        Settings Configured;
        std::vector<Read> Reads;
    } rows[] = {
        {"every revision",
         "/trunk",
         {{"OptimizeFolderScan", "false"}, {"PrefetchChangesetCacheSize", "250"}},
         {{{"/"}, 250, 1}, {{"/"}, 500, 251}, {{"/"}, 600, 501}}},
        {"a size below one is one",
         "/trunk",
         {{"OptimizeFolderScan", "false"}, {"PrefetchChangesetCacheSize", "0"}, {"EndingChangeset", "3"}},
         {{{"/"}, 1, 1}, {{"/"}, 2, 2}, {{"/"}, 3, 3}}},
        // Only revisions 1 (the layout) and 500 (the branch) touch /branches: the root's log,
        // which brings the changes of every revision, is never read.
        {"a path few revisions change",
         "/branches",
         {{"PrefetchChangesetCacheSize", "250"}},
         {{{"/branches"}, 250, 1}, {{"/branches"}, 500, 251}, {{"/branches"}, 600, 501}}},
        // All but the tags and branches change /trunk: after its first page the root's log is
        // the cheaper read.
        {"a path most revisions change",
         "/trunk",
         {{"PrefetchChangesetCacheSize", "250"}},
         {{{"/trunk"}, 250, 1}, {{"/"}, 500, 251}, {{"/"}, 600, 501}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.What);
        AnalysisRig rig(history, {Mapping(row.Mapped, "$/P/x")}, row.Configured);
        std::vector<Read> reads;
        // Has to be set before the scan, which reports its reads through it. The revisions the
        // scan returns are not looked at here; another test compares those.
        rig.Engine->SetPageReadObserver([&](const Read& read) { reads.push_back(read); });
        rig.Scan(rig.Engine->CurrentMark() + 1, rig.Engine->EndMark());
        EXPECT_EQ(reads.size(), row.Reads.size());
        // Stops at the shorter list, so a wrong number of reads is reported above without indexing
        // past the end, and the pages both lists have are still compared.
        for (std::size_t i = 0; i < std::min(reads.size(), row.Reads.size()); ++i) {
            EXPECT_EQ(reads[i].Paths, row.Reads[i].Paths) << i;
            EXPECT_EQ(reads[i].Youngest, row.Reads[i].Youngest) << i;
            EXPECT_EQ(reads[i].Oldest, row.Reads[i].Oldest) << i;
        }
    }
}

// The page size may change how the log is read but never which revisions are found, so each row
// expects one list for all three sizes.
TEST(RevisionScan, EveryPageSizeGivesTheSameSet) {
    // The generated history tags /trunk 75 of each hundred revisions; every other revision
    // changes it. Small pages change between the root's log and the paths' own from page to page.
    const std::string history = svn::test::GenerateHistory(200);
    // Leaves out 75 and 175, the tag revisions, so trunkFrom(175) begins at 176. The row that
    // names /tags as a tag folder gets these two back and expects all of 1 to 200.
    const auto trunkFrom = [](int first) {
        std::vector<int> revisions;
        for (int r = first; r <= 200; ++r) {
            if (r % 100 != 75) {
                revisions.push_back(r);
            }
        }
        return revisions;
    };
    const struct {
        const char* What;
        std::vector<toolkit::VersionControlMapping> Mappings;
        Settings Configured;
        std::vector<int> Revisions;
    } rows[] = {
        {"a path most revisions change", {Mapping("/trunk", "$/P/trunk")}, {}, trunkFrom(1)},
        {"a path one revision changes", {Mapping("/branches", "$/P/branches")}, {}, {1}},
        {"several paths and a tag folder",
         {Mapping("/trunk", "$/P/trunk"), Mapping("/branches", "$/P/branches")},
         {{"TagFolders", "/tags"}},
         Range(1, 200)},
        {"a later start", {Mapping("/trunk", "$/P/trunk")}, {{"StartingChangeset", "120"}}, trunkFrom(120)},
        // A resumed run starts inside the line: its first revision, a tag, is not the line's.
        {"a start at a revision that leaves the path alone",
         {Mapping("/trunk", "$/P/trunk")},
         {{"StartingChangeset", "175"}},
         trunkFrom(175)},
    };
    for (const auto& row : rows) {
        // From revision 1, a size of 1 gives every revision a page of its own, 7 leaves a short
        // last page of four (28 times 7 is 196), and 250 takes the whole history in one.
        for (const char* size : {"1", "7", "250"}) {
            SCOPED_TRACE(std::string(row.What) + ", pages of " + size);
            Settings settings = row.Configured;
            settings.emplace_back("PrefetchChangesetCacheSize", size);
            AnalysisRig rig(history, row.Mappings, settings);
            EXPECT_EQ(rig.Scan(rig.Engine->CurrentMark() + 1, rig.Engine->EndMark()), row.Revisions);
        }
    }
}

// At revision 5 the folder does not exist, so the first row reads its parent's log, which also
// brings 2 and 3. The second row follows the folder itself: made in 1, deleted in 4, restored in
// 6, with 5 kept although the copy came from revision 3. The third applies the lower limit to that
// result and drops 1 and 4.
TEST(RevisionScan, ScanPathsFollowDeletedAndRestoredFolders) {
    // resurrect.dump: /trunk/d made in 1, deleted in 4, restored from d@3 in 6; head is 8.
    const struct {
        const char* What;
        int First;
        // 0 means no upper limit: the scan goes up to the head.
        int End;
        std::vector<int> Revisions;
    } rows[] = {
        {"a folder deleted before the end is scanned through its parent", 1, 5, Range(1, 5)},
        {"a restore from its own older revision keeps the revisions in between", 1, 0, {1, 4, 5, 6}},
        {"but never those below the first revision", 5, 0, {5, 6}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.What);
        AnalysisRig rig("resurrect.dump", {Mapping("/trunk/d", "$/P/d")});
        EXPECT_EQ(rig.Scan(row.First, row.End), row.Revisions);
    }
}

// The mapped folder is /project/trunk, but the deletion and both copies happen to /project above
// it. Following only the last copy would lead to /old and lose what /project/trunk went through
// before revision 5, so all six revisions are expected.
TEST(RevisionScan, AFolderReplacedThroughItsParentKeepsItsEarlierHistory) {
    // above-mapping.dump: /project deleted in 2, copied back in 3, replaced by a copy of /old in 5.
    AnalysisRig rig("above-mapping.dump", {Mapping("/project/trunk", "$/P/trunk")});
    EXPECT_EQ(rig.Scan(1, 0), Range(1, 6));
}

// The head is 6. A start of 50 only says where to begin once such a revision exists, so the scan
// is empty and no error. A stored variable of 20 claims that revisions up to 20 were analysed,
// which this repository cannot have had.
TEST(RevisionScan, AMarkAboveTheHeadIsAnErrorButAStartAboveItWaits) {
    {
        AnalysisRig rig("copy-folder.dump", {Mapping("/trunk", "$/P/trunk")}, {{"StartingChangeset", "50"}});
        EXPECT_TRUE(rig.Scan(rig.Engine->CurrentMark() + 1, 0).empty());
    }
    AnalysisRig rig("copy-folder.dump", {Mapping("/trunk", "$/P/trunk")}, {},
                    {{"SVNAnalysisStartRevision", "20"}});
    // Caught by hand because the message is checked too: it has to name both the stored revision
    // and the head.
    try {
        rig.Scan(rig.Engine->CurrentMark() + 1, 0);
        FAIL() << "another repository, or an older copy of this one, must not pass as analysed";
    } catch (const toolkit::MigrationException& failure) {
        const std::string text = failure.what();
        EXPECT_NE(text.find("20"), std::string::npos) << text;
        // The leading space keeps a 6 at the end of another number, such as 16, from matching.
        EXPECT_NE(text.find(" 6"), std::string::npos) << text;
    }
}

// Both sizes are raised to 1 when they are 0 or negative, so a page always covers at least one
// revision. Splitting ";/tags;;/releases;" at the semicolons gives five pieces, three of them
// empty, which leaves two folders.
TEST(RevisionScan, SettingsAreReadWithTheirDefaultsAndTagFoldersDropEmptyEntries) {
    const struct {
        const char* What;
        Settings Configured;
        int Prefetch;
        int Converted;
        std::size_t TagFolders;
    } rows[] = {
        {"defaults", {}, 250, 250, 0},
        {"sizes below one",
         {{"PrefetchChangesetCacheSize", "0"}, {"ConvertedChangesetCacheSize", "-5"}},
         1,
         1,
         0},
        {"a trailing separator", {{"TagFolders", "/tags;"}}, 250, 250, 1},
        {"empty entries", {{"TagFolders", ";/tags;;/releases;"}}, 250, 250, 2},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.What);
        AnalysisRig rig("copy-folder.dump", {Mapping("/", "$/P")}, row.Configured);
        EXPECT_EQ(rig.Engine->PrefetchSize(), row.Prefetch);
        EXPECT_EQ(rig.Engine->ConvertedCacheSize(), row.Converted);
        EXPECT_EQ(rig.Engine->TagFolders().size(), row.TagFolders);
    }
}

// Revision 2 carries the marker inside a longer comment and changes a mapped file, so without the
// marker it would make a group. Its neighbours show that the analysis goes on past it.
TEST(RevisionScan, ARevisionWithTheSkipMarkerMovesTheMarkAndMakesNoGroup) {
    svn::test::DumpWriter dump;
    dump.Revision(0, "", "2015-01-01T00:00:00.000000Z", "");
    dump.Revision(1, "alice", svn::test::DumpWriter::DateOf(1), "Lay out");
    dump.AddDir("trunk");
    dump.AddFile("trunk/a.txt", "a\n");
    dump.Revision(2, "bob", svn::test::DumpWriter::DateOf(2), "An experiment [no-migrate]");
    dump.Change("trunk/a.txt", "b\n");
    dump.Revision(3, "alice", svn::test::DumpWriter::DateOf(3), "Keep this");
    dump.Change("trunk/a.txt", "c\n");
    AnalysisRig rig(dump.Text(), {Mapping("/trunk", "$/P/trunk")}, {{"SkipChangeMarker", "[no-migrate]"}});
    // Runs the whole analysis rather than Scan alone, because the groups and the mark are what is
    // checked.
    rig.Engine->Run();
    EXPECT_EQ(rig.Engine->CurrentMark(), 3);
    std::vector<std::string> groups;
    auto& connection = rig.Database->GetSqlConnection();
    // Read straight from the table in the order of the ids. Groups are named after their
    // revisions, so a group made for the skipped one would appear as "2".
    auto query = connection.Prepare("SELECT Name FROM ChangeGroups ORDER BY ChangeGroupId");
    while (query.Step()) {
        groups.push_back(query.ColumnText(0));
    }
    EXPECT_EQ(groups, (std::vector<std::string>{"1", "3"}));
}

} // namespace
} // namespace vantrel::converters::subversion::test
