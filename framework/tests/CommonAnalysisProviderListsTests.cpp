/*
 * Checks the store's helpers that work on item lists and changeset lists: finding a folder's
 * contents and enclosing items, comparing two lists, and looking up changesets by position or
 * date. Small builders turn names into items and back, so expectations can be written as plain
 * lists of names. Table tests run one store call per row, and the other tests build a short
 * history by hand. The last two parts compare the quick path tests with the path matcher and check
 * that differences are traced only on request.
 */
#include "CommonAnalysisProviderTestTypes.h"

#include "platform/core/Text.h"
#include "platform/core/Trace.h"

#include <gtest/gtest.h>

namespace vantrel::framework::testing {
namespace {

using core::DateTime;
using Names = std::vector<std::string>;

// The items are edits on main dated 10:00 and share one type. They keep the order of the names,
// which matters to the helpers that walk through a list.
TestStore::ItemList Items(const Names& names, CommonItemType type = CommonItemType::File) {
    TestStore::ItemList items;
    for (const std::string& name : names) {
        items.push_back(MakeItem({name, CommonChangeKind::Edit, "main", type}, At(10)));
    }
    return items;
}

// A null entry becomes "(none)" instead of being dereferenced, so it shows up as a readable
// mismatch.
Names NamesOfItems(const TestStore::ItemList& items) {
    Names names;
    for (const auto& item : items) {
        names.push_back(item ? item->Name() : "(none)");
    }
    return names;
}

TEST(FolderContents, FindsDescendantsItsOwnItemAndChildFolders) {
    struct Case {
        const char* Name;
        // The order is part of the input: rows are passed on as written and not sorted here. In
        // the second row /a-b ends the scan, so /a/z after it is not reported although it lies
        // below /a.
        Names Sorted; // in the tertiary order; names ending in '/' are folders
        // No value means that no folder is given, which is a case of its own and not the same as
        // an empty path.
        std::optional<std::string> Folder;
        Names Descendants;
        std::string FolderItem;
        Names ChildFolders;
    };
    const Case cases[] = {
        {"folder with its own item",
         {"/a/", "/a/b/", "/a/b/x", "/a/y", "/a-b", "/b"},
         "/a",
         {"/a/b/", "/a/b/x", "/a/y"},
         "/a/",
         {"/a/b/"}},
        {"folder without an item of its own scans from the top and stops at a sibling prefix",
         {"/a/x", "/a/y", "/a-b", "/a/z"},
         "/a",
         {"/a/x", "/a/y"},
         "(none)",
         {}},
        {"the folder item at index 0 and items below before it are found",
         {"/A/x", "/a", "/a/y"},
         "/a",
         {"/A/x", "/a/y"},
         "/a",
         {}},
        {"case is ignored", {"/Dir/", "/Dir/File"}, "/dir", {"/Dir/File"}, "/Dir/", {}},
        {"grandchild folders are descendants but not child folders",
         {"/a/", "/a/b/", "/a/b/c/"},
         "/a",
         {"/a/b/", "/a/b/c/"},
         "/a/",
         {"/a/b/"}},
        {"an absent folder gives nothing", {"/a", "/a/x"}, std::nullopt, {}, "(none)", {}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.Name);
        TestStore::ItemList sorted;
        for (const std::string& name : row.Sorted) {
            // The length check keeps a lone "/" from being taken for a folder name with a trailing
            // slash.
            const bool folder = name.size() > 1 && name.back() == '/';
            sorted.push_back(MakeItem({name, CommonChangeKind::Edit, "main",
                                       folder ? CommonItemType::Folder : CommonItemType::File},
                                      At(10)));
        }
        TestStore store;
        // Filled beforehand to show that the call replaces what the list held: /stale is in no
        // expected result, not even in the row without a folder.
        TestStore::ItemList descendants = Items({"/stale"});
        TestStore::ItemPtr folderItem;
        TestStore::ItemList childFolders;
        // The view refers to the string inside the row, which outlives the call below.
        std::optional<std::string_view> folder;
        if (row.Folder) {
            folder = *row.Folder;
        }
        store.GetFolderContents(folder, sorted, descendants, folderItem, childFolders);
        EXPECT_EQ(NamesOfItems(descendants), row.Descendants);
        EXPECT_EQ(folderItem ? folderItem->Name() : "(none)", row.FolderItem);
        EXPECT_EQ(NamesOfItems(childFolders), row.ChildFolders);
    }
}

TEST(EnclosingItems, OutermostFirst) {
    TestStore store;
    // The inner folder comes before the outer one here, so the result cannot simply follow the
    // input order. /a/b/c itself is left out, and /ab shares only leading characters with the
    // path, not a folder.
    const auto items = Items({"/a/b", "/x", "/a", "/a/b/c", "/ab"});
    EXPECT_EQ(NamesOfItems(store.GetEnclosingItems("/a/b/c", items)), (Names{"/a", "/a/b"}));
}

TEST(SameItem, PathOrRenameFromIt) {
    TestStore store;
    const auto a = MakeItem({"/a.c"}, At(10));
    // The rename's old path /A.C matches /a.c without regard to case, so the renamed item counts
    // as the same when it is the second argument. Swapped, /b.c is compared with an item that has
    // no old path, and the answer is false.
    const auto renamed =
        MakeItem({"/b.c", CommonChangeKind::Rename, "main", CommonItemType::File, "/A.C"}, At(10));
    EXPECT_TRUE(store.IsSameItem(*a, *MakeItem({"/A.c"}, At(10))));
    EXPECT_TRUE(store.IsSameItem(*a, *renamed));
    EXPECT_FALSE(store.IsSameItem(*renamed, *a)) << "the test is not symmetric";
}

struct CompareCase {
    const char* Name;
    std::vector<ItemSpec> First;
    std::vector<ItemSpec> Second;
    ItemListMatchMode Mode;
    bool Matches;
    // Names expected in the list of deleted items, which is checked in every row, so rows with an
    // empty list also show that nothing is collected by mistake.
    Names Deleted;
};

TEST(CompareItemLists, MatchesListsByPathAndRevision) {
    // ItemSpec.Kind is used for the revision here: Edit = revision "1", anything else = "2".
    // A PreviousName gives the first list's item a previous revision at that path, revision "1".
    using K = CommonChangeKind;
    // The two lists are not treated alike. First {/a, /b} against second {/a} matches, while {/a}
    // against {/a, /b} does not, so swapping the arguments of a call can change its result.
    const CompareCase cases[] = {
        {"equal lists match", {{"/a"}, {"/b"}}, {{"/a"}, {"/b"}}, ItemListMatchMode::Revisions, true, {}},
        {"another revision differs",
         {{"/a"}, {"/b"}},
         {{"/a"}, {"/b", K::Add}},
         ItemListMatchMode::Revisions,
         false,
         {}},
        {"names only ignores revisions", {{"/a"}}, {{"/a", K::Add}}, ItemListMatchMode::NamesOnly, true, {}},
        {"another path differs", {{"/a"}}, {{"/b"}}, ItemListMatchMode::NamesOnly, false, {}},
        {"a cloaked item of the second list is passed over",
         {{"/a"}},
         {{"/cloaked"}, {"/a"}},
         ItemListMatchMode::Revisions,
         true,
         {}},
        {"a cloaked item of the first list is passed over",
         {{"/cloaked"}, {"/a"}},
         {{"/a"}},
         ItemListMatchMode::Revisions,
         true,
         {}},
        {"items left over in the first list are no difference",
         {{"/a"}, {"/b"}},
         {{"/a"}},
         ItemListMatchMode::Revisions,
         true,
         {}},
        {"an item left over in the second list is",
         {{"/a"}},
         {{"/a"}, {"/b"}},
         ItemListMatchMode::Revisions,
         false,
         {}},
        {"a deleted item of the second list is collected and passed over",
         {{"/a"}},
         {{"/deleted"}, {"/a"}},
         ItemListMatchMode::Revisions,
         true,
         {"/deleted"}},
        {"previous revisions are compared",
         {{"/a", K::Edit, "main", CommonItemType::File, "/a"}},
         {{"/a"}},
         ItemListMatchMode::PreviousRevisions,
         true,
         {}},
        {"an item without a previous revision has no counterpart",
         {{"/a"}},
         {{"/a"}},
         ItemListMatchMode::PreviousRevisions,
         false,
         {}},
    };
    for (const CompareCase& row : cases) {
        SCOPED_TRACE(row.Name);
        const auto build = [](const std::vector<ItemSpec>& specs) {
            TestStore::ItemList items;
            for (const ItemSpec& spec : specs) {
                auto item = MakeItem(spec, At(10), spec.Kind == CommonChangeKind::Edit ? "1" : "2");
                // The flag depends on the name alone, so a row marks an item as deleted by calling
                // it "/deleted".
                item->Deleted = spec.Name == "/deleted";
                // Only items with a previous name have a previous revision to set. Giving it "1"
                // makes it equal to the second list's Edit item in the row that compares previous
                // revisions.
                if (item->PreviousRevision()) {
                    item->PreviousRevision()->SetRevision("1");
                }
                items.push_back(item);
            }
            return items;
        };
        TestStore store;
        // Tracing is on here so that the tracing paths run as well; it must not change the
        // outcome.
        store.SetTraceDifferences(true);
        // Must be set before the comparison, since this is what makes the store pass over /cloaked
        // in either list.
        store.Cloaked = {"/cloaked"};
        TestStore::ChangesetList latest;
        TestStore::ItemList deleted;
        EXPECT_EQ(store.CompareItemLists(build(row.First), build(row.Second), row.Mode, latest, deleted),
                  row.Matches);
        EXPECT_EQ(NamesOfItems(deleted), row.Deleted);
    }
}

// Items left over in the first list are normally no difference, yet an empty second list is no
// match: at least one real pair is needed. Otherwise nothing at all would count as equal to
// everything.
TEST(CompareItemLists, EmptyListsDoNotMatch) {
    TestStore store;
    TestStore::ChangesetList latest;
    EXPECT_FALSE(store.CompareItemLists({}, {}, ItemListMatchMode::Revisions, latest));
    EXPECT_FALSE(store.CompareItemLists(Items({"/a"}), {}, ItemListMatchMode::Revisions, latest));
}

TEST(CompareItemLists, ReportsTheChangesetsOfTheLatestMatchedItems) {
    TestStore store;
    auto early = MakeOneItemChangeset({"/a"}, At(9));
    auto late1 = MakeOneItemChangeset({"/b"}, At(11));
    auto late2 = MakeOneItemChangeset({"/c"}, At(11));
    TestStore::ItemList second;
    // The items are taken out of their changesets, so each can lead back to its owner. The
    // reported changesets come from this second list.
    for (const auto& changeset : {early, late1, late2}) {
        second.push_back(changeset->ReadOnlyFiles().front());
    }
    TestStore::ChangesetList latest;
    ASSERT_TRUE(
        store.CompareItemLists(Items({"/a", "/b", "/c"}), second, ItemListMatchMode::Revisions, latest));
    // Both changesets dated 11:00 are reported, in list order, and the one from 9:00 is dropped. A
    // caller must therefore expect several results when dates are equal.
    EXPECT_EQ(latest, (TestStore::ChangesetList{late1, late2}));
}

TEST(PrecedingChangesets, FindsTheLastChangesetOnTheBranchBeforeTheGivenOnes) {
    TestStore store;
    auto a = MakeOneItemChangeset({"/a"}, At(9));
    auto other = MakeOneItemChangeset({"/o", CommonChangeKind::Edit, "dev"}, At(9, 30));
    // Has no items and so no branch to match. Going back from b on main, the search passes over
    // this one and the one on dev and reaches a.
    auto empty = std::make_shared<StoreChangeset>();
    empty->SetDate(At(9, 40));
    auto b = MakeOneItemChangeset({"/b"}, At(10));
    auto c = MakeOneItemChangeset({"/c"}, At(10));
    auto d = MakeOneItemChangeset({"/d"}, At(11));
    const TestStore::ChangesetList history = {a, other, empty, b, c, d};

    // b and c are both dated 10:00, so the answer depends on their position in the history and not
    // on the date.
    EXPECT_EQ(store.FindPrecedingChangesetOnBranch(history, {c}, "main"), b);
    EXPECT_EQ(store.FindPrecedingChangesetOnBranch(history, {b}, "main"), a)
        << "stops at the given changeset";
    EXPECT_EQ(store.FindPrecedingChangesetOnBranch(history, {a}, "main"), nullptr);
    EXPECT_EQ(store.FindPrecedingChangesetOnBranch(history, {d}, "dev"), other);
    EXPECT_EQ(store.FindPrecedingChangesetOnBranch(history, {}, "main"), nullptr);

    // The result is the last of the given changesets that shares the first one's date. For {b}
    // that is b, although c in the history has the same date, because c was not given.
    EXPECT_EQ(store.FindLastChangesetAtStartDate(history, {b, c}, "main"), c);
    EXPECT_EQ(store.FindLastChangesetAtStartDate(history, {b}, "main"), b);
    EXPECT_EQ(store.FindLastChangesetAtStartDate(history, {d, a}, "main"), d)
        << "only the first one's date counts";
    EXPECT_EQ(store.FindLastChangesetAtStartDate(history, {}, "main"), nullptr);
}

} // namespace
} // namespace vantrel::framework::testing

namespace vantrel::framework::testing {
namespace {

// The store's quick path tests must answer exactly as the path matcher does, ASCII or not.
TEST(StorePathTests, AnswerAsThePathMatcherDoes) {
    // Two literals are split after an escape because a hex escape takes in all hex digits that
    // follow, and the "e" after it is one. The byte 0xFF never occurs in valid UTF-8, so the last
    // two paths cover malformed text.
    const std::vector<std::string> paths = {"",
                                            "/",
                                            "/a",
                                            "/A",
                                            "/a/",
                                            "/a/b",
                                            "/A/B",
                                            "/ab",
                                            "/a-b",
                                            "/a/b/c",
                                            "/Stra\xC3\x9F"
                                            "e",
                                            "/STRASSE",
                                            "/strasse/x",
                                            "/\xE2\x84\xAA"
                                            "elvin",
                                            "/kelvin/x",
                                            "/\xC3\xA4/x",
                                            "/\xC3\x84",
                                            "/a\xFF/x",
                                            "/a\xFF"};
    for (const bool caseSensitive : {false, true}) {
        const PathMatcher matcher('/', caseSensitive);
        // Every path meets every other in both orders, and itself, because being below or starting
        // with a path is not symmetric: /a/b is below /a but not the other way round.
        for (const std::string& a : paths) {
            for (const std::string& b : paths) {
                SCOPED_TRACE("\"" + a + "\" and \"" + b + "\"" + (caseSensitive ? " with case" : ""));
                EXPECT_EQ(detail::PathsEqual(matcher, a, b), matcher.PathsEqual(a, b));
                EXPECT_EQ(detail::IsBelow(matcher, a, b), matcher.IsBelow(a, b));
                // The reference for this test comes from the string functions rather than the
                // matcher. It is a plain text prefix, so /ab starts with /a although it is not
                // below it.
                const bool startsWith = caseSensitive ? a.starts_with(b) : core::StartsWithIgnoreCase(a, b);
                EXPECT_EQ(detail::StartsWith(matcher, a, b), startsWith);
            }
        }
    }
}

} // namespace
} // namespace vantrel::framework::testing

namespace vantrel::framework::testing {
namespace {

TEST(CompareItemLists, TracesDifferencesOnlyWhenAsked) {
    auto sink = std::make_shared<core::MemoryTraceSink>();
    // The tracer is shared by the whole process, so the sink may also receive lines from
    // elsewhere. Counting only lines that name /traced.c keeps those out of the result.
    core::Tracer::Instance().AddSink(sink);
    // Fetches the lines again on each call, so the second count includes what the second
    // comparison wrote.
    const auto count = [&] {
        const auto lines = sink->Lines();
        return std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
            return line.find("/traced.c") != std::string::npos;
        });
    };
    TestStore store;
    TestStore::ChangesetList latest;
    const auto first = TestStore::ItemList{MakeItem({"/traced.c"}, At(10), "1")};
    const auto second = TestStore::ItemList{MakeItem({"/traced.c"}, At(10), "2")};
    // The revisions "1" and "2" differ in both calls, so the result is false each time and only
    // the tracing setting changes. It is off in a new store.
    EXPECT_FALSE(store.CompareItemLists(first, second, ItemListMatchMode::Revisions, latest));
    EXPECT_EQ(count(), 0);
    store.SetTraceDifferences(true);
    EXPECT_FALSE(store.CompareItemLists(first, second, ItemListMatchMode::Revisions, latest));
    EXPECT_EQ(count(), 1);
    // Without this the sink would stay registered and collect lines from later tests. The checks
    // above are EXPECTs, which do not leave the function, so a failed one still reaches this line.
    core::Tracer::Instance().RemoveSink(sink);
}

} // namespace
} // namespace vantrel::framework::testing
