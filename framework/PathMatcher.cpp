/*
 * Compares source paths as text under one separator, either exactly or after case folding. The
 * case-sensitive branches work on the views they are given; the others compare folded text under
 * the same boundary rules. GetSubItems groups paths by depth and then filters the deeper levels
 * with IsBelow, so the order of its result comes from the grouping and not from the filter.
 */
#include "framework/PathMatcher.h"

#include "platform/core/Text.h"

#include <algorithm>

namespace vantrel::framework {

PathMatcher::PathMatcher(char separator, bool caseSensitive)
    : m_separator(separator), m_separatorText(1, separator), m_caseSensitive(caseSensitive) {}

std::string PathMatcher::Fold(std::string_view text) const {
    return m_caseSensitive ? std::string(text) : core::FoldCase(text);
}

bool PathMatcher::PathsEqual(std::string_view a, std::string_view b) const {
    return m_caseSensitive ? a == b : core::EqualsIgnoreCase(a, b);
}

namespace {

// `prefix` must not be empty, because its last character is read; IsAtOrBelow answers that case
// before it calls.
bool AtOrBelow(std::string_view path, std::string_view prefix, char separator) {
    if (!path.starts_with(prefix)) {
        return false;
    }
    // The size test comes first, so path[prefix.size()] is read only when the path is longer than
    // the prefix.
    return path.size() == prefix.size() || prefix.back() == separator || path[prefix.size()] == separator;
}

} // namespace

bool PathMatcher::IsBelow(std::string_view path, std::string_view folder) const {
    if (m_caseSensitive) {
        // Without copies: the analyses ask this for every item against every mapping.
        if (folder.empty() || folder.back() != m_separator) {
            // For the folder "/a" the character at index 2 must be the separator: "/a/b" passes
            // and "/ab" does not. The size test keeps that index in range.
            return path.size() > folder.size() && path.starts_with(folder) &&
                   path[folder.size()] == m_separator;
        }
        return path != folder && path.starts_with(folder);
    }
    const std::string foldedPath = Fold(path);
    std::string foldedFolder = Fold(folder);
    if (foldedPath.size() < foldedFolder.size()) {
        return false;
    }
    if (foldedFolder.empty() || foldedFolder.back() != m_separator) {
        foldedFolder += m_separator;
    }
    // A folder given as "/a/" would pass the prefix test against itself, so equality with the
    // folder as given is ruled out first.
    return foldedPath != Fold(folder) && foldedPath.starts_with(foldedFolder);
}

bool PathMatcher::IsAtOrBelow(std::string_view path, std::string_view prefix) const {
    if (prefix.empty()) {
        return true;
    }
    if (m_caseSensitive) {
        return AtOrBelow(path, prefix, m_separator);
    }
    return AtOrBelow(Fold(path), Fold(prefix), m_separator);
}

bool PathMatcher::StartsWithNotEqual(std::string_view path, std::string_view prefix) const {
    if (path.size() < prefix.size()) {
        return false;
    }
    const std::string foldedPath = Fold(path);
    const std::string foldedPrefix = Fold(prefix);
    return foldedPath != foldedPrefix && foldedPath.starts_with(foldedPrefix);
}

bool PathMatcher::HaveSameParent(std::string_view a, std::string_view b) const {
    const std::size_t lastA = a.rfind(m_separator);
    const std::size_t lastB = b.rfind(m_separator);
    // Parents that end at different positions never count as the same, so the text need not be
    // compared.
    if (lastA != lastB) {
        return false;
    }
    if (lastA == std::string_view::npos || lastA == 0) {
        return true;
    }
    return PathsEqual(a.substr(0, lastA), b.substr(0, lastB));
}

std::vector<std::string> PathMatcher::GetSubItems(std::string_view folder,
                                                  const std::vector<std::string>& paths) const {
    // The depth is the number of separators, 2 for "/a/b", and the map hands the levels out in
    // rising order.
    std::map<std::size_t, std::vector<std::string>> byDepth;
    for (const std::string& path : paths) {
        byDepth[static_cast<std::size_t>(std::count(path.begin(), path.end(), m_separator))].push_back(path);
    }
    for (auto& [depth, group] : byDepth) {
        // A stable sort leaves paths of equal length in the order they were passed in.
        std::stable_sort(group.begin(), group.end(),
                         [](const std::string& a, const std::string& b) { return a.size() < b.size(); });
    }
    return GetSubItems(folder, byDepth);
}

std::vector<std::string>
PathMatcher::GetSubItems(std::string_view folder,
                         const std::map<std::size_t, std::vector<std::string>>& pathsByDepth) const {
    const auto folderDepth = static_cast<std::size_t>(std::count(folder.begin(), folder.end(), m_separator));
    std::vector<std::string> result;
    // Starts at the first level deeper than the folder itself: for "/a", with one separator, that
    // is level 2, where "/a/b" lies.
    for (auto level = pathsByDepth.upper_bound(folderDepth); level != pathsByDepth.end(); ++level) {
        for (const std::string& path : level->second) {
            if (IsBelow(path, folder)) {
                result.push_back(path);
            }
        }
    }
    return result;
}

} // namespace vantrel::framework
