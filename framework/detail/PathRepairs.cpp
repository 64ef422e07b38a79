/*
 * Rewrites names that break a naming rule, in place and mostly by putting in '_'. A path is cut by
 * SplitSegments into a vector, whose segments the repair functions alter one by one, and
 * JoinSegments puts it together again behind a prefix. No repair adds or removes a segment, so the
 * depth of the path stays the same.
 */
#include "framework/detail/PathRepairs.h"

#include "platform/core/Text.h"

#include <algorithm>
#include <array>

namespace vantrel::framework::detail {

namespace {

constexpr std::string_view InvalidCharacters = "\":<>\\|*?;\t\r\n";

// The base name the device-name rules test: before the first '.', trailing blanks removed,
// lower-cased (ASCII: every reserved name is ASCII).
std::string BaseName(std::string_view segment) {
    std::string_view base = segment.substr(0, segment.find('.'));
    while (!base.empty() && base.back() == ' ') {
        base.remove_suffix(1);
    }
    return core::ToLowerAscii(base);
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

bool ReplaceInvalidCharacters(std::string& text) {
    bool changed = false;
    for (char& c : text) {
        // '/' is not in the set, so the division into segments survives, while a backslash is
        // treated as a bad character and not as a separator. The length of the text does not
        // change.
        if (InvalidCharacters.find(c) != std::string_view::npos) {
            c = '_';
            changed = true;
        }
    }
    return changed;
}

std::vector<std::string> SplitSegments(std::string_view text) {
    std::vector<std::string> segments;
    std::size_t start = 0;
    // The bound includes text.size() so that the search may start right at the end; the step past
    // it then stops the loop. Empty pieces are dropped: "a//b/" gives "a" and "b".
    while (start <= text.size()) {
        std::size_t end = text.find('/', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        if (end > start) {
            segments.emplace_back(text.substr(start, end - start));
        }
        start = end + 1;
    }
    return segments;
}

std::string JoinSegments(std::string_view prefix, const std::vector<std::string>& segments) {
    return std::string(prefix) + core::Join(segments, "/");
}

bool RepairSegmentEnds(std::vector<std::string>& segments) {
    bool changed = false;
    for (std::string& segment : segments) {
        const std::string before = segment;
        // Removing dots can expose blanks ("a ."), so repeat until the end is acceptable.
        for (;;) {
            if (!segment.empty() && segment.back() == ' ') {
                const std::size_t length = segment.size();
                // For a segment of blanks alone find_last_not_of gives npos, and adding 1 wraps it
                // to 0, so everything is erased and replaced: two blanks become "__". The last
                // character is then '_', so no further round is needed. "a ." first loses its dot
                // and then becomes "a_".
                segment.erase(segment.find_last_not_of(' ') + 1);
                segment.append(length - segment.size(), '_');
                break;
            }
            if (!segment.empty() && segment.back() == '.') {
                const std::size_t keep = segment.find_last_not_of('.');
                segment.erase(keep == std::string::npos ? 0 : keep + 1);
                if (segment.empty()) {
                    // Only dots ("..", "..."): a placeholder, never an empty segment or a climb.
                    segment = "_";
                    break;
                }
                continue;
            }
            break;
        }
        changed = changed || segment != before;
    }
    return changed;
}

bool RepairDeviceNames(std::vector<std::string>& segments) {
    bool changed = false;
    for (std::string& segment : segments) {
        const std::string base = BaseName(segment);
        // The base must be exactly four characters long, so "COM10" and "COM0" are left alone. The
        // base is a prefix of the segment apart from case, so position 4 is right in both:
        // "COM1.txt" becomes "COM1_.txt".
        if (base.size() == 4 && (base.starts_with("com") || base.starts_with("lpt")) && base[3] >= '1' &&
            base[3] <= '9') {
            segment.insert(4, "_");
            changed = true;
        }
    }
    return changed;
}

bool RepairReservedBaseNames(std::vector<std::string>& segments) {
    static constexpr std::array<std::string_view, 4> reserved = {"con", "prn", "aux", "nul"};
    bool changed = false;
    for (std::string& segment : segments) {
        const std::string base = BaseName(segment);
        if (std::find(reserved.begin(), reserved.end(), base) != reserved.end()) {
            // Each reserved name has three letters, so the '_' lands at the end of the base:
            // "Aux.h" becomes "Aux_.h", which no longer matches.
            segment.insert(3, "_");
            changed = true;
        }
    }
    return changed;
}

bool RepairShortNames(std::vector<std::string>& segments) {
    bool changed = false;
    for (std::string& segment : segments) {
        // A short name has at most one dot, so "a.b~1.c" is passed over.
        if (std::count(segment.begin(), segment.end(), '.') > 1) {
            continue;
        }
        const std::size_t dot = segment.find('.');
        const std::string_view base = std::string_view(segment).substr(0, dot);
        const std::string_view extension =
            dot == std::string::npos ? std::string_view() : std::string_view(segment).substr(dot + 1);
        if (core::Utf16Length(base) > 8 || core::Utf16Length(extension) > 3) {
            continue;
        }
        std::size_t digits = 0;
        while (digits < base.size() && IsDigit(base[base.size() - 1 - digits])) {
            ++digits;
        }
        // The order of these tests matters: a base made up of digits alone has no character before
        // them, and the index would wrap below zero. For "PROGRA~1" one digit is counted and the
        // index is 8 - 1 - 1 = 6, the '~'.
        if (digits == 0 || digits == base.size() || base[base.size() - 1 - digits] != '~') {
            continue;
        }
        segment[base.size() - 1 - digits] = '_';
        changed = true;
    }
    return changed;
}

bool RepairLeadingDollar(std::vector<std::string>& segments) {
    bool changed = false;
    for (std::string& segment : segments) {
        if (!segment.empty() && segment.front() == '$') {
            segment.insert(0, "_");
            changed = true;
        }
    }
    return changed;
}

} // namespace vantrel::framework::detail
