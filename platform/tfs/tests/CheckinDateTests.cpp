/*
 * Checks which dates a check-in may carry and how they are stored. DatedCheckin serves the dated
 * cases: it adds one file and checks it in with a chosen date, which the collection accepts or
 * refuses.
 */
#include "platform/tfs/tests/TestCollection.h"

#include <gtest/gtest.h>

namespace vantrel::tfs {
namespace {

using testing::TestCollection;

// A refused date throws out of CheckIn and leaves the add pending. The caller has to undo it
// before the next attempt, or that check-in would carry this file as well.
int DatedCheckin(TestCollection& t, const std::string& path, core::DateTime date) {
    t.Write(path, path);
    t.Ws->PendAdd(path);
    WorkspaceCheckInParameters p;
    p.Comment = "dated";
    p.CheckinDate = date;
    return t.Ws->CheckIn(p);
}

TEST(CheckinDates, BackDatingNeedsAResetAndThenDatesMustStrictlyIncrease) {
    TestCollection t;
    auto d2005 = core::DateTime::FromUtcParts(2005, 3, 1, 12);
    // The collection's own changesets are dated now, so a date in 2005 is refused until reset.
    EXPECT_THROW(DatedCheckin(t, "$/P/early", d2005), CheckinDateException);
    EXPECT_EQ(t.Ws->GetPendingChanges().size(), 1u);
    t.Ws->UndoAll();

    // Resets to one second before d2005, which leaves room for d2005 itself under the rule that
    // each date must be later than the one before.
    t.Server->ResetCheckinDates(d2005.AddSeconds(-1));
    int c = DatedCheckin(t, "$/P/a", d2005);
    EXPECT_EQ(t.Server->GetChangeset(c).CreationDate, d2005);
    EXPECT_THROW(DatedCheckin(t, "$/P/b", d2005), CheckinDateException); // equal is not later
    t.Ws->UndoAll();
    EXPECT_THROW(DatedCheckin(t, "$/P/c", d2005.AddMilliseconds(-4)), CheckinDateException);
    t.Ws->UndoAll();
    int next = DatedCheckin(t, "$/P/d", d2005.AddMilliseconds(4));
    EXPECT_EQ(t.Server->GetChangeset(next).CreationDate, d2005.AddMilliseconds(4));
    EXPECT_EQ(t.Server->GetItem("$/P/d").CheckinDate, d2005.AddMilliseconds(4));
}

TEST(CheckinDates, LocalTimesAreStoredAsUtc) {
    TestCollection t;
    auto utc = core::DateTime::FromUtcParts(2010, 7, 1, 8, 30);
    t.Server->ResetCheckinDates(utc.AddSeconds(-1));
    int c = DatedCheckin(t, "$/P/a", utc.ToLocal());
    EXPECT_EQ(t.Server->GetChangeset(c).CreationDate, utc);
}

TEST(CheckinDates, UndatedCheckinsStillIncrease) {
    TestCollection t;
    int a = t.Add("$/P/a", "a");
    int b = t.Add("$/P/b", "b");
    // Strictly less, even for two check-ins made right after one another.
    EXPECT_LT(t.Server->GetChangeset(a).CreationDate, t.Server->GetChangeset(b).CreationDate);
}

TEST(CheckinDates, ACollectionWithoutBackDatingRefusesBothCalls) {
    CollectionOptions options;
    options.SupportsCheckinDates = false;
    TestCollection t(options);
    EXPECT_FALSE(t.Server->SupportsCheckinDates());
    EXPECT_THROW(t.Server->ResetCheckinDates(core::DateTime::FromUtcParts(2001, 1, 1)),
                 FeatureNotSupportedException);
    // The date lies 60 seconds ahead, so being too old cannot be the reason for the refusal.
    EXPECT_THROW(DatedCheckin(t, "$/P/a", core::DateTime::UtcNow().AddSeconds(60)),
                 FeatureNotSupportedException);
}

} // namespace
} // namespace vantrel::tfs
