#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::toolkit {

// One keyed setting, as stored: key and value text.
struct Setting {
    std::string Name;
    std::string Value;
};

// The keyed settings of a session or of the whole configuration, in file order. Reads take a
// default for an absent key; a present value of the wrong type is a MigrationException that
// names the setting, its value, the expected form and where it was read from.
class SettingsSection {
public:
    SettingsSection() = default;
    // `owner` names where the settings come from in error messages ("session 'svn1'").
    explicit SettingsSection(std::string owner) : m_owner(std::move(owner)) {}

    bool Has(std::string_view key) const;
    // Value text of the key, or `defaultValue` when absent.
    std::string GetValue(std::string_view key, std::string_view defaultValue = {}) const;
    std::optional<std::string> TryGetValue(std::string_view key) const;
    // "true"/"false" in any letter case; anything else throws.
    bool GetBool(std::string_view key, bool defaultValue) const;
    // Decimal integer (optional sign, surrounding blanks allowed); anything else throws.
    std::int64_t GetInt64(std::string_view key, std::int64_t defaultValue) const;
    int GetInt(std::string_view key, int defaultValue) const;

    // Sets or adds (at the end) a value; booleans are stored as "true"/"false".
    void SetValue(std::string_view key, std::string_view value);
    void SetBool(std::string_view key, bool value);
    void SetInt(std::string_view key, std::int64_t value);
    bool Remove(std::string_view key);

    const std::vector<Setting>& Entries() const { return m_entries; }
    const std::string& Owner() const { return m_owner; }
    void SetOwner(std::string owner) { m_owner = std::move(owner); }

private:
    const Setting* Find(std::string_view key) const;
    [[noreturn]] void ThrowWrongType(const Setting& setting, std::string_view expected) const;

    std::string m_owner;
    std::vector<Setting> m_entries;
};

} // namespace vantrel::toolkit
