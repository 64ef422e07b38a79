/*
 * Takes server paths apart, joins and compares them, and brings them to one form, working on the
 * text alone. Normalize is the step that checks and cleans; the other helpers take the text as
 * given, so outside input should pass through it before its depth or parts are asked for.
 */
#include "platform/tfs/VersionControlPath.h"

#include "platform/core/ServerPath.h"
#include "platform/tfs/Exceptions.h"

namespace vantrel::tfs {

int VersionControlPath::Compare(std::string_view a, std::string_view b) {
    return core::ComparePathsBySegment(a, b, '/', true);
}

// Counts the slashes that have a character after them, so a trailing slash adds no level:
// "$/Proj/" is 1, like "$/Proj".
int VersionControlPath::GetFolderDepth(std::string_view path) {
    if (path.size() <= 2)
        return 0;
    int depth = 0;
    for (std::size_t i = 1; i < path.size(); ++i)
        if (path[i] == '/' && i + 1 < path.size())
            ++depth;
    return depth;
}

bool VersionControlPath::IsSubItem(std::string_view item, std::string_view parent) {
    return core::IsServerPathAtOrBelow(item, parent);
}

std::string VersionControlPath::GetFolderName(std::string_view path) {
    auto slash = path.rfind('/');
    // A slash at index 1 belongs to "$/", so "$/Proj" yields the root and not a bare "$".
    if (slash == std::string_view::npos || slash <= 1)
        return RootFolder;
    return std::string(path.substr(0, slash));
}

std::string VersionControlPath::GetFileName(std::string_view path) {
    if (path.size() <= 2)
        return {};
    auto slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// A relative part that is itself a server path replaces the parent. Otherwise its leading slashes
// are dropped, so "$/Proj" and "/a" give "$/Proj/a". The result is not normalized.
std::string VersionControlPath::Combine(std::string_view parent, std::string_view relative) {
    if (relative.starts_with("$/"))
        return std::string(relative);
    std::string result(parent);
    while (!relative.empty() && relative.front() == '/')
        relative.remove_prefix(1);
    if (relative.empty())
        return result;
    if (!result.ends_with('/'))
        result += '/';
    result += relative;
    return result;
}

std::string VersionControlPath::GetTeamProject(std::string_view path) {
    if (path.size() <= 2)
        return {};
    // Searching from index 2 skips the root's own slash.
    auto slash = path.find('/', 2);
    return std::string(slash == std::string_view::npos ? path : path.substr(0, slash));
}

bool VersionControlPath::IsServerPath(std::string_view path) {
    return path == "$" || path.starts_with("$/");
}

std::string VersionControlPath::Normalize(std::string_view path) {
    if (!IsServerPath(path))
        throw InvalidPathException("'" + std::string(path) +
                                       "' is not a server path (it must start with $/).",
                                   FailureCodes::InvalidPathCharacter, std::string(path));
    // The result begins as the root, so the input's first slash counts as a repeat and is dropped:
    // "$/Proj//a/" ends as "$/Proj/a".
    std::string result = "$/";
    for (std::size_t i = 1; i < path.size(); ++i) {
        char c = path[i];
        // Converting before the repeat test also lets the segment check below see names that were
        // separated by backslashes.
        if (c == '\\')
            c = '/';
        if (c == '/' && result.back() == '/')
            continue;
        result += c;
    }
    // The root keeps its slash.
    if (result.size() > 2 && result.back() == '/')
        result.pop_back();
    // "." and ".." are no names on the server, and a local path built from one could leave its
    // working folder.
    for (std::size_t start = 2; start < result.size();) {
        auto end = result.find('/', start);
        auto segment = std::string_view(result).substr(start, end == std::string::npos ? std::string::npos
                                                                                       : end - start);
        if (segment == "." || segment == "..")
            throw InvalidPathException("The server path " + std::string(path) + " contains '" +
                                           std::string(segment) + "', which names no item.",
                                       FailureCodes::InvalidPathSegment, std::string(path));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return result;
}

} // namespace vantrel::tfs
