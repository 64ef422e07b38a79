// Projects and views: kinds, base configurations, names shared by sibling views, folder paths.
#include "platform/starteam/tests/TestServer.h"

#include <gtest/gtest.h>

using namespace vantrel::starteam;
using namespace vantrel::starteam::testing;

namespace {

// Builds one view of each kind over the same file and checks them against a table. The file has
// revisions 1.0 and 1.1, so the dot notation shows which configuration a view really used.
TEST(Views, KindsAndBaseConfigurations) {
    TestServer srv;
    auto& b = srv.Build();
    int main = b.AddProject("P");
    b.Add(main, "f", "x");
    // Attached while f is at 1.0, before the edit below, so the views based on the label or on the
    // promotion state show 1.0 and the floating ones 1.1.
    b.AddLabel(main, {"Gold", "", false, false, false, std::nullopt});
    // The state points at the label Gold, so a view based on it resolves through that label: its
    // text reads "promotion state Test (label 1)".
    b.AddPromotionState(main, "Test", "Gold");
    b.Edit(main, "f", "y");
    b.AddView({main, "Branch", "", ViewType::BranchAll, {}});
    b.AddView({main, "OnShare", "", ViewType::BranchOnShare, {ConfigSpec::Kind::Label, {}, "Gold"}});
    b.AddView({main, "Ref", "", ViewType::Reference, {ConfigSpec::Kind::PromotionState, {}, "Test"}});
    b.AddView({main, "Blank", "", ViewType::Blank, {}});
    b.AddView(
        {main, "Then", "", ViewType::BranchAll, {ConfigSpec::Kind::Time, At("2020-01-01T00:00:02Z"), {}}});
    auto server = srv.LogOn();
    // The flags are compared as a whole vector, so their names and their order count as well as
    // their values.
    struct Row {
        const char* view;
        std::vector<std::pair<std::string, bool>> flags;
        std::string configuration;
        const char* dot; // of f, or "" when the view has none
    } rows[] = {
        {"P",
         {{"IsRoot", true},
          {"IsBranch", false},
          {"IsBranchAll", false},
          {"IsBranchOnShare", false},
          {"IsBranchNone", false},
          {"IsNonDerived", false}},
         "floating",
         "1.1"},
        {"Branch",
         {{"IsRoot", false},
          {"IsBranch", true},
          {"IsBranchAll", true},
          {"IsBranchOnShare", false},
          {"IsBranchNone", false},
          {"IsNonDerived", false}},
         "floating",
         "1.1"},
        {"OnShare",
         {{"IsRoot", false},
          {"IsBranch", true},
          {"IsBranchAll", false},
          {"IsBranchOnShare", true},
          {"IsBranchNone", false},
          {"IsNonDerived", false}},
         "label 1",
         "1.0"},
        {"Ref",
         {{"IsRoot", false},
          {"IsBranch", false},
          {"IsBranchAll", false},
          {"IsBranchOnShare", false},
          {"IsBranchNone", true},
          {"IsNonDerived", false}},
         "promotion state Test (label 1)",
         "1.0"},
        {"Blank",
         {{"IsRoot", false},
          {"IsBranch", false},
          {"IsBranchAll", false},
          {"IsBranchOnShare", false},
          {"IsBranchNone", true},
          {"IsNonDerived", true}},
         "floating",
         ""},
        {"Then",
         {{"IsRoot", false},
          {"IsBranch", true},
          {"IsBranchAll", true},
          {"IsBranchOnShare", false},
          {"IsBranchNone", false},
          {"IsNonDerived", false}},
         "time 2020-01-01T00:00:02.000Z",
         "1.0"},
    };
    for (const auto& row : rows) {
        auto view = ViewNamed(*server, "P", row.view);
        EXPECT_EQ(view.Flags(), row.flags) << row.view;
        EXPECT_EQ(view.BaseConfiguration().ToString(), row.configuration) << row.view;
        auto f = ItemAtPath(view, "f");
        // A view without the file yields an empty string, which matches the empty entry in the row
        // of the blank view.
        EXPECT_EQ(f ? f->DotNotation() : std::string(), row.dot) << row.view;
        // P is the root view and has no parent to ask for; the others were all derived from it.
        if (std::string(row.view) != "P") {
            EXPECT_EQ(view.ParentView()->Name(), "P") << row.view;
        }
    }
    EXPECT_TRUE(ViewNamed(*server, "P", "Ref").BaseConfiguration().IsPromotionStateBased());
    EXPECT_EQ(ViewNamed(*server, "P", "Then").BaseConfiguration().Time(), At("2020-01-01T00:00:02Z"));
}

TEST(Views, SiblingsOnlyKeepNamesApartAndLookUpTakesTheLowestId) {
    TestServer srv;
    auto& b = srv.Build();
    int main = b.AddProject("P");
    int a = b.AddView({main, "Dev", "", ViewType::BranchAll, {}});
    int other = b.AddView({main, "Other", "", ViewType::BranchAll, {}});
    // Has the same name as Dev apart from case, but sits under Other, so it is no sibling and is
    // allowed.
    int b2 = b.AddView({other, "dev", "", ViewType::BranchAll, {}});
    // Clashes with Dev under the same parent, since sibling names are compared without regard to
    // case.
    EXPECT_THROW(b.AddView({main, "DEV", "", ViewType::BranchAll, {}}), BuildError);
    auto server = srv.LogOn();
    auto views = server->Projects().FindByName("p")->Views();
    // P, Dev, Other and dev: the refused view left nothing behind.
    EXPECT_EQ(views.size(), 4u);
    // Both Dev and dev match this name; the one made first has the lower id and wins.
    EXPECT_EQ(views.FindByName("DEV")->ViewID(), a);
    EXPECT_EQ(views.FindByID(b2)->Name(), "dev");
    EXPECT_NE(a, b2);
    EXPECT_FALSE(views.FindByName("none"));
    EXPECT_FALSE(server->Projects().Get("p")); // exact look-up
    EXPECT_TRUE(server->Projects().Get("P"));
}

TEST(Folders, PathsNamesAndFollowingAParentRename) {
    TestServer srv;
    auto& b = srv.Build();
    int main = b.AddProject("P");
    b.Mkdir(main, "src");
    b.Mkdir(main, "src/lib");
    b.Add(main, "src/lib/x.c", "x");
    // Made before the renames, so that the copy has something to follow.
    b.AddView({main, "C", "", ViewType::BranchAll, {}});
    b.Rename(main, "src/lib/x.c", "y.c");
    // The empty path stands for the root folder. Its new name changes the folder paths below it,
    // while the view is still found as P.
    b.Rename(main, "", "Renamed Root");
    auto server = srv.LogOn();
    auto view = ViewNamed(*server, "P", "P");
    auto x = ItemAtPath(view, "src/lib/y.c");
    ASSERT_TRUE(x);
    // A hierarchy starts with the root folder's name, uses backslashes and ends with one; the
    // item's own name is left out.
    EXPECT_EQ(x->ParentFolderHierarchy(), "Renamed Root\\src\\lib\\");
    EXPECT_EQ(x->ParentFolder()->FolderHierarchy(), "Renamed Root\\src\\lib\\");
    // The root folder's history keeps each name it had.
    auto rootHistory = view.RootFolder().History();
    ASSERT_EQ(rootHistory.size(), 2u);
    // History is newest first, so index 1 holds the name from before the rename.
    EXPECT_EQ(rootHistory[1].Name(), "P");
    EXPECT_EQ(x->History().back().Name(), "x.c");
    // The floating copy follows the rename (a new revision), not being branched.
    auto copy = ItemAtPath(ViewNamed(*server, "P", "C"), "src/lib/y.c");
    ASSERT_TRUE(copy);
    // Creation is version 1 and the rename version 2. A rename makes a revision, unlike a move,
    // which adds just a location record.
    EXPECT_EQ(copy->ViewVersion(), 2);
    EXPECT_TRUE(view.FindFolder(x->ParentFolder()->ItemID()));
    // The id belongs to a file, so a search among folders finds nothing.
    EXPECT_FALSE(view.FindFolder(x->ItemID()));
    EXPECT_FALSE(view.FindItem(server->TypeForName(TypeNames::FILE), copy->ItemID())); // another view's
    EXPECT_FALSE(view.GetDisembodiedItem(copy->ItemID(), server->TypeForName(TypeNames::FILE)));
}

TEST(RecycleBin, ADeletedFolderKeepsItsContents) {
    TestServer srv;
    auto& b = srv.Build();
    int main = b.AddProject("P");
    b.Mkdir(main, "old");
    b.Add(main, "old/a", "a");
    b.Add(main, "keep", "k");
    // Dated far ahead so that a configuration time can be set between the additions and the
    // deletion.
    b.Delete(main, "old", When("2030-01-01T00:00:00Z"));
    auto server = srv.LogOn();
    auto view = ViewNamed(*server, "P", "P");
    EXPECT_FALSE(ItemAtPath(view, "old/a"));
    auto bin = view.RecycleBin();
    // Leaves just deleted items in the bin, which is why "keep" is missing from the root below.
    bin.SetIncludeActiveItems(false);
    auto root = bin.RootFolder();
    auto folders = root.SubFolders();
    ASSERT_EQ(folders.size(), 1u);
    EXPECT_TRUE(folders[0].IsDeleted());
    auto files = folders[0].GetItems(server->TypeForName(TypeNames::FILE));
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].Name(), "a");
    // The file was not deleted by itself; it carries the deletion time of the folder that took it
    // along.
    EXPECT_EQ(files[0].DeletedTime(), At("2030-01-01T00:00:00Z"));
    EXPECT_EQ(root.GetItems(server->TypeForName(TypeNames::FILE)).size(), 0u); // "keep" is active
    // Before the deletion a configuration shows both, live.
    View before(view, ViewConfiguration::CreateFromTime(At("2029-01-01T00:00:00Z")));
    auto a = ItemAtPath(before, "old/a");
    ASSERT_TRUE(a);
    EXPECT_FALSE(a->IsDeleted());
    EXPECT_TRUE(IsNoTime(a->DeletedTime()));
}

TEST(Store, AnotherSchemaVersionIsUnreadable) {
    TestServer srv;
    {
        // The inner block closes this connection before the log-on below reads the store.
        vantrel::core::SqliteDatabase db(srv.StoreFolder() + "/store.db", false);
        db.Execute("UPDATE meta SET value = '99' WHERE key = 'schema_version'");
    }
    // Built outside the try, so the exception checked here must come from LogOn and not from the
    // constructor.
    Server server(TestServer::Address, TestServer::Port);
    try {
        server.LogOn("admin", "secret");
        FAIL() << "logged on";
    } catch (const SDKRuntimeException& e) {
        // The kind of failure is carried by the inner exception, while the outer message names the
        // version that was found.
        EXPECT_EQ(e.InnerException().TypeName(), ErrorCodes::StoreUnreadable);
        EXPECT_NE(std::string(e.what()).find("schema version '99'"), std::string::npos) << e.what();
    }
}

} // namespace
