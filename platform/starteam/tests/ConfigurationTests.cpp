// Views at a time and at a label, labels, the recycle bin and exact check-out bytes.
#include "platform/starteam/tests/TestServer.h"

#include <gtest/gtest.h>

#include <set>

using namespace vantrel::starteam;
using namespace vantrel::starteam::testing;

namespace {

std::set<std::string> Paths(const Folder& folder, const std::string& prefix = {}) {
    std::set<std::string> paths;
    const Type fileType(TypeNames::FILE, 31, {});
    for (auto& file : folder.GetItems(fileType))
        paths.insert(prefix + file.Name() + "@" + file.DotNotation());
    for (auto& sub : folder.SubFolders()) {
        paths.insert(prefix + sub.Name() + "/");
        for (auto& p : Paths(sub, prefix + sub.Name() + "/"))
            paths.insert(p);
    }
    return paths;
}

// t1 add d/a, d/b; t2 edit a; label L1 (view label); t3 move a to e; t4 delete b; t5 edit a.
class ChangingTree : public ::testing::Test {
protected:
    // The calls run in time order because a change may not be dated before the last one. Equal
    // times are accepted, as the two adds at 01:00 show.
    void SetUp() override {
        auto& b = srv.Build();
        main = b.AddProject("P", When("2024-01-01T00:00:00Z"));
        b.Mkdir(main, "d", When("2024-01-01T00:00:01Z"));
        b.Mkdir(main, "e", When("2024-01-01T00:00:02Z"));
        b.Add(main, "d/a", "a1", When("2024-01-01T01:00:00Z"));
        b.Add(main, "d/b", "b1", When("2024-01-01T01:00:00Z"));
        b.Edit(main, "d/a", "a2", When("2024-01-01T02:00:00Z"));
        // The first flag after the description is what parts the two labels: false here makes a
        // view label, true for R1 makes a revision label.
        label = b.AddLabel(main, {"L1", "first cut", false, false, false, std::nullopt},
                           When("2024-01-01T02:30:00Z"));
        revisionLabel =
            b.AddLabel(main, {"R1", "", true, false, false, std::nullopt}, When("2024-01-01T02:31:00Z"));
        // Must come before b is deleted, while "d/b" still names an item. Nothing else is attached
        // to R1, which the label tests below count on.
        b.Attach(main, "R1", "d/b");
        b.Move(main, "d/a", "e", When("2024-01-01T03:00:00Z"));
        b.Delete(main, "d/b", When("2024-01-01T04:00:00Z"));
        // The file is addressed as e/a because the move two steps earlier changed its path. The
        // move made no revision, so this edit takes it from 1.1 to 1.2.
        b.Edit(main, "e/a", "a3", When("2024-01-01T05:00:00Z"));
    }
    TestServer srv;
    int main = 0, label = 0, revisionLabel = 0;
};

TEST_F(ChangingTree, ConfigurationsShowTheTreeAsItWas) {
    auto server = srv.LogOn();
    auto view = ViewNamed(*server, "P", "P");
    struct Row {
        const char* name;
        ViewConfiguration configuration;
        std::set<std::string> expected;
    } rows[] = {
        {"before the files", ViewConfiguration::CreateFromTime(At("2024-01-01T00:30:00Z")), {"d/", "e/"}},
        {"deleted item before its deletion, moved one in its old folder",
         ViewConfiguration::CreateFromTime(At("2024-01-01T02:00:00Z")),
         {"d/", "e/", "d/a@1.1", "d/b@1.0"}},
        {"after the move",
         ViewConfiguration::CreateFromTime(At("2024-01-01T03:30:00Z")),
         {"d/", "e/", "e/a@1.1", "d/b@1.0"}},
        {"floating", ViewConfiguration(), {"d/", "e/", "e/a@1.2"}},
        {"view label", ViewConfiguration::CreateFromLabel(label), {"d/", "e/", "d/a@1.1", "d/b@1.0"}},
        {"revision label", ViewConfiguration::CreateFromLabel(revisionLabel), {"d/b@1.0"}},
    };
    for (const auto& row : rows) {
        View configured(view, row.configuration);
        auto paths = Paths(configured.RootFolder());
        // Folders are dropped from both sides, so only files decide a row. The revision label row
        // lists no folders, and whether such a configuration shows them is left open.
        paths.erase("d/");
        paths.erase("e/");
        auto expected = row.expected;
        expected.erase("d/");
        expected.erase("e/");
        EXPECT_EQ(paths, expected) << row.name;
    }
}

TEST_F(ChangingTree, LabelsTellTheirKindAndWhatTheyHold) {
    auto server = srv.LogOn();
    auto view = ViewNamed(*server, "P", "P");
    auto labels = view.Labels();
    // Fatal on purpose, since the lines below index both labels without another check.
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_EQ(labels[0].Name(), "L1");
    EXPECT_TRUE(labels[0].IsViewLabel());
    EXPECT_EQ(labels[0].Description(), "first cut");
    EXPECT_TRUE(IsNoTime(labels[0].RevisionTime()));
    EXPECT_TRUE(labels[1].IsRevisionLabel());
    EXPECT_TRUE(labels[1].IsModified());
    auto a = ItemAtPath(view, "e/a");
    // A path look-up cannot find the deleted b, so its id is worked out: b was added straight
    // after a and has the next item id. Adding another item between the two in SetUp would break
    // this.
    auto disembodiedB = view.GetDisembodiedItem(a->ItemID() + 1, server->TypeForName(TypeNames::FILE));
    ASSERT_TRUE(disembodiedB);
    EXPECT_TRUE(disembodiedB->IsDeleted());
    EXPECT_EQ(disembodiedB->DeletedTime(), At("2024-01-01T04:00:00Z"));
    // Both ids go in and only b's comes back, because R1 was attached to b alone.
    EXPECT_EQ(labels[1].GetLabeledItemIDs({a->ItemID(), disembodiedB->ItemID()}),
              std::vector<int>{disembodiedB->ItemID()});
    // L1 was made at 02:30, after the edit to 1.1 and before the one to 1.2, so it picks 1.1 from
    // the history even though the file has since moved to e.
    auto labelled = a->GetFromHistoryByLabelID(label);
    ASSERT_TRUE(labelled);
    EXPECT_EQ(labelled->DotNotation(), "1.1");
    // A label the item does not carry gives an empty result, not an exception.
    EXPECT_FALSE(a->GetFromHistoryByLabelID(revisionLabel));
    EXPECT_EQ(a->AttachedLabels().size(), 1u);
}

TEST_F(ChangingTree, TheRecycleBinHoldsDeletedItemsInTheirLastFolder) {
    auto server = srv.LogOn();
    auto view = ViewNamed(*server, "P", "P");
    auto bin = view.RecycleBin();
    // Leaves only deleted items, so e/a is absent. The folders still appear, even e, which holds
    // no deleted file, and here they are part of the comparison.
    bin.SetIncludeActiveItems(false);
    auto paths = Paths(bin.RootFolder());
    EXPECT_EQ(paths, (std::set<std::string>{"d/", "e/", "d/b@1.0"}));
    auto b = ItemAtPath(view, "d/b");
    EXPECT_FALSE(b);
    // An id that no item has gives an empty result as well.
    EXPECT_FALSE(view.GetDisembodiedItem(99999, server->TypeForName(TypeNames::FILE)));
}

TEST(Checkout, GivesTheExactBytes) {
    TestServer srv;
    auto& b = srv.Build();
    int main = b.AddProject("P");
    // The length is passed because the text starts with a zero byte, at which a plain C string
    // would end and leave nothing. The CR LF pair would show a conversion of line ends.
    std::string binary("\0\x01\xff\r\n\x80", 6);
    std::string large(70 * 1024 + 3, 'x');
    // The pattern repeats only after 251 bytes, which divides no power of two, so a lost, doubled
    // or swapped block of such a size would change the content. The size, 71683 bytes, is no round
    // number either.
    for (std::size_t i = 0; i < large.size(); ++i)
        large[i] = static_cast<char>(i * 7 % 251);
    struct Row {
        const char* name;
        std::string bytes;
    } rows[] = {
        {"empty.txt", ""}, {"binary.bin", binary}, {"large.dat", large}, {"Grüße 名前.txt", "unicode"}};
    for (const auto& row : rows)
        b.Add(main, row.name, row.bytes);
    auto server = srv.LogOn();
    auto view = ViewNamed(*server, "P", "P");
    for (const auto& row : rows) {
        auto item = ItemAtPath(view, row.name);
        ASSERT_TRUE(item) << row.name;
        // The test does not make out/deep or out2, so both ways of checking out have to create the
        // folders of their target.
        std::string target = srv.Folder() + "/out/deep/" + row.name;
        File(*item).CheckoutByVersion(target, 1, 3, true, true, true);
        EXPECT_EQ(vantrel::core::ReadFile(target), row.bytes) << row.name;
        std::string second = srv.Folder() + "/out2/" + row.name;
        CheckoutManager(view).CheckoutTo(File(*item), second);
        EXPECT_EQ(vantrel::core::ReadFile(second), row.bytes) << row.name;
    }
}

TEST(Users, NamesAndAccounts) {
    TestServer srv;
    auto& b = srv.Build();
    // A user without a log-on name or account: the name can still be looked up, but the search for
    // an account comes back empty.
    int noAccount = b.AddUser({"", "Old Timer", "", false, false});
    auto server = srv.LogOn();
    EXPECT_EQ(server->GetUser(srv.Ann).Name(), "Ann Author");
    EXPECT_EQ(server->GetUser(noAccount).Name(), "Old Timer");
    // An unknown user id gives an empty name and does not raise.
    EXPECT_EQ(server->GetUser(4242).Name(), "");
    auto account = server->Administration().FindUserAccount(srv.Ann);
    ASSERT_TRUE(account);
    EXPECT_EQ(account->LogOnName(), "ann");
    EXPECT_FALSE(server->Administration().FindUserAccount(noAccount));
    // Ann is refused even for her own account, so the check is on who asks and not on whose
    // account is wanted.
    auto plain = srv.LogOn("ann", "ann-pw");
    try {
        plain->Administration().FindUserAccount(srv.Ann);
        FAIL() << "no administrator";
    } catch (const ServerException& e) {
        EXPECT_EQ(e.ErrorCode(), ErrorCodes::AccessDenied);
    }
}

} // namespace
