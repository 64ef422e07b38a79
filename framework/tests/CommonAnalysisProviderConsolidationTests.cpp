/*
 * Checks how a store merges a history of small changesets into fewer, larger ones, and in which
 * order they come out. Tests describe the history as short change records, turn them into one-item
 * changesets, run the store on them and compare item names, dates and object identity. The main
 * test is a table of small histories; the others look at dates, empty changesets, the close-out
 * hook, the consolidation event and its connections. A long generated history at the end checks
 * the general rules rather than exact groups. Stores are created inside the tests, so no store
 * state passes from one test to another.
 */
#include "CommonAnalysisProviderTestTypes.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace vantrel::framework::testing {
namespace {

using core::DateTime;
using Kind = CommonChangeKind;
using Groups = std::vector<std::vector<std::string>>;

// These two short names keep the table rows below readable; rows that say nothing about the type
// leave it to the default in ItemSpec.
constexpr auto Folder = CommonItemType::Folder;
constexpr auto File = CommonItemType::File;

// One incoming one-item changeset.
struct Change {
    // Rows fill this struct by position, so the order of the fields is part of every table below:
    // a new field belongs at the end, or existing values would land in the wrong member.
    ItemSpec Item;
    int Minute; // after 10:00
    std::string Author = "ann";
    // With the default author and comment, two rows that give only an item and a minute agree on
    // both. A case can then change just the one field it is about, such as "bob" for the author.
    std::string Comment = "fix";
    bool CanConsolidate = true;
    // Added on top of Minute to step just past a limit: minute 120 with millisecond 1 gives
    // 12:00:00.001, two hours and one millisecond after a change at minute 0.
    int Millisecond = 0;
};

// Changesets come out in the order written, without sorting, so a test must list its changes by
// date if it wants dated input. The index of a change is also the index of its changeset, which
// lets tests compare input[i] with the result by pointer.
std::vector<StoreChangesetPtr> Build(const std::vector<Change>& changes) {
    std::vector<StoreChangesetPtr> changesets;
    for (const Change& change : changes) {
        auto changeset = MakeOneItemChangeset(
            change.Item, At(10).AddSeconds(change.Minute * 60).AddMilliseconds(change.Millisecond),
            change.Author, change.Comment);
        changeset->SetCanConsolidate(change.CanConsolidate);
        changesets.push_back(changeset);
    }
    return changesets;
}

// Keeps both the order of the changesets and the order of the items within them, so comparing with
// Expected fails on a swapped pair as well as on a wrong grouping.
Groups GroupsOf(const std::vector<StoreChangesetPtr>& result) {
    Groups groups;
    for (const auto& changeset : result) {
        groups.push_back(NamesOf(*changeset));
    }
    return groups;
}

struct ConsolidationCase {
    const char* Name;
    std::vector<Change> Changes;
    Groups Expected; // item names per resulting changeset, in result order
};

// Rows read as history, then expected groups. In the row where the late items move, /b.c at 10:50
// first joins /a.c from 10:00. The second /a.c at 11:00 cannot join its own file, and /b.c is 10
// minutes from it but 50 from the old start, so it moves over. With /b.c at 10:20 the distances
// are 40 and 20, and it stays.
TEST(Consolidation, MergesAndOrdersChangesetsAsTheChangesNeed) {
    const ConsolidationCase cases[] = {
        {"same author and comment an hour apart become one changeset",
         {{{"/a.c"}, 0}, {{"/b.c"}, 60}},
         {{"/a.c", "/b.c"}}},
        {"exactly two hours apart still merge", {{{"/a.c"}, 0}, {{"/b.c"}, 120}}, {{"/a.c", "/b.c"}}},
        {"two hours and a millisecond apart stay two",
         {{{"/a.c"}, 0}, {{"/b.c"}, 120, "ann", "fix", true, 1}},
         {{"/a.c"}, {"/b.c"}}},
        {"another author stays apart", {{{"/a.c"}, 0}, {{"/b.c"}, 1, "bob"}}, {{"/a.c"}, {"/b.c"}}},
        {"another comment stays apart", {{{"/a.c"}, 0}, {{"/b.c"}, 1, "ann", "other"}}, {{"/a.c"}, {"/b.c"}}},
        {"comments compare as exact text",
         {{{"/a.c"}, 0}, {{"/b.c"}, 1, "ann", "Fix"}},
         {{"/a.c"}, {"/b.c"}}},
        {"a partner that may not consolidate takes nothing",
         {{{"/a.c"}, 0, "ann", "fix", false}, {{"/b.c"}, 1}},
         {{"/a.c"}, {"/b.c"}}},
        {"a changeset that may not consolidate still joins an open partner",
         {{{"/a.c"}, 0}, {{"/b.c"}, 1, "ann", "fix", false}},
         {{"/a.c", "/b.c"}}},
        {"two changes of one file do not merge, the second comes after",
         {{{"/a.c"}, 0}, {{"/A.C"}, 1}},
         {{"/a.c"}, {"/A.C"}}},
        {"a change of one file on two branches merges with neither branch's partner",
         {{{"/a.c", Kind::Edit, "dev"}, 0}, {{"/a.c", Kind::Edit, "main"}, 1}},
         {{"/a.c"}, {"/a.c"}}},
        {"a rename of a file that is open is the same item",
         {{{"/a.c"}, 0}, {{"/b.c", Kind::Rename, "main", File, "/a.c"}, 1}},
         {{"/a.c"}, {"/b.c"}}},
        {"a file added in a folder added by the same change joins it",
         {{{"/d", Kind::Add, "main", Folder}, 0}, {{"/d/x.c", Kind::Add}, 1}},
         {{"/d", "/d/x.c"}}},
        {"a file added in a deleted folder waits for the delete",
         {{{"/d", Kind::Delete, "main", Folder}, 0}, {{"/d/x.c", Kind::Add}, 1}},
         {{"/d"}, {"/d/x.c"}}},
        {"a file deleted in a deleted folder joins the delete",
         {{{"/d", Kind::Delete, "main", Folder}, 0}, {{"/d/x.c", Kind::Delete}, 1}},
         {{"/d", "/d/x.c"}}},
        {"a folder renamed after a change inside it waits for the change",
         {{{"/d/x.c"}, 0}, {{"/e", Kind::Rename, "main", Folder, "/d"}, 1}},
         {{"/d/x.c"}, {"/e"}}},
        {"a folder deleted after a change inside it waits for the change",
         {{{"/d/x.c"}, 0}, {{"/d", Kind::Delete, "main", Folder}, 1}},
         {{"/d/x.c"}, {"/d"}}},
        {"a sibling whose name begins with the folder's is not inside it",
         {{{"/d-old/x.c"}, 0}, {{"/d", Kind::Delete, "main", Folder}, 1}},
         {{"/d-old/x.c", "/d"}}},
        // Every open changeset on the branch that cannot take a change comes before it, so a
        // change by another author in between keeps the order of all three.
        {"a change by another author in between keeps all three in order",
         {{{"/a.c"}, 0}, {{"/z.c"}, 1, "bob"}, {{"/b.c"}, 2}},
         {{"/a.c"}, {"/z.c"}, {"/b.c"}}},
        {"a change on another branch in between does not split them",
         {{{"/a.c"}, 0}, {{"/z.c", Kind::Edit, "dev"}, 1, "bob"}, {{"/b.c"}, 2}},
         {{"/z.c"}, {"/a.c", "/b.c"}}},
        // A changeset that already comes after the partner through another one cannot join the
        // partner: the partner would have to come both before and after that other changeset.
        {"a partner reached through another changeset is refused",
         {{{"/d", Kind::Add, "main", Folder}, 0},
          {{"/d/x.c", Kind::Add}, 10, "bob"},
          {{"/d/x.c", Kind::Edit}, 20}},
         {{"/d"}, {"/d/x.c"}, {"/d/x.c"}}},
        // Open changesets at the end are closed with the close step: the add of /x on the dev
        // branch comes after the delete of /x on main even though the delete took a later file.
        {"an add is never ordered before the delete it follows",
         {{{"/x", Kind::Delete}, 0, "ann", "cleanup"},
          {{"/x", Kind::Add, "dev"}, 30, "bob", "new"},
          {{"/z.c", Kind::Delete}, 50, "ann", "cleanup"}},
         {{"/x", "/z.c"}, {"/x"}}},
        // An item that another open changeset depends on stays where it is: bob's file in /d
        // needs the folder, so the folder's add is not moved behind bob's change.
        {"an item another open changeset depends on is not moved",
         {{{"/a.c"}, 0},
          {{"/d", Kind::Add, "main", Folder}, 50},
          {{"/d/x.c", Kind::Add}, 55, "bob", "new"},
          {{"/a.c"}, 60}},
         {{"/a.c", "/d"}, {"/d/x.c"}, {"/a.c"}}},
        {"the late items of a closed changeset move to the next change of the same file",
         {{{"/a.c"}, 0}, {{"/b.c"}, 50}, {{"/a.c"}, 60}},
         {{"/a.c"}, {"/a.c", "/b.c"}}},
        {"an item closer to the start of the old changeset stays",
         {{{"/a.c"}, 0}, {{"/b.c"}, 20}, {{"/a.c"}, 60}},
         {{"/a.c", "/b.c"}, {"/a.c"}}},
    };
    // Failures here do not end the loop, so one run reports every failing row, and SCOPED_TRACE
    // adds the row's name to each message.
    for (const ConsolidationCase& row : cases) {
        SCOPED_TRACE(row.Name);
        // A new store for each row keeps changesets left open by one history from taking changes
        // of the next.
        TestStore store;
        const auto result = store.ConsolidateChangesets(Build(row.Changes));
        EXPECT_EQ(GroupsOf(result), row.Expected);
        // Equal dates are allowed because the close step can lift one changeset to the date of
        // another: in the cleanup row both results are dated 10:50. Starting at 1 also makes an
        // empty result pass without reading out of range.
        for (std::size_t i = 1; i < result.size(); ++i) {
            EXPECT_LE(result[i - 1]->Date(), result[i]->Date()) << "the result is in date order";
        }
    }
}

TEST(Consolidation, MergedChangesetTakesTheLaterDateAndItsItemsPointAtIt) {
    TestStore store;
    const auto input = Build({{{"/a.c"}, 0}, {{"/b.c"}, 60}});
    const auto result = store.ConsolidateChangesets(input);
    ASSERT_EQ(result.size(), 1u);
    const auto& merged = result[0];
    // Compares pointers, not contents: the earlier changeset survives as the same object and takes
    // the later one's item. Its date moves from 10:00 to 11:00 while its start stays at 10:00.
    EXPECT_EQ(merged, input[0]);
    EXPECT_EQ(merged->Date(), At(11));
    EXPECT_EQ(merged->EndDate(), At(11));
    EXPECT_EQ(merged->StartDate(), At(10));
    // Items move as objects, so their links back must follow. An item still pointing at the
    // changeset it came from would report the wrong owner after the merge.
    for (const auto& item : merged->ReadOnlyFiles()) {
        EXPECT_EQ(item->Changeset(), merged);
        EXPECT_EQ(item->EffectiveChangeset(), merged);
    }
    // The merged-away changeset keeps its own list.
    EXPECT_EQ(NamesOf(*input[1]), std::vector<std::string>{"/b.c"});
}

TEST(Consolidation, CloseStepLiftsTheDateOfALaterChangeToItsPrerequisite) {
    TestStore store;
    // The delete of /x at 10:00 takes in /z.c and so becomes dated 10:50, which is later than
    // bob's add at 10:30. Sorting by those dates alone would put the add before the delete it
    // depends on, so the add is raised to 10:50 as well.
    const auto result = store.ConsolidateChangesets(Build({{{"/x", Kind::Delete}, 0, "ann", "cleanup"},
                                                           {{"/x", Kind::Add, "dev"}, 30, "bob", "new"},
                                                           {{"/z.c", Kind::Delete}, 50, "ann", "cleanup"}}));
    // An ASSERT rather than an EXPECT, because the lines below index the result and must not run
    // if it has another size.
    ASSERT_EQ(result.size(), 2u);
    EXPECT_EQ(result[0]->Date(), At(10, 50));
    EXPECT_EQ(result[1]->Date(), At(10, 50)) << "lifted to the delete it follows";
}

TEST(Consolidation, EmptyChangesetsPassThroughUnchanged) {
    TestStore store;
    std::vector<StoreChangesetPtr> augmented;
    auto input = Build({{{"/a.c"}, 0}, {{"/b.c"}, 20}});
    // Author, comment and time all fit the two changes around it, so none of these can be what
    // keeps this changeset apart.
    auto empty = std::make_shared<StoreChangeset>();
    empty->SetType(CommonChangesetType::Tag);
    empty->SetName("label");
    empty->SetAuthor("ann");
    empty->SetComment("fix");
    empty->SetDate(At(10, 10));
    // Placed between the changes at 10:00 and 10:20 to keep the input in date order. It must not
    // split them: they still merge, and the result at 10:20 sorts after this one at 10:10.
    input.insert(input.begin() + 1, empty);

    const auto result = store.ConsolidateChangesets(input);
    ASSERT_EQ(result.size(), 2u);
    EXPECT_EQ(result[0], empty);
    EXPECT_TRUE(empty->ReadOnlyFiles().empty());
    EXPECT_EQ(empty->Date(), At(10, 10));
    EXPECT_EQ(NamesOf(*result[1]), (std::vector<std::string>{"/a.c", "/b.c"}));
}

TEST(Consolidation, ShouldCloseOutChangesetClosesTheOpenChangeset) {
    TestStore store;
    store.CloseOut = [](const StoreChangeset&, const DateTime& date) { return date >= At(10, 30); };
    const auto result = store.ConsolidateChangesets(Build({{{"/a.c"}, 0}, {{"/b.c"}, 10}, {{"/c.c"}, 30}}));
    EXPECT_EQ(GroupsOf(result), (Groups{{"/a.c", "/b.c"}, {"/c.c"}}));
}

TEST(Consolidation, EventReportsEveryMoveToItsOwnStoreOnly) {
    // Item names are copied while the event is raised, because the same item can move again later:
    // /b.c appears in both recorded moves with different destinations.
    struct Move {
        StoreChangesetPtr Source;
        StoreChangesetPtr Destination;
        std::vector<std::string> Items;
    };
    TestStore store;
    TestStore other;
    std::vector<Move> moves;
    int otherCalls = 0;
    // The check inside the handler fixes the order of work: items already belong to the
    // destination when handlers run, so a handler can read an item's changeset and get the new
    // owner.
    auto connection = store.OnChangesetConsolidation().Connect([&](const StoreChangesetPtr& source,
                                                                   const StoreChangesetPtr& destination,
                                                                   const TestStore::ItemList& items) {
        Move move{source, destination, {}};
        for (const auto& item : items) {
            EXPECT_EQ(item->Changeset(), destination) << "items have moved when the event is raised";
            move.Items.push_back(item->Name());
        }
        moves.push_back(move);
    });
    // This second store never consolidates anything. A count above zero would mean that handlers
    // are shared between stores instead of belonging to one.
    auto otherConnection =
        other.OnChangesetConsolidation().Connect([&](const StoreChangesetPtr&, const StoreChangesetPtr&,
                                                     const TestStore::ItemList&) { ++otherCalls; });

    // Gives two moves of one item: /b.c goes from input[1] to input[0], then from input[0] to
    // input[2] when the change at 11:00 closes the first changeset and lies nearer to 10:50 than
    // 10:00 does.
    const auto input = Build({{{"/a.c"}, 0}, {{"/b.c"}, 50}, {{"/a.c"}, 60}});
    const auto result = store.ConsolidateChangesets(input);
    EXPECT_EQ(otherCalls, 0);
    ASSERT_EQ(moves.size(), 2u);
    // The merge of /b.c into the first changeset, then the move of /b.c to the second change of /a.c.
    EXPECT_EQ(moves[0].Source, input[1]);
    EXPECT_EQ(moves[0].Destination, input[0]);
    EXPECT_EQ(moves[0].Items, std::vector<std::string>{"/b.c"});
    EXPECT_EQ(moves[1].Source, input[0]);
    EXPECT_EQ(moves[1].Destination, input[2]);
    EXPECT_EQ(moves[1].Items, std::vector<std::string>{"/b.c"});
}

TEST(Consolidation, ConnectionOutlivingItsStoreIsNeverCalled) {
    {
        // Declared outside the inner block so that it is still alive after the store has been
        // destroyed.
        toolkit::SignalConnection connection;
        {
            TestStore store;
            connection = store.OnChangesetConsolidation().Connect([](const StoreChangesetPtr&,
                                                                     const StoreChangesetPtr&,
                                                                     const TestStore::ItemList&) { FAIL(); });
        }
        TestStore later;
        // These two changes merge, which raises the event on the later store. The handler
        // connected to the destroyed store would fail the test if it were reached.
        later.ConsolidateChangesets(Build({{{"/a.c"}, 0}, {{"/b.c"}, 1}}));
        connection.Disconnect(); // the store is gone: nothing to reach
        EXPECT_FALSE(connection.IsConnected());
    }
}

TEST(Consolidation, MergeWithoutMapMovesItemsAndRecomputesDates) {
    TestStore store;
    // 300 minutes is far past the two-hour limit of consolidation. MergeChangesets is called
    // directly and joins them all the same, so that limit has to be applied before the call.
    const auto input = Build({{{"/a.c"}, 0}, {{"/b.c"}, 300}});
    store.MergeChangesets(input[0], input[1], nullptr);
    EXPECT_EQ(NamesOf(*input[0]), (std::vector<std::string>{"/a.c", "/b.c"}));
    EXPECT_EQ(input[0]->Date(), At(15));
    EXPECT_EQ(input[0]->StartDate(), At(10));
}

// With no items the start is the largest date and the end the smallest, the neutral starting
// values for a minimum and a maximum. Start is then later than end, so callers cannot treat the
// two as a real range for an empty changeset.
TEST(Consolidation, UpdateChangesetDates) {
    auto empty = std::make_shared<StoreChangeset>();
    TestStore::UpdateChangesetDates(*empty);
    EXPECT_EQ(empty->Date(), DateTime::MinValue());
    EXPECT_EQ(empty->EndDate(), DateTime::MinValue());
    EXPECT_EQ(empty->StartDate(), DateTime::MaxValue());

    // The files are dated 10:00 and 12:00, so a recomputed date would be 12:00. Staying at 9:00
    // shows that the Branch type keeps the date that was set.
    auto branch = MakeOneItemChangeset({"/a.c"}, At(10));
    branch->SetType(CommonChangesetType::Branch);
    branch->SetDate(At(9));
    branch->Files().push_back(MakeItem({"/b.c"}, At(12)));
    TestStore::UpdateChangesetDates(*branch);
    EXPECT_EQ(branch->Date(), At(9)) << "a branch changeset keeps its dates";

    EXPECT_EQ(TestStore::GetLatestChangesetDate({}), DateTime::MinValue());
    // The branch holds a file from 12:00 but is itself dated 9:00, and the answer is 11:00: the
    // changesets' own dates are compared, not those of their items.
    EXPECT_EQ(TestStore::GetLatestChangesetDate({branch, MakeOneItemChangeset({"/c"}, At(11))}), At(11));
    EXPECT_EQ(TestStore::MaxDate(At(1), At(2)), At(2));
}

} // namespace
} // namespace vantrel::framework::testing

namespace vantrel::framework::testing {
namespace {

// Over a long mixed history: every item lands in exactly one changeset, the result is in date
// order, and two changes of one file on one branch are never merged or swapped.
TEST(Consolidation, LongMixedHistoryKeepsEveryItemAndTheOrderOfEachFile) {
    // The fixed seed makes the history the same on every run, so a failure can be repeated.
    std::uint32_t seed = 12345;
    // Returns a value from 0 to bound - 1; bound must not be zero. Unsigned arithmetic wraps by
    // definition, and the shift drops the lowest bits, which repeat quickly in this kind of
    // generator.
    const auto next = [&seed](std::uint32_t bound) {
        seed = seed * 1664525U + 1013904223U;
        return (seed >> 8) % bound;
    };
    std::vector<Change> changes;
    int minute = 0;
    for (int i = 0; i < 3000; ++i) {
        // Steps are never negative, so the input is in date order. About three in four are 0 to 2
        // minutes, which gives changes a chance to merge; the rest reach up to 199 and so can pass
        // the two-hour limit.
        minute += static_cast<int>(next(4) == 0 ? next(200) : next(3));
        const auto kind = next(10) == 0 ? CommonChangeKind::Add : CommonChangeKind::Edit;
        // 25 names on two branches make at most 50 files for 3000 changes, so changes of the same
        // file come up constantly. Braced lists are evaluated from left to right, which keeps the
        // draws in the same order with every compiler.
        changes.push_back({{"/f" + std::to_string(next(25)), kind, next(3) == 0 ? "dev" : "main"},
                           minute,
                           "author" + std::to_string(next(4)),
                           "comment" + std::to_string(next(3)),
                           next(20) != 0});
    }
    const auto input = Build(changes);
    std::map<const StoreItem*, std::size_t> inputOrder;
    for (std::size_t i = 0; i < input.size(); ++i) {
        inputOrder[input[i]->ReadOnlyFiles().front().get()] = i;
    }

    TestStore store;
    const auto result = store.ConsolidateChangesets(input);
    // Keyed by the item's address, which works because consolidation moves the item objects
    // instead of copying them. The value is the index of the result changeset that holds the item.
    std::map<const StoreItem*, std::size_t> position;
    for (std::size_t p = 0; p < result.size(); ++p) {
        if (p > 0) {
            ASSERT_LE(result[p - 1]->Date(), result[p]->Date());
        }
        std::set<std::string> files;
        for (const auto& item : result[p]->ReadOnlyFiles()) {
            ASSERT_TRUE(position.emplace(item.get(), p).second) << "an item in two changesets";
            EXPECT_TRUE(files.insert(item->Branch() + ":" + item->Name()).second)
                << "two changes of " << item->Name() << " in one changeset";
        }
    }
    // No item was seen twice, so an equal count means none was lost. An input item replaced by
    // another object would make the lookup with at() below throw.
    ASSERT_EQ(position.size(), input.size());

    std::map<std::string, std::pair<std::size_t, std::size_t>> lastOfFile; // file → (input index, position)
    for (std::size_t i = 0; i < input.size(); ++i) {
        const auto& item = input[i]->ReadOnlyFiles().front();
        const std::string key = item->Branch() + ":" + item->Name();
        const std::size_t at = position.at(item.get());
        if (auto last = lastOfFile.find(key); last != lastOfFile.end()) {
            // Strictly less, because an equal position would mean that two changes of one file
            // were merged. Comparing each change with the one just before it is enough: the order
            // of all earlier pairs follows.
            EXPECT_LT(last->second.second, at)
                << key << ": change " << i << " lands before change " << last->second.first;
        }
        lastOfFile[key] = {i, at};
    }
    EXPECT_LT(result.size(), input.size()) << "something was consolidated";
}

} // namespace
} // namespace vantrel::framework::testing
