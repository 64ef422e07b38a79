#include "platform/core/ServerPath.h"

#include "platform/core/Text.h"

#include <algorithm>
#include <string>

namespace vantrel::core {

namespace {

// One pass with the separator ranked below every other byte is the same order as comparing
// segment by segment: where the two first differ, the side holding the separator ends a segment
// that is a prefix of the other side's segment.
// lowerAscii folds A-Z on the fly; only valid when both sides are ASCII, where it equals full folding.
int CompareWithSeparatorLowest(std::string_view a, std::string_view b, char separator, bool lowerAscii) {
    const auto at = [lowerAscii](std::string_view s, std::size_t i) {
        const char c = s[i];
        return lowerAscii && c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    };
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const char x = at(a, i);
        const char y = at(b, i);
        if (x == y)
            continue;
        if (x == separator)
            return -1;
        if (y == separator)
            return 1;
        return static_cast<unsigned char>(x) < static_cast<unsigned char>(y) ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool IsAscii(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

} // namespace

int ComparePathsBySegment(std::string_view a, std::string_view b, char separator, bool ignoreCase) {
    if (!ignoreCase)
        return CompareWithSeparatorLowest(a, b, separator, false);
    // Path lists are sorted often and are mostly ASCII: skip building folded copies then. A
    // separator outside A-Z keeps the two paths' orders the same.
    if (IsAscii(a) && IsAscii(b) && !(separator >= 'A' && separator <= 'Z'))
        return CompareWithSeparatorLowest(a, b, separator, true);
    return CompareWithSeparatorLowest(FoldCase(a), FoldCase(b), separator, false);
}

bool ServerPathEquals(std::string_view a, std::string_view b) {
    return EqualsIgnoreCase(a, b);
}

bool IsServerPathAtOrBelow(std::string_view path, std::string_view folder) {
    const std::string p = FoldCase(path);
    const std::string f = FoldCase(folder);
    if (!StartsWith(p, f))
        // "$/a" is the folder "$/a/" itself.
        return !f.empty() && f.back() == '/' && p.size() + 1 == f.size() && StartsWith(f, p);
    return p.size() == f.size() || (!f.empty() && f.back() == '/') || p[f.size()] == '/';
}

} // namespace vantrel::core
