/*
 * Turns the text of an encoding setting into a name for iconv, or into an empty string that stands
 * for UTF-8. FromSetting reads the value; Resolve normalizes it, tries the fixed names, then the
 * code page table, and asks iconv about the rest. Text that fails ends in Unknown, which throws,
 * so the question mark of CodePageName does not leave Resolve.
 */
#include "converters/cvs/CVSEncodings.h"

#include "platform/toolkit/MigrationException.h"
#include "platform/toolkit/SettingsSection.h"

#include <charconv>
#include <iconv.h>

namespace vantrel::converters::cvs {

namespace {

// Drops blanks and tabs as well, so ' cp 1252' becomes 'CP1252'; letters are mapped by hand, free
// of the process locale.
std::string Upper(std::string_view text) {
    std::string upper;
    for (char c : text) {
        if (c != ' ' && c != '\t') {
            upper += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        }
    }
    return upper;
}

// Tries to open a conversion from the name to UTF-8 and closes it again; just the success counts.
bool IconvKnows(const std::string& name) {
    iconv_t handle = iconv_open("UTF-8", name.c_str());
    if (handle == reinterpret_cast<iconv_t>(-1)) {
        return false;
    }
    iconv_close(handle);
    return true;
}

[[noreturn]] void Unknown(std::string_view key, std::string_view text, const std::string& why) {
    throw toolkit::MigrationException(
        "The setting " + std::string(key) + " holds '" + std::string(text) +
        "', which names no encoding this system knows (" + why +
        "). Use a code page such as CP1252, or a name such as ISO-8859-1 or UTF-8.");
}

} // namespace

std::string CVSEncodings::CodePageName(long long codePage) {
    if (codePage == 0 || codePage == 65001) {
        return {};
    }
    if (codePage >= 1250 && codePage <= 1258) {
        return "WINDOWS-" + std::to_string(codePage);
    }
    // 28592 gives 28592 - 28590 = 2, hence ISO-8859-2; parts 13 and 15 lie past this range and
    // come from the switch.
    if (codePage >= 28591 && codePage <= 28599) {
        return "ISO-8859-" + std::to_string(codePage - 28590);
    }
    switch (codePage) {
    case 28603:
        return "ISO-8859-13";
    case 28605:
        return "ISO-8859-15";
    case 1200:
        return "UTF-16LE";
    case 20127:
        return "ASCII";
    default:
        return "?";
    }
}

std::string CVSEncodings::Resolve(std::string_view key, std::string_view text) {
    const std::string upper = Upper(text);
    if (upper.empty() || upper == "UTF-8" || upper == "UTF8") {
        return {};
    }
    if (upper == "UTF-16LE" || upper == "ASCII") {
        return upper;
    }
    if (upper.starts_with(CodePagePrefix)) {
        const std::string_view digits =
            std::string_view(upper).substr(std::string_view(CodePagePrefix).size());
        long long codePage = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), codePage);
        // The whole rest after the prefix must form one number that fits, else the text goes on to
        // iconv as a name. CP1252 becomes WINDOWS-1252, while CP437 parses but is not in the table
        // and throws without iconv being asked.
        if (!digits.empty() && error == std::errc() && end == digits.data() + digits.size()) {
            const std::string name = CodePageName(codePage);
            if (name == "?") {
                Unknown(key, text, "the code page " + std::to_string(codePage) + " is not in the table");
            }
            return name;
        }
    }
    if (!IconvKnows(upper)) {
        Unknown(key, text, "iconv does not know it");
    }
    return upper;
}

std::string CVSEncodings::FromSetting(const toolkit::SettingsSection& settings, std::string_view key) {
    return Resolve(key, settings.GetValue(key));
}

} // namespace vantrel::converters::cvs
