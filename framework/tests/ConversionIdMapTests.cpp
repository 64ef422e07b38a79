/*
 * Builds paths of objects at given dates with ConversionIdMap, which keeps a dated timeline of
 * parent, name and changeset for each id and walks up the parents to join the names. The fixture
 * loads a small tree whose folder is renamed and then moved; its tests ask for paths, edit the
 * timelines and ask again. A path's changeset and starting date come from the newest change along
 * the whole chain, not just from the object's own entry. The last two tests fill maps of their own
 * with cyclic and very deep chains.
 */
#include "CommonAnalysisProviderTestTypes.h"

#include "framework/ConversionIdMap.h"

#include <gtest/gtest.h>

namespace vantrel::framework::testing {
namespace {

using core::DateTime;
using toolkit::MigrationException;

class ItemIdMap : public ConversionIdMap<int, StoreChangeset, StoreItem> {
public:
    ItemIdMap() : ConversionIdMap("/") {}

protected:
    // The id -1 ends the walk up: an object whose parent is -1 has its bare name as its path.
    bool IsIdValid(const int& id) const override { return id != -1; }
};

// Gives midnight UTC of a day in January 2024; Day(11) is the 2024-01-11T00:00:00.000Z that the
// cycle test looks for in the error text.
DateTime Day(int day) {
    return DateTime::FromUtcParts(2024, 1, day);
}

// The changeset gets one item because RemoveEmptyEntries drops entries whose changeset has no
// files.
StoreChangesetPtr Changeset(const std::string& name) {
    auto changeset = MakeOneItemChangeset({"/" + name}, Day(1));
    changeset->SetName(name);
    return changeset;
}

// Root 0 ("proj"), folder 1 ("src", later "lib" and moved under folder 2), folder 2 ("docs"),
// file 3 ("main.c", renamed "app.c" on day 20).
struct TimelineFixture : ::testing::Test {
    ItemIdMap map;
    StoreChangesetPtr created = Changeset("created");
    StoreChangesetPtr renamedFolder = Changeset("renamedFolder");
    StoreChangesetPtr movedFolder = Changeset("movedFolder");
    StoreChangesetPtr renamedFile = Changeset("renamedFile");

    void SetUp() override {
        map.AddEntry(0, -1, "proj", Day(1), created);
        map.AddEntry(1, 0, "src", Day(2), created);
        map.AddEntry(2, 0, "docs", Day(2), created);
        map.AddEntry(3, 1, "main.c", Day(5), created);
        // Each entry states parent and name in full: the rename on day 10 repeats parent 0, and
        // the move on day 15 repeats the name "lib".
        map.AddEntry(1, 0, "lib", Day(10), renamedFolder);
        map.AddEntry(1, 2, "lib", Day(15), movedFolder);
        map.AddEntry(3, 1, "app.c", Day(20), renamedFile);
    }
};

// From and Until bound the time in which the path holds. On day 9 the entries in force are the
// file's of day 5, the folder's of day 2 and the root's of day 1, so the path starts on day 5; it
// ends on day 10 with the folder's rename, though the file itself changes only on day 20.
TEST_F(TimelineFixture, PathsAcrossMovesAndRenamesAtManyDates) {
    struct Case {
        int Day;
        bool Strict;
        std::optional<std::string> Path;
        std::string Changeset;
        int From;  // day
        int Until; // day, 0 = MaxValue
    };
    const Case cases[] = {
        {3, false, "proj/src/main.c", "created", 5, 10}, // before its first entry: the first entry
        {3, true, std::nullopt, "", 0, 0},               // strict: nothing yet
        {5, false, "proj/src/main.c", "created", 5, 10},
        {9, false, "proj/src/main.c", "created", 5, 10},
        {10, false, "proj/lib/main.c", "renamedFolder", 10, 15}, // the folder's rename is the newest change
        {14, false, "proj/lib/main.c", "renamedFolder", 10, 15},
        {15, false, "proj/docs/lib/main.c", "movedFolder", 15, 20},
        {20, false, "proj/docs/lib/app.c", "renamedFile", 20, 0},
        {28, true, "proj/docs/lib/app.c", "renamedFile", 20, 0},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE("day " + std::to_string(row.Day) + (row.Strict ? " strict" : ""));
        std::string path;
        StoreChangesetPtr changeset;
        DateTime from;
        DateTime until;
        const bool found = map.TryGetPath(3, Day(row.Day), row.Strict, path, changeset, from, until);
        ASSERT_EQ(found, row.Path.has_value());
        EXPECT_EQ(map.GetPath(3, Day(row.Day), row.Strict), row.Path);
        if (!found) {
            // Without a path there is no next change to report, so the end date is MaxValue.
            EXPECT_EQ(until, DateTime::MaxValue());
            continue;
        }
        EXPECT_EQ(path, *row.Path);
        ASSERT_NE(changeset, nullptr);
        EXPECT_EQ(changeset->Name(), row.Changeset);
        EXPECT_EQ(from, Day(row.From));
        EXPECT_EQ(until, row.Until == 0 ? DateTime::MaxValue() : Day(row.Until));
        if (!row.Strict) {
            EXPECT_EQ(map.GetPathDate(3, Day(row.Day)), Day(row.From));
        }
    }
}

TEST_F(TimelineFixture, InvalidAndUnknownIds) {
    EXPECT_EQ(map.GetPath(-1, Day(5)), std::nullopt);
    EXPECT_TRUE(map.ContainsId(-1)) << "an invalid id answers true";
    EXPECT_FALSE(map.ContainsId(42));
    EXPECT_EQ(map.GetPath(42, Day(5)), std::nullopt);
    // An id without a timeline has no path date; MaxValue stands for that.
    EXPECT_EQ(map.GetPathDate(42, Day(5)), DateTime::MaxValue());
    // MaxValue gives no path even though the file has entries before it.
    EXPECT_EQ(map.GetPath(3, DateTime::MaxValue()), std::nullopt);
    EXPECT_EQ(map.GetPath(0, Day(5)), "proj") << "a parent id that is invalid leaves the bare name";
    map.Clear();
    EXPECT_FALSE(map.ContainsId(3));
}

TEST_F(TimelineFixture, AddingAtAnExistingDateReplacesTheEntry) {
    // A timeline holds one entry per date, so this overwrites "app.c" instead of adding a second
    // entry for day 20.
    map.AddEntry(3, 1, "other.c", Day(20), renamedFile);
    EXPECT_EQ(map.GetPath(3, Day(21)), "proj/docs/lib/other.c");
}

TEST_F(TimelineFixture, ReplaceChangesetOnlyReplacesTheSameChangeset) {
    auto consolidated = Changeset("consolidated");
    // Day 21 finds the entry of day 20, whose changeset is renamedFile. Passing created does not
    // match it, so the entry stays as it is. The return value tells whether an entry was found,
    // not whether it was changed.
    EXPECT_TRUE(map.ReplaceChangeset(3, Day(21), created, consolidated)) << "found, though not replaced";
    EXPECT_EQ(map.Timelines().at(3).at(Day(20)).Changeset, renamedFile);
    EXPECT_TRUE(map.ReplaceChangeset(3, Day(21), renamedFile, consolidated));
    EXPECT_EQ(map.Timelines().at(3).at(Day(20)).Changeset, consolidated);
    EXPECT_FALSE(map.ReplaceChangeset(42, Day(21), renamedFile, consolidated));
}

TEST_F(TimelineFixture, MoveEntry) {
    EXPECT_TRUE(map.MoveEntry(3, Day(20), Day(22)));
    // The rename now starts on day 22, so day 21 falls back to the name from day 5.
    EXPECT_EQ(map.GetPath(3, Day(21)), "proj/docs/lib/main.c");
    // The date is held twice, as the timeline's key and inside the entry, and a move must update
    // both.
    EXPECT_EQ(map.Timelines().at(3).at(Day(22)).Date, Day(22));
    EXPECT_FALSE(map.MoveEntry(3, Day(20), Day(23))) << "nothing at the old date";
    // Onto a date that already holds an entry: refused, and nothing changes.
    EXPECT_FALSE(map.MoveEntry(3, Day(22), Day(5)));
    EXPECT_EQ(map.GetPath(3, Day(6)), "proj/src/main.c");
    EXPECT_EQ(map.GetPath(3, Day(22)), "proj/docs/lib/app.c");
    EXPECT_EQ(map.Timelines().at(3).size(), 2u);
}

TEST_F(TimelineFixture, RemoveEmptyEntriesDropsChangesetsThatLostTheirItems) {
    // Two kinds of entry must go: one whose changeset has lost its files, and one added without a
    // changeset. Both objects then fall back to their earlier names.
    renamedFile->ClearFiles();
    map.AddEntry(2, 0, "documents", Day(25), nullptr);
    map.RemoveEmptyEntries();
    EXPECT_EQ(map.GetPath(3, Day(21)), "proj/docs/lib/main.c");
    EXPECT_EQ(map.GetPath(2, Day(26)), "proj/docs");
}

TEST(ConversionIdMap, ParentCycleFailsWithClearError) {
    ItemIdMap map;
    auto changeset = Changeset("c");
    // 1 lies in 2 and 2 in 1; the first entry of 2 is only reached through the non-strict fallback.
    map.AddEntry(1, 2, "a", Day(10), changeset);
    map.AddEntry(2, 1, "b", Day(12), changeset);
    try {
        // On day 11 item 1 lies in item 2 by its entry of day 10. Item 2 has only the entry of day
        // 12, which the non-strict lookup accepts, and that leads back to item 1.
        map.GetPath(1, Day(11));
        FAIL() << "a cycle gave a path";
    } catch (const MigrationException& error) {
        const std::string message = error.what();
        // The error has to name both the item and the date asked for, since a cycle may exist at
        // one date and not at another.
        EXPECT_NE(message.find("item 1"), std::string::npos) << message;
        EXPECT_NE(message.find("2024-01-11T00:00:00.000Z"), std::string::npos) << message;
    }
    // An object that is its own parent.
    map.AddEntry(3, 3, "self", Day(1), changeset);
    EXPECT_THROW(map.GetPath(3, Day(2)), MigrationException);
}

// Each object lies in the one before it, so the walk for the last id passes 100000 parents. One
// call frame per parent could exhaust the stack.
TEST(ConversionIdMap, DeepChainsNeedNoRecursion) {
    ItemIdMap map;
    auto changeset = Changeset("c");
    map.AddEntry(0, -1, "root", Day(1), changeset);
    for (int id = 1; id <= 100000; ++id) {
        map.AddEntry(id, id - 1, "d", Day(1), changeset);
    }
    const std::optional<std::string> path = map.GetPath(100000, Day(2));
    ASSERT_TRUE(path.has_value());
    // "root" gives 4 characters and each of the 100000 levels adds "/d", 2 characters, which makes
    // 200004.
    EXPECT_EQ(path->size(), 4 + 100000 * 2);
}

} // namespace
} // namespace vantrel::framework::testing
