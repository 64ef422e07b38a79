/*
 * Migrates groups of label and unlabel actions and compares the labels on the target server with
 * the expected ones. Each test loads a server script into a Rig, records which changeset a source
 * revision became, saves a group and calls Migrate; a recorded pair such as r1 and 3 is what turns
 * an action for r1 into an item at @3. The tests cover the order of actions within and across
 * groups, long lists of removals, versions or items that cannot be labelled, and labels that the
 * server already holds.
 */
#include "framework/tests/CommonMigrationEngineBranchesTestSupport.h"

#include <gtest/gtest.h>

namespace vantrel::framework::branchtest {
namespace {

std::string Fixture(const std::string& name) {
    return core::ReadFile(std::string(VANTREL_TEST_DIR) + "/fixtures/" + name);
}

bool Mentions(const std::vector<std::string>& lines, const std::string& text) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

// One Label (L) or DeleteLabel (U) action of label "rel".
struct Op {
    char Kind;
    const char* Path;
    // An Unlabel is built without it, yet a recursive U has to write "" here to reach Recursive,
    // as in {'U', D, "", true}.
    const char* Version = ""; // the source revision a label gives
    bool Recursive = false;
};

class CommonMigrationEngineLabelsTest : public ::testing::Test {
protected:
    std::string Folder(const std::string& name) { return m_folder.Path() + "/" + name; }
    core::TemporaryFolder m_folder;
};

TEST_F(CommonMigrationEngineLabelsTest, LabelsEndWhereTheSourceLeftThemWithinAndAcrossBatches) {
    struct Case {
        const char* Name;
        // The outer list runs in order, with one Migrate for each entry, so a later entry meets
        // the label as the earlier one left it on the server; an inner list is saved as one group.
        std::vector<std::vector<Op>> Groups; // one batch each
        // Compared in order, as path@changeset. A folder comes after its children because / sorts
        // before @: $/P/main/d/x.txt@4 precedes $/P/main/d@3.
        std::vector<std::string> Items;      // of label rel afterwards
        const char* Handler = "Ignore";
        bool Fails = false;
    };
    const char* A = "$/P/main/a.txt";
    const char* D = "$/P/main/d";
    const char* X = "$/P/main/d/x.txt";
    // Revisions r1 and r2 stand for changesets 3 and 4. Labelling folder d recursively at r2 gives
    // x.txt@4 but y.txt@3 and d@3, since each item is listed with the changeset of its own latest
    // version up to 4. When a group labels a.txt at r2 and then at r1, the result is @3: the later
    // action wins, not the higher version.
    const Case cases[] = {
        {"created at the version's changeset", {{{'L', A, "r1"}}}, {"$/P/main/a.txt@3"}},
        {"created recursively at a version",
         {{{'L', D, "r2", true}}},
         {"$/P/main/d/x.txt@4", "$/P/main/d/y.txt@3", "$/P/main/d@3"}},
        {"merged from two batches",
         {{{'L', A, "r1"}}, {{'L', X, "r2"}}},
         {"$/P/main/a.txt@3", "$/P/main/d/x.txt@4"}},
        {"moved across batches", {{{'L', A, "r1"}}, {{'L', A, "r2"}}}, {"$/P/main/a.txt@4"}},
        {"moved within one batch keeps the last label action",
         {{{'L', A, "r2"}, {'L', A, "r1"}}},
         {"$/P/main/a.txt@3"}},
        {"moved within one batch with Fail: the server refuses two versions of one item",
         {{{'L', A, "r1"}, {'L', A, "r2"}}},
         {},
         "Fail",
         true},
        {"labelled and removed in one batch", {{{'L', A, "r1"}, {'U', A}}}, {}},
        {"removed across batches", {{{'L', A, "r1"}, {'L', X, "r1"}}, {{'U', A}}}, {"$/P/main/d/x.txt@3"}},
        {"removed and labelled again in one batch",
         {{{'L', A, "r1"}}, {{'U', A}, {'L', A, "r2"}}},
         {"$/P/main/a.txt@4"}},
        {"moved and removed in one batch takes the earlier version away too",
         {{{'L', A, "r1"}}, {{'L', A, "r2"}, {'U', A}}},
         {}},
        {"a recursive removal takes what the batch labelled below it and what was there before",
         {{{'L', X, "r1"}}, {{'L', D, "r2", true}, {'U', D, "", true}}},
         {}},
    };
    int index = 0;
    for (const auto& c : cases) {
        // Each row runs on both paths with the same expectations. The index moves on inside this
        // loop, so the two runs get different folders.
        for (const bool ownContexts : {false, true}) {
            SCOPED_TRACE(c.Name);
            SCOPED_TRACE(ownContexts ? "through a converter's own batching contexts"
                                     : "through the engine's contexts");
            Rig rig(Folder("case" + std::to_string(index++)), Fixture("label-sources.tfs"),
                    {{"ItemExistsHandler", c.Handler}});
            rig.RecordMigrated("r1", 3);
            rig.RecordMigrated("r2", 4);
            std::string failure;
            int group = 0;
            for (const auto& ops : c.Groups) {
                auto built = rig.NewGroup("label" + std::to_string(++group));
                for (const auto& op : ops) {
                    if (op.Kind == 'L') {
                        built.Label("rel", op.Path, op.Version, op.Recursive);
                    } else {
                        built.Unlabel("rel", op.Path, op.Recursive);
                    }
                }
                built.Save();
                failure = rig.Migrate(ownContexts);
            }
            // Checked for the failing row too, whose empty list demands that the refused group
            // left nothing in the label.
            EXPECT_EQ(rig.LabelItems("rel"), c.Items);
            if (c.Fails) {
                EXPECT_NE(failure.find("given twice"), std::string::npos) << failure;
            } else {
                EXPECT_EQ(failure, "");
            }
        }
    }
}

TEST_F(CommonMigrationEngineLabelsTest, MoreThanAHundredUnlabelsKeepTheLabelAndEveryOtherItem) {
    // One check-in adds the folder and 120 files, all at changeset 3, so the recursive label below
    // holds 121 items.
    std::string fixture = "mkdir $/P/many\n";
    for (int i = 0; i < 120; ++i) {
        fixture += "add $/P/many/f" + std::to_string(i) + ".txt \"" + std::to_string(i) + "\"\n";
    }
    fixture += "checkin comment=\"r1\"\n";
    Rig rig(Folder("rig"), fixture);
    rig.RecordMigrated("r1", 3);
    rig.NewGroup("label1").Label("big", "$/P/many", "r1", true).Save();
    ASSERT_EQ(rig.Migrate(), "");
    const auto before = rig.Server().QueryLabels("big", {}, {}, false);
    // Fatal, because front() is called on this list further down.
    ASSERT_EQ(before.size(), 1u);

    auto unlabels = rig.NewGroup("label2");
    // 105 removals leave 16 of the 121 items: the folder and the files f105 to f119.
    for (int i = 0; i < 105; ++i) {
        unlabels.Unlabel("big", "$/P/many/f" + std::to_string(i) + ".txt");
    }
    unlabels.Save();
    ASSERT_EQ(rig.Migrate(), "");

    const auto after = rig.Server().QueryLabels("big", {}, {}, true);
    ASSERT_EQ(after.size(), 1u);
    // The items alone could not tell a shortened label from one deleted and written again, but the
    // id can. The comment label1 likewise still comes from the first group, not from label2.
    EXPECT_EQ(after.front().LabelId, before.front().LabelId)
        << "the label was neither deleted nor re-created";
    EXPECT_EQ(after.front().OwnerName, before.front().OwnerName);
    EXPECT_EQ(after.front().Comment, "label1");
    std::vector<std::string> expected{"$/P/many@3"};
    for (int i = 105; i < 120; ++i) {
        expected.push_back("$/P/many/f" + std::to_string(i) + ".txt@3");
    }
    // The folder is put in first but sorts last, since / comes before @, and the vectors are
    // compared in order.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(rig.LabelItems("big"), expected);
}

TEST_F(CommonMigrationEngineLabelsTest, AVersionTheHistoryDoesNotRecordIsReportedNeverLabelledAtLatest) {
    for (const bool skip : {true, false}) {
        SCOPED_TRACE(skip ? "SkipLabelFailures on: an Error and the group goes on" : "off: the group fails");
        Rig rig(Folder(skip ? "skip" : "fail"), Fixture("label-sources.tfs"),
                {{"SkipLabelFailures", skip ? "true" : "false"}});
        rig.RecordMigrated("r1", 3);
        rig.RecordMigrated("r0", 0); // recorded without a changeset: it holds no version either
        // The file a.txt is asked for twice: r9 has no record and fails, while r8 has none either
        // but carries changeset 3 itself. So the a.txt@3 expected below comes from the fourth
        // action, and y.txt, asked for at r0, is absent.
        rig.NewGroup("label1")
            .Label("rel", "$/P/main/a.txt", "r9")
            .Label("rel", "$/P/main/d/x.txt", "r1")
            .Label("rel", "$/P/main/d/y.txt", "r0")
            .Label("rel", "$/P/main/a.txt", "r8", false, "3") // the converter's version is used
            .Save();
        const std::string failure = rig.Migrate();
        if (skip) {
            EXPECT_EQ(failure, "");
            EXPECT_EQ(rig.LabelItems("rel"),
                      (std::vector<std::string>{"$/P/main/a.txt@3", "$/P/main/d/x.txt@3"}));
            const auto errors = rig.MigrationErrors();
            EXPECT_TRUE(Mentions(errors, "$/P/main/a.txt: change group"))
                << "the item, the group and the action";
            EXPECT_TRUE(Mentions(errors, "'r9'"));
            EXPECT_TRUE(Mentions(errors, "'r0'")) << "never labelled at the latest version";
        } else {
            EXPECT_NE(failure.find("'r9'"), std::string::npos) << failure;
            // x.txt at r1 has a recorded version, yet the label stays empty: with skipping off,
            // one unresolved version keeps the whole group out.
            EXPECT_TRUE(rig.LabelItems("rel").empty());
            EXPECT_EQ(rig.StatusOf("label1"), toolkit::ChangeStatus::Pending);
        }
    }
}

TEST_F(CommonMigrationEngineLabelsTest,
       AnItemTheServerCannotLabelFailsTheGroupUnlessLabelFailuresAreSkipped) {
    for (const bool skip : {true, false}) {
        SCOPED_TRACE(skip ? "SkipLabelFailures on: an Error and the group goes on" : "off: the group fails");
        Rig rig(Folder(skip ? "skip-missing" : "fail-missing"), Fixture("label-sources.tfs"),
                {{"SkipLabelFailures", skip ? "true" : "false"}});
        rig.RecordMigrated("r1", 3);
        // The version is recorded, but the item does not exist there: only the server can tell.
        rig.NewGroup("label1")
            .Label("rel", "$/P/main/gone.txt", "r1")
            .Label("rel", "$/P/main/d/x.txt", "r1")
            .Save();
        const std::string failure = rig.Migrate();
        if (skip) {
            EXPECT_EQ(failure, "");
            // x.txt shares the group with gone.txt and still gets its label, so one refused item
            // does not take the others with it.
            EXPECT_EQ(rig.LabelItems("rel"), std::vector<std::string>{"$/P/main/d/x.txt@3"});
            EXPECT_TRUE(Mentions(rig.MigrationErrors(), "$/P/main/gone.txt"));
            EXPECT_EQ(rig.StatusOf("label1"), toolkit::ChangeStatus::Complete);
        } else {
            EXPECT_NE(failure.find("$/P/main/gone.txt"), std::string::npos) << failure;
            EXPECT_EQ(rig.StatusOf("label1"), toolkit::ChangeStatus::Pending)
                << "a label that lost an item is not reported as migrated";
        }
    }
}

TEST_F(CommonMigrationEngineLabelsTest, ALabelOfAnotherOwnerIsWrittenWithoutOwnerAndAReplacedItemItemByItem) {
    {
        SCOPED_TRACE("a label owned by bob takes alice's items and stays bob's");
        Rig rig(Folder("owner"), Fixture("label-sources.tfs"));
        rig.RecordMigrated("r1", 3);
        // The fixture's label bobs already holds y.txt@3, which no action here names; the group
        // adds a.txt to it.
        rig.NewGroup("label1").Label("bobs", "$/P/main/a.txt", "r1").Save();
        ASSERT_EQ(rig.Migrate(), "");
        EXPECT_EQ(rig.LabelItems("bobs"),
                  (std::vector<std::string>{"$/P/main/a.txt@3", "$/P/main/d/y.txt@3"}));
        EXPECT_EQ(rig.Server().QueryLabels("bobs", {}, {}, false).front().OwnerName, "VANTREL\\bob");
        EXPECT_TRUE(Mentions(rig.MigrationErrors("Warning"), "is written without its owner"))
            << "the owner left out is a Warning in the message log, not a trace line only";
    }
    {
        SCOPED_TRACE("a label holding the deleted item at the path takes the new item");
        Rig rig(Folder("replaced"), Fixture("label-replaced-item.tfs"));
        rig.RecordMigrated("r3", 5);
        rig.NewGroup("label1").Label("old", "$/P/f.txt", "r3").Save();
        ASSERT_EQ(rig.Migrate(), "");
        EXPECT_EQ(rig.LabelItems("old"), std::vector<std::string>{"$/P/f.txt@5"});
        const auto label = rig.Server().QueryLabels("old", {}, {}, true);
        ASSERT_EQ(label.size(), 1u);
        // The deleted file and the new one share the path $/P/f.txt, so the item id is what tells
        // which of them the label holds.
        EXPECT_EQ(label.front().Items.front().ItemId, rig.Server().GetItem("$/P/f.txt").ItemId);
    }
    {
        SCOPED_TRACE("a recursive spec over the replaced item is split into the folder and its children");
        Rig rig(Folder("recursive"), Fixture("label-replaced-item.tfs"));
        rig.RecordMigrated("r3", 5);
        rig.NewGroup("label1").Label("old", "$/P", "r3", true).Save();
        ASSERT_EQ(rig.Migrate(), "");
        // The label is asked for at r3, recorded as changeset 5; f.txt is listed at 5, while the
        // folder keeps its own changeset 2.
        EXPECT_EQ(rig.LabelItems("old"), (std::vector<std::string>{"$/P/f.txt@5", "$/P@2"}));
        EXPECT_TRUE(rig.MigrationErrors().empty());
    }
}

} // namespace
} // namespace vantrel::framework::branchtest
