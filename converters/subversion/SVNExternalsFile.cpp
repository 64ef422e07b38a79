/*
 * Rewrites an externals property value so that its repository URLs point at TFS paths. Translate
 * cuts the value into lines and hands each to TranslateLine, which splits it into tokens and has
 * MapUrl try each token as a repository URL. A line is rebuilt from its tokens only when at least
 * one of them mapped; otherwise its text goes through untouched. Path mapping and changeset lookup
 * come in through the callbacks of Translation, and nothing is remembered between lines or calls.
 */
#include "converters/subversion/SVNExternalsFile.h"

#include "platform/core/Text.h"
#include "platform/svn/SvnUrl.h"

#include <charconv>
#include <vector>

namespace vantrel::converters::subversion {

namespace {

// Shortens the view without copying. A text of slashes only becomes empty, which MapUrl tests for
// before it uses the result as a prefix.
std::string_view WithoutTrailingSlashes(std::string_view url) {
    while (!url.empty() && url.back() == '/') {
        url.remove_suffix(1);
    }
    return url;
}

// A revision number above 0 written in decimal digits only.
std::optional<int> PositiveRevision(std::string_view text) {
    int value = 0;
    // from_chars stops at the first non-digit without an error, so only the end check turns away
    // "148abc". A number too large for int does come back as an error.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value <= 0 ||
        text.front() == '+' || text.front() == '-') {
        return std::nullopt;
    }
    return value;
}

// The tokens are views into the line and are valid only as long as its text. Runs of blanks and
// tabs count as one separator.
std::vector<std::string_view> Tokens(std::string_view line) {
    std::vector<std::string_view> tokens;
    std::size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) {
            ++at;
        }
        const std::size_t start = at;
        while (at < line.size() && line[at] != ' ' && line[at] != '\t') {
            ++at;
        }
        // Trailing blanks leave start at the end of the line, where there is no token to add.
        if (at > start) {
            tokens.push_back(line.substr(start, at - start));
        }
    }
    return tokens;
}

// A URL token at or below Server, as the TFS path and peg revision it stands for.
struct MappedUrl {
    std::string TfsPath;
    std::optional<int> Peg;
};

std::optional<MappedUrl> MapUrl(std::string_view token, const SVNExternalsFile::Translation& translation) {
    const std::string_view server = WithoutTrailingSlashes(translation.Server);
    // The prefix must end at a path or peg boundary: with a Server ending in "/svn", a token that
    // continues as "/svn2/lib" belongs to another repository and is refused.
    if (server.empty() || !token.starts_with(server) ||
        (token.size() > server.size() && token[server.size()] != '/' && token[server.size()] != '@')) {
        return std::nullopt;
    }
    std::string_view url = token;
    std::optional<int> peg;
    // Subversion takes whatever follows the last at-sign as the peg (a name with an at-sign of its
    // own is written with a trailing one).
    if (const auto at = token.rfind('@'); at != std::string_view::npos && at >= server.size()) {
        peg = PositiveRevision(token.substr(at + 1));
        url = token.substr(0, at);
    }
    // The path handed to MapPath counts from the repository root, which may lie above Server: with
    // Root ending in "/svn" and Server in "/svn/team", the URL of "lib" below Server becomes
    // "/team/lib". A Root that is empty or no prefix of the URL gives way to Server.
    std::string_view root = WithoutTrailingSlashes(translation.Root);
    if (root.empty() || !url.starts_with(root)) {
        root = server;
    }
    // Decoding waits until the peg is cut off, so a "%40" in a name is never taken for the peg
    // separator. A URL equal to the root leaves an empty path, which becomes "/".
    std::string path = svn::DecodeUri(url.substr(root.size()));
    if (path.empty() || path.front() != '/') {
        path.insert(path.begin(), '/');
    }
    const auto tfsPath = translation.MapPath(path);
    if (!tfsPath || tfsPath->empty()) {
        return std::nullopt;
    }
    return MappedUrl{*tfsPath, peg};
}

std::string TranslateLine(std::string_view line, const SVNExternalsFile::Translation& translation) {
    const std::vector<std::string_view> tokens = Tokens(line);
    std::vector<std::optional<MappedUrl>> urls;
    bool mapped = false;
    // All tokens are mapped before any output is built: a line without a mapped URL must keep its
    // exact spacing, and the revision option below looks ahead at the next token's result.
    for (const std::string_view token : tokens) {
        urls.push_back(MapUrl(token, translation));
        mapped = mapped || urls.back().has_value();
    }
    if (!mapped) {
        return std::string(line);
    }
    const auto changeset = [&](int revision) { return translation.Changeset(revision); };
    std::vector<std::string> out;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const std::string_view token = tokens[i];
        if (const auto& url = urls[i]) {
            // An empty result means either no peg or a peg without a recorded changeset; the
            // choice below tells them apart by looking at Peg again.
            const auto recorded = url->Peg ? changeset(*url->Peg) : std::nullopt;
            out.push_back(recorded   ? url->TfsPath + ";C" + std::to_string(*recorded)
                          : url->Peg ? url->TfsPath + "@" + std::to_string(*url->Peg)
                                     : url->TfsPath);
            continue;
        }
        // The revision option, written "-r148" or as two tokens "-r 148".
        const bool split = token == "-r" && i + 1 < tokens.size() && !urls[i + 1];
        const auto revision = token.starts_with("-r")
                                  ? PositiveRevision(split ? tokens[i + 1] : token.substr(2))
                                  : std::nullopt;
        // Nothing is found for "-rHEAD" or for a revision without a changeset. The option is then
        // copied, and a separate number follows as an ordinary token on the next turn.
        if (const auto recorded = revision ? changeset(*revision) : std::nullopt) {
            out.push_back("-rC" + std::to_string(*recorded));
            i += split ? 1 : 0;
            continue;
        }
        out.emplace_back(token);
    }
    return core::Join(out, " ");
}

} // namespace

bool SVNExternalsFile::IsFileMode(std::string_view mode) {
    return core::EqualsIgnoreCase(mode, MapToFile) || IsTranslatingMode(mode);
}

bool SVNExternalsFile::IsTranslatingMode(std::string_view mode) {
    return core::EqualsIgnoreCase(mode, MapToFileAndTranslateInfo);
}

std::string SVNExternalsFile::Translate(std::string_view value, const Translation& translation) {
    std::string text;
    std::size_t start = 0;
    while (start < value.size()) {
        std::size_t end = value.find('\n', start);
        // A last line without a line feed still counts and gains one in the output. Setting start
        // to end + 1 then ends the loop, so "a" and "a\n" both give "a\n", and an empty value
        // gives an empty text.
        if (end == std::string_view::npos) {
            end = value.size();
        }
        std::string_view line = value.substr(start, end - start);
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        text += TranslateLine(line, translation);
        text += '\n';
        start = end + 1;
    }
    return text;
}

} // namespace vantrel::converters::subversion
