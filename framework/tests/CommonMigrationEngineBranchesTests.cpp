/*
 * Runs the engine over branches, merges and undeletes, and checks what arrives in the collection,
 * which state the group is left in and what the message log says. Tests that name source versions
 * first record which changeset each revision became, and those numbers have to fit the fixture
 * script. The table tests run one scenario under several settings, each with a rig and a folder of
 * its own. Where a migration is meant to fail, they check both the message and that the group is
 * still pending.
 */
#include "framework/tests/CommonMigrationEngineBranchesTestSupport.h"

#include <gtest/gtest.h>

namespace vantrel::framework::branchtest {
namespace {

// The directory comes from a macro that has to be defined for the build as a string literal.
std::string Fixture(const std::string& name) {
    return core::ReadFile(std::string(VANTREL_TEST_DIR) + "/fixtures/" + name);
}

// Looks for the text anywhere in a line, so "$/P/rel" is also found in a line about "$/P/rel2".
bool Mentions(const std::vector<std::string>& lines, const std::string& text) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

class CommonMigrationEngineBranchesTest : public ::testing::Test {
protected:
    std::string Folder(const std::string& name) { return m_folder.Path() + "/" + name; }
    // Belongs to the fixture object and so outlives the rigs, which are local to the test bodies
    // and keep their files in it.
    core::TemporaryFolder m_folder;
};

TEST_F(CommonMigrationEngineBranchesTest, AFileAndAFolderBranchFromTheChangesetTheirOlderVersionBecame) {
    Rig rig(Folder("rig"), Fixture("branch-sources.tfs"));
    // The branches below ask for r1, which is changeset 3, although r2 is already there as
    // changeset 4. Content from the latest state would therefore show up as a wrong value.
    rig.RecordMigrated("r1", 3);
    rig.RecordMigrated("r2", 4);
    rig.NewGroup("r5")
        .Branch("$/P/main/a.txt", "$/P/rel/a.txt", "r1", false, "v1")
        .Branch("$/P/main", "$/P/dev", "r1", true)
        .Save();
    ASSERT_EQ(rig.Migrate(), "");

    EXPECT_EQ(rig.Content("$/P/rel/a.txt"), "v1");
    EXPECT_EQ(rig.Content("$/P/dev/a.txt"), "v1") << "the folder's content of changeset 3, not the latest";
    EXPECT_EQ(rig.Content("$/P/dev/sub/b.txt"), "b1");
    // Equal content alone would also result from an add. The recorded parent and its changeset
    // show that this is a real branch from changeset 3.
    const auto parent = rig.Server().GetBranchParent(rig.Server().GetItem("$/P/dev/sub/b.txt"));
    ASSERT_TRUE(parent.has_value());
    EXPECT_EQ(parent->ServerItem, "$/P/main/sub/b.txt");
    EXPECT_EQ(parent->ChangesetId, 3);
    EXPECT_EQ(rig.StatusOf("r5"), toolkit::ChangeStatus::Complete);
    EXPECT_TRUE(rig.MigrationErrors().empty());
}

// A converter that branches a folder alone (its items branched one by one later, from versions
// of their own) gets the folder alone, so the later branches find their paths free.
TEST_F(CommonMigrationEngineBranchesTest, AFolderBranchedAloneBringsNothingBelowIt) {
    Rig rig(Folder("rig"), Fixture("branch-sources.tfs"));
    rig.RecordMigrated("r1", 3);
    rig.RecordMigrated("r2", 4);
    rig.NewGroup("r5").BranchAlone("$/P/main", "$/P/dev", "r1").Save();
    // The folder came from r1, but these items come from r2. That works only if the first group
    // left both paths free.
    rig.NewGroup("r6")
        .Branch("$/P/main/a.txt", "$/P/dev/a.txt", "r2", false, "v2")
        .BranchAlone("$/P/main/sub", "$/P/dev/sub", "r2")
        .Save();
    rig.NewGroup("r7").Branch("$/P/main/sub/b.txt", "$/P/dev/sub/b.txt", "r1", false, "b1").Save();
    ASSERT_EQ(rig.Migrate(), "");

    // The three groups are the last three changesets.
    auto& server = rig.Server();
    // Each group is checked in as one changeset, so r5 is last - 2, r6 is last - 1 and r7 is last.
    const int last = server.GetLatestChangesetId();
    const auto below = [&](int changeset) {
        std::vector<std::string> paths;
        for (const auto& item :
             server.GetItems("$/P/dev", tfs::VersionSpec::Changeset(changeset), tfs::RecursionType::Full)) {
            paths.push_back(item.ServerItem);
        }
        return paths;
    };
    // GetItems also returns the folder that was asked for, so a single entry means that nothing
    // lies below it.
    EXPECT_EQ(below(last - 2), (std::vector<std::string>{"$/P/dev"}));
    EXPECT_EQ(below(last - 1), (std::vector<std::string>{"$/P/dev", "$/P/dev/a.txt", "$/P/dev/sub"}));
    EXPECT_EQ(rig.Tree("$/P/dev"),
              (std::vector<std::string>{"$/P/dev/", "$/P/dev/a.txt", "$/P/dev/sub/", "$/P/dev/sub/b.txt"}));
    EXPECT_EQ(rig.Content("$/P/dev/a.txt"), "v2");
    EXPECT_EQ(rig.Content("$/P/dev/sub/b.txt"), "b1");
    for (const char* group : {"r5", "r6", "r7"}) {
        EXPECT_EQ(rig.StatusOf(group), toolkit::ChangeStatus::Complete) << group;
    }
    EXPECT_TRUE(rig.MigrationErrors().empty());
}

TEST_F(CommonMigrationEngineBranchesTest, ABranchWhoseSourceWasNeverMigratedIsAddedOnlyWhenTheSettingSaysSo) {
    struct Case {
        const char* Name;
        const char* Source; // "" = the source never reached TFS (no TFS item to start from)
        const char* Version;
        bool ChangeToAdd;
        bool Migrates;
        const char* Reported; // in the failure, or in the message log's Error
    };
    const Case cases[] = {
        {"no TFS source, setting on: added with the migrated content", "", "r1", true, true, "$/P/rel/x.txt"},
        {"no TFS source, setting off: the group fails", "", "r1", false, false,
         "The branch source of $/P/rel/x.txt at version r1 was not found in TFS."},
        {"a source path TFS does not hold at the version, setting on: added", "$/P/main/never.txt", "r1",
         true, true, "$/P/rel/x.txt"},
        {"a source path TFS does not hold at the version, setting off: the group fails", "$/P/main/never.txt",
         "r1", false, false, "does not exist at version C3"},
        {"a source version the history does not record fails even with the setting on (never a guess)",
         "$/P/main/a.txt", "r9", true, false,
         "The branch source of $/P/main/a.txt at version r9 was not found"},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // The running index gives each case a new folder, so no case finds the collection or the
        // database of another.
        Rig rig(Folder("case" + std::to_string(index++)), Fixture("branch-sources.tfs"),
                {{"ChangeToAddOnBranchSourceNotFound", c.ChangeToAdd ? "true" : "false"}});
        // Only r1 and r2 are recorded. A branch from r1 is looked up at changeset 3, which is why
        // the missing path is reported at version C3, while r9 leads to no changeset at all.
        rig.RecordMigrated("r1", 3);
        rig.RecordMigrated("r2", 4);
        // Taken after the fixture script and before the migration, so a failed case can show that
        // it checked nothing in.
        const int before = rig.Server().GetLatestChangesetId();
        // The text is passed as the source item's own content, so finding it in the target shows
        // that the add took it from there and not from a TFS file.
        rig.NewGroup("r5").Branch(c.Source, "$/P/rel/x.txt", c.Version, false, "migrated").Save();
        const std::string failure = rig.Migrate();
        if (c.Migrates) {
            EXPECT_EQ(failure, "");
            EXPECT_EQ(rig.Content("$/P/rel/x.txt"), "migrated");
            EXPECT_TRUE(Mentions(rig.LastChanges(), "Add $/P/rel/x.txt")) << "an add, not a branch";
            // Even a migration that runs through has to leave an Error that names the path,
            // because the item lost its branch history.
            EXPECT_TRUE(Mentions(rig.MigrationErrors(), c.Reported)) << "the add is reported as an Error";
            EXPECT_EQ(rig.StatusOf("r5"), toolkit::ChangeStatus::Complete);
        } else {
            EXPECT_NE(failure.find(c.Reported), std::string::npos) << failure;
            EXPECT_EQ(rig.Server().GetLatestChangesetId(), before);
            EXPECT_FALSE(rig.Exists("$/P/rel/x.txt"));
            EXPECT_EQ(rig.StatusOf("r5"), toolkit::ChangeStatus::Pending);
        }
    }
}

// A folder branch whose source TFS does not hold brings its subtree as adds with their content, or
// fails the group when what it brings is not known: never an empty folder.
TEST_F(CommonMigrationEngineBranchesTest, AFolderBranchWithoutItsSourceBringsItsSubtreeOrFails) {
    for (const bool known : {true, false}) {
        SCOPED_TRACE(known ? "the converter knows the subtree" : "the subtree is not known");
        Rig rig(Folder(known ? "known" : "unknown"), Fixture("branch-sources.tfs"),
                {{"ChangeToAddOnBranchSourceNotFound", "true"}});
        rig.RecordMigrated("r1", 3);
        if (known) {
            // The table is keyed by the target folder and also lists the subfolder, as a directory
            // without content. These three entries give the "3 items" expected in the message
            // below.
            rig.Subtrees["$/P/rel"] = {
                {"$/P/rel/a.txt", rig.SourceItem("$/P/rel/a.txt", "r5", "a")},
                {"$/P/rel/sub", rig.SourceItem("$/P/rel/sub", "r5", std::nullopt, true)},
                {"$/P/rel/sub/b.txt", rig.SourceItem("$/P/rel/sub/b.txt", "r5", "b")}};
        }
        const int before = rig.Server().GetLatestChangesetId();
        rig.NewGroup("r5").Branch("$/P/never", "$/P/rel", "r1", true).Save();
        if (known) {
            // Without any TFS source item, too.
            rig.NewGroup("r6").Branch("", "$/P/rel2", "r1", true).Save();
            // Filled after the group was saved, which is early enough because Migrate copies the
            // table when it starts.
            rig.Subtrees["$/P/rel2"] = {{"$/P/rel2/a.txt", rig.SourceItem("$/P/rel2/a.txt", "r6", "a2")}};
        }
        const std::string failure = rig.Migrate();
        if (known) {
            EXPECT_EQ(failure, "");
            EXPECT_EQ(rig.Content("$/P/rel/a.txt"), "a");
            EXPECT_EQ(rig.Content("$/P/rel/sub/b.txt"), "b");
            EXPECT_TRUE(Mentions(rig.MigrationErrors(), "the 3 items below it are added"));
            EXPECT_EQ(rig.Content("$/P/rel2/a.txt"), "a2");
            EXPECT_TRUE(Mentions(rig.MigrationErrors(), "the 1 items below it are added"));
        } else {
            // With the setting on, a single file would become an add. Here the contents of the
            // folder are unknown, so the group has to fail.
            EXPECT_NE(failure.find("$/P/rel"), std::string::npos) << failure;
            EXPECT_EQ(rig.Server().GetLatestChangesetId(), before) << "no empty folder checked in";
            EXPECT_EQ(rig.StatusOf("r5"), toolkit::ChangeStatus::Pending);
        }
    }
}

TEST_F(CommonMigrationEngineBranchesTest, AMergeOfARangeBringsTheSourceChangesOfThoseChangesets) {
    Rig rig(Folder("rig"), Fixture("merge-range.tfs"));
    // The three revisions are changesets 3, 5 and 6. The merge names r2 to r3, so changeset 3 lies
    // outside the range.
    rig.RecordMigrated("r1", 3);
    rig.RecordMigrated("r2", 5);
    rig.RecordMigrated("r3", 6);
    rig.NewGroup("r7").Merge("$/P/main", "$/P/rel", "r2", "r3", true).Save();
    ASSERT_EQ(rig.Migrate(), "");

    EXPECT_EQ(rig.Content("$/P/rel/a.txt"), "v3");
    EXPECT_EQ(rig.Content("$/P/rel/new.txt"), "n3");
    const auto changes = rig.LastChanges();
    // Asserted rather than expected, because the next two lines read both elements.
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_NE(changes[0].find("Merge"), std::string::npos) << changes[0];
    EXPECT_NE(changes[1].find("Merge"), std::string::npos) << changes[1];
    // Asks the server for the merge history that was recorded for the one file, which the content
    // alone does not show.
    const auto merges = rig.Server().QueryMergesWithDetails(
        "$/P/main", tfs::VersionSpec::Latest(), 0, "$/P/rel/a.txt", tfs::VersionSpec::Latest(), 0,
        std::nullopt, std::nullopt, tfs::RecursionType::None);
    std::vector<int> merged;
    for (const auto& merge : merges.MergedItems) {
        merged.push_back(merge.SourceVersionFrom);
    }
    // Sorted so that the comparison does not depend on the order in which the server lists the
    // merges.
    std::sort(merged.begin(), merged.end());
    EXPECT_EQ(merged, (std::vector<int>{5, 6})) << "only the changesets of the range";
}

TEST_F(CommonMigrationEngineBranchesTest, AMergeFromAnUnknownVersionOrSourceIsNeverDroppedSilently) {
    struct Case {
        const char* Name;
        const char* Source;
        const char* From;
        bool ChangeToAdd;
        bool Migrates;
        const char* Reported;
    };
    const Case cases[] = {
        {"an unrecorded start version fails the group", "$/P/main", "r9", true, false,
         "The merge source of $/P/main at version r9 was not found in TFS."},
        {"no TFS source, setting on: dropped with a Warning", "", "r2", true, true, "is dropped"},
        {"no TFS source, setting off: dropped with a Warning (the branch setting has no say)", "", "r2",
         false, true, "is dropped"},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Rig rig(Folder("case" + std::to_string(index++)), Fixture("merge-range.tfs"),
                {{"ChangeToAddOnBranchSourceNotFound", c.ChangeToAdd ? "true" : "false"}});
        rig.RecordMigrated("r1", 3);
        rig.RecordMigrated("r2", 5);
        rig.RecordMigrated("r3", 6);
        // The range always ends at the recorded r3; the cases vary only the source, the start
        // version and the setting.
        rig.NewGroup("r7").Merge(c.Source, "$/P/rel", c.From, "r3", true).Save();
        const std::string failure = rig.Migrate();
        // Checked for every case, since a dropped merge and a failed one must both leave the
        // target content as it was.
        EXPECT_EQ(rig.Content("$/P/rel/a.txt"), "v1") << "nothing merged";
        if (c.Migrates) {
            EXPECT_EQ(failure, "");
            // A dropped merge lets the run finish, so the warning is what tells a user about it.
            // It is logged as a Warning, hence the argument in place of the default type.
            EXPECT_TRUE(Mentions(rig.MigrationErrors("Warning"), c.Reported));
        } else {
            EXPECT_NE(failure.find(c.Reported), std::string::npos) << failure;
            EXPECT_EQ(rig.StatusOf("r7"), toolkit::ChangeStatus::Pending);
        }
    }
}

TEST_F(CommonMigrationEngineBranchesTest, AFileAndAFolderComeBackFromTheirLatestDeletion) {
    Rig rig(Folder("rig"), Fixture("deleted-items.tfs"));
    // No revision is recorded beforehand, because an undelete names no source version.
    rig.NewGroup("r3")
        .Undelete("$/P/main/a.txt", "$/P/main/a.txt", false, "a1")
        .Undelete("$/P/main/d", "$/P/main/d", true)
        .Save();
    ASSERT_EQ(rig.Migrate(), "");
    EXPECT_EQ(rig.Content("$/P/main/a.txt"), "a1");
    EXPECT_EQ(rig.Content("$/P/main/d/x.txt"), "x1") << "the folder comes back with what it held";
    // Reads the file as it stood in changeset 3, before its deletion, to have the earlier item id
    // for comparison.
    const auto original = rig.Server().GetItem("$/P/main/a.txt", tfs::VersionSpec::Changeset(3));
    EXPECT_EQ(rig.Server().GetItem("$/P/main/a.txt").ItemId, original.ItemId)
        << "the same item, not a new add";
}

} // namespace
} // namespace vantrel::framework::branchtest
