#pragma once

#include <string_view>

namespace vantrel::core {

// Compares two paths segment by segment with the separator lowest, so that a folder sorts right
// before its children: "$/a" < "$/a/b" < "$/a-b". With ignoreCase each side is case folded first.
// Returns -1, 0 or 1; a strict weak order for any separator.
int ComparePathsBySegment(std::string_view a, std::string_view b, char separator, bool ignoreCase);

// TFS server paths ("$/Project/Folder") compare ignoring case, segment-wise on '/'.
struct ServerPathLess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const {
        return ComparePathsBySegment(a, b, '/', true) < 0;
    }
};

bool ServerPathEquals(std::string_view a, std::string_view b);

// True when `path` is `folder` or lies under it, on a segment boundary and ignoring case:
// "$/A/b" is below "$/a", "$/AB/c" is not below "$/A". Every path is below the root "$/".
bool IsServerPathAtOrBelow(std::string_view path, std::string_view folder);

} // namespace vantrel::core
