#include "converters/tfs/tests/TFSFolderChangeExpansionTestSupport.h"

#include "platform/toolkit/MigrationException.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>

namespace vantrel::converters::tfs {
namespace {

using expansiontesting::SourceHistory;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

struct FolderCase {
    const char* Name;
    const char* Script;
    int Changeset;
    std::vector<std::string> Expected;
};

// Failures and test lists name the case, not the bytes of its pointers.
void PrintTo(const FolderCase& row, std::ostream* out) {
    *out << row.Name << " (" << row.Script << ", changeset " << row.Changeset << ")";
}

class FolderChangeExpansionTest : public ::testing::TestWithParam<FolderCase> {};

// Each changeset, expanded, keeps what the table says; replayed over the tree before it, it gives
// the source's own tree after it.
TEST_P(FolderChangeExpansionTest, CollapsesWhereTheSourceAgreesAndReplaysToTheSourceTree) {
    const FolderCase& row = GetParam();
    SourceHistory history(row.Script);
    const auto changeset = history.Read(row.Changeset);
    EXPECT_EQ(SourceHistory::Describe(*changeset), row.Expected);
    EXPECT_EQ(history.Replay(*changeset), history.TreeAt(row.Changeset));
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, FolderChangeExpansionTest,
    ::testing::Values(FolderCase{"rename_with_a_child_moved_out_keeps_the_children",
                                 "folder-rename-move-out.tfs",
                                 4,
                                 {"$/P/B Rename from $/P/A@3", "$/P/B/keep.txt Rename from $/P/A/keep.txt@3",
                                  // The sub-folder moved whole, so it still stands for its content.
                                  "$/P/B/sub Rename recursive from $/P/A/sub@3",
                                  "$/P/other/move.txt Rename from $/P/A/move.txt@3"}},
                      FolderCase{"rename_of_a_whole_folder_collapses",
                                 "folder-rename-move-out.tfs",
                                 5,
                                 {"$/P/C Rename recursive from $/P/B/sub@4"}},
                      FolderCase{"branches_from_two_versions_pin_each_to_its_own",
                                 "folder-branch-edit.tfs",
                                 5,
                                 {"$/P/dev Branch recursive from $/P/main@3",
                                  "$/P/dev/lib/b.txt Edit from $/P/main/lib/b.txt@3",
                                  "$/P/rel Branch recursive from $/P/main@4"}},
                      FolderCase{"branch_over_a_deleted_and_re_added_file_keeps_the_live_one",
                                 "folder-readd-branch.tfs",
                                 6,
                                 {"$/P/dev Branch recursive from $/P/main@5"}},
                      FolderCase{"undelete_brings_back_only_what_was_deleted_with_the_folder",
                                 "folder-undelete-same-names.tfs",
                                 7,
                                 {"$/P/box Undelete from $/P/box@6"}}),
    [](const auto& info) { return std::string(info.param.Name); });

// Without the expansion the same changesets still replay to the source tree: the collapse
// changes how the changeset is told, never what it does.
TEST(FolderChangeExpansion, UnexpandedChangesetsReplayToTheSameTrees) {
    for (const auto& [script, number] :
         std::vector<std::pair<const char*, int>>{{"folder-rename-move-out.tfs", 4},
                                                  {"folder-branch-edit.tfs", 5},
                                                  {"folder-readd-branch.tfs", 6}}) {
        SourceHistory history(script);
        const auto changeset = history.Read(number, false);
        EXPECT_EQ(history.Replay(*changeset), history.TreeAt(number)) << script;
    }
}

TEST(FolderChangeExpansion, AMovedChildAnywhereInTheFolderPreventsTheCollapse) {
    // The moved file sorts last among the folder's old content: a comparison that stopped at the
    // end of the changed items would miss it.
    SourceHistory history("folder-rename-move-out.tfs");
    const auto changeset = history.Read(4);
    ASSERT_FALSE(changeset->ReadOnlyFiles().empty());
    EXPECT_FALSE(changeset->ReadOnlyFiles().front()->Recursive());
    EXPECT_EQ(changeset->ReadOnlyFiles().size(), 4u);
}

TEST(FolderChangeExpansion, AnUnmappedBranchSourceLeavesTheChildren) {
    // Only $/P/dev is mapped: the server's content below $/P/main lies outside the mappings, so
    // nothing can be compared and every child stays; dev/f.txt too, though a deleted version of
    // main/f.txt lies at the same path as its live source.
    SourceHistory history("folder-readd-branch.tfs", {"$/P/dev"});
    const auto changeset = history.Read(6);
    EXPECT_THAT(SourceHistory::Describe(*changeset),
                ElementsAre("$/P/dev Branch from $/P/main@3", "$/P/dev/f.txt Branch from $/P/main/f.txt@5",
                            "$/P/dev/g.txt Branch from $/P/main/g.txt@3"));
}

TEST(FolderChangeExpansion, ABranchEntryWhoseSourceIsADeletedVersionIsDropped) {
    SourceHistory history("folder-readd-branch.tfs");
    const auto changeset = history.Read(6, false);
    auto& files = changeset->Files();
    ASSERT_EQ(files.size(), 3u);
    // dev/f.txt as if branched from the first main/f.txt (item 4), deleted in changeset 4, and g.txt
    // from another revision, so that the folder cannot collapse.
    const auto deleted = history.Server().GetItem(4, 4);
    ASSERT_EQ(deleted.DeletionId, 4);
    files[1]->PreviousRevision()->SetItem(deleted);
    files[1]->PreviousRevision()->SetRevision("4");
    files[2]->PreviousRevision()->SetRevision("1");
    history.Expansion().ExpandFolderChanges(*changeset, framework::CommonChangeKind::Branch);
    EXPECT_THAT(SourceHistory::Describe(*changeset),
                ElementsAre("$/P/dev Branch from $/P/main@3", "$/P/dev/g.txt Branch from $/P/main/g.txt@3"));
}

TEST(FolderChangeExpansion, AnUndeleteThatLeavesOutAChildDeletedWithTheFolderKeepsItsItems) {
    SourceHistory history("folder-undelete-same-names.tfs");
    const auto changeset = history.Read(7, false);
    // As if y.txt, deleted with the folder, stayed deleted: the folder alone would bring it back.
    changeset->RemoveFile(changeset->FindFile(changeset->ReadOnlyFiles().back()->Name()));
    history.Expansion().ExpandFolderChanges(*changeset, framework::CommonChangeKind::Undelete);
    EXPECT_THAT(
        SourceHistory::Describe(*changeset),
        ElementsAre("$/P/box Undelete from $/P/box@6", "$/P/box/x.txt Undelete from $/P/box/x.txt@6"));
}

TEST(FolderChangeExpansion, RefusesOtherKinds) {
    SourceHistory history("folder-branch-edit.tfs");
    const auto changeset = history.Read(5, false);
    for (const auto kind : {framework::CommonChangeKind::Edit, framework::CommonChangeKind::Merge,
                            framework::CommonChangeKind::Add}) {
        try {
            history.Expansion().ExpandFolderChanges(*changeset, kind);
            ADD_FAILURE() << "no failure for kind " << framework::ToInt(kind);
        } catch (const toolkit::MigrationException& failure) {
            EXPECT_THAT(failure.what(), HasSubstr(std::to_string(framework::ToInt(kind))));
        }
    }
    EXPECT_EQ(changeset->ReadOnlyFiles().size(), 8u);
}

TEST(FolderChangeExpansion, AnItemWithoutSourceVersionEndsTheExpansionUnchanged) {
    SourceHistory history("folder-branch-edit.tfs");
    const auto changeset = history.Read(5, false);
    // A branched child whose source version is unknown: nothing of that folder may be collapsed.
    changeset->Files()[1]->SetPreviousRevision(nullptr);
    const auto before = SourceHistory::Describe(*changeset);
    history.Expansion().ExpandFolderChanges(*changeset, framework::CommonChangeKind::Branch);
    EXPECT_EQ(SourceHistory::Describe(*changeset), before);
}

TEST(FolderChangeExpansion, ItemsOfOnePathSortLiveFirstThenByDeletion) {
    const auto make = [](int deletion) {
        auto item = std::make_shared<TFSHistoryItem>();
        item->SetName("$/P/f.txt");
        vantrel::tfs::Item version;
        version.DeletionId = deletion;
        item->SetItem(version);
        return item;
    };
    std::vector<std::shared_ptr<TFSHistoryItem>> items{make(9), make(0), make(4)};
    std::sort(items.begin(), items.end(), TFSFolderChangeExpansion::FolderLookupLess);
    EXPECT_EQ(items[0]->Item().DeletionId, 0);
    EXPECT_EQ(items[1]->Item().DeletionId, 4);
    EXPECT_EQ(items[2]->Item().DeletionId, 9);
}

} // namespace
} // namespace vantrel::converters::tfs
