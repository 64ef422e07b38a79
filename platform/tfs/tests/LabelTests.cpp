/*
 * Exercises version control labels against a real test collection: creating them, querying,
 * merging and replacing their items, unlabelling, deleting and paging through their contents. Most
 * tests build the same small two-project tree, label parts of it, and compare what comes back as
 * "path@changeset" strings, so one comparison covers the items, their versions and their order.
 * The paging tests pass the last item read as the cursor for the next page. The last two tests go
 * below the public calls to the SQLite store, one to check the query plan of a page and one to put
 * a database back into an earlier schema before reopening it.
 */
#include "platform/tfs/tests/TestCollection.h"

#include "platform/core/ServerPath.h"
#include "platform/tfs/detail/Schema.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace vantrel::tfs {
namespace {

using testing::TestCollection;

LabelItemSpec Spec(const std::string& path, RecursionType recursion,
                   VersionSpec version = VersionSpec::Latest()) {
    return {{path, recursion, 0}, version, false};
}

std::vector<std::string> Paths(const std::vector<Item>& items) {
    std::vector<std::string> paths;
    for (const auto& i : items)
        paths.push_back(i.ServerItem + "@" + std::to_string(i.ChangesetId));
    return paths;
}

// Every item of a label, read `size` at a time.
std::vector<Item> ReadInPages(const VersionControlServer& s, const std::string& name,
                              const std::string& scope, int size) {
    std::vector<Item> read;
    for (;;) {
        // The cursor is the path and item id of the last item read; an empty path with id 0 starts
        // at the beginning.
        const auto page =
            read.empty() ? s.QueryLabelItems(name, scope, {}, 0, size)
                         : s.QueryLabelItems(name, scope, read.back().ServerItem, read.back().ItemId, size);
        read.insert(read.end(), page.begin(), page.end());
        // A short page ends the reading. When the item count is a multiple of `size`, one more
        // call returns an empty page: 4 items at size 2 take three calls. `size` must be above 0,
        // since an empty page is not shorter than 0 and the loop would not end.
        if (page.size() < static_cast<std::size_t>(size))
            return read;
    }
}

// The order of the check-ins matters. a.txt is added directly before d/b.txt, so its first version
// is c1 - 1, and it is edited only after c1. Labelling at c1 therefore catches "a", while
// labelling the latest version catches "a2" at c2. The second project gives tests a scope that $/P
// labels must not show up in.
struct LabelledTree {
    TestCollection t;
    int c1, c2;
    LabelledTree() {
        t.Server->CreateTeamProject("Q");
        t.Add("$/P/a.txt", "a");
        c1 = t.Add("$/P/d/b.txt", "b");
        c2 = t.Edit("$/P/a.txt", "a2");
        t.Add("$/Q/q.txt", "q");
    }
};

TEST(Labels, DefaultScopeIsTheTeamProjectAndOneNameMayExistPerScope) {
    LabelledTree l;
    auto& s = *l.t.Server;
    // With no scope given, the label takes the team project of its items, here $/P. Labelling at
    // c1 leaves out the later edit of a.txt.
    auto r = s.CreateLabel({"REL", {}, {}, "first"},
                           {Spec("$/P", RecursionType::Full, VersionSpec::Changeset(l.c1))},
                           LabelChildOption::Replace);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].Scope, "$/P");
    // The same name is accepted again because this item puts the label in $/Q.
    s.CreateLabel({"REL", {}, {}, "second"}, {Spec("$/Q/q.txt", RecursionType::None)},
                  LabelChildOption::Replace);

    EXPECT_EQ(s.QueryLabels("REL", {}, {}, false).size(), 2u);
    // The name matches whatever its case, and a scope below the label's own still finds it: $/P/d
    // lies under $/P.
    auto inP = s.QueryLabels("rel", "$/P/d", {}, true);
    ASSERT_EQ(inP.size(), 1u);
    EXPECT_EQ(inP[0].Scope, "$/P");
    EXPECT_EQ(inP[0].OwnerName, "VANTREL\\migrator");
    EXPECT_EQ(Paths(inP[0].Items), (std::vector<std::string>{"$/P@2", "$/P/a.txt@" + std::to_string(l.c1 - 1),
                                                             "$/P/d@" + std::to_string(l.c1),
                                                             "$/P/d/b.txt@" + std::to_string(l.c1)}));
    // Reading by label gives the labelled version, although the latest content is "a2".
    EXPECT_EQ(s.GetItem("$/P/a.txt", VersionSpec::Label("REL", "$/P")).DownloadContent(), "a");
}

TEST(Labels, QueryFiltersByPatternOwnerAndFilterItem) {
    LabelledTree l;
    auto& s = *l.t.Server;
    l.t.Collection->GetIdentityManagementService().AddIdentity("CORP\\bob");
    s.CreateLabel({"v1.0", "bob", {}, {}}, {Spec("$/P/a.txt", RecursionType::None)}, LabelChildOption::Merge);
    s.CreateLabel({"v1.1", {}, {}, {}}, {Spec("$/P/d", RecursionType::Full)}, LabelChildOption::Merge);
    s.CreateLabel({"other", {}, {}, {}}, {Spec("$/P/d", RecursionType::Full)}, LabelChildOption::Merge);
    EXPECT_EQ(s.QueryLabels("v1.*", {}, {}, false).size(), 2u);
    EXPECT_EQ(s.QueryLabels("v1.?", {}, "bob", false).size(), 1u);
    // The last argument keeps labels that hold that item. v1.1 and other contain $/P/d; v1.0 holds
    // only a.txt and drops out.
    EXPECT_EQ(s.QueryLabels("*", "$/P", {}, false, "$/P/d").size(), 2u);
    EXPECT_EQ(s.QueryLabels("*", "$/Q", {}, false).size(), 0u);
}

TEST(Labels, MergeAddsAndMovesItemsReplaceStartsOver) {
    LabelledTree l;
    auto& s = *l.t.Server;
    s.CreateLabel({"L", {}, {}, {}}, {Spec("$/P/a.txt", RecursionType::None, VersionSpec::Changeset(l.c1))},
                  LabelChildOption::Merge);
    // The second merge adds b.txt and moves a.txt from its version as of c1 to the latest, c2,
    // rather than holding it twice.
    s.CreateLabel({"L", {}, {}, {}},
                  {Spec("$/P/d/b.txt", RecursionType::None), Spec("$/P/a.txt", RecursionType::None)},
                  LabelChildOption::Merge);
    auto items = s.QueryLabels("L", {}, {}, true)[0].Items;
    EXPECT_EQ(Paths(items), (std::vector<std::string>{"$/P/a.txt@" + std::to_string(l.c2),
                                                      "$/P/d/b.txt@" + std::to_string(l.c1)}));
    // Replace drops a.txt because the new request does not name it.
    s.CreateLabel({"L", {}, {}, {}}, {Spec("$/P/d/b.txt", RecursionType::None)}, LabelChildOption::Replace);
    EXPECT_EQ(s.QueryLabels("L", {}, {}, true)[0].Items.size(), 1u);
}

TEST(Labels, UnlabelAndDeleteAndTheirFailures) {
    LabelledTree l;
    auto& s = *l.t.Server;
    s.CreateLabel({"L", {}, {}, {}}, {Spec("$/P", RecursionType::Full)}, LabelChildOption::Merge);
    // Full recursion takes out both the folder d and d/b.txt, leaving two of the four labelled
    // items.
    s.UnlabelItem("L", {}, {{"$/P/d", RecursionType::Full, 0}}, VersionSpec::Latest());
    EXPECT_EQ(Paths(s.QueryLabels("L", {}, {}, true)[0].Items),
              (std::vector<std::string>{"$/P@2", "$/P/a.txt@" + std::to_string(l.c2)}));
    EXPECT_THROW(s.UnlabelItem("nope", {}, {{"$/P", RecursionType::None, 0}}, VersionSpec::Latest()),
                 LabelNotFoundException);
    EXPECT_EQ(s.DeleteLabel("L", "$/P").size(), 1u);
    EXPECT_THROW(s.DeleteLabel("L", "$/P"), LabelNotFoundException);
}

TEST(Labels, LabelFailuresHaveTheirOwnTypes) {
    LabelledTree l;
    auto& s = *l.t.Server;
    l.t.Collection->GetIdentityManagementService().AddIdentity("CORP\\bob");
    s.CreateLabel({"L", "bob", {}, {}}, {Spec("$/P/a.txt", RecursionType::None)}, LabelChildOption::Merge);
    // The label already belongs to bob, so naming another known owner is refused. The next case
    // names an identity that does not exist and fails differently.
    EXPECT_THROW(s.CreateLabel({"L", "migrator", {}, {}}, {Spec("$/P/a.txt", RecursionType::None)},
                               LabelChildOption::Merge),
                 LabelOwnerChangeException);
    EXPECT_THROW(s.CreateLabel({"L", "nobody", {}, {}}, {Spec("$/P/a.txt", RecursionType::None)},
                               LabelChildOption::Merge),
                 IdentityNotFoundException);
    // One request names the same item at two versions, which is an error; across separate merges
    // the later version simply wins.
    EXPECT_THROW(s.CreateLabel({"M", {}, {}, {}},
                               {Spec("$/P/a.txt", RecursionType::None, VersionSpec::Changeset(l.c1)),
                                Spec("$/P/a.txt", RecursionType::None, VersionSpec::Changeset(l.c2))},
                               LabelChildOption::Merge),
                 LabelDuplicateItemException);
    // 64 characters is the first length refused; the 63 below are still accepted.
    EXPECT_THROW(s.CreateLabel({std::string(64, 'x'), {}, {}, {}}, {Spec("$/P/a.txt", RecursionType::None)},
                               LabelChildOption::Merge),
                 InvalidLabelNameException);
    EXPECT_NO_THROW(s.CreateLabel({std::string(63, 'x'), {}, {}, {}},
                                  {Spec("$/P/a.txt", RecursionType::None)}, LabelChildOption::Merge));
    // The item at a.txt's path is replaced by another item: the label already holds one there.
    l.t.Delete("$/P/a.txt");
    l.t.Add("$/P/a.txt", "other");
    EXPECT_THROW(
        s.CreateLabel({"L", {}, {}, {}}, {Spec("$/P/a.txt", RecursionType::None)}, LabelChildOption::Merge),
        ItemExistsException);
    std::vector<Failure> failures;
    auto c = s.NonFatalError.Connect([&](const ExceptionEventArgs& e) { failures.push_back(*e.Failure); });
    // An item that is not found does not fail the call. It is reported through NonFatalError, and
    // the label is still created with the folder d alone.
    s.CreateLabel({"N", {}, {}, {}},
                  {Spec("$/P/missing", RecursionType::None), Spec("$/P/d", RecursionType::None)},
                  LabelChildOption::Merge);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].Code, FailureCodes::ItemNotFound);
    EXPECT_EQ(failures[0].RequestType, RequestType::None);
    EXPECT_EQ(s.QueryLabels("N", {}, {}, true)[0].Items.size(), 1u);
}

// Pages must give every item once and keep a folder's subtree together right after it, also where
// a sibling's name sorts between the folder and its children ("d-x" < "d/" by character) and where
// names differ only in case.
TEST(Labels, PagesOfALabelGiveEachItemOnceWithEveryFolderBeforeItsSubtree) {
    LabelledTree l;
    auto& s = *l.t.Server;
    l.t.Add("$/P/d-x.txt", "x");
    // Paths differing only in case name the same folder, so c.txt lands in the existing d and no
    // second folder is counted. Ten items result: $/P, d, d/e and seven files.
    l.t.Add("$/P/D/c.txt", "c");
    l.t.Add("$/P/d/e/f.txt", "f");
    l.t.Add("$/P/d0.txt", "0");
    const int old = l.t.Add("$/P/old.txt", "o");
    s.CreateLabel({"L", {}, {}, {}}, {Spec("$/P", RecursionType::Full)}, LabelChildOption::Replace);
    l.t.Delete("$/P/old.txt");
    const auto whole = s.QueryLabels("L", "$/P", {}, true).at(0).Items;
    ASSERT_EQ(whole.size(), 10u);

    // Sizes 1 and 2 divide the ten items evenly and end on an empty page, 3 ends on a page of one,
    // and 100 reads everything in one call.
    for (int size : {1, 2, 3, 100}) {
        std::vector<Item> read;
        for (;;) {
            const auto page = read.empty() ? s.QueryLabelItems("L", "$/P", {}, 0, size)
                                           : s.QueryLabelItems("L", "$/P", read.back().ServerItem,
                                                               read.back().ItemId, size);
            ASSERT_LE(page.size(), static_cast<std::size_t>(size));
            read.insert(read.end(), page.begin(), page.end());
            if (page.size() < static_cast<std::size_t>(size))
                break;
        }
        // Sorting a copy shows that nothing is missing or repeated without fixing the order of the
        // pages themselves; the check below uses the unsorted list.
        auto sorted = read;
        std::sort(sorted.begin(), sorted.end(), [](const Item& a, const Item& b) {
            return core::ComparePathsBySegment(a.ServerItem, b.ServerItem, '/', true) < 0;
        });
        EXPECT_EQ(Paths(sorted), Paths(whole)) << "page size " << size;
        for (std::size_t i = 0; i < read.size(); ++i) {
            if (!read[i].IsFolder())
                continue;
            // `end` stops at the first item outside the folder. Anything at or below the folder
            // after that point means its subtree was split.
            std::size_t end = i + 1;
            while (end < read.size() && core::IsServerPathAtOrBelow(read[end].ServerItem, read[i].ServerItem))
                ++end;
            for (std::size_t j = end; j < read.size(); ++j)
                EXPECT_FALSE(core::IsServerPathAtOrBelow(read[j].ServerItem, read[i].ServerItem))
                    << read[j].ServerItem << " is apart from its folder " << read[i].ServerItem;
        }
    }
    // Id 0 sorts before the item's real id, so a cursor of this path with 0 returns the item
    // itself. It is still listed although it was deleted after labelling.
    const auto kept = s.QueryLabelItems("L", "$/P", "$/P/old.txt", 0, 10);
    EXPECT_EQ(Paths(kept), (std::vector<std::string>{"$/P/old.txt@" + std::to_string(old)}));
    // The label exists, but not in this scope, which counts as not found.
    EXPECT_THROW(s.QueryLabelItems("L", "$/Q", {}, 0, 10), LabelNotFoundException);
    EXPECT_THROW(s.QueryLabelItems("nope", "$/P", {}, 0, 10), LabelNotFoundException);
}

// A page of a label is read along the label's page index from where the last one ended: neither
// the label's other rows nor a sort of them.
TEST(Labels, APageOfALabelIsReadAlongItsPageIndex) {
    LabelledTree l;
    l.t.Server->CreateLabel({"L", {}, {}, {}}, {Spec("$/P", RecursionType::Full)}, LabelChildOption::Replace);
    // Opening the collection anew gives a store whose prepared statements come from this reading
    // alone.
    auto collection = TfsTeamProjectCollection::Open(l.t.Collection->Uri());
    auto& server = collection->GetVersionControlServer();
    ASSERT_EQ(ReadInPages(server, "L", "$/P", 2).size(), 4u);
    auto& store = *server.StoreHandle();
    int pageQueries = 0;
    for (const auto& sql : store.PreparedSql()) {
        if (sql.find("FROM label_items li") == std::string::npos)
            continue;
        ++pageQueries;
        auto statement = store.Db().Prepare("EXPLAIN QUERY PLAN " + sql);
        std::string plan;
        // Column 3 of SQLite's query plan output holds the readable description of the step.
        while (statement.Step())
            plan += statement.ColumnText(3) + "\n";
        // The row comparison lets SQLite seek straight to the entry after the cursor instead of
        // walking the label from its start.
        EXPECT_NE(plan.find("USING INDEX label_items_page (label_id=? AND (page_key,item_id)>(?,?))"),
                  std::string::npos)
            << plan;
        // SQLite reports a temporary B-tree when it has to sort rows itself.
        EXPECT_EQ(plan.find("TEMP B-TREE"), std::string::npos) << plan;
    }
    // Without this count the loop would pass if no statement matched. First and later pages share
    // one statement text, so three calls count once.
    EXPECT_EQ(pageQueries, 1);
}

// A collection made before label items kept their page order opens upgraded: the order comes from
// the paths the items had when labelled, whatever they moved to since.
TEST(Labels, AVersionTwoCollectionOpensWithItsLabelsInPageOrder) {
    LabelledTree l;
    auto& s = *l.t.Server;
    l.t.Add("$/P/d-x.txt", "x");
    l.t.Add("$/P/d/e/f.txt", "f");
    s.CreateLabel({"L", {}, {}, {}}, {Spec("$/P", RecursionType::Full)}, LabelChildOption::Replace);
    // The rename comes after labelling, so the label must go on showing d and not z.
    l.t.Rename("$/P/d", "$/P/z");
    const auto before = ReadInPages(s, "L", "$/P", 100);
    // Changesets taken from `before` itself check nothing; those entries only pin the path and its
    // position. d-x.txt must follow all of d's subtree.
    ASSERT_EQ(Paths(before), (std::vector<std::string>{
                                 "$/P@" + std::to_string(before[0].ChangesetId),
                                 "$/P/a.txt@" + std::to_string(l.c2),
                                 "$/P/d@" + std::to_string(before[2].ChangesetId),
                                 "$/P/d/b.txt@" + std::to_string(l.c1),
                                 "$/P/d/e@" + std::to_string(before[4].ChangesetId),
                                 "$/P/d/e/f.txt@" + std::to_string(before[5].ChangesetId),
                                 "$/P/d-x.txt@" + std::to_string(before[6].ChangesetId),
                             }));
    const auto database = l.t.Collection->Folder() + "/" + detail::Store::DatabaseFileName;
    {
        core::SqliteDatabase db(database, false);
        // The index goes first because SQLite refuses to drop a column that an index uses. The
        // block closes this connection before the collection is reopened.
        db.Execute("DROP INDEX label_items_page; ALTER TABLE label_items DROP COLUMN page_key; "
                   "UPDATE meta SET value = '2' WHERE key = 'schema_version'");
    }
    auto upgraded = TfsTeamProjectCollection::Open(l.t.Collection->Uri());
    auto& server = upgraded->GetVersionControlServer();
    // Different page sizes make the cursor stop at different items, so the rebuilt keys are tested
    // as starting points as well as for order.
    for (int size : {1, 3, 100})
        EXPECT_EQ(Paths(ReadInPages(server, "L", "$/P", size)), Paths(before)) << "page size " << size;
    core::SqliteDatabase db(database, false);
    auto version = db.Prepare("SELECT value FROM meta WHERE key = 'schema_version'");
    ASSERT_TRUE(version.Step());
    EXPECT_EQ(version.ColumnText(0), std::to_string(detail::SchemaVersion));
    auto index = db.Prepare("SELECT COUNT(*) FROM sqlite_master WHERE name = 'label_items_page'");
    ASSERT_TRUE(index.Step());
    EXPECT_EQ(index.ColumnInt(0), 1);
}

} // namespace
} // namespace vantrel::tfs
