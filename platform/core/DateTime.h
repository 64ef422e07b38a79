#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel::core {

enum class DateTimeKind { Unspecified, Utc, Local };

// A point in time as 100-nanosecond ticks since 0001-01-01T00:00:00 (proleptic Gregorian), with
// the kind that says which clock the ticks are read on. Times are stored, compared and sent in
// UTC; Local exists only to show a time to a person. Comparison looks at the ticks alone.
class DateTime {
public:
    static constexpr std::int64_t TicksPerMillisecond = 10'000;
    static constexpr std::int64_t TicksPerSecond = 10'000'000;
    static constexpr std::int64_t TicksPerDay = 864'000'000'000;
    static constexpr std::int64_t MaxTicks = 3'155'378'975'999'999'999; // 9999-12-31T23:59:59.9999999
    static constexpr std::int64_t UnixEpochTicks = 621'355'968'000'000'000;

    DateTime() = default; // MinValue
    explicit DateTime(std::int64_t ticks, DateTimeKind kind = DateTimeKind::Utc);

    static DateTime MinValue() { return DateTime(0); }
    static DateTime MaxValue() { return DateTime(MaxTicks); }
    static DateTime UtcNow();

    static DateTime FromUnixSeconds(std::int64_t seconds);
    static DateTime FromUnixMilliseconds(std::int64_t milliseconds);
    // Unix time of the UTC instant (a Local value is converted first), rounded towards the past.
    std::int64_t ToUnixSeconds() const;
    std::int64_t ToUnixMilliseconds() const;

    // Throws Error when a part is out of range (month 13, February 30 of a common year, ...).
    static DateTime FromUtcParts(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                                 int millisecond = 0);

    std::int64_t Ticks() const { return m_ticks; }
    DateTimeKind Kind() const { return m_kind; }

    // Calendar parts of the value as it stands (no zone conversion).
    int Year() const;
    int Month() const;
    int Day() const;
    int Hour() const;
    int Minute() const;
    int Second() const;
    int Millisecond() const;

    // Local → UTC through the process zone (TZ); Unspecified counts as Local here and as UTC in
    // ToLocal. A wall-clock time that a daylight-saving change skips or repeats is read with the
    // offset in force before the change (skipped) or as standard time (repeated). A Local value
    // does not remember which of a repeated hour it was: keep UTC values and convert only to show.
    DateTime ToUtc() const;
    DateTime ToLocal() const;

    // Throw Error when the result leaves MinValue..MaxValue.
    DateTime AddTicks(std::int64_t ticks) const;
    DateTime AddMilliseconds(std::int64_t milliseconds) const;
    DateTime AddSeconds(std::int64_t seconds) const;

    // "2024-01-02T10:00:00.000Z": the UTC instant (a Local value is converted first), sub-millisecond
    // ticks dropped. This is the form that is stored and hashed.
    std::string ToIsoString() const;

    // Accepts "YYYY-MM-DDTHH:MM:SS", optionally ".f" to ".fffffff" and "Z", "+hh:mm", "-hh:mm",
    // "+hhmm" or "+hh"; no designator means UTC. The result is UTC. ParseIso throws Error naming
    // the text.
    static DateTime ParseIso(std::string_view text);
    static std::optional<DateTime> TryParseIso(std::string_view text);

    friend bool operator==(const DateTime& a, const DateTime& b) { return a.m_ticks == b.m_ticks; }
    friend std::strong_ordering operator<=>(const DateTime& a, const DateTime& b) {
        return a.m_ticks <=> b.m_ticks;
    }

private:
    std::int64_t m_ticks = 0;
    DateTimeKind m_kind = DateTimeKind::Utc;
};

} // namespace vantrel::core
