// The per-view and after-consolidation refinements of the analysed changesets: folder times moved
// back to the first file that needed them, folder deletes and renames passed on to mapped
// folders below an unmapped one, and branch and merge sources resolved or fallen back.

#include "converters/starteam/tests/StarTeamProviderRig.h"
#include "platform/core/Files.h"

#include <gtest/gtest.h>

namespace vantrel::converters::starteam {
namespace {

using framework::CommonChangeKind;
using framework::CommonItemType;
using testing::OneItem;
using testing::ProviderRig;
using Mode = StarTeamAnalysisProvider::FolderTimestampTouchupModeType;

// Feeds small hand-made changeset lists to single refinement steps of the provider and compares
// the list afterwards, then runs whole analyses for the branch optimisation. The steps change the
// list and its items in place, and they also depend on state the tests fill beforehand: the id map
// for paths and branch sources, and the view items for folder changes. Listed turns a list into
// one line of text, so a wrong order, time or revision shows up in a single comparison. This
// constant is the store script for the tests that bring their own changesets and need no more than
// a user and a project.
const char* const Store = "user ann \"Ann\" password=ann-pw\nproject Proj\n";

// "NAME REVISION@HH:MM" per changeset, in list order.
std::string Listed(const StarTeamAnalysisProvider::ChangesetList& changesets) {
    // Takes the first item of each changeset, so each must hold at least one. From
    // 2021-01-01T10:01:00Z the five characters at position 11 are "10:01".
    std::string text;
    for (const auto& changeset : changesets) {
        const auto& item = changeset->ReadOnlyFiles().front();
        text += item->Name() + " " + item->Revision() + "@" + item->Date().ToIsoString().substr(11, 5) + " ";
        // A step that moves a changeset must move its item with it, or the two dates part; this is
        // checked wherever a list is printed.
        EXPECT_EQ(changeset->Date(), item->Date()) << item->Name();
    }
    return text;
}

TEST(FolderTimestampTouchUp, MovesFoldersBackToTheFirstFileThatNeededThemAsTheModeSays) {
    struct Row {
        const char* What;
        Mode TouchUp;
        std::string Result;
        // One warning per moved folder change: the rename to m, the older add of y\x and, with
        // Repeat, the add of y.
        int Warnings;
    };
    // Pass one: the rename that makes Proj\m (after the file in it) and the folder's older add move
    // back to the file's time; pass two: the folder y that the moved add now needs follows.
    const Row rows[] = {
        {"Repeat: passes until nothing moves", Mode::Repeat,
         "\\Proj\\m\\f.txt 1.0@10:01 \\Proj\\y 1.0@10:01 \\Proj\\y\\x 1.0@10:01 \\Proj\\m 1.1@10:01 ", 3},
        {"SinglePass: the first pass that moves something is the last", Mode::SinglePass,
         "\\Proj\\m\\f.txt 1.0@10:01 \\Proj\\y\\x 1.0@10:01 \\Proj\\m 1.1@10:01 \\Proj\\y 1.0@10:02 ", 2},
        {"Off: nothing moves", Mode::Off,
         "\\Proj\\m\\f.txt 1.0@10:01 \\Proj\\y 1.0@10:02 \\Proj\\y\\x 1.0@10:03 \\Proj\\m 1.1@10:04 ", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.What);
        ProviderRig rig(Store, {{"Main:\\Proj", "$/T/main", false}});
        auto& provider = *rig.provider;
        provider.FolderTimestampTouchupMode = row.TouchUp;
        // The same folder as the add of y\x, item 8, now at revision 1.1 under a new name.
        auto rename = OneItem("2021-01-01T10:04:00Z", "Main", "\\Proj\\m", 8, CommonChangeKind::Rename,
                              CommonItemType::Folder, "1.1");
        // The previous revision tells the provider the old path. Only the item is taken from the
        // helper's changeset, which never enters the list.
        rename->Files().front()->SetPreviousRevision(OneItem("2021-01-01T10:03:00Z", "Main", "\\Proj\\y\\x",
                                                             8, CommonChangeKind::None,
                                                             CommonItemType::Folder)
                                                         ->Files()
                                                         .front());
        // In order of time, as the analysis would hand it over; f.txt is in a folder that comes
        // into being three minutes after it.
        StarTeamAnalysisProvider::ChangesetList list = {
            OneItem("2021-01-01T10:01:00Z", "Main", "\\Proj\\m\\f.txt", 20, CommonChangeKind::Add),
            OneItem("2021-01-01T10:02:00Z", "Main", "\\Proj\\y", 5, CommonChangeKind::Add,
                    CommonItemType::Folder),
            OneItem("2021-01-01T10:03:00Z", "Main", "\\Proj\\y\\x", 8, CommonChangeKind::Add,
                    CommonItemType::Folder),
            rename,
        };
        // Each entry gives an item's id, its parent's id, its name and the time from which that
        // holds. Item 8 has two: x under 5 from 10:03, and m under 1 from 10:04. They point at the
        // changesets of the list, so that moving a changeset can move its entry too.
        auto& ids = provider.IdMap();
        ids.AddEntry(5, 1, "y", list[1]->Date(), list[1]);
        ids.AddEntry(8, 5, "x", list[2]->Date(), list[2]);
        ids.AddEntry(8, 1, "m", list[3]->Date(), list[3]);
        provider.TouchUpFolderTimestamps(list);
        EXPECT_EQ(Listed(list), row.Result);
        EXPECT_EQ(rig.Warnings(), row.Warnings);
        if (row.TouchUp == Mode::Repeat) {
            // The folder's entries moved with it, the older one just before the newer.
            const auto at = core::DateTime::ParseIso("2021-01-01T10:01:00Z");
            EXPECT_EQ(ids.GetPath(8, at).value_or("-"), "m");
            // One tick before the rename the folder must still be found under its old path. If
            // both entries landed on the same time, the map could not tell which name came first.
            EXPECT_EQ(ids.GetPath(8, at.AddTicks(-1)).value_or("-"), "y\\x");
            EXPECT_EQ(ids.GetPath(5, at).value_or("-"), "y");
        }
    }
}

TEST(FolderTimestampTouchUp, AFolderAfterItsFileMovesBackOnceAndAFolderBeforeItStays) {
    ProviderRig rig(Store, {{"Main:\\Proj", "$/T/main", false}});
    // Folder a at 10:00 is older than its file and stays. Folder b at 10:03 is younger than
    // two.txt at 10:02, so it takes that time and is placed in front of the file. The Dev folder
    // has the same path as b but keeps 10:04.
    StarTeamAnalysisProvider::ChangesetList list = {
        OneItem("2021-01-01T10:00:00Z", "Main", "\\Proj\\a", 3, CommonChangeKind::Add,
                CommonItemType::Folder),
        OneItem("2021-01-01T10:01:00Z", "Main", "\\Proj\\a\\one.txt", 11, CommonChangeKind::Add),
        OneItem("2021-01-01T10:02:00Z", "Main", "\\Proj\\b\\two.txt", 12, CommonChangeKind::Add),
        OneItem("2021-01-01T10:03:00Z", "Main", "\\Proj\\b", 4, CommonChangeKind::Add,
                CommonItemType::Folder),
        // Another view's folder is its own matter.
        OneItem("2021-01-01T10:04:00Z", "Dev", "\\Proj\\b", 40, CommonChangeKind::Add,
                CommonItemType::Folder),
    };
    rig.provider->TouchUpFolderTimestamps(list);
    EXPECT_EQ(Listed(list), "\\Proj\\a 1.0@10:00 \\Proj\\a\\one.txt 1.0@10:01 \\Proj\\b 1.0@10:02 "
                            "\\Proj\\b\\two.txt 1.0@10:02 \\Proj\\b 1.0@10:04 ");
    const auto messages = rig.Messages();
    // One message for the one folder moved; an assertion that ends the test, because messages[0]
    // is read next.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].Context, "\\Proj\\b");
    // The text names the file that forced the move, while the context names the folder.
    EXPECT_NE(messages[0].Text.find("\\Proj\\b\\two.txt"), std::string::npos) << messages[0].Text;
}

TEST(FolderChangePropagation, ADeleteOrRenameOfAnUnmappedFolderReachesTheMappedFoldersInIt) {
    struct Row {
        const char* What;
        CommonChangeKind Kind;
        std::string Result;
    };
    // The new changeset follows directly after the one it comes from and has the same time, 10:03,
    // so it stands before \Proj\other at 10:04.
    const Row rows[] = {
        {"a delete", CommonChangeKind::Delete,
         "\\Proj\\u\\A 1.0@10:01 \\Proj\\u\\A\\f.txt 1.0@10:02 \\Proj\\u 1.0@10:03 \\Proj\\u\\A 1.0@10:03 "
         "\\Proj\\other 1.0@10:04 "},
        {"a rename", CommonChangeKind::Rename,
         "\\Proj\\u\\A 1.0@10:01 \\Proj\\u\\A\\f.txt 1.0@10:02 \\Proj\\v 1.0@10:03 \\Proj\\v\\A 1.0@10:03 "
         "\\Proj\\other 1.0@10:04 "},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.What);
        // Only the folders named A are mapped, so a change to u itself falls outside the mappings
        // and would be lost for A. For the rename both u\A and v\A are mapped, which gives the
        // passed-on rename a source as well as a target.
        ProviderRig rig(Store,
                        {{"Main:\\Proj\\u\\A", "$/T/A", false}, {"Main:\\Proj\\v\\A", "$/T/A2", false}});
        auto& provider = *rig.provider;
        const bool rename = row.Kind == CommonChangeKind::Rename;
        auto change = OneItem("2021-01-01T10:03:00Z", "Main", rename ? "\\Proj\\v" : "\\Proj\\u", 2, row.Kind,
                              CommonItemType::Folder);
        // Without the old name u the provider could not work out that v\A was u\A before.
        if (rename)
            change->Files().front()->SetPreviousRevision(OneItem("2021-01-01T10:03:00Z", "Main", "\\Proj\\u",
                                                                 2, CommonChangeKind::None,
                                                                 CommonItemType::Folder)
                                                             ->Files()
                                                             .front());
        change->SetComment("tidy up");
        StarTeamAnalysisProvider::ChangesetList list = {
            OneItem("2021-01-01T10:01:00Z", "Main", "\\Proj\\u\\A", 3, CommonChangeKind::Add,
                    CommonItemType::Folder),
            OneItem("2021-01-01T10:02:00Z", "Main", "\\Proj\\u\\A\\f.txt", 11, CommonChangeKind::Add),
            change,
            OneItem("2021-01-01T10:04:00Z", "Main", "\\Proj\\other", 9, CommonChangeKind::Add,
                    CommonItemType::Folder),
        };
        // The step starts from these items and not from the list, so the changed folder must be
        // entered here as well.
        provider.ViewItems() = {change->Files().front(),
                                // A view item whose changeset is not in the list is passed over.
                                OneItem("2021-01-01T10:05:00Z", "Main", "\\Proj\\u", 2,
                                        CommonChangeKind::Delete, CommonItemType::Folder)
                                    ->Files()
                                    .front()};
        provider.PropagateFolderChanges(list);
        EXPECT_EQ(Listed(list), row.Result);
        // One more than the four put in: the second view item must not add another. Checked before
        // list[3] is read.
        ASSERT_EQ(list.size(), 5u);
        const auto& made = *list[3];
        // The comment was set on the parent's change alone, so finding it here shows that it was
        // carried over.
        EXPECT_EQ(made.Comment(), "tidy up");
        EXPECT_EQ(made.Author(), "ann");
        const auto& item = made.ReadOnlyFiles().front();
        EXPECT_EQ(item->ChangeKind(), row.Kind);
        // The id of A itself, known from its add at 10:01, and not the 2 of the parent whose
        // change was passed on.
        EXPECT_EQ(item->ItemId, 3);
        EXPECT_EQ(item->ItemType(), CommonItemType::Folder);
        // The item must belong to the new changeset, not to the parent's.
        EXPECT_EQ(item->Changeset(), list[3]);
        if (rename) {
            ASSERT_TRUE(item->PreviousRevision());
            EXPECT_EQ(item->PreviousRevision()->Name(), "\\Proj\\u\\A");
        }
    }
}

TEST(FolderChangePropagation, AMappedFolderDeletedBeforeItsParentIsNotDeletedTwice) {
    ProviderRig rig(Store, {{"Main:\\Proj\\u\\A", "$/T/A", false}});
    auto parent = OneItem("2021-01-01T10:03:00Z", "Main", "\\Proj\\u", 2, CommonChangeKind::Delete,
                          CommonItemType::Folder);
    // A is already gone at 10:02 when u is deleted at 10:03. A second delete would refer to a
    // folder that no longer exists at that point.
    StarTeamAnalysisProvider::ChangesetList list = {
        OneItem("2021-01-01T10:01:00Z", "Main", "\\Proj\\u\\A", 3, CommonChangeKind::Add,
                CommonItemType::Folder),
        OneItem("2021-01-01T10:02:00Z", "Main", "\\Proj\\u\\A", 3, CommonChangeKind::Delete,
                CommonItemType::Folder),
        parent,
    };
    rig.provider->ViewItems() = {parent->Files().front()};
    rig.provider->PropagateFolderChanges(list);
    // The same three changesets as before: nothing was added.
    EXPECT_EQ(list.size(), 3u);
}

TEST(BranchSources, ABranchOrMergePointsAtItsSourceChangeOrFallsBack) {
    struct Row {
        const char* What;
        CommonChangeKind Kind;
        bool SourceAnalysed;
        CommonChangeKind Result;
        int Warnings;
    };
    // The fallback keeps the content but drops the link: a branch becomes an add because the
    // target has no such file yet, a merge becomes an edit because it has. Each fallback gives one
    // warning. An edit combined with a resolved branch is kept.
    const Row rows[] = {
        {"a branch whose source was analysed", CommonChangeKind::Branch, true, CommonChangeKind::Branch, 0},
        {"a branch with an edit whose source was analysed", CommonChangeKind::Branch | CommonChangeKind::Edit,
         true, CommonChangeKind::Branch | CommonChangeKind::Edit, 0},
        {"a branch whose source was never analysed: an add", CommonChangeKind::Branch, false,
         CommonChangeKind::Add, 1},
        {"a merge whose source was never analysed: an edit", CommonChangeKind::Merge, false,
         CommonChangeKind::Edit, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.What);
        ProviderRig rig(Store, {{"Main:\\Proj", "$/T/main", false}, {"Dev:\\Proj", "$/T/dev", false}});
        auto& provider = *rig.provider;
        auto source = OneItem("2021-01-01T10:00:00Z", "Main", "\\Proj\\a.txt", 7, CommonChangeKind::Add);
        auto later = OneItem("2021-01-01T11:00:00Z", "Main", "\\Proj\\a.txt", 7, CommonChangeKind::Edit,
                             CommonItemType::File, "1.1");
        // The source is looked up in the id map. The list below holds both source changesets in
        // each row, yet with an empty map the branch still counts as unresolved.
        if (row.SourceAnalysed) {
            provider.IdMap().AddEntry(7, -1, "\\Proj\\a.txt", source->Date(), source);
            provider.IdMap().AddEntry(7, -1, "\\Proj\\a.txt", later->Date(), later);
        }
        // At 12:00, later than both revisions of the source; looking up by this date would wrongly
        // give the one from 11:00.
        auto branch = OneItem("2021-01-01T12:00:00Z", "Dev", "\\Proj\\a.txt", 70, row.Kind);
        const auto& item = branch->Files().front();
        // Its source: the revision in effect at the branch time of the parent.
        auto previous = OneItem("2021-01-01T10:30:00Z", "Main", "\\Proj\\a.txt", 7, CommonChangeKind::None)
                            ->Files()
                            .front();
        // Starts out pointing at the branch's own changeset, so the check below can tell that the
        // step has redirected it.
        previous->SetChangeset(branch);
        item->SetPreviousRevision(previous);
        StarTeamAnalysisProvider::ChangesetList list = {source, later, branch};
        provider.ResolveBranchSources(list);
        EXPECT_EQ(item->ChangeKind(), row.Result);
        if (row.SourceAnalysed) {
            // The previous revision is dated 10:30, between the add at 10:00 and the edit at
            // 11:00, so the add is the one in effect.
            EXPECT_EQ(previous->Changeset(), source);
            EXPECT_EQ(previous->EffectiveChangeset(), source);
        }
        EXPECT_EQ(rig.Warnings(), row.Warnings);
    }
}

} // namespace
} // namespace vantrel::converters::starteam

namespace vantrel::converters::starteam {
namespace {

// "NAME[ R]" of the items of the child view's Branch changesets, sorted.
std::string BranchItems(StarTeamAnalysisProvider& provider, const std::string& view) {
    // Each entry also ends in "#" and the item's id. The first six characters, "\Proj\", are cut
    // off, so \Proj\src becomes src; \Proj itself has only five and stays whole. Sorting makes the
    // result independent of the order in which the branches were found.
    std::vector<std::string> items;
    for (const auto& changeset : provider.Changesets())
        if (changeset->Type() == framework::CommonChangesetType::Branch && changeset->Name() == view)
            for (const auto& item : changeset->ReadOnlyFiles())
                items.push_back((item->Name().size() > 6 ? item->Name().substr(6) : item->Name()) +
                                (item->Recursive() ? " R" : "") + "#" + std::to_string(item->ItemId));
    std::sort(items.begin(), items.end());
    std::string text;
    for (const std::string& item : items)
        text += item + " ";
    return text;
}

TEST(BranchOptimization, AFolderCompleteInTheParentIsBranchedWholeAndOneMissingFileKeepsPerFileBranches) {
    struct Row {
        const char* What;
        std::vector<toolkit::Setting> Settings;
        std::string Items;
    };
    // In the first row src alone is listed, because the recursive branch takes in all that is
    // below it. Black-listing item 22, the child's src\sub\x.txt, makes the child differ from the
    // parent; a recursive branch would bring that file in, so the rest is branched one by one.
    // With the optimisation off x.txt is listed too, as is \Proj, which lies above the mapped
    // folder.
    const Row rows[] = {
        {"the mapped folder complete in the parent: one recursive branch", {}, "src R#14 "},
        {"one file of the parent not branched (the child's copy black-listed): per item",
         {{"BlackListItems", "22"}},
         "src#14 src\\gone.txt#18 src\\keep.txt#17 src\\sub#19 src\\sub\\y.txt#23 "},
        {"the optimisation off: per item",
         {{"DisableOptimizations", "Branches"}},
         "\\Proj#13 src#14 src\\gone.txt#18 src\\keep.txt#17 src\\sub#19 src\\sub\\x.txt#22 "
         "src\\sub\\y.txt#23 "},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.What);
        ProviderRig rig(core::ReadFile(testing::FixturePath("deletes-and-labels.st")),
                        {{"Proj:\\Proj\\src", "$/T/main", false}, {"Dev:\\Proj\\src", "$/T/dev", false}},
                        row.Settings);
        // Set on the provider directly, to keep label discovery out of a test about branches.
        rig.provider->LabelDiscoveryMode = StarTeamAnalysisProvider::LabelDiscoveryModeType::None;
        ASSERT_TRUE(rig.provider->Analyze());
        EXPECT_EQ(BranchItems(*rig.provider, "Dev"), row.Items);
    }
}

} // namespace
} // namespace vantrel::converters::starteam
