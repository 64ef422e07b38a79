/*
 * Turns source change ids into changesets through ConversionHistory, against a migration database
 * in a temporary folder, and checks which source of knowledge answers. Rows go in through the
 * fixture's Record and ProcessedGroup; a ConversionHistory built on the same database and session
 * then answers lookups. Its answers are cached per object, so tests build a new object where an
 * earlier answer would hide what the database now holds, and keep one where the caching itself is
 * under test. The last two tests drive the cache alone, without a database.
 */
#include "framework/ConversionHistory.h"
#include "framework/tests/TestDatabase.h"

#include "platform/core/Files.h"
#include "platform/toolkit/DataAccessManager.h"
#include "platform/toolkit/MigrationStatements.h"

#include <gtest/gtest.h>

namespace vantrel::framework {
namespace {

namespace S = toolkit::Statements;
using toolkit::SqlParameter;

// A migration database in a temporary folder with the framework's schema.
class ConversionHistoryTest : public ::testing::Test {
protected:
    void SetUp() override { m_database = testsupport::CreateTestDatabase(m_folder.Path()); }

    // Writes one history row. A changeset of 0 stands for a change recorded without one, and -1
    // for a recorded failure. Direction 1 is the one that forward lookups read; the preload test
    // passes 2 for a backward row.
    void Record(const std::string& session, const std::string& sourceId, std::int64_t changeset,
                int direction = 1) {
        testsupport::RecordMigrated(*m_database, session, sourceId, changeset, direction);
    }

    // Inserts a group that carries a changeset but writes no history row, so a lookup can reach
    // that changeset only through the groups.
    void ProcessedGroup(const std::string& session, const std::string& name, int changeset) {
        m_database->ExecuteNonQuery(S::InsertChangeGroup,
                                    {SqlParameter::Text("SessionId", session),
                                     SqlParameter::Int("Direction", 1), SqlParameter::Text("Name", name),
                                     SqlParameter::Text("Owner", "alice"), SqlParameter::Text("Comment", ""),
                                     SqlParameter::Text("ChangeTimeUtc", "2024-01-02T10:00:00.000Z"),
                                     SqlParameter::Int("Status", 3),
                                     SqlParameter::Int("ChangesetId", changeset)});
    }

    // Declared before the database because members are destroyed in reverse order: the fixture
    // lets go of the database before the folder that holds it disappears.
    core::TemporaryFolder m_folder;
    std::shared_ptr<toolkit::DataAccessManager> m_database;
};

// The first changeset of s1 is 21, so an unknown id answers 21 - 1 = 20. Neither the 0 of r11 nor
// the 7 of session s2 may count as the first, or the answer would be -1 or 6.
TEST_F(ConversionHistoryTest, LookupFallsBackThroughTheHistoryTheGroupsAndTheFirstChangeset) {
    Record("s1", "r10", 21);
    Record("s1", "r11", 0);
    Record("s1", "r12", 25);
    Record("s2", "r13", 7); // another session's row never answers for s1
    ProcessedGroup("s1", "r14", 30);

    struct Case {
        const char* Name;
        const char* SourceChangeId;
        const char* Expected;
    };
    const Case cases[] = {
        {"a recorded change gives its changeset", "r10", "21"},
        {"a change recorded without changeset gives the no-changeset marker", "r11", "0"},
        {"a processed group without history row gives the group's changeset", "r14", "30"},
        {"an unknown change gives the changeset before the session's first", "r99", "20"},
        {"another session's change is unknown here", "r13", "20"},
    };
    // One object can serve all the cases because each asks for a different id, so no cached answer
    // reaches another case.
    ConversionHistory history(m_database, "s1");
    for (const auto& c : cases) {
        EXPECT_EQ(history.LookupTfsChangeset("s1", c.SourceChangeId), c.Expected) << c.Name;
    }
}

// Unrecorded::Empty switches the guess off: where the default form answers 21 - 1 = 20, this form
// answers an empty string. A recorded 0 and a group's 30 are records, not guesses, so both forms
// return them alike.
TEST_F(ConversionHistoryTest, AVersionLookupAnswersOnlyWhatTheHistoryRecordsNeverAGuess) {
    Record("s1", "r10", 21);
    Record("s1", "r11", 0);
    Record("s1", "bad", -1);
    Record("s2", "r13", 7);
    ProcessedGroup("s1", "r14", 30);

    struct Case {
        const char* Name;
        const char* SourceChangeId;
        const char* Guessing;
        const char* Version;
    };
    const Case cases[] = {
        {"a recorded change", "r10", "21", "21"},
        {"a change recorded without changeset", "r11", "0", "0"},
        {"a processed group without history row", "r14", "30", "30"},
        {"an unknown change", "r99", "20", ""},
        {"another session's change", "r13", "20", ""},
        {"a recorded failure", "bad", "20", ""},
    };
    for (const auto& c : cases) {
        // The guessing form goes first on purpose. It leaves "20" behind for an unknown id, and
        // the second lookup on the same object must not pass that off as a recorded version.
        ConversionHistory guessing(m_database, "s1");
        EXPECT_EQ(guessing.LookupTfsChangeset("s1", c.SourceChangeId), c.Guessing) << c.Name;
        EXPECT_EQ(
            guessing.LookupTfsChangeset("s1", c.SourceChangeId, {}, ConversionHistory::Unrecorded::Empty),
            c.Version)
            << c.Name << ": after the guessing form cached its answer";
        // An object without earlier lookups must agree, which shows that the answer does not
        // depend on the order in which the two forms are called.
        ConversionHistory fresh(m_database, "s1");
        EXPECT_EQ(fresh.LookupTfsChangeset("s1", c.SourceChangeId, {}, ConversionHistory::Unrecorded::Empty),
                  c.Version)
            << c.Name;
    }
}

TEST_F(ConversionHistoryTest, AVersionLookupAsksTheHookForAnythingUnrecordedAndFindsALaterRecord) {
    Record("s1", "r1", 12);
    Record("s1", "bad", -1);
    ConversionHistory history(m_database, "s1");
    std::vector<std::string> asked;
    // The return value decides: on true the result is taken as the answer, on false it is ignored
    // whatever was written into it. Each id is noted so that the test can tell which lookups got
    // this far.
    const auto hook = [&](const std::string&, const std::string& id, std::string& result) {
        asked.push_back(id);
        if (id == "known-elsewhere") {
            result = "5";
            return true;
        }
        result = "999"; // declined: never used
        return false;
    };
    const auto empty = ConversionHistory::Unrecorded::Empty;
    EXPECT_EQ(history.LookupTfsChangeset("s1", "bad", hook, empty), "");
    EXPECT_EQ(history.LookupTfsChangeset("s1", "r2", hook, empty), "");
    EXPECT_EQ(history.LookupTfsChangeset("s1", "known-elsewhere", hook, empty), "5");
    // The recorded failure reaches the hook just like an id without a row; -1 is not an answer.
    EXPECT_EQ(asked, (std::vector<std::string>{"bad", "r2", "known-elsewhere"}));

    Record("s1", "r2", 14);
    EXPECT_EQ(history.LookupTfsChangeset("s1", "r2", hook, empty), "14")
        << "an empty answer is not cached, so a version recorded since is found";
    // This is the default form without a hook. A guess would have been 12 - 1 = 11, so 14 can only
    // come from the record found before.
    EXPECT_EQ(history.LookupTfsChangeset("s1", "r2"), "14") << "and the found value is shared";
}

// The only row has changeset 0, so there is no first changeset to subtract one from, and even the
// guessing form answers empty.
TEST_F(ConversionHistoryTest, ASessionWithoutConvertedChangesetsFindsNothingRatherThanFailing) {
    Record("s1", "r1", 0);
    ConversionHistory history(m_database, "s1");
    EXPECT_EQ(history.LookupTfsChangeset("s1", "r2"), "");
}

TEST_F(ConversionHistoryTest, ARecordedFailureAsksTheHookAndOtherwiseTakesTheFirstChangesetMinusOne) {
    // The guess is 12 - 1 = 11. The -1 of the failure must not be taken for the session's first
    // changeset.
    Record("s1", "r5", 12);
    Record("s1", "bad", -1);

    ConversionHistory plain(m_database, "s1");
    EXPECT_EQ(plain.LookupTfsChangeset("s1", "bad"), "11");

    // Each variant gets its own object, so that an answer cached by the one before cannot stand in
    // for the hook.
    ConversionHistory declined(m_database, "s1");
    int asked = 0;
    EXPECT_EQ(declined.LookupTfsChangeset(
                  "s1", "bad",
                  [&](const std::string& first, const std::string& id, std::string& result) {
                      ++asked;
                      // The hook is given the session id first and the source change id second.
                      EXPECT_EQ(first, "s1");
                      EXPECT_EQ(id, "bad");
                      result = "999";
                      return false;
                  }),
              "11");
    EXPECT_EQ(asked, 1);

    // An accepted answer replaces the guess: 8 instead of 11.
    ConversionHistory overridden(m_database, "s1");
    EXPECT_EQ(overridden.LookupTfsChangeset("s1", "bad",
                                            [](const std::string&, const std::string&, std::string& result) {
                                                result = "8";
                                                return true;
                                            }),
              "8");
}

TEST_F(ConversionHistoryTest, ResultsAreCachedEvenWhenEmptyAndPreloadSkipsRowsWithoutChangeset) {
    ConversionHistory history(m_database, "s1");
    // With no rows at all the default form finds nothing and caches that. The row added next stays
    // unseen by this object, unlike with Unrecorded::Empty, where an empty answer is looked up
    // again.
    EXPECT_EQ(history.LookupTfsChangeset("s1", "r1"), "");
    Record("s1", "r1", 40);
    EXPECT_EQ(history.LookupTfsChangeset("s1", "r1"), "") << "the cached empty result is answered again";

    Record("s1", "r2", 0);
    Record("s1", "r3", 41, 2);
    // A new object is needed, since the first one still holds the empty answer for r1.
    ConversionHistory preloaded(m_database, "s1");
    preloaded.Preload();
    EXPECT_EQ(preloaded.Cache().Find("r1"), "40");
    EXPECT_FALSE(preloaded.Cache().Contains("r2"));
    EXPECT_FALSE(preloaded.Cache().Contains("r3")) << "backward rows are not forward answers";

    ConversionHistory backward(m_database, "s1");
    // Backward, the changeset is the key and the source id the value, so the direction 2 row is
    // stored as "41" with "r3". A size of 1 shows that the forward rows were left out.
    backward.Preload(toolkit::MigrationDirection::TfsToSource);
    EXPECT_EQ(backward.Cache().Find("41"), "r3");
    EXPECT_EQ(backward.Cache().Size(), 1u);
}

TEST_F(ConversionHistoryTest, RememberKeepsOnlyRealChangesets) {
    ConversionHistory history(m_database, "s1");
    history.Remember("r1", 0);
    history.Remember("r2", 17);
    EXPECT_FALSE(history.Cache().Contains("r1"));
    // The database has no rows, so 17 can come only from what Remember stored.
    EXPECT_EQ(history.LookupTfsChangeset("s1", "r2"), "17");
}

TEST(ConversionHistoryCacheTest, HoldsItsCapacityAndEvictsTheOldestStoredKeyFirst) {
    ConversionHistoryCache cache;
    // Fills the cache exactly to its capacity. Nothing has left yet, so k0 is still there; one
    // more key then pushes out k0 and leaves k1.
    for (std::size_t i = 0; i < ConversionHistoryCache::DefaultCapacity; ++i) {
        cache.Store("k" + std::to_string(i), std::to_string(i));
    }
    EXPECT_EQ(cache.Size(), ConversionHistoryCache::DefaultCapacity);
    EXPECT_TRUE(cache.Contains("k0"));
    EXPECT_TRUE(cache.Contains("k99999"));
    cache.Store("one more", "1");
    EXPECT_FALSE(cache.Contains("k0"));
    EXPECT_TRUE(cache.Contains("k1"));
    EXPECT_TRUE(cache.Contains("one more"));
}

// Storing a key again replaces its value but also adds a place in the queue, so places count
// stores rather than distinct keys. With a capacity of 3, the fourth store evicts although only
// three different keys were used, and "a" goes despite its newer value.
TEST(ConversionHistoryCacheTest, AKeyStoredAgainStillLeavesWithItsFirstPlace) {
    ConversionHistoryCache cache(3);
    cache.Store("a", "1");
    cache.Store("b", "2");
    cache.Store("a", "3");
    EXPECT_EQ(cache.Find("a"), "3");
    cache.Store("c", "4"); // the queue a, b, a, c is over capacity: the first "a" goes
    EXPECT_FALSE(cache.Contains("a"));
    EXPECT_EQ(cache.Find("b"), "2");
    EXPECT_EQ(cache.Find("c"), "4");
}

} // namespace
} // namespace vantrel::framework
