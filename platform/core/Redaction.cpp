// Removal of passwords from text that is about to be traced, shown or stored.
#include "platform/core/Secrets.h"

#include <cctype>

namespace vantrel::core {

namespace {

constexpr std::string_view Mask = "***";

bool IsAsciiAlpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsAsciiAlnum(char c) {
    return IsAsciiAlpha(c) || (c >= '0' && c <= '9');
}
bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

bool MatchesIgnoreCase(std::string_view text, std::size_t at, std::string_view word) {
    if (at + word.size() > text.size())
        return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[at + i])) != word[i])
            return false;
    }
    return true;
}

// Where the user-info part of an authority starting at `from` ends: the '@' that CVS and URLs
// split at (the last one before the path or the end of the token), or npos when there is none.
std::size_t FindUserInfoEnd(std::string_view text, std::size_t from) {
    std::size_t end = from;
    while (end < text.size() && text[end] != '/' && !IsSpace(text[end]) && text[end] != '"' &&
           text[end] != '\'' && text[end] != '<' && text[end] != '>')
        ++end;
    const std::size_t at = text.substr(from, end - from).rfind('@');
    return at == std::string_view::npos ? std::string_view::npos : from + at;
}

// "user:secret@" starting at `from` → "user@"; returns the position after what was copied.
std::size_t CopyUserInfoWithoutPassword(std::string_view text, std::size_t from, std::string& out) {
    const std::size_t at = FindUserInfoEnd(text, from);
    if (at == std::string_view::npos)
        return from;
    const std::string_view userInfo = text.substr(from, at - from);
    const std::size_t colon = userInfo.find(':');
    if (colon == std::string_view::npos)
        return from;
    out += userInfo.substr(0, colon);
    return at; // the '@' and the host follow as they are
}

// Length of a CVSROOT method prefix (":pserver:", ":ext;opt=x:") at `at`, or 0.
std::size_t CvsMethodLength(std::string_view text, std::size_t at) {
    if (text[at] != ':')
        return 0;
    std::size_t i = at + 1;
    while (i < text.size() && IsAsciiAlpha(text[i]))
        ++i;
    if (i == at + 1)
        return 0;
    if (i < text.size() && text[i] == ';') {
        while (i < text.size() && text[i] != ':' && !IsSpace(text[i]))
            ++i;
    }
    if (i >= text.size() || text[i] != ':')
        return 0;
    // "x:https://u:pw@h" is a URL after a colon, not a root: its password is masked as a URL's.
    if (text.substr(i + 1, 2) == "//")
        return 0;
    return i + 1 - at;
}

// The value of a connection-string key starting at `at`: quoted ('' or "" doubled inside) or up to ';'.
std::size_t ConnectionValueEnd(std::string_view text, std::size_t at) {
    if (at < text.size() && (text[at] == '"' || text[at] == '\'')) {
        const char quote = text[at];
        std::size_t i = at + 1;
        while (i < text.size()) {
            if (text[i] == quote) {
                if (i + 1 < text.size() && text[i + 1] == quote) {
                    i += 2;
                    continue;
                }
                return i + 1;
            }
            ++i;
        }
        return text.size(); // unterminated: everything after it may be the password
    }
    std::size_t i = at;
    while (i < text.size() && text[i] != ';' && text[i] != '\n' && text[i] != '\r')
        ++i;
    return i;
}

// Length of "Password" or "Pwd" plus blanks and '=' at `at`, or 0.
std::size_t PasswordKeyLength(std::string_view text, std::size_t at) {
    if (at > 0 && (IsAsciiAlnum(text[at - 1]) || text[at - 1] == '_'))
        return 0;
    std::size_t length = 0;
    if (MatchesIgnoreCase(text, at, "password"))
        length = 8;
    else if (MatchesIgnoreCase(text, at, "pwd"))
        length = 3;
    else
        return 0;
    std::size_t i = at + length;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    if (i >= text.size() || text[i] != '=')
        return 0;
    ++i;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    return i - at;
}

bool ContainsIgnoreCase(std::string_view text, std::string_view word) {
    for (std::size_t at = 0; at + word.size() <= text.size(); ++at) {
        if (MatchesIgnoreCase(text, at, word))
            return true;
    }
    return false;
}

} // namespace

bool IsSecretSettingName(std::string_view name) {
    return ContainsIgnoreCase(name, "password") || ContainsIgnoreCase(name, "secret");
}

std::string RedactCvsRoot(std::string_view root) {
    std::string out;
    if (root.empty())
        return out;
    const std::size_t from = CvsMethodLength(root, 0);
    out.append(root.substr(0, from));
    const std::size_t next = CopyUserInfoWithoutPassword(root, from, out);
    out.append(root.substr(next));
    return out;
}

std::string RedactSecrets(std::string_view text) {
    std::string out;
    AppendRedactedSecrets(out, text);
    return out;
}

void AppendRedactedSecrets(std::string& out, std::string_view text) {
    out.reserve(out.size() + text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        if (const std::size_t key = PasswordKeyLength(text, i)) {
            out.append(text.substr(i, key));
            out.append(Mask);
            i = ConnectionValueEnd(text, i + key);
            continue;
        }
        if (const std::size_t method = CvsMethodLength(text, i)) {
            out.append(text.substr(i, method));
            i = CopyUserInfoWithoutPassword(text, i + method, out);
            // Whatever follows is copied as it stands, so the host part is never read as a method.
            continue;
        }
        if (text.substr(i, 3) == "://") {
            out.append("://");
            std::size_t next = CopyUserInfoWithoutPassword(text, i + 3, out);
            if (next != i + 3)
                out.append(":").append(Mask);
            i = next;
            continue;
        }
        // Only a 'p' (a password key) or a ':' (a method, a URL) can start what is masked: copy
        // the stretch up to the next one at once, as nearly every traced line holds neither.
        std::size_t end = i + 1;
        while (end < text.size() && text[end] != 'p' && text[end] != 'P' && text[end] != ':')
            ++end;
        out.append(text.substr(i, end - i));
        i = end;
    }
}

} // namespace vantrel::core
