/*
 * Represents a time as a count of 100-nanosecond ticks since 0001-01-01, tagged as UTC or local
 * wall-clock time. Calendar fields are computed from the ticks on demand through a pair of
 * day-number conversions, and Unix times and ISO text go through UTC. Arithmetic and construction
 * throw when a result leaves the supported range, whereas zone conversions clamp to its ends.
 * Local conversions depend on the process time zone.
 */
#include "platform/core/DateTime.h"

#include "platform/core/Error.h"

#include <ctime>

namespace vantrel::core {

namespace {

constexpr std::int64_t TicksPerMinute = 60 * DateTime::TicksPerSecond;
constexpr std::int64_t TicksPerHour = 60 * TicksPerMinute;
constexpr std::int64_t SecondsPerDay = 86'400;

struct CivilDate {
    int Year;
    int Month;
    int Day;
};

bool IsLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The month indexes the array, so callers must have checked that it is 1 to 12.
int DaysInMonth(int year, int month) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

// Days since 0001-01-01 of a proleptic Gregorian date (Hinnant's algorithm, shifted to year 1).
std::int64_t DaysFromCivil(int year, int month, int day) {
    // Years are counted from March here, which puts the leap day at the end of the year; January
    // and February belong to the year before.
    std::int64_t y = year - (month <= 2 ? 1 : 0);
    // An era is 400 years, or 146097 days. The adjustment makes the division round down for
    // negative years.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t mp = month > 2 ? month - 3 : month + 9;
    // The fraction gives the days before a month counted from March: 0 for March, 31 for April, 61
    // for May. For 0001-01-01, mp is 10 and doy is 306, so the result is day 0.
    const std::int64_t doy = (153 * mp + 2) / 5 + day - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    constexpr std::int64_t daysTo0001 = 306; // 0000-03-01 to 0001-01-01
    return era * 146097 + doe - daysTo0001;
}

// Reverses DaysFromCivil. Day 0 becomes z 306, which yields mp 10 and day 1, hence January of year
// 1.
CivilDate CivilFromDays(std::int64_t days) {
    const std::int64_t z = days + 306;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    // The corrections remove the leap days before dividing by 365. Day 1460 of an era is a 29
    // February and must stay in year 3; a plain division would give 4.
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    const int year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
    return {year, month, day};
}

// Rounds towards minus infinity, where plain division rounds towards zero. One tick before the
// Unix epoch must fall in second -1, not second 0.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

void CheckTicks(std::int64_t ticks) {
    if (ticks < 0 || ticks > DateTime::MaxTicks)
        throw Error("Date and time out of range (ticks " + std::to_string(ticks) + ")");
}

std::int64_t CheckedAdd(std::int64_t ticks, std::int64_t delta) {
    std::int64_t result = 0;
    // The overflow test comes first, so a huge delta cannot wrap round into the valid range.
    if (__builtin_add_overflow(ticks, delta, &result) || result < 0 || result > DateTime::MaxTicks)
        throw Error("Date and time out of range after adding " + std::to_string(delta) + " ticks");
    return result;
}

std::int64_t CheckedMultiply(std::int64_t value, std::int64_t factor) {
    std::int64_t result = 0;
    if (__builtin_mul_overflow(value, factor, &result))
        throw Error("Date and time out of range (" + std::to_string(value) + ")");
    return result;
}

// Lets a zone conversion near either end of the range succeed: midnight on 0001-01-01 UTC has no
// valid local value west of UTC, so it stays at tick 0.
DateTime ClampedUtc(std::int64_t ticks, DateTimeKind kind) {
    if (ticks < 0)
        ticks = 0;
    if (ticks > DateTime::MaxTicks)
        ticks = DateTime::MaxTicks;
    return DateTime(ticks, kind);
}

// Offset of the process zone from UTC, in seconds, at a Unix instant.
struct ZoneInfo {
    long OffsetSeconds;
    bool Daylight;
};

ZoneInfo ZoneAt(std::int64_t unixSeconds) {
    const std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm tm{};
    // When the C library cannot convert the instant, it is treated as having no offset from UTC.
    if (localtime_r(&t, &tm) == nullptr)
        return {0, false};
    return {tm.tm_gmtoff, tm.tm_isdst > 0};
}

} // namespace

DateTime::DateTime(std::int64_t ticks, DateTimeKind kind) : m_ticks(ticks), m_kind(kind) {
    CheckTicks(ticks);
}

DateTime DateTime::UtcNow() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return DateTime(UnixEpochTicks + ts.tv_sec * TicksPerSecond + ts.tv_nsec / 100);
}

DateTime DateTime::FromUnixSeconds(std::int64_t seconds) {
    return DateTime(CheckedAdd(UnixEpochTicks, CheckedMultiply(seconds, TicksPerSecond)));
}

DateTime DateTime::FromUnixMilliseconds(std::int64_t milliseconds) {
    return DateTime(CheckedAdd(UnixEpochTicks, CheckedMultiply(milliseconds, TicksPerMillisecond)));
}

std::int64_t DateTime::ToUnixSeconds() const {
    // Going through ToUtc first makes a local value and its UTC equivalent give the same number.
    return FloorDiv(ToUtc().m_ticks - UnixEpochTicks, TicksPerSecond);
}

std::int64_t DateTime::ToUnixMilliseconds() const {
    return FloorDiv(ToUtc().m_ticks - UnixEpochTicks, TicksPerMillisecond);
}

DateTime DateTime::FromUtcParts(int year, int month, int day, int hour, int minute, int second,
                                int millisecond) {
    // The month is checked before DaysInMonth uses it, so the order of these tests matters. A leap
    // second, 60, is refused.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) ||
        hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || millisecond < 0 ||
        millisecond > 999) {
        throw Error("Invalid date and time parts " + std::to_string(year) + "-" + std::to_string(month) +
                    "-" + std::to_string(day) + " " + std::to_string(hour) + ":" + std::to_string(minute) +
                    ":" + std::to_string(second) + "." + std::to_string(millisecond));
    }
    const std::int64_t ticks = DaysFromCivil(year, month, day) * TicksPerDay + hour * TicksPerHour +
                               minute * TicksPerMinute + second * TicksPerSecond +
                               millisecond * TicksPerMillisecond;
    return DateTime(ticks);
}

// The field getters read the stored ticks without converting, so a local value reports its
// wall-clock fields.
int DateTime::Year() const {
    return CivilFromDays(m_ticks / TicksPerDay).Year;
}
int DateTime::Month() const {
    return CivilFromDays(m_ticks / TicksPerDay).Month;
}
int DateTime::Day() const {
    return CivilFromDays(m_ticks / TicksPerDay).Day;
}
int DateTime::Hour() const {
    // The remainder drops the whole days and the division drops the minutes and below; the smaller
    // units follow the same pattern.
    return static_cast<int>(m_ticks % TicksPerDay / TicksPerHour);
}
int DateTime::Minute() const {
    return static_cast<int>(m_ticks % TicksPerHour / TicksPerMinute);
}
int DateTime::Second() const {
    return static_cast<int>(m_ticks % TicksPerMinute / TicksPerSecond);
}
int DateTime::Millisecond() const {
    return static_cast<int>(m_ticks % TicksPerSecond / TicksPerMillisecond);
}

DateTime DateTime::ToLocal() const {
    if (m_kind == DateTimeKind::Local)
        return *this;
    // The offset is looked up at the UTC instant, rounded down to a whole second so that times
    // before 1970 fall in the right one.
    const std::int64_t unixSeconds = FloorDiv(m_ticks - UnixEpochTicks, TicksPerSecond);
    return ClampedUtc(m_ticks + ZoneAt(unixSeconds).OffsetSeconds * TicksPerSecond, DateTimeKind::Local);
}

DateTime DateTime::ToUtc() const {
    if (m_kind == DateTimeKind::Utc)
        return *this;
    // The wall-clock seconds read as if they were UTC; the true instant is that minus the offset in
    // force at the instant. The offsets a day before and after bracket any single zone change.
    const std::int64_t wall = FloorDiv(m_ticks - UnixEpochTicks, TicksPerSecond);
    const ZoneInfo before = ZoneAt(wall - SecondsPerDay);
    const ZoneInfo after = ZoneAt(wall + SecondsPerDay);
    // This stays in force when neither candidate matches, which happens for a time skipped by a
    // forward change. Going from +1 to +2 hours, a skipped 02:30 uses +1 and becomes 01:30 UTC,
    // which is 03:30 local.
    long chosen = before.OffsetSeconds;
    bool found = false;
    for (const ZoneInfo& candidate : {before, after}) {
        // A candidate holds only if the instant it leads to really has that offset. When clocks go
        // back from +2 to +1 hours, 02:30 matches both, and the standard offset gives 01:30 UTC.
        const ZoneInfo actual = ZoneAt(wall - candidate.OffsetSeconds);
        if (actual.OffsetSeconds != candidate.OffsetSeconds)
            continue;
        // A repeated hour matches both; prefer standard time there.
        if (!found || !actual.Daylight)
            chosen = candidate.OffsetSeconds;
        found = true;
    }
    return ClampedUtc(m_ticks - chosen * TicksPerSecond, DateTimeKind::Utc);
}

DateTime DateTime::AddTicks(std::int64_t ticks) const {
    // The kind is kept and the ticks are added as they stand, so a local value moves along the
    // wall clock and is not adjusted when it crosses a zone change.
    return DateTime(CheckedAdd(m_ticks, ticks), m_kind);
}

DateTime DateTime::AddMilliseconds(std::int64_t milliseconds) const {
    return AddTicks(CheckedMultiply(milliseconds, TicksPerMillisecond));
}

DateTime DateTime::AddSeconds(std::int64_t seconds) const {
    return AddTicks(CheckedMultiply(seconds, TicksPerSecond));
}

std::string DateTime::ToIsoString() const {
    // The text ends in 'Z', so a local value must be converted before its fields are read. Ticks
    // below a millisecond are dropped.
    const DateTime utc = m_kind == DateTimeKind::Local ? ToUtc() : *this;
    const CivilDate date = CivilFromDays(utc.m_ticks / TicksPerDay);
    // By hand rather than through snprintf: every trace line and every saved group formats a time,
    // and the format parser cost more than the rest of a trace line together.
    std::string text = "0000-00-00T00:00:00.000Z";
    // Fills the field from its last digit backwards, which pads with zeros on the left: 7 in three
    // places becomes "007".
    const auto digits = [&text](std::size_t at, int value, int count) {
        for (int i = count - 1; i >= 0; --i, value /= 10)
            text[at + static_cast<std::size_t>(i)] = static_cast<char>('0' + value % 10);
    };
    digits(0, date.Year, 4); // the type's range is years 1 to 9999
    digits(5, date.Month, 2);
    digits(8, date.Day, 2);
    digits(11, utc.Hour(), 2);
    digits(14, utc.Minute(), 2);
    digits(17, utc.Second(), 2);
    digits(20, utc.Millisecond(), 3);
    return text;
}

namespace {

// Reads ISO text from left to right with a cursor. A failed Digits or Literal leaves the cursor
// where it was, which lets the parser try one literal after another.
class IsoReader {
public:
    explicit IsoReader(std::string_view text) : m_text(text) {}

    bool Digits(int count, int& value) {
        if (m_pos + count > m_text.size())
            return false;
        // The output is written even when a later character fails, so callers must use it only
        // after a true result.
        value = 0;
        for (int i = 0; i < count; ++i) {
            const char c = m_text[m_pos + i];
            if (c < '0' || c > '9')
                return false;
            value = value * 10 + (c - '0');
        }
        m_pos += count;
        return true;
    }

    bool Literal(char c) {
        if (m_pos < m_text.size() && m_text[m_pos] == c) {
            ++m_pos;
            return true;
        }
        return false;
    }

    bool AtEnd() const { return m_pos == m_text.size(); }

    // Fraction digits after the '.', as ticks; digits past the seventh are dropped.
    bool Fraction(std::int64_t& ticks) {
        ticks = 0;
        int count = 0;
        std::int64_t scale = DateTime::TicksPerSecond;
        while (m_pos < m_text.size() && m_text[m_pos] >= '0' && m_text[m_pos] <= '9') {
            if (count < 7) {
                // Each digit is worth a tenth of the one before: ".25" adds 2 times 1,000,000 and
                // 5 times 100,000 ticks, 2,500,000 in all.
                scale /= 10;
                ticks += (m_text[m_pos] - '0') * scale;
            }
            ++count;
            ++m_pos;
        }
        // A '.' with no digit after it is refused.
        return count > 0;
    }

private:
    std::string_view m_text;
    std::size_t m_pos = 0;
};

} // namespace

std::optional<DateTime> DateTime::TryParseIso(std::string_view text) {
    IsoReader reader(text);
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!reader.Digits(4, year) || !reader.Literal('-') || !reader.Digits(2, month) || !reader.Literal('-') ||
        !reader.Digits(2, day) || !reader.Literal('T') || !reader.Digits(2, hour) || !reader.Literal(':') ||
        !reader.Digits(2, minute) || !reader.Literal(':') || !reader.Digits(2, second)) {
        return std::nullopt;
    }
    // Digits accepts no sign and a fixed width, so negative values and years above 9999 cannot
    // occur and need no test.
    if (year < 1 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) || hour > 23 ||
        minute > 59 || second > 59) {
        return std::nullopt;
    }
    std::int64_t fraction = 0;
    if (reader.Literal('.') && !reader.Fraction(fraction))
        return std::nullopt;

    std::int64_t offsetTicks = 0;
    // 'Z' leaves the offset at zero, and so does text that ends here: a time without a zone is
    // read as UTC.
    if (reader.Literal('Z')) {
    } else if (!reader.AtEnd()) {
        int sign = 0;
        if (reader.Literal('+'))
            sign = 1;
        else if (reader.Literal('-'))
            sign = -1;
        else
            return std::nullopt;
        int offsetHours = 0, offsetMinutes = 0;
        if (!reader.Digits(2, offsetHours))
            return std::nullopt;
        if (!reader.AtEnd()) {
            // The colon is optional, so "+02", "+0200" and "+02:00" are all accepted, but "+02:"
            // fails for lack of minutes.
            reader.Literal(':');
            if (!reader.Digits(2, offsetMinutes))
                return std::nullopt;
        }
        if (offsetHours > 23 || offsetMinutes > 59)
            return std::nullopt;
        offsetTicks = sign * (offsetHours * TicksPerHour + offsetMinutes * TicksPerMinute);
    }
    // Catches leftovers after a complete time, such as a character following 'Z'.
    if (!reader.AtEnd())
        return std::nullopt;

    const std::int64_t local = DaysFromCivil(year, month, day) * TicksPerDay + hour * TicksPerHour +
                               minute * TicksPerMinute + second * TicksPerSecond + fraction;
    // An offset says how far local time is ahead of UTC, so it is subtracted: 01:00 at +02:00 is
    // 23:00 UTC on the previous day.
    const std::int64_t utc = local - offsetTicks;
    // The offset can push a valid date out of range, as with midnight on 0001-01-01 at +01:00.
    // Testing here returns nullopt where the constructor would throw.
    if (utc < 0 || utc > MaxTicks)
        return std::nullopt;
    return DateTime(utc);
}

// Accepts exactly what TryParseIso accepts, and puts the rejected text in the error.
DateTime DateTime::ParseIso(std::string_view text) {
    if (auto value = TryParseIso(text))
        return *value;
    throw Error("Not an ISO-8601 date and time: '" + std::string(text) + "'");
}

} // namespace vantrel::core
