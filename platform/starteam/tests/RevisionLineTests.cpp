// Revision lines, view-derived copies, branching on change and shares.
#include "platform/starteam/tests/TestServer.h"

#include <gtest/gtest.h>

using namespace vantrel::starteam;
using namespace vantrel::starteam::testing;

namespace {

// One row of an item's history in plain values, so that a whole line can be written out as a table
// and compared row by row.
struct Revision {
    std::string Dot;
    int ViewVersion;
    std::string Name;
    std::string Comment;
};

// Copies History() in the order it returns, which is newest first: row 0 is the tip and the last
// row is revision 1.0.
std::vector<Revision> Lines(const Item& item) {
    std::vector<Revision> revisions;
    for (auto& r : item.History())
        revisions.push_back({r.DotNotation(), r.ViewVersion(), r.Name(), r.Comment()});
    return revisions;
}

// Main: a.txt 1.0, 1.1; Child (branching) made after 1.1; then a child edit (branches 1.1.1.0),
// a main edit (1.2) the child no longer follows, a second child edit (1.1.1.1).
class BranchingHistory : public ::testing::Test {
protected:
    // Leaves a.txt at 1.1 with two views derived from main and no edits in either; the tests add
    // those themselves. The builder refuses a change dated before the previous one, so a test's
    // own changes must be dated from 2024-01-02T00:00:01Z on.
    void SetUp() override {
        auto& b = srv.Build();
        main = b.AddProject("Proj", When("2024-01-01T10:00:00Z"));
        b.Mkdir(main, "src", When("2024-01-01T10:00:01Z"));
        b.Add(main, "src/a.txt", "one", When("2024-01-01T10:00:02Z", "first"));
        b.Edit(main, "src/a.txt", "two", When("2024-01-01T10:00:03Z", "second"));
        // The empty configuration at the end makes the view floating: items it has not branched
        // keep following main.
        child = b.AddView({main, "Child", "a branch", ViewType::BranchAll, {}}, When("2024-01-02T00:00:00Z"));
        reference = b.AddView({main, "Ref", "", ViewType::Reference, {}}, When("2024-01-02T00:00:01Z"));
    }
    TestServer srv;
    int main = 0, child = 0, reference = 0;
};

TEST_F(BranchingHistory, ACopyFollowsItsParentUntilItBranches) {
    auto& b = srv.Build();
    b.Edit(main, "src/a.txt", "three", When("2024-01-03T00:00:00Z", "main after branch"));
    {
        // This session ends with the block. The edits below are made after it, and a new log-on
        // then reads their result.
        auto server = srv.LogOn();
        auto copy = ItemAtPath(ViewNamed(*server, "Proj", "Child"), "src/a.txt");
        ASSERT_TRUE(copy);
        // Floating and not branched yet: it sees the parent's third revision.
        EXPECT_EQ(copy->DotNotation(), "1.2");
        // View versions count from 1 along the line the item shows, so 1.0, 1.1 and 1.2 are
        // versions 1, 2 and 3.
        EXPECT_EQ(copy->ViewVersion(), 3);
        auto original = ItemAtPath(ViewNamed(*server, "Proj", "Proj"), "src/a.txt");
        EXPECT_NE(copy->ItemID(), original->ItemID());
        EXPECT_EQ(copy->ObjectID(), original->ObjectID());
    }
    // The copy stands at 1.2 when this edit comes, so its branch starts there as 1.2.1.0. Main's
    // next edit becomes 1.3 on its own line, and the second child edit becomes 1.2.1.1.
    b.Edit(child, "src/a.txt", "child one", When("2024-01-04T00:00:00Z", "child edit"));
    b.Edit(main, "src/a.txt", "four", When("2024-01-05T00:00:00Z", "main again"));
    b.Edit(child, "src/a.txt", "child two", When("2024-01-06T00:00:00Z", "child again"));
    auto server = srv.LogOn();
    auto copy = ItemAtPath(ViewNamed(*server, "Proj", "Child"), "src/a.txt");
    auto original = ItemAtPath(ViewNamed(*server, "Proj", "Proj"), "src/a.txt");
    std::vector<Revision> expectedChild{{"1.2.1.1", 5, "a.txt", "child again"},
                                        {"1.2.1.0", 4, "a.txt", "child edit"},
                                        {"1.2", 3, "a.txt", "main after branch"},
                                        {"1.1", 2, "a.txt", "second"},
                                        {"1.0", 1, "a.txt", "first"}};
    auto lines = Lines(*copy);
    // Stops the test on a mismatch, because the loop indexes both vectors by the same i.
    ASSERT_EQ(lines.size(), expectedChild.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].Dot, expectedChild[i].Dot) << i;
        EXPECT_EQ(lines[i].ViewVersion, expectedChild[i].ViewVersion) << i;
        EXPECT_EQ(lines[i].Comment, expectedChild[i].Comment) << i;
    }
    EXPECT_EQ(original->DotNotation(), "1.3");
    EXPECT_EQ(original->ViewVersion(), 4);
    // Branching gave the copy an object of its own, while the root object still ties both lines to
    // their common origin.
    EXPECT_NE(copy->ObjectID(), original->ObjectID());
    EXPECT_EQ(copy->RootObjectID(), original->RootObjectID());
    // VIEW_ID tells where each revision was made.
    auto history = copy->History();
    // Index 0 is "child again", made in Child. Index 2 is 1.2, made in main and shown through the
    // copy as inherited history.
    EXPECT_EQ(history[0].Get(PropertyNames::VIEW_ID).AsNumber(), child);
    EXPECT_EQ(history[2].Get(PropertyNames::VIEW_ID).AsNumber(), main);
    // Exact bytes of each version through the copy.
    std::string target = srv.Folder() + "/out/a.txt";
    File(*copy).CheckoutByVersion(target, 4, 3, true, false, false);
    EXPECT_EQ(vantrel::core::ReadFile(target), "child one");
    File(*copy).CheckoutByVersion(target, 2, 3, true, false, false);
    EXPECT_EQ(vantrel::core::ReadFile(target), "two");
}

TEST_F(BranchingHistory, AReferenceViewEditsItsParentsObject) {
    // A reference view does not branch, so this edit extends main's own line from 1.1 to 1.2.
    // VIEW_ID still names the reference view, because it records where the edit was made and not
    // who owns the line.
    srv.Build().Edit(reference, "src/a.txt", "via reference", When("2024-01-03T00:00:00Z", "ref edit"));
    auto server = srv.LogOn();
    auto original = ItemAtPath(ViewNamed(*server, "Proj", "Proj"), "src/a.txt");
    EXPECT_EQ(original->DotNotation(), "1.2");
    EXPECT_EQ(original->Comment(), "ref edit");
    EXPECT_EQ(original->Get(PropertyNames::VIEW_ID).AsNumber(), reference);
}

TEST_F(BranchingHistory, LocationRecordsOfACopyBeginWithItsParents) {
    auto& b = srv.Build();
    b.Mkdir(main, "lib", When("2024-01-03T00:00:00Z"));
    // Moves the item in main after Child was made. A move adds a location record but no revision,
    // so the view version stays at 2.
    b.Move(main, "src/a.txt", "lib", When("2024-01-04T00:00:00Z"));
    auto server = srv.LogOn();
    auto original = ItemAtPath(ViewNamed(*server, "Proj", "Proj"), "lib/a.txt");
    ASSERT_TRUE(original);
    // Records come newest first: index 0 is the move and index 1 the creation in src.
    auto records = original->ItemRevisions();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].Time, At("2024-01-04T00:00:00Z"));
    EXPECT_EQ(records[0].BranchFlag, 0);
    // The move made no revision.
    EXPECT_EQ(original->ViewVersion(), 2);
    // The child's copy stayed where it was, and its records begin with the parent's creation.
    auto copy = ItemAtPath(ViewNamed(*server, "Proj", "Child"), "src/a.txt");
    ASSERT_TRUE(copy);
    // The copy has one record from its own view, flagged as a branch although its content has not
    // branched yet, followed by main's creation record. Main's later move is not among them.
    auto copyRecords = copy->ItemRevisions();
    ASSERT_EQ(copyRecords.size(), 2u);
    EXPECT_EQ(copyRecords[0].ViewID, child);
    EXPECT_EQ(copyRecords[0].BranchFlag, 1);
    EXPECT_TRUE(IsNoTime(copyRecords[0].ObjectTime)); // floating
    EXPECT_EQ(copyRecords[1].ViewID, main);
    EXPECT_EQ(copyRecords[1].Time, At("2024-01-01T10:00:02Z"));
}

TEST_F(BranchingHistory, NewParentItemsAppearInAFloatingChildOnly) {
    auto& b = srv.Build();
    // The configuration time lies between the creation of a.txt at 10:00:02 and its edit at
    // 10:00:03, so the view is fixed on revision 1.0. It also predates new.txt, which therefore
    // stays out of this view but shows up in the floating Child.
    int pinned = b.AddView({main, "Pinned", "", ViewType::BranchAll,
                            ConfigSpec{ConfigSpec::Kind::Time, At("2024-01-01T10:00:02.500Z"), {}}},
                           When("2024-01-03T00:00:00Z"));
    b.Add(main, "src/new.txt", "n", When("2024-01-04T00:00:00Z"));
    auto server = srv.LogOn();
    EXPECT_TRUE(ItemAtPath(ViewNamed(*server, "Proj", "Child"), "src/new.txt"));
    EXPECT_FALSE(ItemAtPath(ViewNamed(*server, "Proj", "Pinned"), "src/new.txt"));
    auto pinnedCopy = ItemAtPath(ViewNamed(*server, "Proj", "Pinned"), "src/a.txt");
    ASSERT_TRUE(pinnedCopy);
    EXPECT_EQ(pinnedCopy->DotNotation(), "1.0"); // the revision of the configuration time
    auto records = pinnedCopy->ItemRevisions();
    // The object time is that of the revision picked, 10:00:02, and not the 10:00:02.500 that was
    // asked for.
    EXPECT_EQ(records[0].ObjectTime, At("2024-01-01T10:00:02Z"));
    EXPECT_EQ(ViewNamed(*server, "Proj", "Pinned").ViewID(), pinned);
}

TEST(Ids, ComeFromOneCounterPerKindAndTheRootFolderOfADerivedViewComesFirst) {
    TestServer srv;
    auto& b = srv.Build();
    int main = b.AddProject("P");
    int folder = b.Mkdir(main, "d");
    int file = b.Add(main, "d/f", "x");
    int child = b.AddView({main, "C", "", ViewType::BranchAll, {}});
    auto server = srv.LogOn();
    auto view = ViewNamed(*server, "P", "C");
    EXPECT_EQ(view.ViewID(), child);
    // The file was the last item made before the view, so the derived root folder takes the very
    // next item id. The copies of main's items get theirs after it.
    EXPECT_EQ(view.RootFolder().ItemID(), file + 1);
    auto copy = ItemAtPath(view, "d/f");
    EXPECT_GT(copy->ItemID(), view.RootFolder().ItemID());
    // Folders and files draw on the same item counter: a file added right after a folder gets the
    // next number.
    EXPECT_EQ(folder + 1, file);
}

TEST(SameMillisecond, SeveralRevisionsKeepTheirOrder) {
    TestServer srv;
    auto& b = srv.Build();
    // With a step of 0, changes that carry no time of their own all land on the same instant. The
    // order of the history must then come from something other than the time.
    b.SetStep(0);
    int main = b.AddProject("P", When("2024-03-01T00:00:00Z"));
    b.Add(main, "f", "1", Change{{}, {}, "r1"});
    b.Edit(main, "f", "2", Change{{}, {}, "r2"});
    b.Edit(main, "f", "3", Change{{}, {}, "r3"});
    auto server = srv.LogOn();
    auto item = ItemAtPath(ViewNamed(*server, "P", "P"), "f");
    auto history = item->History();
    ASSERT_EQ(history.size(), 3u);
    EXPECT_EQ(history[0].Comment(), "r3");
    EXPECT_EQ(history[2].Comment(), "r1");
    EXPECT_EQ(history[0].ModifiedTime(), history[2].ModifiedTime());
    // A change dated before the previous one is refused.
    EXPECT_THROW(b.Edit(main, "f", "4", When("2024-02-01T00:00:00Z")), BuildError);
}

TEST(Shares, FollowOneLineUntilABranchOnChangeShareBranches) {
    TestServer srv;
    auto& b = srv.Build();
    int main = b.AddProject("P");
    b.Mkdir(main, "a");
    b.Mkdir(main, "b");
    b.Mkdir(main, "c");
    b.Add(main, "a/f", "1");
    // The last argument decides whether the new share branches when it is changed: the one in b
    // does not, the one in c does.
    b.Share(main, "a/f", main, "b", false);
    b.Share(main, "a/f", main, "c", true);
    b.Edit(main, "b/f", "2", Change{{}, {}, "through the share"});
    b.Edit(main, "c/f", "3", Change{{}, {}, "branches"});
    auto server = srv.LogOn();
    auto view = ViewNamed(*server, "P", "P");
    auto a = ItemAtPath(view, "a/f"), bb = ItemAtPath(view, "b/f"), c = ItemAtPath(view, "c/f");
    EXPECT_EQ(a->DotNotation(), "1.1");
    EXPECT_EQ(bb->DotNotation(), "1.1");
    EXPECT_EQ(a->ObjectID(), bb->ObjectID());
    EXPECT_EQ(c->DotNotation(), "1.1.1.0");
    EXPECT_NE(c->ObjectID(), a->ObjectID());
    // Lists the three places of the file, including c, which has branched away. The related flag
    // is set just for the item that was asked.
    auto references = a->References();
    ASSERT_EQ(references.size(), 3u);
    for (const auto& reference : references)
        EXPECT_EQ(reference.IsRelated, reference.ItemID == a->ItemID()) << reference.ItemID;
}

} // namespace

namespace {

TEST(BranchOnShare, OnlyFlaggedCopiesBranch) {
    TestServer srv;
    auto& b = srv.Build();
    int main = b.AddProject("P");
    b.Mkdir(main, "d");
    b.Add(main, "d/plain", "1");
    b.Add(main, "d/flagged", "1");
    int view = b.AddView({main, "S", "", ViewType::BranchOnShare, {}});
    b.Mkdir(view, "own");
    // Shares the file within the derived view with branching on change switched on. The copy left
    // in d keeps the view's default, which is not to branch.
    b.Share(view, "d/flagged", view, "own", true);
    // Goes through to main's object and makes its 1.1. The next edit, through the flagged share,
    // leaves that file's 1.0 alone in both views and opens 1.0.1.0.
    b.Edit(view, "d/plain", "2", Change{{}, {}, "plain edit"});
    b.Edit(view, "own/flagged", "2", Change{{}, {}, "flagged edit"});
    auto server = srv.LogOn();
    auto mainView = ViewNamed(*server, "P", "P");
    auto shareView = ViewNamed(*server, "P", "S");
    // The unflagged copy edited its parent's object; the flagged share branched.
    EXPECT_EQ(ItemAtPath(mainView, "d/plain")->Comment(), "plain edit");
    EXPECT_EQ(ItemAtPath(shareView, "d/plain")->DotNotation(), "1.1");
    EXPECT_EQ(ItemAtPath(shareView, "own/flagged")->DotNotation(), "1.0.1.0");
    EXPECT_EQ(ItemAtPath(shareView, "d/flagged")->DotNotation(), "1.0");
    EXPECT_EQ(ItemAtPath(mainView, "d/flagged")->DotNotation(), "1.0");
}

} // namespace
