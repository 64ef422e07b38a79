/*
 * Checks that an item keeps its id through renames, deletes and undeletes, and that its earlier
 * paths and contents stay readable. The tests check in changes through the TestCollection helpers,
 * or pend several by hand to put them into one changeset, and then look items up by path, by id or
 * by deletion id. Changeset ids returned by the helpers serve as versions in those lookups. The
 * later tests cover one-level listings and path comparison without regard to case.
 */
#include "platform/tfs/tests/TestCollection.h"

#include <gtest/gtest.h>

namespace vantrel::tfs {
namespace {

using testing::TestCollection;

TEST(ItemIdentity, RenameChainKeepsTheItemIdAndEveryVersionStaysReachable) {
    TestCollection t;
    int c1 = t.Add("$/P/a.txt", "one");
    int id = t.Server->GetItem("$/P/a.txt").ItemId;
    int c2 = t.Rename("$/P/a.txt", "$/P/b.txt");
    int c3 = t.Rename("$/P/b.txt", "$/P/c.txt");
    int c4 = t.Edit("$/P/c.txt", "two");

    EXPECT_EQ(t.Server->GetItem("$/P/c.txt").ItemId, id);
    // Looking up by id and changeset gives the path the item had at that time, so one id leads to
    // three names.
    EXPECT_EQ(t.Server->GetItem(id, c1).ServerItem, "$/P/a.txt");
    EXPECT_EQ(t.Server->GetItem(id, c2).ServerItem, "$/P/b.txt");
    EXPECT_EQ(t.Server->GetItem(id, c3).ServerItem, "$/P/c.txt");
    // A rename leaves the content alone: it is still "one" at c3 and changes with the edit at c4.
    EXPECT_EQ(t.Server->GetItem(id, c3).DownloadContent(), "one");
    EXPECT_EQ(t.Server->GetItem(id, c4).DownloadContent(), "two");
    EXPECT_FALSE(t.Server->ServerItemExists("$/P/a.txt"));
    EXPECT_TRUE(t.Server->ServerItemExists("$/P/a.txt", VersionSpec::Changeset(c1)));

    // The rename at the new path, and (version-1 server) its source at the old one.
    auto changes = t.Server->GetChangeset(c2).Changes;
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].ChangeType, ChangeType::SourceRename);
    EXPECT_EQ(changes[0].Item.ServerItem, "$/P/a.txt");
    EXPECT_EQ(changes[1].ChangeType, ChangeType::Rename);
    // Follows the rename back one step, from b.txt to a.txt.
    auto parent = t.Server->GetRenameParent(changes[1].Item);
    ASSERT_TRUE(parent);
    EXPECT_EQ(parent->ServerItem, "$/P/a.txt");
}

TEST(ItemIdentity, ARenameChainPendedInOneWorkspaceIsOneRename) {
    TestCollection t;
    int add = t.Add("$/P/a", "1");
    // The two pending renames collapse into one from a to c, and the edit joins the same pending
    // change. The path b is not checked in, so it leaves no trace in the changeset.
    t.Ws->PendRename("$/P/a", "$/P/b");
    t.Ws->PendRename("$/P/b", "$/P/c");
    t.Ws->PendEdit("$/P/c");
    t.Write("$/P/c", "2");
    auto pending = t.Ws->GetPendingChanges();
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].SourceServerItem, "$/P/a");
    EXPECT_EQ(pending[0].ChangeType, ChangeType::Rename | ChangeType::Edit);
    int c = t.Checkin("chain");
    auto changes = t.Server->GetChangeset(c).Changes;
    // One rename gives two changes: the old side at $/P/a and the new one at $/P/c.
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].Item.ServerItem, "$/P/a");
    EXPECT_EQ(changes[0].ChangeType, ChangeType::SourceRename);
    EXPECT_EQ(changes[1].Item.ServerItem, "$/P/c");
    EXPECT_EQ(t.Server->GetRenameParent(changes[1].Item)->ServerItem, "$/P/a");
    EXPECT_EQ(t.Server->GetItem(changes[0].Item.ItemId, add).DownloadContent(), "1");
    // The pended renames moved the local file as well, and the text written at the new path is
    // what was checked in.
    EXPECT_FALSE(std::filesystem::exists(t.Local("$/P/a")));
    EXPECT_EQ(core::ReadFile(t.Local("$/P/c")), "2");
}

TEST(ItemIdentity, SwapOfTwoNamesThroughAThirdKeepsBothIds) {
    TestCollection t;
    t.Add("$/P/x", "x");
    t.Add("$/P/y", "y");
    int x = t.Server->GetItem("$/P/x").ItemId, y = t.Server->GetItem("$/P/y").ItemId;
    // All three renames are pended before one checkin, so tmp is a step inside the workspace and
    // not a path in history. Ids and contents move together: $/P/x ends with the id and the text
    // of y.
    t.Ws->PendRename("$/P/x", "$/P/tmp");
    t.Ws->PendRename("$/P/y", "$/P/x");
    t.Ws->PendRename("$/P/tmp", "$/P/y");
    t.Checkin("swap");
    EXPECT_EQ(t.Server->GetItem("$/P/x").ItemId, y);
    EXPECT_EQ(t.Server->GetItem("$/P/y").ItemId, x);
    EXPECT_EQ(t.Server->GetItem("$/P/x").DownloadContent(), "y");
}

TEST(ItemIdentity, DeleteGivesADeletionIdAndUndeleteBringsTheSameItemBack) {
    TestCollection t;
    t.Add("$/P/f.txt", "content");
    int id = t.Server->GetItem("$/P/f.txt").ItemId;
    int deleted = t.Delete("$/P/f.txt");

    EXPECT_THROW(t.Server->GetItem("$/P/f.txt"), ItemNotFoundException);
    auto gone =
        t.Server->GetItems("$/P/f.txt", VersionSpec::Latest(), RecursionType::None, DeletedState::Deleted);
    ASSERT_EQ(gone.size(), 1u);
    // The deletion id is the id of the changeset that deleted the item, so the value returned by
    // Delete can be used directly to find it.
    EXPECT_EQ(gone[0].DeletionId, deleted);
    EXPECT_EQ(gone[0].ItemId, id);
    EXPECT_EQ(t.Server->GetItem("$/P/f.txt", VersionSpec::Latest(), deleted).DownloadContent(), "content");

    // A new file at the path is a different item; the deleted one is still there by its deletion id.
    t.Add("$/P/f.txt", "new");
    EXPECT_NE(t.Server->GetItem("$/P/f.txt").ItemId, id);
    // Moves the new file away, which frees the path for the item that is brought back there.
    t.Rename("$/P/f.txt", "$/P/g.txt");

    // The path has held two items by now; the deletion id says which one is meant.
    t.Ws->PendUndelete("$/P/f.txt", deleted);
    int back = t.Checkin("undelete");
    auto item = t.Server->GetItem("$/P/f.txt");
    EXPECT_EQ(item.ItemId, id);
    EXPECT_EQ(item.DownloadContent(), "content");
    EXPECT_EQ(t.Server->GetChangeset(back).Changes[0].ChangeType, ChangeType::Undelete);
}

TEST(ItemIdentity, FolderRenameMovesChildrenAndRecordsTheirRenames) {
    TestCollection t;
    t.AddFolder("$/P/src");
    t.Add("$/P/src/a.txt", "a");
    t.Add("$/P/src/sub/b.txt", "b");
    int a = t.Server->GetItem("$/P/src/a.txt").ItemId;
    t.Ws->PendRename("$/P/src", "$/P/dst");
    // A child edited in the same changeset is pended at its new path.
    t.Ws->PendEdit("$/P/dst/a.txt");
    t.Write("$/P/dst/a.txt", "a2");
    int c = t.Checkin("move");

    EXPECT_EQ(t.Server->GetItem("$/P/dst/a.txt").ItemId, a);
    EXPECT_EQ(t.Server->GetItem("$/P/dst/a.txt").DownloadContent(), "a2");
    EXPECT_EQ(t.Server->GetItem("$/P/dst/sub/b.txt").DownloadContent(), "b");
    EXPECT_FALSE(t.Server->ServerItemExists("$/P/src/a.txt"));
    // Keyed by path, since the changeset also lists the old sides under $/P/src and the position
    // of a change is of no interest here.
    std::map<std::string, ChangeType> changes;
    for (const auto& ch : t.Server->GetChangeset(c).Changes)
        changes[ch.Item.ServerItem] = ch.ChangeType;
    EXPECT_EQ(changes["$/P/dst"], ChangeType::Rename);
    EXPECT_EQ(changes["$/P/dst/a.txt"], ChangeType::Rename | ChangeType::Edit);
    // No rename was pended for b.txt; its change comes from the rename of the folder two levels
    // up.
    EXPECT_EQ(changes["$/P/dst/sub/b.txt"], ChangeType::Rename);
    EXPECT_TRUE(std::filesystem::exists(t.Local("$/P/dst/sub/b.txt")));
}

TEST(ItemIdentity, FolderDeleteAndUndeleteTakeTheSubtree) {
    TestCollection t;
    t.Add("$/P/d/x.txt", "x");
    t.Add("$/P/d/e/y.txt", "y");
    int y = t.Server->GetItem("$/P/d/e/y.txt").ItemId;
    int del = t.Delete("$/P/d");
    // The four are the folders d and e and the files x.txt and y.txt. Afterwards a full listing of
    // $/P has one entry, the project itself.
    EXPECT_EQ(t.Server->GetChangeset(del).Changes.size(), 4u);
    EXPECT_TRUE(t.Server->GetItems("$/P", VersionSpec::Latest(), RecursionType::Full).size() == 1);
    // One undelete of the folder restores the subtree under the new name d2, and y.txt comes back
    // with its old id.
    t.Ws->PendUndelete("$/P/d", del, "$/P/d2");
    t.Checkin("back");
    EXPECT_EQ(t.Server->GetItem("$/P/d2/e/y.txt").ItemId, y);
    EXPECT_EQ(t.Server->GetItem("$/P/d2/e/y.txt").DownloadContent(), "y");
}

TEST(ItemIdentity, OneLevelListsTheFolderAndItsChildrenOnly) {
    TestCollection t;
    t.Add("$/P/a/b/c.txt", "c");
    t.Add("$/P/a/d.txt", "d");
    auto items = t.Server->GetItems("$/P/a", VersionSpec::Latest(), RecursionType::OneLevel);
    std::vector<std::string> paths;
    for (const auto& i : items)
        paths.push_back(i.ServerItem);
    // The file c.txt is two levels below $/P/a and is left out, while its folder b is listed.
    EXPECT_EQ(paths, (std::vector<std::string>{"$/P/a", "$/P/a/b", "$/P/a/d.txt"}));
    auto folders = t.Server->GetItems("$/P/a", VersionSpec::Latest(), RecursionType::OneLevel,
                                      DeletedState::Any, ItemType::Folder);
    // The folder asked for counts too: the two are $/P/a and $/P/a/b.
    EXPECT_EQ(folders.size(), 2u);
}

TEST(ItemIdentity, OneLevelHoldsAtTheRootInThePastAndForDeletedItems) {
    TestCollection t;
    t.Add("$/P/a/b/c.txt", "c");
    // At this changeset d.txt and b are still live and e.txt doesn't exist yet, which gives the
    // past listing its own expected result.
    int before = t.Add("$/P/a/d.txt", "d");
    t.Add("$/P/a/e.txt", "e");
    t.Delete("$/P/a/d.txt");
    t.Delete("$/P/a/b");
    struct Case {
        const char* Name;
        const char* Path;
        VersionSpec Version;
        DeletedState State;
        std::vector<std::string> Expected;
    };
    // The order of the paths is part of each expectation. Deleting b also deleted c.txt, but that
    // file lies two levels down and stays out of the listings. With deleted items alone, the live
    // folder $/P/a itself is missing from the result.
    const Case cases[] = {
        {"root", "$/", VersionSpec::Latest(), DeletedState::NonDeleted, {"$/", "$/P"}},
        {"an earlier changeset",
         "$/P/a",
         VersionSpec::Changeset(before),
         DeletedState::NonDeleted,
         {"$/P/a", "$/P/a/b", "$/P/a/d.txt"}},
        {"deleted ones only",
         "$/P/a",
         VersionSpec::Latest(),
         DeletedState::Deleted,
         {"$/P/a/b", "$/P/a/d.txt"}},
        {"live and deleted",
         "$/P/a",
         VersionSpec::Latest(),
         DeletedState::Any,
         {"$/P/a", "$/P/a/b", "$/P/a/d.txt", "$/P/a/e.txt"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<std::string> paths;
        for (const auto& i : t.Server->GetItems(c.Path, c.Version, RecursionType::OneLevel, c.State))
            paths.push_back(i.ServerItem);
        EXPECT_EQ(paths, c.Expected);
    }
    // A deleted item at its own path, without what lay below it.
    auto gone =
        t.Server->GetItems("$/P/a/b", VersionSpec::Latest(), RecursionType::None, DeletedState::Deleted);
    ASSERT_EQ(gone.size(), 1u);
    EXPECT_EQ(gone[0].ServerItem, "$/P/a/b");
}

TEST(ItemIdentity, PathsCompareIgnoringCase) {
    TestCollection t;
    t.Add("$/P/Readme.TXT", "r");
    // The lookup ignores case, but the result carries the spelling the item was stored with.
    EXPECT_EQ(t.Server->GetItem("$/p/README.txt").ServerItem, "$/P/Readme.TXT");
    t.Write("$/P/README.txt", "again");
    // A spelling that differs in case names the existing item, so it can't be added as a new one.
    EXPECT_THROW(t.Ws->PendAdd("$/P/README.txt"), ItemExistsException);
    // A case-only rename is a rename of the same item.
    t.Rename("$/P/Readme.TXT", "$/P/README.txt");
    EXPECT_EQ(t.Server->GetItem("$/P/readme.txt").ServerItem, "$/P/README.txt");
}

} // namespace
} // namespace vantrel::tfs
