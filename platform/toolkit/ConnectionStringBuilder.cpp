/*
 * Parses a connection string into an ordered list of keyword and value entries, lets callers look
 * them up and change them, and writes them back as text. The constructor feeds each pair from
 * ReadPair through Set, so parsed and later edited entries follow the same rule for duplicates.
 * Lookups, changes and removals go through Find, which compares canonical keywords; that is what
 * keeps the list to one entry per meaning. Malformed text leaves through Refuse as an exception,
 * which TryParse turns into an empty result.
 */
#include "platform/toolkit/ConnectionStringBuilder.h"

#include "platform/core/Secrets.h"
#include "platform/core/Text.h"

#include <array>
#include <charconv>

namespace vantrel::toolkit {

namespace {

struct Synonyms {
    const char* Canonical;
    // Unused places are nullptr, so a reader of this array must test each pointer before
    // comparing.
    std::array<const char*, 4> Others;
};

const std::array<Synonyms, 7> KnownKeywords = {{
    {ConnectionStringBuilder::DataSource, {"server", "address", "addr", "network address"}},
    {ConnectionStringBuilder::InitialCatalog, {"database", nullptr, nullptr, nullptr}},
    {ConnectionStringBuilder::IntegratedSecurityKeyword, {"trusted_connection", nullptr, nullptr, nullptr}},
    {ConnectionStringBuilder::UserId, {"uid", "user", nullptr, nullptr}},
    {ConnectionStringBuilder::Password, {"pwd", nullptr, nullptr, nullptr}},
    {ConnectionStringBuilder::ConnectTimeoutKeyword, {"connection timeout", "timeout", nullptr, nullptr}},
    {ConnectionStringBuilder::File, {nullptr, nullptr, nullptr, nullptr}},
}};

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The position is counted from 1 for people: a fault at offset 0 is reported as character 1.
[[noreturn]] void Refuse(std::string_view text, std::size_t at, const std::string& what) {
    throw ConnectionStringException("The connection string '" + core::RedactSecrets(text) +
                                    "' cannot be read at character " + std::to_string(at + 1) + ": " + what +
                                    ".");
}

// Reads one `keyword=value` pair from `at`; returns false at the end of the text.
bool ReadPair(std::string_view text, std::size_t& at, std::string& keyword, std::string& value) {
    // Blanks and empty pairs are skipped together, so ";; a=1;" yields just the one pair and a
    // trailing ';' ends the text without an error.
    while (at < text.size() && (IsBlank(text[at]) || text[at] == ';')) {
        ++at;
    }
    if (at >= text.size()) {
        return false;
    }
    const std::size_t start = at;
    keyword.clear();
    while (true) {
        if (at >= text.size() || text[at] == ';') {
            Refuse(text, start, "'" + core::Trim(text.substr(start, at - start)) + "' has no '='");
        }
        if (text[at] == '=') {
            // A doubled '=' is consumed as one literal character and the scan goes on; the first
            // single '=' ends the keyword. "a==b=c" therefore gives the keyword "a=b" and the
            // value "c", while "a==c" is refused because no separator is left.
            if (at + 1 < text.size() && text[at + 1] == '=') {
                keyword += '=';
                at += 2;
                continue;
            }
            break;
        }
        keyword += text[at++];
    }
    keyword = core::Trim(keyword);
    if (keyword.empty()) {
        Refuse(text, start, "a value has no keyword");
    }
    ++at; // the '='
    while (at < text.size() && IsBlank(text[at])) {
        ++at;
    }
    value.clear();
    if (at < text.size() && (text[at] == '"' || text[at] == '\'')) {
        const char quote = text[at];
        // The opening position is kept because, by the time a missing closing quote is noticed,
        // the scan has already reached the end of the text.
        const std::size_t open = at++;
        while (true) {
            if (at >= text.size()) {
                Refuse(text, open, "the quoted value of '" + keyword + "' is not closed");
            }
            if (text[at] == quote) {
                // Two quotes in a row add one to the value and keep it open: 'it''s' reads as
                // it's. The other kind of quote needs no doubling and is copied as it stands.
                if (at + 1 < text.size() && text[at + 1] == quote) {
                    value += quote;
                    at += 2;
                    continue;
                }
                ++at;
                break;
            }
            value += text[at++];
        }
        while (at < text.size() && IsBlank(text[at])) {
            ++at;
        }
        // After the closing quote only blanks may come before the next ';'. The position is left
        // on that ';', which the next call skips.
        if (at < text.size() && text[at] != ';') {
            Refuse(text, at, "text follows the quoted value of '" + keyword + "'");
        }
        return true;
    }
    // An unquoted value runs to the next ';' or the end and is trimmed. Quotes past its first
    // character are ordinary text here, and "a=" gives an empty value rather than an error.
    const std::size_t end = text.find(';', at);
    value = core::Trim(text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
    at = end == std::string_view::npos ? text.size() : end;
    return true;
}

std::string WriteKeyword(std::string_view keyword) {
    std::string out;
    for (char c : keyword) {
        out += c;
        if (c == '=') {
            out += '=';
        }
    }
    return out;
}

std::string WriteValue(std::string_view value) {
    const bool plain = value.find_first_of(";'\"") == std::string_view::npos &&
                       (value.empty() || (!IsBlank(value.front()) && !IsBlank(value.back())));
    if (plain) {
        return std::string(value);
    }
    // Single quotes are chosen only when the value holds a double quote and no single one, which
    // avoids doubling. A value holding both kinds gets double quotes, with its inner double quotes
    // doubled in the loop below.
    const char quote =
        value.find('"') != std::string_view::npos && value.find('\'') == std::string_view::npos ? '\'' : '"';
    std::string out(1, quote);
    for (char c : value) {
        out += c;
        if (c == quote) {
            out += quote;
        }
    }
    out += quote;
    return out;
}

} // namespace

ConnectionStringBuilder::ConnectionStringBuilder(std::string_view text) {
    std::size_t at = 0;
    std::string keyword;
    std::string value;
    while (ReadPair(text, at, keyword, value)) {
        // Going through Set merges synonyms: "server=a;Data Source=b" leaves one entry, still
        // spelled "server", whose value is "b".
        Set(keyword, value);
    }
}

std::optional<ConnectionStringBuilder> ConnectionStringBuilder::TryParse(std::string_view text) {
    try {
        return ConnectionStringBuilder(text);
    } catch (const ConnectionStringException&) {
        return std::nullopt;
    }
}

// Surrounding blanks and case do not matter: " ADDR " gives "Data Source". An unknown keyword
// comes back trimmed but in its own case, which is why Find still compares ignoring case.
std::string ConnectionStringBuilder::CanonicalKeyword(std::string_view keyword) {
    const std::string trimmed = core::Trim(keyword);
    for (const auto& known : KnownKeywords) {
        if (core::EqualsIgnoreCase(trimmed, known.Canonical)) {
            return known.Canonical;
        }
        for (const char* other : known.Others) {
            if (other && core::EqualsIgnoreCase(trimmed, other)) {
                return known.Canonical;
            }
        }
    }
    return trimmed;
}

std::vector<std::pair<std::string, std::string>>::iterator
ConnectionStringBuilder::Find(std::string_view keyword) {
    const std::string canonical = CanonicalKeyword(keyword);
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        // The stored keyword keeps the spelling it was given, so it has to be made canonical for
        // each comparison as well.
        if (core::EqualsIgnoreCase(CanonicalKeyword(it->first), canonical)) {
            return it;
        }
    }
    return m_entries.end();
}

std::vector<std::pair<std::string, std::string>>::const_iterator
ConnectionStringBuilder::Find(std::string_view keyword) const {
    // Casting const away is sound because the other overload only searches and changes nothing;
    // its iterator converts to a const one.
    return const_cast<ConnectionStringBuilder*>(this)->Find(keyword);
}

bool ConnectionStringBuilder::Contains(std::string_view keyword) const {
    return Find(keyword) != m_entries.end();
}

// An entry with an empty value and a missing entry both give ""; Contains tells them apart.
std::string ConnectionStringBuilder::Get(std::string_view keyword) const {
    const auto it = Find(keyword);
    return it == m_entries.end() ? std::string() : it->second;
}

void ConnectionStringBuilder::Set(std::string_view keyword, std::string_view value) {
    const auto it = Find(keyword);
    if (it != m_entries.end()) {
        // Only the value changes. The entry keeps its place and first spelling, which ToString
        // then writes.
        it->second = std::string(value);
    } else {
        m_entries.emplace_back(core::Trim(keyword), std::string(value));
    }
}

bool ConnectionStringBuilder::Remove(std::string_view keyword) {
    const auto it = Find(keyword);
    if (it == m_entries.end()) {
        return false;
    }
    // Erasing one entry is enough, since Set never adds a second one with the same canonical
    // keyword.
    m_entries.erase(it);
    return true;
}

bool ConnectionStringBuilder::IntegratedSecurity() const {
    const std::string value = core::ToLowerAscii(core::Trim(Get(IntegratedSecurityKeyword)));
    return value == "true" || value == "yes" || value == "sspi";
}

void ConnectionStringBuilder::SetIntegratedSecurity(bool on) {
    if (on) {
        Set(IntegratedSecurityKeyword, "True");
    } else {
        Remove(IntegratedSecurityKeyword);
    }
}

std::optional<int> ConnectionStringBuilder::ConnectTimeout() const {
    const std::string value = core::Trim(Get(ConnectTimeoutKeyword));
    int seconds = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), seconds);
    // The whole trimmed text must be consumed: "30" gives 30, while "30s", "+30", an empty value
    // and a number too large for int give no result. A minus sign is accepted, so callers may
    // receive a negative number.
    if (value.empty() || error != std::errc() || end != value.data() + value.size()) {
        return std::nullopt;
    }
    return seconds;
}

void ConnectionStringBuilder::SetConnectTimeout(int seconds) {
    Set(ConnectTimeoutKeyword, std::to_string(seconds));
}

std::string ConnectionStringBuilder::ToString() const {
    std::string out;
    for (const auto& [keyword, value] : m_entries) {
        // Every written entry contains at least its '=', so a non-empty output means that an entry
        // came before this one.
        if (!out.empty()) {
            out += ';';
        }
        out += WriteKeyword(keyword) + '=' + WriteValue(value);
    }
    return out;
}

} // namespace vantrel::toolkit
