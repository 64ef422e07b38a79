#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::framework {

class SessionMessageLog;

// Source-path comparisons under one separator, with or without case (ignoring case means ICU
// case folding, never the process locale), and the class-wide cleaning of comments, TFS server
// paths and local paths so that the target accepts them.
class PathMatcher {
public:
    PathMatcher(char separator, bool caseSensitive);

    char Separator() const { return m_separator; }
    const std::string& SeparatorText() const { return m_separatorText; }
    bool CaseSensitive() const { return m_caseSensitive; }

    bool PathsEqual(std::string_view a, std::string_view b) const;
    // Strictly below: "/a/b" is below "/a" and "/a/", "/a" is not below "/a", "/ab" not below "/a".
    bool IsBelow(std::string_view path, std::string_view folder) const;
    // Equal, or below on a separator boundary; a prefix that ends in the separator (or is empty)
    // matches as text: "/a/b" and "/a" are at or below "/a", "/ab" is not.
    bool IsAtOrBelow(std::string_view path, std::string_view prefix) const;
    // Starts with `prefix` as plain text and is not equal to it (no separator boundary).
    bool StartsWithNotEqual(std::string_view path, std::string_view prefix) const;
    // Same parent folder: the last separators stand at one position and the parts before them are
    // equal; two names without a separator (or with it only at position 0) have the same parent.
    bool HaveSameParent(std::string_view a, std::string_view b) const;

    // The paths below `folder`: first its direct children, then each deeper level; within a level
    // the shorter paths first.
    std::vector<std::string> GetSubItems(std::string_view folder,
                                         const std::vector<std::string>& paths) const;
    // The same over paths already grouped by depth (the number of separators), each group in the
    // order to keep.
    std::vector<std::string>
    GetSubItems(std::string_view folder,
                const std::map<std::size_t, std::vector<std::string>>& pathsByDepth) const;

    // The TFS limits, counted in UTF-16 code units.
    static constexpr std::size_t MaxFolderPathLength = 247;
    static constexpr std::size_t MaxFilePathLength = 258;

    // Removes control characters other than tab, line feed and carriage return, unassigned code
    // points and bytes that are not UTF-8. When it removed any, a Warning of phase Analysis is
    // logged once per text (messagePattern with {0} = the removed codes, {1} = the text as given),
    // written to the console and traced.
    static std::string CleanComment(std::string_view text, SessionMessageLog* messageLog,
                                    std::string_view messagePattern);
    // What CleanComment returns, without reporting anything (changeset identifiers hash this form).
    static std::string CleanCommentText(std::string_view text);

    // The path to use in TFS: control characters removed, then the TFS naming rules repaired
    // (invalid characters, trailing blanks and dots, reserved device names, short-name forms, a
    // leading '$'), each repair logged once as a Warning. Then the length: a repaired server path,
    // or else the local path it maps to, over 247 (folder) or 258 (file) UTF-16 units is logged
    // once as an Error for that path and raises MigrationException unless dropLongPaths is set.
    // `localPath` is the workspace path of the item; when it ends in the server path's part after
    // '$', the same repairs are applied to that part before it is measured. With dropLongPaths and
    // `overLong`, an over-long path is not logged here: its message is handed back in `overLong`
    // for the caller, which leaves the change out and says so.
    static std::string CleanServerPath(std::string_view serverPath, std::string_view localPath, bool isFolder,
                                       SessionMessageLog* messageLog, bool dropLongPaths,
                                       std::string* overLong = nullptr);

    // A relative local path ('/'-separated) with the same repairs as a server path, so a file
    // lands where the workspace maps its cleaned server path. Reports nothing; no length check.
    // The flag has no effect.
    static std::string CleanLocalPath(std::string_view path, bool flag = false);

private:
    std::string Fold(std::string_view text) const;

    char m_separator;
    std::string m_separatorText;
    bool m_caseSensitive;
};

} // namespace vantrel::framework
