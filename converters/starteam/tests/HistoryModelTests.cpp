// The history model: the orders of revisions and changesets, the scan state, and the migration
// item's stored form.

#include "converters/starteam/StarTeamChangeset.h"
#include "converters/starteam/StarTeamChangesetComparer.h"
#include "converters/starteam/StarTeamIdMap.h"
#include "converters/starteam/StarTeamMigrationItem.h"
#include "converters/starteam/StarTeamMigrationItemSerializer.h"
#include "converters/starteam/StarTeamVersionControlSession.h"
#include "converters/starteam/ViewScanState.h"
#include "platform/toolkit/ChangeGroupingMananger.h"
#include "platform/toolkit/MigrationException.h"
#include "platform/toolkit/testing/SessionOnlyManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace vantrel::converters::starteam {
namespace {

using ChangesetPtr = std::shared_ptr<StarTeamChangeset>;

// Builds a changeset holding one file revision, the smallest input the comparer tests need. The
// item takes the changeset's own date, so the two can't disagree. A rootObjectId of 0 means "not
// given" and falls back to itemId: Revision(t, "src\\a.txt", 20, "1.0") gets root 20, while
// passing 7 for item 30 gives root 7. A root of 0 therefore can't be asked for here.
ChangesetPtr Revision(const char* date, const std::string& name, int itemId, const std::string& dot,
                      int rootObjectId = 0) {
    auto changeset = std::make_shared<StarTeamChangeset>();
    changeset->SetDate(core::DateTime::ParseIso(date));
    changeset->SetName("Main");
    auto item = std::make_shared<StarTeamHistoryItem>();
    item->SetName(name);
    item->SetBranch("Main");
    item->SetDate(changeset->Date());
    item->ItemId = itemId;
    item->DotNotation = dot;
    item->SetRevision(dot);
    item->RootObjectId = rootObjectId ? rootObjectId : itemId;
    changeset->Files().push_back(item);
    return changeset;
}

// Reads the first file of each changeset, so a changeset without files must not be passed in. A
// space follows each entry, the last one too, which is why the expected strings end in a space.
// Dates and item ids don't show in the text.
std::string Describe(const std::vector<ChangesetPtr>& list) {
    std::string text;
    for (const auto& changeset : list)
        text += changeset->ReadOnlyFiles().front()->Name() + "@" +
                changeset->ReadOnlyFiles().front()->DotNotation + " ";
    return text;
}

TEST(StarTeamDotNotationTest, ComparesPartsAsNumbersWithABranchAfterItsRevision) {
    struct Row {
        const char* A;
        const char* B;
        int Sign;
    };
    const Row rows[] = {
        {"1.2", "1.2.1.1", -1},    {"1.10", "1.9", 1},         {"1.2.1.3", "1.2.1.3", 0},
        {"1.2.1.1", "1.3", -1},    {"1.10", "1.2.1.1", 1},     {"1.9", "1.10", -1},
        {"2.0", "1.99", 1},        {"1.2.1.0", "1.2.1.1", -1}, {"1.x", "1.0", 1},
        {"1.2.2.0", "1.2.1.5", 1},
    };
    for (const Row& row : rows) {
        const int forward = StarTeamChangesetComparer::CompareDotNotation(row.A, row.B);
        const int backward = StarTeamChangesetComparer::CompareDotNotation(row.B, row.A);
        // Reduced to -1, 0 or 1, because the sign is what the rows fix, not the size of the
        // result. The swapped call must give the opposite sign, and 0 for equal notations.
        EXPECT_EQ((forward > 0) - (forward < 0), row.Sign) << row.A << " vs " << row.B;
        EXPECT_EQ((backward > 0) - (backward < 0), -row.Sign) << row.B << " vs " << row.A;
    }
    // The cycle of the old rule (1.10 < 1.2.1.1 < 1.9 < 1.10) is gone: sorting is consistent.
    std::vector<std::string> revisions = {"1.10", "1.2.1.1", "1.9", "1.2", "1.0", "1.2.1.0", "1.1"};
    // std::sort needs a strict order, so equal notations must give false here; with <= the
    // behaviour would be undefined.
    std::sort(revisions.begin(), revisions.end(), [](const std::string& a, const std::string& b) {
        return StarTeamChangesetComparer::CompareDotNotation(a, b) < 0;
    });
    EXPECT_EQ(revisions,
              (std::vector<std::string>{"1.0", "1.1", "1.2", "1.2.1.0", "1.2.1.1", "1.9", "1.10"}));
}

TEST(StarTeamChangesetComparerTest, OrdersByDatePathItemAndRevisionWithoutCycles) {
    // Five of the six revisions share this instant, so the date can't separate them and the later
    // keys have to.
    const char* t = "2021-01-01T10:00:00.000Z";
    // The old rule cycled here: item order where roots are equal, path order otherwise.
    std::vector<ChangesetPtr> list = {
        Revision(t, "src\\b.txt", 30, "1.0", 7), Revision(t, "src\\c.txt", 10, "1.0", 7),
        Revision(t, "src\\a.txt", 20, "1.0"),    Revision(t, "src", 5, "1.0"),
        Revision(t, "src lib\\x.txt", 6, "1.0"), Revision("2020-12-31T10:00:00.000Z", "zzz", 99, "1.0"),
    };
    // The loops also let a, b and c be the same changeset, so a comparer that puts an element
    // before itself fails the asymmetry check.
    for (const auto& a : list)
        for (const auto& b : list)
            for (const auto& c : list) {
                const auto& cmp = StarTeamChangesetComparer::Instance();
                if (cmp(a, b) && cmp(b, c))
                    EXPECT_TRUE(cmp(a, c)) << "not transitive";
                if (cmp(a, b))
                    EXPECT_FALSE(cmp(b, a)) << "not asymmetric";
            }
    std::mt19937 random(7);
    std::shuffle(list.begin(), list.end(), random);
    StarTeamChangesetComparer::Sort(list);
    // zzz leads by its earlier date despite its name. b.txt (item 30) precedes c.txt (item 10)
    // under the same root 7, so path outranks item id. "src lib" follows everything below src,
    // although a space sorts before a backslash as a character: folder names are compared whole.
    EXPECT_EQ(Describe(list),
              "zzz@1.0 src@1.0 src\\a.txt@1.0 src\\b.txt@1.0 src\\c.txt@1.0 src lib\\x.txt@1.0 ");
}

TEST(StarTeamChangesetComparerTest, ManyRevisionsOfOneItemInOneMillisecondStayTogetherAndInOrder) {
    const char* t = "2021-01-01T10:00:00.000Z";
    // Item 8 is renamed between its revisions; another item's path lies between the two names.
    std::vector<ChangesetPtr> list = {
        Revision(t, "m.txt", 9, "1.0"), Revision(t, "z.txt", 8, "1.2"),  Revision(t, "a.txt", 8, "1.0"),
        Revision(t, "a.txt", 8, "1.1"), Revision(t, "z.txt", 8, "1.10"), Revision(t, "z.txt", 8, "1.3"),
        Revision(t, "A.txt", 3, "1.0"),
    };
    std::mt19937 random(11);
    // The generator is seeded outside the loop, so the rounds go on through its sequence instead
    // of repeating one shuffle.
    for (int round = 0; round < 5; ++round) {
        std::shuffle(list.begin(), list.end(), random);
        StarTeamChangesetComparer::Sort(list);
        // By path alone m.txt would come before z.txt. Item 8 stays in one run instead, placed
        // where its earliest name, a.txt, belongs, and inside the run 1.10 follows 1.3 by number.
        EXPECT_EQ(Describe(list), "A.txt@1.0 a.txt@1.0 a.txt@1.1 z.txt@1.2 z.txt@1.3 z.txt@1.10 m.txt@1.0 ");
    }
}

TEST(ViewScanStateTest, TheFirstRealViewWinsAndCoverageFollowsTheState) {
    ViewScanState unseen(3, ViewScanState::AllViews, false);
    EXPECT_EQ(unseen.ViewId(), ViewScanState::AllViews);
    // ExcludedIds() gives access to the state's own list, so this push changes what IsCovered
    // answers: 4 drops out while 2 stays covered.
    unseen.ExcludedIds().push_back(4);
    EXPECT_TRUE(unseen.IsCovered(2));
    EXPECT_FALSE(unseen.IsCovered(4));
    // A negative state takes the new view and forgets its exclusions.
    unseen.Record(5, 5, true);
    EXPECT_EQ(unseen.ViewId(), 5);
    EXPECT_TRUE(unseen.Complete());
    EXPECT_TRUE(unseen.ExcludedIds().empty());
    // A real view is kept.
    unseen.Record(6, ViewScanState::AllViews, false);
    EXPECT_EQ(unseen.ViewId(), 5);
    EXPECT_TRUE(unseen.IsCovered(5));
    EXPECT_FALSE(unseen.IsCovered(6));
    // The state that covers no view must refuse negative ids and 0 as well as a real view id.
    const ViewScanState none(ViewScanState::NoViews, false);
    for (int view : {-1, 0, 5})
        EXPECT_FALSE(none.IsCovered(view)) << view;
    EXPECT_EQ(none.ToString(), "view -2, incomplete");
}

TEST(StarTeamIdMapTest, ComposesPathsWithTheBackslashAndTreatsOnlyMinusOneAsNoItem) {
    StarTeamIdMap map;
    const auto t = core::DateTime::ParseIso("2021-01-01T10:00:00Z");
    // Each entry names its parent by id, and -1 ends the chain: 3 leads to 2, then 1, then stops,
    // giving Proj\src\a.txt. The path is asked for one second after the entries' time, when all
    // three apply.
    map.AddEntry(1, -1, "Proj", t, nullptr);
    map.AddEntry(2, 1, "src", t, nullptr);
    map.AddEntry(3, 2, "a.txt", t, nullptr);
    EXPECT_EQ(map.GetPath(3, t.AddSeconds(1)), "Proj\\src\\a.txt");
    EXPECT_FALSE(map.IsIdValid(-1));
    EXPECT_TRUE(map.IsIdValid(0));
    EXPECT_TRUE(map.IsIdValid(-2));
}

using toolkit::testing::SessionOnlyManager;

// A migration item of a foreign type, for the check that SerializeItem refuses it.
class OtherItem : public framework::CommonMigrationItem {};

// The values are chosen to strain the stored form: markup characters in the view, a non-ASCII
// letter in the path, milliseconds in the time.
TEST(StarTeamMigrationItemSerializerTest, RoundTripsEveryFieldAndRefusesWhatIsNoStarTeamItem) {
    StarTeamVersionControlSession session;
    SessionOnlyManager manager(&session);
    StarTeamMigrationItemSerializer serializer;
    StarTeamMigrationItem item("st.example", "Proj", "Main <&>", "Proj\\src\\café.txt", "1.2.1.3",
                               core::DateTime::ParseIso("2021-02-03T04:05:06.789Z"), "File-x-y", 42, 7,
                               false);
    const std::string text = serializer.SerializeItem(item);
    // The cast gives null for another item type, and the assertion then ends the test before
    // loaded is dereferenced.
    auto loaded = std::dynamic_pointer_cast<StarTeamMigrationItem>(serializer.LoadItem(text, manager));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->StarTeamRoot(), "st.example");
    EXPECT_EQ(loaded->Project(), "Proj");
    EXPECT_EQ(loaded->View(), "Main <&>");
    EXPECT_EQ(loaded->File(), "Proj\\src\\café.txt");
    EXPECT_EQ(loaded->Revision(), "1.2.1.3");
    EXPECT_EQ(loaded->RevisionTime(), item.RevisionTime());
    EXPECT_EQ(loaded->ChangesetIdentifier(), "File-x-y");
    EXPECT_EQ(loaded->ItemId(), 42);
    EXPECT_EQ(loaded->ViewVersion(), 7);
    EXPECT_FALSE(loaded->IsDirectory());
    // The loaded item is tied to the very session the manager was built on, which is why loading
    // needs a manager besides the text.
    EXPECT_EQ(loaded->Session(), &session);
    EXPECT_EQ(loaded->ToString(), "Proj\\src\\café.txt@1.2.1.3");

    // Empty text counts as a bad argument, whereas a wrong root element or an ItemId that is no
    // number raises the toolkit's own exception. Callers that catch one type won't see the other.
    EXPECT_THROW(serializer.LoadItem("", manager), std::invalid_argument);
    EXPECT_THROW(serializer.LoadItem("<Other/>", manager), toolkit::MigrationException);
    EXPECT_THROW(
        serializer.LoadItem("<StarTeamMigrationItem><File>f</File><ItemId>x</ItemId></StarTeamMigrationItem>",
                            manager),
        toolkit::MigrationException);
    OtherItem otherItem;
    EXPECT_THROW(serializer.SerializeItem(otherItem), toolkit::MigrationException);
    // A manager of another converter's session is refused by name.
    framework::CommonVersionControlSession other;
    // The text is the one that loaded above, so the manager's session is the sole reason left for
    // the refusal.
    SessionOnlyManager otherManager(&other);
    EXPECT_THROW(serializer.LoadItem(text, otherManager), std::invalid_argument);
}

} // namespace
} // namespace vantrel::converters::starteam
