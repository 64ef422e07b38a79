/*
 * Turns a date printed by cvs log into UTC ticks, checking the fixed columns first, then the
 * offset, then the calendar values.
 */
#include "converters/cvs/detail/LogDate.h"

#include "platform/core/Text.h"

namespace vantrel::converters::cvs::detail {
namespace {

// Reads exactly `count` digits; on false, `value` may hold a partial number and must not be used.
bool Digits(std::string_view text, std::size_t at, std::size_t count, int& value) {
    if (at + count > text.size())
        return false;
    value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

} // namespace

std::optional<core::DateTime> ParseLogDate(std::string_view raw) {
    const std::string trimmed = core::Trim(raw);
    const std::string_view text = trimmed;
    // YYYY?MM?DD HH:MM:SS, then " +ZZZZ" or nothing
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // The length test comes first because text[10], text[13] and text[16] are read without a check
    // of their own.
    if (text.size() < 19 || !Digits(text, 0, 4, year) || !Digits(text, 5, 2, month) ||
        !Digits(text, 8, 2, day) || text[10] != ' ' || !Digits(text, 11, 2, hour) || text[13] != ':' ||
        !Digits(text, 14, 2, minute) || text[16] != ':' || !Digits(text, 17, 2, second))
        return std::nullopt;
    const char separator = text[4];
    if ((separator != '-' && separator != '/') || text[7] != separator)
        return std::nullopt;
    int offsetMinutes = 0;
    std::string_view rest = text.substr(19);
    // The separator decides the form: with '-' an offset is required, with '/' nothing may follow
    // the seconds.
    if (separator == '-') {
        int hours = 0, minutes = 0;
        if (rest.size() != 6 || rest[0] != ' ' || (rest[1] != '+' && rest[1] != '-') ||
            !Digits(rest, 2, 2, hours) || !Digits(rest, 4, 2, minutes) || minutes >= 60)
            return std::nullopt;
        // " +0130" gives 90 minutes, which are subtracted below, so 10:00 becomes 08:30 UTC; "
        // -0500" gives -300 and moves it to 15:00.
        offsetMinutes = (hours * 60 + minutes) * (rest[1] == '-' ? -1 : 1);
    } else if (!rest.empty()) {
        return std::nullopt;
    }
    try {
        core::DateTime date = core::DateTime::FromUtcParts(year, month, day, hour, minute, second);
        std::int64_t ticks = date.Ticks() - std::int64_t(offsetMinutes) * 60 * core::DateTime::TicksPerSecond;
        // Applying the offset can push a date at either end out of DateTime's range.
        if (ticks < 0 || ticks > core::DateTime::MaxTicks)
            return std::nullopt;
        return core::DateTime(ticks, core::DateTimeKind::Utc);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace vantrel::converters::cvs::detail
