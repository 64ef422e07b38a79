#include "platform/core/ServerPath.h"

#include "platform/core/Text.h"

#include <string>

namespace vantrel::core {

namespace {

// One pass with the separator ranked below every other byte is the same order as comparing
// segment by segment: where the two first differ, the side holding the separator ends a segment
// that is a prefix of the other side's segment.
int CompareWithSeparatorLowest(std::string_view a, std::string_view b, char separator) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (a[i] == b[i])
            continue;
        if (a[i] == separator)
            return -1;
        if (b[i] == separator)
            return 1;
        return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]) ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

} // namespace

int ComparePathsBySegment(std::string_view a, std::string_view b, char separator, bool ignoreCase) {
    if (!ignoreCase)
        return CompareWithSeparatorLowest(a, b, separator);
    return CompareWithSeparatorLowest(FoldCase(a), FoldCase(b), separator);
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
