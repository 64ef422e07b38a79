/*
 * Turns the text printed by the cvs program into module names and folder paths. DetectFormat picks
 * a listing form from the version text, and Parse runs the matching parser, or tries both when the
 * form is unknown. Both parsers go line by line and keep a prefix, the folder that the next
 * entries belong to, which always ends in a slash. Paths are relative to the module, so the module
 * itself is "/". A line that can't be read ends the parse through Fail, with the line in the error
 * text.
 */
#include "configuration/program/cvs/CVSListingParser.h"

#include "platform/core/Text.h"

#include <utility>

namespace vantrel::setwright {

namespace {

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    for (std::string& line : core::Split(text, '\n')) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(std::move(line));
    }
    // Text that ends in a line break leaves one empty piece after the last split. Only that one is
    // dropped, because empty lines inside the text separate blocks.
    if (!lines.empty() && lines.back().empty()) {
        lines.pop_back();
    }
    return lines;
}

// "D/name////" -> "name"; none when the line has no name.
std::optional<std::string> FolderEntryName(const std::string& line) {
    // Empty pieces are left out, so "D/name////" gives "D" and "name", while "D////" gives one
    // piece and therefore no name.
    std::vector<std::string> parts;
    for (auto& part : core::Split(line, '/')) {
        if (!part.empty()) {
            parts.push_back(std::move(part));
        }
    }
    if (parts.size() < 2) {
        return std::nullopt;
    }
    return parts[1];
}

// The quoted name of a header line, its quotes removed.
std::string HeaderName(const std::string& line) {
    // The line must contain the marker; callers test for it first.
    std::string name = line.substr(line.find(CVSListingParser::HeaderMarker) +
                                   std::string_view(CVSListingParser::HeaderMarker).size());
    name = core::Trim(name);
    // Takes at most one quote of each kind from each end, so mixed pairs work too: `mod' loses the
    // backquote in the first round and the apostrophe in the second. The emptiness tests cover a
    // name that is nothing but a quote.
    for (const char quote : {'`', '\'', '"'}) {
        if (!name.empty() && name.front() == quote) {
            name.erase(0, 1);
        }
        if (!name.empty() && name.back() == quote) {
            name.pop_back();
        }
    }
    return name;
}

// A repository path below the module as "/below" ("" for the module itself); none when the path
// is not the module's.
std::optional<std::string> BelowModule(const std::string& path, const std::string& module) {
    if (path == module) {
        return std::string();
    }
    // The added slash keeps a sibling out: with module "mod", "mod/a/b" gives "/a/b", but "mod2/a"
    // gives none.
    if (core::StartsWith(path, module + "/")) {
        return path.substr(module.size());
    }
    return std::nullopt;
}

// Returns false so that a parser can set the error and leave in one statement.
bool Fail(std::string& error, const std::string& line) {
    error = CVSListingParser::UnreadableLine + line;
    return false;
}

} // namespace

CVSListingFormat CVSListingParser::DetectFormat(const std::string& versionText) {
    // If no line starts with the banner prefix, the whole text is searched for the markers. The
    // prefix is compared in lower case, the markers exactly as written, and the first format wins
    // if both occur.
    std::string banner = versionText;
    for (const std::string& line : Lines(versionText)) {
        if (core::StartsWith(core::ToLowerAscii(line), BannerPrefix)) {
            banner = line;
            break;
        }
    }
    if (banner.find(FirstFormatMarker) != std::string::npos) {
        return CVSListingFormat::FirstFormat;
    }
    if (banner.find(SecondFormatMarker) != std::string::npos) {
        return CVSListingFormat::SecondFormat;
    }
    return CVSListingFormat::Undetected;
}

std::vector<std::string> CVSListingParser::TopLevelNames(const std::string& stdoutText) {
    std::vector<std::string> names;
    bool secondBlock = false;
    bool first = true;
    // The exchange stands on the left so that the flag drops after the first line, whether or not
    // that was a header.
    for (const std::string& line : Lines(stdoutText)) {
        // Only a header: cvs 1.12 prints none on standard output, and its first line is a name.
        if (std::exchange(first, false) && line.find(HeaderMarker) != std::string::npos) {
            continue;
        }
        // An empty line starts the second block for good. Before it a whole line is a name; after
        // it only the first word is, so "mod -a dir" gives "mod".
        if (line.empty()) {
            secondBlock = true;
            continue;
        }
        if (core::EqualsIgnoreCase(line, SkippedTopLevelName)) {
            continue;
        }
        if (!secondBlock) {
            names.push_back(line);
        } else if (!core::StartsWith(line, SecondBlockSkipMarker)) {
            const std::string word = line.substr(0, line.find(' '));
            if (!core::EqualsIgnoreCase(word, SkippedTopLevelName)) {
                names.push_back(word);
            }
        }
    }
    return names;
}

// cvs 1.12: a header on stderr per listed operand, then its entries; with -R each folder's
// block starts with "module/path:" and ends with an empty line.
bool CVSListingParser::ParseFirstForm(const std::string& text, const std::string& module,
                                      std::vector<std::string>& folders, std::string& error) {
    folders.clear();
    std::string prefix = "/";
    bool leading = true;
    for (const std::string& line : Lines(text)) {
        if (leading && line.empty()) {
            continue;
        }
        leading = false;
        if (line.find(HeaderMarker) != std::string::npos) {
            const std::string name = HeaderName(line);
            // The module's own header gives an empty path below it, so the prefix becomes "/" and
            // no folder is added.
            if (const auto below = BelowModule(name, module)) {
                prefix = *below + "/";
            } else {
                prefix = "/" + name + "/";
                folders.push_back(prefix);
            }
        } else if (line.empty() || core::StartsWith(line, SkippedEntryMarker)) {
            continue;
        } else if (core::StartsWith(line, FolderEntryMarker)) {
            const auto name = FolderEntryName(line);
            if (!name) {
                return Fail(error, line);
            }
            // After "mod/src:" the entry "D/lib////" becomes "/src/lib".
            folders.push_back(prefix + *name);
        } else if (line.back() == ':') {
            // Empty lines were handled above, so back() is valid here. With module "mod",
            // "mod/src:" adds "/src" and sets the prefix "/src/", while "mod:" adds nothing and
            // sets "/".
            const std::string path = line.substr(0, line.size() - 1);
            const auto below = BelowModule(path, module);
            const std::string folder = below ? *below : "/" + path;
            if (!folder.empty()) {
                folders.push_back(folder);
            }
            prefix = folder + "/";
        } else {
            return Fail(error, line);
        }
    }
    return true;
}

// The other server family: its first line is a header ("Listing module: 'mod'"), a path line
// ("mod/path:") sets the folder of the entries that follow without naming a folder itself, and
// lines it does not know are ignored.
bool CVSListingParser::ParseSecondForm(const std::string& text, const std::string& module,
                                       std::vector<std::string>& folders, std::string& error) {
    folders.clear();
    const auto lines = Lines(text);
    // Empty text fails here, whereas the first form accepts it as a listing with no folders.
    if (lines.empty() || lines.front().find(HeaderMarker) == std::string::npos) {
        return Fail(error, lines.empty() ? std::string() : lines.front());
    }
    std::string prefix = "/";
    std::optional<std::string> lastHeader;
    for (const std::string& line : lines) {
        if (line.find(HeaderMarker) != std::string::npos) {
            const std::string name = HeaderName(line);
            if (const auto below = BelowModule(name, module)) {
                prefix = *below + "/";
            } else {
                lastHeader = name;
                prefix = "/" + name + "/";
                folders.push_back(prefix);
            }
        } else if (core::StartsWith(line, SkippedEntryMarker)) {
            continue;
        } else if (core::StartsWith(line, FolderEntryMarker)) {
            const auto name = FolderEntryName(line);
            if (!name) {
                return Fail(error, line);
            }
            folders.push_back(prefix + *name);
        } else if (!line.empty() && line.back() == ':') {
            const std::string path = line.substr(0, line.find(':'));
            // Once a header has named something other than the module, path lines count from the
            // listing's top: "other/src:" gives "/other/src/". Before that they count from the
            // module, so "mod/src:" gives "/src/".
            if (lastHeader) {
                prefix = "/" + path + "/";
            } else {
                const auto below = BelowModule(path, module);
                prefix = (below ? *below : "/" + path) + "/";
            }
        }
    }
    return true;
}

bool CVSListingParser::Parse(CVSListingFormat format, const std::string& text, const std::string& module,
                             std::vector<std::string>& folders, std::string& error) {
    switch (format) {
    case CVSListingFormat::FirstFormat:
        return ParseFirstForm(text, module, folders, error);
    case CVSListingFormat::SecondFormat:
        return ParseSecondForm(text, module, folders, error);
    case CVSListingFormat::Undetected:
        break;
    }
    // Each parser clears the folders first, so a failed first try leaves nothing behind in the
    // second's result. The error text of that try does stay when the second succeeds, so callers
    // must go by the return value.
    return ParseFirstForm(text, module, folders, error) || ParseSecondForm(text, module, folders, error);
}

} // namespace vantrel::setwright
