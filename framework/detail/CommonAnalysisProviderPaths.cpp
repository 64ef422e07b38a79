#include "framework/detail/CommonAnalysisProviderPaths.h"

#include "platform/core/Text.h"

namespace vantrel::framework::detail {

namespace {

bool IsAscii(std::string_view text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return false;
        }
    }
    return true;
}

// True when the matcher's comparison of these texts is a bytewise one after ASCII lower-casing.
bool Plain(const PathMatcher& matcher, std::string_view a, std::string_view b) {
    return matcher.CaseSensitive() || (IsAscii(a) && IsAscii(b));
}

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualText(bool caseSensitive, std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    if (caseSensitive) {
        return a == b;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (Lower(a[i]) != Lower(b[i])) {
            return false;
        }
    }
    return true;
}

} // namespace

bool PathsEqual(const PathMatcher& matcher, std::string_view a, std::string_view b) {
    if (a == b) {
        return true;
    }
    if (Plain(matcher, a, b)) {
        return EqualText(matcher.CaseSensitive(), a, b);
    }
    return matcher.PathsEqual(a, b);
}

bool IsBelow(const PathMatcher& matcher, std::string_view path, std::string_view folder) {
    if (!Plain(matcher, path, folder)) {
        return matcher.IsBelow(path, folder);
    }
    const char separator = matcher.Separator();
    const bool addSeparator = folder.empty() || folder.back() != separator;
    const std::size_t prefixLength = folder.size() + (addSeparator ? 1 : 0);
    if (path.size() < prefixLength ||
        !EqualText(matcher.CaseSensitive(), path.substr(0, folder.size()), folder)) {
        return false;
    }
    if (addSeparator) {
        return path[folder.size()] == separator;
    }
    return path.size() > folder.size();
}

bool StartsWith(const PathMatcher& matcher, std::string_view path, std::string_view prefix) {
    if (!Plain(matcher, path, prefix)) {
        return core::StartsWithIgnoreCase(path, prefix);
    }
    return path.size() >= prefix.size() &&
           EqualText(matcher.CaseSensitive(), path.substr(0, prefix.size()), prefix);
}

} // namespace vantrel::framework::detail
