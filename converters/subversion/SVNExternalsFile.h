#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel::converters::subversion {

// The generated file that stands for a folder's svn:externals definition in the target, which has
// no externals of its own: one file of a fixed name in the folder's TFS folder, written as UTF-8
// without byte-order mark.
//
// MapToFile keeps the property's bytes. MapToFileAndTranslateInfo ends every line with LF and
// rewrites each line that names a mapped repository path by a URL beginning with Server: the URL
// becomes the TFS path ("$/P/lib;C12" with the TFS changeset of its peg revision, "$/P/lib@148"
// when no changeset is recorded for the peg, "$/P/lib" without a peg); a revision option "-r148"
// or "-r 148" becomes "-rC12" when a changeset is recorded; the tokens of such a line are joined
// by one blank. Lines without such a URL (relative forms "^/", "../", "//", "/", URLs of other
// servers or unmapped paths, malformed lines) are copied unchanged.
class SVNExternalsFile {
public:
    static constexpr const char* FileName = "svn-externals.txt";
    static constexpr const char* PropertyName = "svn:externals";
    // The modes of the ExternalsHandler setting.
    static constexpr const char* Ignore = "Ignore";
    static constexpr const char* MapToFile = "MapToFile";
    static constexpr const char* MapToFileAndTranslateInfo = "MapToFileAndTranslateInfo";

    // Whether the mode writes an externals file (MapToFile or MapToFileAndTranslateInfo).
    static bool IsFileMode(std::string_view mode);
    static bool IsTranslatingMode(std::string_view mode);

    // What a translation needs to know of the migration.
    struct Translation {
        // The endpoint's Server: only URLs that begin with it are translated.
        std::string Server;
        // The repository root URL (Server, or a URL above it); repository paths are relative to it.
        std::string Root;
        // The TFS path of a repository path, or nothing when no mapping covers it.
        std::function<std::optional<std::string>(const std::string& repositoryPath)> MapPath;
        // The recorded TFS changeset of a revision, or nothing.
        std::function<std::optional<int>(int revision)> Changeset;
    };

    // The file text of an externals property value in the translating mode.
    static std::string Translate(std::string_view value, const Translation& translation);
};

} // namespace vantrel::converters::subversion
