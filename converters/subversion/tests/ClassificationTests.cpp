// How the changed paths of a revision become classified items: kinds (as numbers, "R" for a
// recursive folder), previous paths and revisions, and the revision an undelete comes back from.
#include "converters/subversion/tests/AnalysisRig.h"

#include <gtest/gtest.h>

namespace vantrel::converters::subversion::test {
namespace {

using Lines = std::vector<std::string>;

struct Row {
    const char* What;
    int Revision;
    Lines Items;
};

void Check(const std::string& dump, std::vector<toolkit::VersionControlMapping> mappings,
           const std::vector<Row>& rows) {
    AnalysisRig rig(dump, std::move(mappings));
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.What) + " (r" + std::to_string(row.Revision) + ")");
        EXPECT_EQ(rig.Classified(row.Revision), row.Items);
    }
}

// Kinds: 1 Add, 2 Branch, 4 Delete, 8 Edit, 256 Rename, 264 Rename+Edit, 512 Undelete,
// 768 Rename+Undelete.
TEST(Classification, CopiesBecomeRecursiveBranchesAtTheirSourceRevision) {
    Check("copy-folder.dump", {Mapping("/trunk", "$/P/trunk"), Mapping("/branches", "$/P/branches")},
          {{"a copy of a mapped folder", 3, {"2R /branches/b1 <- /trunk@2"}},
           {"a copy edited in the same revision",
            5,
            {"2R /branches/b2 <- /branches/b1@4", "8 /branches/b2/a.txt"}},
           {"plain edits and adds", 4, {"8 /branches/b1/a.txt", "1 /branches/b1/d/new.txt"}}});
    Check("branch-older.dump", {Mapping("/trunk", "$/P/trunk"), Mapping("/branches", "$/P/branches")},
          {{"a branch from an older revision", 4, {"2R /branches/old <- /trunk@1"}}});
}

// mixed-branch.dump, revision 4: trunk@3 copied with a.txt and d replaced by their revision-1
// copies, b.txt edited, c.txt deleted and n.txt added, as a mixed-revision working copy commits;
// revision 6 replaces the branch by such a copy again.
TEST(Classification, ABranchFromAMixedRevisionWorkingCopyBranchesEachPartFromItsRevision) {
    Check("mixed-branch.dump", {Mapping("/trunk", "$/P/trunk"), Mapping("/branches", "$/P/branches")},
          {{"the branch",
            4,
            {"1 /branches/mix", "2 /branches/mix/a.txt <- /trunk/a.txt@1",
             "10 /branches/mix/b.txt <- /trunk/b.txt@3", "2R /branches/mix/d <- /trunk/d@1",
             "1 /branches/mix/n.txt"}},
           {"later edits in it", 5, {"8 /branches/mix/a.txt", "8 /branches/mix/d/f.txt"}},
           {"the branch replaced by another such copy: the difference of its contents",
            6,
            {"8 /branches/mix/a.txt", "8 /branches/mix/b.txt", "1 /branches/mix/c.txt",
             "8 /branches/mix/d/f.txt", "1 /branches/mix/d/h.txt", "4 /branches/mix/n.txt"}}});
}

// keywords.dump: url.txt expands HeadURL, rev.txt Rev, id.txt Id and Header; plain.txt names a
// keyword but has no keyword list until revision 5, which also adds new/loc.txt (URL) and takes
// id.txt's list away; revision 7 deletes new/ and replaces plain.txt by a file without a list;
// revision 9 branches a mixed-revision working copy (plain.txt from revision 5) and sets a list on
// the branch's rev.txt; revision 11 branches trunk and deletes, sets and adds inside the branch.
// Files branched one by one take every expanded keyword.
TEST(Classification, CopiesOfFilesWithExpandedKeywordsAreEdited) {
    Check("keywords.dump", {Mapping("/trunk", "$/P/trunk"), Mapping("/branches", "$/P/branches")},
          {{"a folder copy: only the location keywords change",
            2,
            {"2R /branches/b <- /trunk@1", "8 /branches/b/kw/id.txt", "8 /branches/b/kw/url.txt"}},
           {"a file copy", 3, {"10 /trunk/rev-copy.txt <- /trunk/kw/rev.txt@1"}},
           {"a file move", 4, {"264 /trunk/url2.txt <- /trunk/kw/url.txt@3"}},
           {"a later branch: keyword lists added, set on a file, removed from another",
            6,
            {"2R /branches/c <- /trunk@5", "8 /branches/c/kw/plain.txt", "8 /branches/c/new/loc.txt",
             "8 /branches/c/url2.txt"}},
           {"branches of trunk after a folder and a file with keywords went, and of the first branch",
            8,
            {"2R /branches/d <- /trunk@7", "8 /branches/d/url2.txt", "2R /branches/e <- /branches/b@2",
             "8 /branches/e/kw/id.txt", "8 /branches/e/kw/url.txt"}},
           {"a branch from a mixed-revision working copy: its parts' keywords too",
            9,
            {"1 /branches/f", "1 /branches/f/kw", "2 /branches/f/kw/id.txt <- /trunk/kw/id.txt@8",
             "10 /branches/f/kw/plain.txt <- /trunk/kw/plain.txt@5",
             "10 /branches/f/kw/rev.txt <- /trunk/kw/rev.txt@8",
             "10 /branches/f/rev-copy.txt <- /trunk/rev-copy.txt@8",
             "10 /branches/f/url2.txt <- /trunk/url2.txt@8"}},
           {"a branch whose keyword lists change in the same revision",
            11,
            {"2R /branches/h <- /trunk@10", "8 /branches/h/kw/id.txt", "1 /branches/h/new-in-h.txt",
             "4 /branches/h/url2.txt <- /trunk/url2.txt@10"}}});
}

TEST(Classification, ACopyAndTheDeletionOfItsSourceAreOneRename) {
    Check("rename.dump", {Mapping("/trunk", "$/P/trunk")},
          {{"a file", 2, {"256 /trunk/b.txt <- /trunk/a.txt@1"}},
           {"a folder", 3, {"256R /trunk/e <- /trunk/d@2"}},
           {"a folder with a changed child", 4, {"256R /trunk/m <- /trunk/e@3", "8 /trunk/m/f.txt"}},
           {"a file changed as it moves", 5, {"264 /trunk/c.txt <- /trunk/b.txt@4"}},
           {"only the case of the name", 6, {"264 /trunk/C.txt <- /trunk/c.txt@5"}}});
}

TEST(Classification, CopiesOfDeletedPathsBringThemBack) {
    Check("resurrect.dump", {Mapping("/trunk", "$/P/trunk")},
          {{"a file undeleted from before its deletion",
            5,
            {"512 /trunk/a.txt <- /trunk/a.txt@2 (deleted in 3)"}},
           {"a folder undeleted", 6, {"512R /trunk/d <- /trunk/d@3 (deleted in 4)"}},
           {"a deleted file brought back under another name",
            7,
            {"768 /trunk/h.txt <- /trunk/g.txt@3 (deleted in 4)"}},
           {"a file replaced by an older revision of itself", 8, {"8 /trunk/a.txt <- /trunk/a.txt@1"}}});
}

TEST(Classification, ReplacedFoldersBecomeTheChangesOfTheirContents) {
    Check("replace-folder.dump", {Mapping("/trunk", "$/P/trunk")},
          {{"replaced without a copy: what was there is deleted",
            2,
            {"4R /trunk/d/sub", "8 /trunk/d/x.txt", "4 /trunk/d/y.txt", "1 /trunk/d/z.txt"}},
           {"replaced by a copy from outside the mappings",
            3,
            {"1 /trunk/d/p.txt", "4 /trunk/d/x.txt", "4 /trunk/d/z.txt"}},
           {"a replaced file", 5, {"8 /trunk/d/p.txt"}}});
}

// kind-change.dump: /trunk/x a file in 1, replaced by a folder in 2; revisions 4 and 5 branch
// trunk from before and after the replace, each without x. Each copy and each delete inside one
// takes the kind x had at its source revision.
TEST(Classification, ACopyTakesTheKindItsSourceHadAtTheCopiedRevision) {
    Check("kind-change.dump", {Mapping("/trunk", "$/P/trunk"), Mapping("/branches", "$/P/branches")},
          {{"the file, copied from before the replace", 3, {"2 /trunk/y <- /trunk/x@1"}},
           {"deleted from a branch of before the replace: the file",
            4,
            {"2R /branches/old <- /trunk@1", "4 /branches/old/x <- /trunk/x@1"}},
           {"deleted from a branch of after it, once the file was looked up: the folder",
            5,
            {"2R /branches/new <- /trunk@4", "4R /branches/new/x <- /trunk/x@4"}},
           {"edits in the copies", 6, {"8 /branches/new/s.txt", "8 /trunk/y"}}});
}

TEST(Classification, CopiesAcrossTheMappingsEdgeAreAddsAndDeletes) {
    Check("outside.dump", {Mapping("/project/trunk", "$/P/trunk")},
          {{"a folder copied in", 2, {"1 /project/trunk/lib", "1 /project/trunk/lib/x.c"}},
           {"a copy out changes nothing mapped", 3, {}},
           {"a folder moved out", 4, {"4R /project/trunk/lib"}},
           {"a folder moved in and changed", 5, {"1 /project/trunk/lib3", "1 /project/trunk/lib3/x.c"}},
           {"a file moved in", 7, {"1 /project/trunk/b.txt <- /elsewhere/a.txt@6"}}});
}

TEST(Classification, AChangeAboveAMappedFolderIsTheSameChangeOfTheFolder) {
    Check("above-mapping.dump", {Mapping("/project/trunk", "$/P/trunk")},
          {{"its parent deleted", 2, {"4R /project/trunk"}},
           {"its parent copied back", 3, {"512R /project/trunk <- /project/trunk@1 (deleted in 2)"}},
           {"its parent replaced by a copy from outside",
            5,
            {"4 /project/trunk/a.txt", "1 /project/trunk/o.txt"}}});
}

TEST(Classification, PropertyChangesOfFoldersVanishAndOfFilesAreEdits) {
    Check("properties.dump", {Mapping("/trunk", "$/P/trunk")},
          {{"a file property", 2, {"8 /trunk/a.txt"}},
           {"a folder property", 4, {}},
           {"a symbolic link", 5, {"1 /trunk/link"}}});
}

} // namespace
} // namespace vantrel::converters::subversion::test

namespace vantrel::converters::subversion::test {
namespace {

TEST(RevisionFields, ARevisionWithoutAuthorOrDateKeepsOrderWithItsNeighbours) {
    // authors.dump: revision 2 has no author, revision 3 no date.
    AnalysisRig rig("authors.dump", {Mapping("/trunk", "$/P/trunk")});
    const auto second = rig.Engine->ConvertedChangeset(2).Changeset;
    const auto third = rig.Engine->ConvertedChangeset(3).Changeset;
    EXPECT_EQ(second->Author(), "");
    EXPECT_EQ(third->Author(), "alice");
    // The date of the nearest earlier revision that has one, 4 ms later.
    EXPECT_EQ(third->Date(), second->Date().AddMilliseconds(4));
    EXPECT_EQ(rig.Engine->FallbackRevisionDate(2),
              rig.Engine->ConvertedChangeset(1).Changeset->Date().AddMilliseconds(4));
}

} // namespace
} // namespace vantrel::converters::subversion::test

namespace vantrel::converters::subversion::test {
namespace {

// parent-copies.dump: copies inside a folder copied, brought back or moved in the same revision,
// from another place of that folder's source. Each keeps a kind the change handlers carry out,
// and nothing the parent brings is renamed away from under it.
TEST(Classification, CopiesFromElsewhereInsideACopiedFolderStayCopiesOfTheirOwnSource) {
    Check("parent-copies.dump", {Mapping("/trunk", "$/P/trunk"), Mapping("/branches", "$/P/branches")},
          {{"a folder brought back with copies of its own sub-folder and file",
            3,
            {"512R /trunk/d <- /trunk/d@1 (deleted in 2)", "2 /trunk/d/b.txt <- /trunk/d/a.txt@1",
             "2R /trunk/d/sub2 <- /trunk/d/sub@1"}},
           {"a branch with parts from elsewhere in the branched tree",
            4,
            {"2R /branches/b <- /trunk@3", "10 /branches/b/m/a.txt <- /trunk/d/a.txt@3",
             "2R /branches/b/m/sub <- /trunk/d/sub@3"}},
           {"a folder moved from an older revision while what it gained is copied out",
            6,
            {"256 /branches/b/z.txt <- /trunk/m/z.txt@5", "256R /trunk/n <- /trunk/m@4"}}});
}

// An item below a recursive folder whose previous path lies elsewhere in the folder's source
// (no repository read is needed for that case): every kind it is given has a change handler.
TEST(Classification, AnItemFromElsewhereInACopiedParentTakesAKindTheHandlersCarryOut) {
    using framework::CommonChangeKind;
    using framework::CommonItemType;
    AnalysisRig rig("parent-copies.dump",
                    {Mapping("/trunk", "$/P/trunk"), Mapping("/branches", "$/P/branches")});
    const auto kind = [](int value) { return static_cast<CommonChangeKind>(value); };
    const struct {
        const char* What;
        int Parent;
        int Item;
        int Expected;
    } rows[] = {
        {"a copy under a branch stays a branch", 2, 2, 2},
        {"an edited copy under a branch keeps its edit", 2, 10, 10},
        {"a case-only rename under a branch stays a rename (not Branch+Rename)", 2, 264, 264},
        {"a resurrection under a branch stays one", 2, 768, 768},
        {"a delete under a branch", 2, 260, 260},
        {"a copy under an undeleted folder stays a branch (not Undelete+Branch)", 512, 2, 2},
        {"an undelete under an undeleted folder is renamed from its old place", 512, 512, 768},
        {"an edited undelete keeps its edit", 512, 520, 776},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.What);
        auto parent = std::make_shared<SVNHistoryItem>();
        parent->SetName("/branches/b");
        parent->SetItemType(CommonItemType::Folder);
        parent->SetChangeKind(kind(row.Parent));
        parent->SetRecursive(true);
        parent->SetRevision("4");
        parent->SetPreviousRevision(
            SVNHistoryItem::MakePreviousRevision("/trunk", 3, CommonItemType::Folder));
        auto item = std::make_shared<SVNHistoryItem>();
        item->SetName("/branches/b/m/a.txt");
        item->SetItemType(CommonItemType::File);
        item->SetChangeKind(kind(row.Item));
        item->SetRevision("4");
        item->SetPreviousRevision(
            SVNHistoryItem::MakePreviousRevision("/trunk/d/a.txt", 3, CommonItemType::File));
        EXPECT_TRUE(rig.Engine->ApplyParentCopy(item, parent, kind(row.Parent)));
        EXPECT_EQ(framework::ToInt(item->ChangeKind()), row.Expected);
    }
}

} // namespace
} // namespace vantrel::converters::subversion::test
