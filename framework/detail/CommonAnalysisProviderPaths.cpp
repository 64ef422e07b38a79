#include "framework/detail/CommonAnalysisProviderPaths.h"

#include "platform/core/Text.h"

#include <algorithm>

namespace vantrel::framework::detail {

namespace {

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

enum class Prefix { Equal, Differs, NotAscii };

// Compares the first `length` bytes of both texts the way case folding would while they are
// ASCII. Folding works code point by code point, so an ASCII position that differs after
// lower-casing makes the folded texts differ there too; only a non-ASCII byte needs the folding.
Prefix ComparePrefix(std::string_view a, std::string_view b, std::size_t length, bool caseSensitive) {
    if (caseSensitive) {
        return a.substr(0, length) == b.substr(0, length) ? Prefix::Equal : Prefix::Differs;
    }
    for (std::size_t i = 0; i < length; ++i) {
        const char x = a[i];
        const char y = b[i];
        if (((static_cast<unsigned char>(x) | static_cast<unsigned char>(y)) & 0x80) != 0) {
            return Prefix::NotAscii;
        }
        if (Lower(x) != Lower(y)) {
            return Prefix::Differs;
        }
    }
    return Prefix::Equal;
}

} // namespace

bool PathsEqual(const PathMatcher& matcher, std::string_view a, std::string_view b) {
    if (a == b) {
        return true;
    }
    switch (ComparePrefix(a, b, std::min(a.size(), b.size()), matcher.CaseSensitive())) {
    case Prefix::Differs:
        return false;
    case Prefix::NotAscii:
        return matcher.PathsEqual(a, b);
    case Prefix::Equal:
        break;
    }
    // Equal up to the shorter one: folding the rest of the longer one leaves it longer.
    return a.size() == b.size();
}

bool IsBelow(const PathMatcher& matcher, std::string_view path, std::string_view folder) {
    const char separator = matcher.Separator();
    const bool addSeparator = folder.empty() || folder.back() != separator;
    const std::size_t compared = std::min(path.size(), folder.size());
    switch (ComparePrefix(path, folder, compared, matcher.CaseSensitive())) {
    case Prefix::Differs:
        return false;
    case Prefix::NotAscii:
        return matcher.IsBelow(path, folder);
    case Prefix::Equal:
        break;
    }
    if (path.size() <= folder.size()) {
        // Shorter or as long: below only if the folder's rest folds to nothing, which it never does.
        return false;
    }
    return !addSeparator || path[folder.size()] == separator;
}

bool StartsWith(const PathMatcher& matcher, std::string_view path, std::string_view prefix) {
    const std::size_t compared = std::min(path.size(), prefix.size());
    switch (ComparePrefix(path, prefix, compared, matcher.CaseSensitive())) {
    case Prefix::Differs:
        return false;
    case Prefix::NotAscii:
        return core::StartsWithIgnoreCase(path, prefix);
    case Prefix::Equal:
        break;
    }
    return path.size() >= prefix.size();
}

} // namespace vantrel::framework::detail
