#pragma once

#include <string>
#include <string_view>

namespace vantrel::tfs {

// Server paths: "$/" then '/'-separated names, compared ignoring case.
struct VersionControlPath {
    static constexpr const char* RootFolder = "$/";
    static constexpr char Separator = '/';

    // Segment-wise, ignoring case: <0, 0, >0 (a folder sorts right before its children).
    static int Compare(std::string_view a, std::string_view b);
    static bool Equals(std::string_view a, std::string_view b) { return Compare(a, b) == 0; }
    // "$/" is 0, "$/Proj" 1, "$/Proj/a" 2.
    static int GetFolderDepth(std::string_view path);
    // True when item is parent or lies below it.
    static bool IsSubItem(std::string_view item, std::string_view parent);
    static std::string GetFolderName(std::string_view path); // parent; "$/" for "$/" itself
    static std::string GetFileName(std::string_view path);   // last segment; empty for "$/"
    static std::string Combine(std::string_view parent, std::string_view relative);
    // "$/Proj" for "$/Proj/a/b"; empty for "$/".
    static std::string GetTeamProject(std::string_view path);
    static bool IsServerPath(std::string_view path);
    // Collapses "//", strips a trailing '/', turns "$" into "$/"; throws InvalidPathException when
    // the text is not a server path.
    static std::string Normalize(std::string_view path);
};

} // namespace vantrel::tfs
