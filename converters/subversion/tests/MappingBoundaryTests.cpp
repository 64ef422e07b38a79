// Copies and moves whose source or target holds a sub-folder cloaked or mapped to another place:
// each part lands under its own mapping, in the classification and in the migrated target.
#include "converters/subversion/tests/AnalysisRig.h"
#include "converters/subversion/tests/SvnMigrationTestSupport.h"

#include <gtest/gtest.h>

namespace vantrel::converters::subversion::test {
namespace {

using Lines = std::vector<std::string>;

// boundaries.dump: /trunk/m/sub is mapped to $/P/shared/sub, /trunk/c/lib is cloaked,
// /branches/y2/sub is mapped to $/P/other/ysub.
// Kinds: 1 Add, 2 Branch, 4 Delete, 10 Branch+Edit; "R" after a recursive folder's kind.
TEST(MappingBoundaries, EachPartOfACopyLandsUnderItsOwnMapping) {
    // Three mappings lie inside the two broad ones, and the deeper one decides for its subtree.
    // The final true cloaks /trunk/c/lib, so that folder has no counterpart in the target although
    // a target path is given.
    AnalysisRig rig("boundaries.dump", {Mapping("/trunk", "$/P/trunk"), Mapping("/branches", "$/P/branches"),
                                        Mapping("/trunk/m/sub", "$/P/shared/sub"),
                                        Mapping("/trunk/c/lib", "$/P/trunk/c/lib", true),
                                        Mapping("/branches/y2/sub", "$/P/other/ysub")});
    const struct {
        const char* What;
        int Revision;
        // A line reads as kind, path, then source@revision where there is a source. "2R
        // /branches/m/sub" covers the whole subtree in one item, whereas "1 /branches/m" covers
        // the folder alone, so its file needs a line of its own. Items from the cloaked folder can
        // name a source and still be adds, because the target holds nothing to branch from.
        Lines Items;
    } rows[] = {
        {"a copy whose source holds a sub-folder mapped elsewhere: that sub-folder branches on its own, the "
         "folder holding it is added",
         2,
         {"1 /branches/m", "2 /branches/m/a.txt <- /trunk/m/a.txt@1",
          "2R /branches/m/sub <- /trunk/m/sub@1"}},
        {"a move whose source holds a cloaked sub-folder: branches of the parts, adds of what was "
         "cloaked, the old place deleted",
         3,
         {"1 /branches/c", "2 /branches/c/b.txt <- /trunk/c/b.txt@2", "1 /branches/c/lib <- /trunk/c/lib@2",
          "1 /branches/c/lib/l.txt <- /trunk/c/lib/l.txt@2", "4R /trunk/c"}},
        {"a copy to where a sub-folder is mapped elsewhere",
         4,
         {"1 /branches/y2", "2R /branches/y2/sub <- /trunk/y/sub@3",
          "2 /branches/y2/y.txt <- /trunk/y/y.txt@3"}},
        {"a copy from a cloaked place: adds", 5, {"1 /branches/lib2", "1 /branches/lib2/l.txt"}},
        {"a move whose source holds a sub-folder mapped elsewhere: that sub-folder's place is deleted too",
         6,
         {"1 /branches/m3", "2 /branches/m3/a.txt <- /trunk/m/a.txt@5",
          "2R /branches/m3/sub <- /trunk/m/sub@5", "4R /trunk/m", "4R /trunk/m/sub"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.What) + " (r" + std::to_string(row.Revision) + ")");
        // The lists are compared in order, so a folder has to come before its contents and the
        // deletes of a move after its new items.
        EXPECT_EQ(rig.Classified(row.Revision), row.Items);
    }
}

TEST(MappingBoundaries, TheMigratedTargetMatchesTheSourceAtEveryRevision) {
    SvnMigration migration("boundaries.dump");
    SvnSessionOptions options;
    // The same layout as in the classification test, under $/Sample, so the splits expected there
    // are also carried out against a real target.
    options.Mappings = {{"/trunk", "$/Sample/trunk"},
                        {"/branches", "$/Sample/branches"},
                        {"/trunk/m/sub", "$/Sample/shared/sub"},
                        {"/branches/y2/sub", "$/Sample/other/ysub"}};
    // Cloaked folders are listed by source path alone, apart from the mappings.
    options.Cloaked = {"/trunk/c/lib"};
    // A failed run ends the test here, as comparing a partly filled target would only bury the
    // cause under differences.
    ASSERT_EQ(migration.Run(migration.WriteConfiguration(options)), 0)
        << migration.Problems() << migration.Actions();
    // The comparison gets the options of the run, so source paths are matched to the target
    // through the same mappings and cloak.
    const auto differences = migration.Compare(options);
    EXPECT_TRUE(differences.empty()) << Describe(differences) << migration.Problems() << migration.Actions();
}

} // namespace
} // namespace vantrel::converters::subversion::test
