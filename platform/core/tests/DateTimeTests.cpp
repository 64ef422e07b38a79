/*
 * Checks a date and time value that counts ticks from the start of year 1 and carries a kind: UTC,
 * local or unspecified. The tests go from the limits of the range through ISO text, Unix time, the
 * calendar and arithmetic to time zones. Most expected values are ISO text, which is in UTC
 * whatever the kind. The tests of local time use a fixture that fixes the process's zone, since
 * their results depend on it.
 */
#include "platform/core/DateTime.h"

#include "platform/core/Error.h"
#include "platform/core/testing/ScopedZone.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace vantrel::core {
namespace {

using ::testing::HasSubstr;

// Shorthand for a UTC value, at midnight unless told otherwise. Parts that name no real date or
// time throw, which the leap year test relies on.
DateTime Utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
    return DateTime::FromUtcParts(y, mo, d, h, mi, s, ms);
}

TEST(DateTimeTests, MinAndMaxValues) {
    EXPECT_EQ(DateTime().Ticks(), 0);
    EXPECT_EQ(DateTime(), DateTime::MinValue());
    // A second has 10,000,000 ticks, and years 1 to 9999 have 315,537,897,600 seconds; the product
    // less one is the last tick.
    EXPECT_EQ(DateTime::MaxValue().Ticks(), 3'155'378'975'999'999'999);
    EXPECT_EQ(DateTime::MinValue().ToIsoString(), "0001-01-01T00:00:00.000Z");
    EXPECT_EQ(DateTime::MaxValue().ToIsoString(), "9999-12-31T23:59:59.999Z");
    EXPECT_EQ(DateTime::ParseIso("9999-12-31T23:59:59.9999999Z"), DateTime::MaxValue());
    EXPECT_EQ(DateTime::ParseIso("0001-01-01T00:00:00Z"), DateTime::MinValue());
    EXPECT_THROW(DateTime(-1), Error);
    EXPECT_THROW(DateTime(DateTime::MaxTicks + 1), Error);
    EXPECT_THROW(DateTime::MaxValue().AddTicks(1), Error);
    EXPECT_THROW(DateTime::MinValue().AddMilliseconds(-1), Error);
    // Multiplying this many seconds into ticks would overflow 64 bits, so the amount has to be
    // checked before the sum is.
    EXPECT_THROW(DateTime::MinValue().AddSeconds(INT64_MAX), Error);
}

TEST(DateTimeTests, IsoRoundTripWithMilliseconds) {
    struct Case {
        const char* name;
        DateTime value;
        const char* iso;
    };
    const Case cases[] = {
        {"typical", Utc(2024, 1, 2, 10, 0, 0), "2024-01-02T10:00:00.000Z"},
        {"milliseconds", Utc(2024, 1, 2, 10, 0, 0, 7), "2024-01-02T10:00:00.007Z"},
        {"end of day", Utc(1999, 12, 31, 23, 59, 59, 999), "1999-12-31T23:59:59.999Z"},
        {"leap day", Utc(2000, 2, 29, 12, 30, 45, 500), "2000-02-29T12:30:45.500Z"},
        {"early year", Utc(33, 7, 4, 1, 2, 3, 4), "0033-07-04T01:02:03.004Z"},
        {"before the Unix epoch", Utc(1901, 3, 1), "1901-03-01T00:00:00.000Z"},
    };
    // Each case runs both ways, so a mistake shared by formatting and parsing cannot cancel itself
    // out.
    for (const auto& c : cases) {
        EXPECT_EQ(c.value.ToIsoString(), c.iso) << c.name;
        EXPECT_EQ(DateTime::ParseIso(c.iso), c.value) << c.name;
        EXPECT_EQ(DateTime::ParseIso(c.iso).Kind(), DateTimeKind::Utc) << c.name;
    }
    // Sub-millisecond ticks are dropped by the text form, not rounded up.
    EXPECT_EQ(Utc(2024, 1, 2).AddTicks(9'999).ToIsoString(), "2024-01-02T00:00:00.000Z");
}

TEST(DateTimeTests, ParseAcceptsOffsetsAndShortForms) {
    struct Case {
        const char* text;
        const char* utc;
    };
    // The offset is subtracted to get UTC: 12:00 at +02:00 is 10:00, and 04:30 at -05:30 is also
    // 10:00. Text without a zone is read as UTC. Two cases cross a date: 01:00 at +02:00 on 1
    // January falls in the year before, and 23:30 at -01:00 on 28 February 2024 falls on the leap
    // day.
    const Case cases[] = {
        {"2024-01-02T10:00:00Z", "2024-01-02T10:00:00.000Z"},
        {"2024-01-02T10:00:00", "2024-01-02T10:00:00.000Z"},
        {"2024-01-02T12:00:00+02:00", "2024-01-02T10:00:00.000Z"},
        {"2024-01-02T04:30:00-05:30", "2024-01-02T10:00:00.000Z"},
        {"2024-01-02T12:00:00+0200", "2024-01-02T10:00:00.000Z"},
        {"2024-01-02T12:00:00+02", "2024-01-02T10:00:00.000Z"},
        {"2024-01-01T01:00:00.250+02:00", "2023-12-31T23:00:00.250Z"},
        {"2024-02-28T23:30:00-01:00", "2024-02-29T00:30:00.000Z"},
        {"2024-01-02T10:00:00.5Z", "2024-01-02T10:00:00.500Z"},
        {"2024-01-02T10:00:00.123456789Z", "2024-01-02T10:00:00.123Z"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DateTime::ParseIso(c.text).ToIsoString(), c.utc) << c.text;
    // Seven decimals are kept in full as ticks, although the ISO text shows three.
    EXPECT_EQ(DateTime::ParseIso("2024-01-02T10:00:00.1234567Z").Ticks() % DateTime::TicksPerSecond,
              1'234'567);
}

TEST(DateTimeTests, ParseRejectsMalformedText) {
    // The last two are well formed but leave the range once the offset is applied: 00:30 at +01:00
    // on the first day is 23:30 in year 0, and 23:30 at -01:00 on the last day is 00:30 in year
    // 10000.
    const char* cases[] = {
        "",
        "2024-01-02",
        "2024-01-02 10:00:00Z",
        "24-01-02T10:00:00Z",
        "2024-13-01T00:00:00Z",
        "2024-00-10T00:00:00Z",
        "2023-02-29T00:00:00Z",
        "2024-04-31T00:00:00Z",
        "2024-01-02T24:00:00Z",
        "2024-01-02T10:60:00Z",
        "2024-01-02T10:00:60Z",
        "2024-01-02T10:00:00.Z",
        "2024-01-02T10:00:00+2",
        "2024-01-02T10:00:00+02:7",
        "2024-01-02T10:00:00Zjunk",
        "2024-01-02T10:00:00 ",
        "0000-12-31T00:00:00Z",
        "0001-01-01T00:30:00+01:00",
        "9999-12-31T23:30:00-01:00",
    };
    // Both entry points must agree: one gives an empty result, the other throws and quotes the
    // text, even when it is empty.
    for (const char* text : cases) {
        EXPECT_FALSE(DateTime::TryParseIso(text).has_value()) << text;
        try {
            DateTime::ParseIso(text);
            ADD_FAILURE() << "parsed: " << text;
        } catch (const Error& e) {
            EXPECT_THAT(e.what(), HasSubstr("'" + std::string(text) + "'"));
        }
    }
}

TEST(DateTimeTests, UnixConversions) {
    EXPECT_EQ(DateTime::FromUnixSeconds(0).ToIsoString(), "1970-01-01T00:00:00.000Z");
    EXPECT_EQ(DateTime::FromUnixSeconds(0).Ticks(), DateTime::UnixEpochTicks);
    EXPECT_EQ(DateTime::FromUnixSeconds(1'700'000'000).ToIsoString(), "2023-11-14T22:13:20.000Z");
    EXPECT_EQ(DateTime::FromUnixSeconds(-1).ToIsoString(), "1969-12-31T23:59:59.000Z");
    EXPECT_EQ(DateTime::FromUnixMilliseconds(1'700'000'000'123).ToIsoString(), "2023-11-14T22:13:20.123Z");
    EXPECT_EQ(Utc(2023, 11, 14, 22, 13, 20, 123).ToUnixMilliseconds(), 1'700'000'000'123);
    // The 999 milliseconds are dropped, not rounded up to the next second.
    EXPECT_EQ(Utc(2023, 11, 14, 22, 13, 20, 999).ToUnixSeconds(), 1'700'000'000);
    // Before the epoch the result rounds towards the past, so a time never maps after itself.
    EXPECT_EQ(Utc(1969, 12, 31, 23, 59, 59, 999).ToUnixSeconds(), -1);
    EXPECT_EQ(Utc(1969, 12, 31, 23, 59, 59, 999).ToUnixMilliseconds(), -1);
    // Year 1 begins 719,162 days before 1970, and 719,162 times 86,400 gives this count.
    EXPECT_EQ(DateTime::MinValue().ToUnixSeconds(), -62'135'596'800);
    EXPECT_EQ(DateTime::FromUnixSeconds(-62'135'596'800), DateTime::MinValue());
    EXPECT_EQ(DateTime::FromUnixSeconds(253'402'300'799).ToIsoString(), "9999-12-31T23:59:59.000Z");
    // One second beyond either end throws; the last valid second is 253,402,300,799.
    EXPECT_THROW(DateTime::FromUnixSeconds(253'402'300'800), Error);
    EXPECT_THROW(DateTime::FromUnixSeconds(-62'135'596'801), Error);
    EXPECT_THROW(DateTime::FromUnixMilliseconds(INT64_MAX), Error);
}

TEST(DateTimeTests, LeapYears) {
    // A century year is a leap year only when 400 divides it: 1600 and 2000 have a 29 February,
    // 1900 and 2100 do not.
    EXPECT_NO_THROW(Utc(2024, 2, 29));
    EXPECT_NO_THROW(Utc(2000, 2, 29));
    EXPECT_NO_THROW(Utc(1600, 2, 29));
    EXPECT_THROW(Utc(2023, 2, 29), Error);
    EXPECT_THROW(Utc(1900, 2, 29), Error);
    EXPECT_THROW(Utc(2100, 2, 29), Error);
    const std::int64_t day = 86'400;
    EXPECT_EQ(Utc(2024, 2, 28).AddSeconds(day).ToIsoString(), "2024-02-29T00:00:00.000Z");
    EXPECT_EQ(Utc(2100, 2, 28).AddSeconds(day).ToIsoString(), "2100-03-01T00:00:00.000Z");
    EXPECT_EQ(Utc(2024, 12, 31).AddSeconds(day).ToIsoString(), "2025-01-01T00:00:00.000Z");
    // 2024 has 366 days, 2023 has 365.
    EXPECT_EQ(Utc(2025, 1, 1).ToUnixSeconds() - Utc(2024, 1, 1).ToUnixSeconds(), 366 * day);
    EXPECT_EQ(Utc(2024, 1, 1).ToUnixSeconds() - Utc(2023, 1, 1).ToUnixSeconds(), 365 * day);
    // Parts out of range throw instead of carrying over, so hour 24 does not become the next day,
    // nor 1000 milliseconds the next second.
    EXPECT_THROW(Utc(2024, 13, 1), Error);
    EXPECT_THROW(Utc(0, 1, 1), Error);
    EXPECT_THROW(Utc(2024, 1, 1, 24), Error);
    EXPECT_THROW(Utc(2024, 1, 1, 0, 0, 0, 1000), Error);
}

TEST(DateTimeTests, PartsArithmeticAndOrder) {
    const DateTime t = Utc(2024, 3, 10, 6, 30, 15, 250);
    EXPECT_EQ(t.Year(), 2024);
    EXPECT_EQ(t.Month(), 3);
    EXPECT_EQ(t.Day(), 10);
    EXPECT_EQ(t.Hour(), 6);
    EXPECT_EQ(t.Minute(), 30);
    EXPECT_EQ(t.Second(), 15);
    EXPECT_EQ(t.Millisecond(), 250);
    // 15.250 seconds plus 750 milliseconds carries into second 16.
    EXPECT_EQ(t.AddMilliseconds(750).ToIsoString(), "2024-03-10T06:30:16.000Z");
    EXPECT_EQ(t.AddSeconds(-3600).ToIsoString(), "2024-03-10T05:30:15.250Z");
    EXPECT_LT(t, t.AddTicks(1));
    EXPECT_GT(t, t.AddTicks(-1));
    // Order and equality are by instant ticks alone, whatever the kind.
    EXPECT_EQ(DateTime(t.Ticks(), DateTimeKind::Unspecified), t);
    // Arithmetic keeps the kind of the value it starts from.
    EXPECT_EQ(DateTime(5, DateTimeKind::Local).AddTicks(1).Kind(), DateTimeKind::Local);
    const DateTime now = DateTime::UtcNow();
    EXPECT_GT(now, Utc(2020, 1, 1));
    EXPECT_EQ(now.Kind(), DateTimeKind::Utc);
}

// Runs its tests with the process zone set to New York, and puts the previous zone back.
class DateTimeLocalTests : public ::testing::Test {
private:
    // googletest builds a new fixture for each test, so the zone is set before the test body and
    // restored after it, even when an assertion ends the body early.
    testing::ScopedZone m_zone{"America/New_York"};
};

TEST_F(DateTimeLocalTests, ToLocalAcrossDaylightSavingChanges) {
    struct Case {
        const char* name;
        DateTime utc;
        int localDay, localHour, localMinute;
        bool repeatedHour; // the wall-clock time happens twice, so a Local value cannot tell which
    };
    // New York is five hours behind UTC in winter and four in summer. On 10 March 2024 the clock
    // jumps from 1:59 to 3:00 at 07:00 UTC. On 3 November it goes back at 06:00 UTC, so 05:30 and
    // 06:30 UTC both show 1:30.
    const Case cases[] = {
        {"winter", Utc(2024, 1, 15, 12, 0), 15, 7, 0, false},
        {"summer", Utc(2024, 7, 1, 12, 0), 1, 8, 0, false},
        {"before spring change", Utc(2024, 3, 10, 6, 59), 10, 1, 59, false},
        {"after spring change", Utc(2024, 3, 10, 7, 0), 10, 3, 0, false},
        {"first 1:30 in autumn", Utc(2024, 11, 3, 5, 30), 3, 1, 30, true},
        {"second 1:30 in autumn", Utc(2024, 11, 3, 6, 30), 3, 1, 30, true},
        {"after autumn change", Utc(2024, 11, 3, 7, 0), 3, 2, 0, false},
        {"local date before UTC date", Utc(2024, 1, 1, 3, 0), 31, 22, 0, false},
    };
    for (const auto& c : cases) {
        const DateTime local = c.utc.ToLocal();
        EXPECT_EQ(local.Kind(), DateTimeKind::Local) << c.name;
        EXPECT_EQ(local.Day(), c.localDay) << c.name;
        EXPECT_EQ(local.Hour(), c.localHour) << c.name;
        EXPECT_EQ(local.Minute(), c.localMinute) << c.name;
        // ToUtc can give only one of the two instants: the first 1:30, at 05:30 UTC, would come
        // back as 06:30 UTC.
        if (c.repeatedHour)
            continue;
        EXPECT_EQ(local.ToUtc(), c.utc) << c.name;
        // The stored and hashed forms stay UTC whatever the zone.
        EXPECT_EQ(local.ToIsoString(), c.utc.ToIsoString()) << c.name;
        EXPECT_EQ(local.ToUnixSeconds(), c.utc.ToUnixSeconds()) << c.name;
    }
}

TEST_F(DateTimeLocalTests, ToUtcOfSkippedAndRepeatedWallClockTimes) {
    // Utc serves here only to count the ticks of the wall-clock parts. Giving those ticks the
    // Local kind converts nothing.
    const auto local = [](int y, int mo, int d, int h, int mi) {
        return DateTime(Utc(y, mo, d, h, mi).Ticks(), DateTimeKind::Local);
    };
    // 01:30 on the autumn day happens twice; it is read as standard time (EST).
    EXPECT_EQ(local(2024, 11, 3, 1, 30).ToUtc().ToIsoString(), "2024-11-03T06:30:00.000Z");
    // 02:30 on the spring day never happens; it is read with the offset before the change.
    EXPECT_EQ(local(2024, 3, 10, 2, 30).ToUtc().ToIsoString(), "2024-03-10T07:30:00.000Z");
    // 03:30 in summer time is the same instant as the skipped 02:30 read in winter time: 3:30 plus
    // four hours and 2:30 plus five are both 07:30.
    EXPECT_EQ(local(2024, 3, 10, 3, 30).ToUtc().ToIsoString(), "2024-03-10T07:30:00.000Z");
    EXPECT_EQ(local(2024, 7, 4, 12, 0).ToUtc().ToIsoString(), "2024-07-04T16:00:00.000Z");
    // Unspecified counts as local when converted to UTC, and as UTC when converted to local.
    const DateTime unspecified(Utc(2024, 1, 15, 7, 0).Ticks(), DateTimeKind::Unspecified);
    // The same 07:00 gives 12:00 when read as local and converted to UTC, and 02:00 when read as
    // UTC and converted to local.
    EXPECT_EQ(unspecified.ToUtc().ToIsoString(), "2024-01-15T12:00:00.000Z");
    EXPECT_EQ(unspecified.ToLocal().Hour(), 2);
    // Parsing is zone-independent.
    EXPECT_EQ(DateTime::ParseIso("2024-03-10T02:30:00Z").ToIsoString(), "2024-03-10T02:30:00.000Z");
    // The range ends clamp rather than overflow.
    EXPECT_EQ(DateTime::MinValue().ToLocal().Ticks(), 0);
    // Going to UTC adds hours in New York, which would pass the last tick.
    EXPECT_EQ(DateTime(DateTime::MaxTicks, DateTimeKind::Local).ToUtc(), DateTime::MaxValue());
}

} // namespace
} // namespace vantrel::core
