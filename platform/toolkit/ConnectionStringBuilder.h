#pragma once

#include "platform/toolkit/MigrationException.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantrel::toolkit {

// A connection string that cannot be read; the message names the text (passwords masked) and
// where it went wrong.
class ConnectionStringException : public MigrationException {
public:
    using MigrationException::MigrationException;
};

// Reads and writes database connection strings: `keyword=value` pairs separated by ';'. Keywords
// compare ignoring case and their synonyms name one entry ("Server" is "Data Source"); a value in
// double or single quotes may hold ';', '=' and blanks (a doubled quote stands for itself); '=='
// in a keyword stands for '='. A keyword given twice keeps its last value. Keywords it does not
// know are kept, in place, and written back as they were spelled.
class ConnectionStringBuilder {
public:
    ConnectionStringBuilder() = default;
    // Throws ConnectionStringException when the text does not parse.
    explicit ConnectionStringBuilder(std::string_view text);
    static std::optional<ConnectionStringBuilder> TryParse(std::string_view text);

    bool Contains(std::string_view keyword) const;
    // The value, or "" when absent.
    std::string Get(std::string_view keyword) const;
    // Replaces the value of the entry (under any of its synonyms) or appends one, named as given.
    void Set(std::string_view keyword, std::string_view value);
    bool Remove(std::string_view keyword);

    // "true", "yes" and "sspi" (any case) switch it on.
    bool IntegratedSecurity() const;
    void SetIntegratedSecurity(bool on);
    // The connect timeout in seconds, when present and a whole number.
    std::optional<int> ConnectTimeout() const;
    void SetConnectTimeout(int seconds);

    const std::vector<std::pair<std::string, std::string>>& Entries() const { return m_entries; }
    std::string ToString() const;

    // The canonical keyword of a synonym ("server" → "Data Source"); unknown keywords unchanged.
    static std::string CanonicalKeyword(std::string_view keyword);

    static constexpr const char* DataSource = "Data Source";
    static constexpr const char* InitialCatalog = "Initial Catalog";
    static constexpr const char* IntegratedSecurityKeyword = "Integrated Security";
    static constexpr const char* UserId = "User ID";
    static constexpr const char* Password = "Password";
    static constexpr const char* ConnectTimeoutKeyword = "Connect Timeout";
    // The embedded database's file (absolute, or relative to the configuration's folder).
    static constexpr const char* File = "File";
    // The connect timeout a string without one means.
    static constexpr int DefaultConnectTimeout = 15;

private:
    std::vector<std::pair<std::string, std::string>>::iterator Find(std::string_view keyword);
    std::vector<std::pair<std::string, std::string>>::const_iterator Find(std::string_view keyword) const;

    std::vector<std::pair<std::string, std::string>> m_entries;
};

} // namespace vantrel::toolkit
