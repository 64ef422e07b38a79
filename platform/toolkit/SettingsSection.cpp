#include "platform/toolkit/SettingsSection.h"

#include "platform/toolkit/MigrationException.h"

#include <charconv>
#include <limits>

namespace vantrel::toolkit {

namespace {

std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

bool EqualsAsciiIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') {
            x = static_cast<char>(x - 'A' + 'a');
        }
        if (y >= 'A' && y <= 'Z') {
            y = static_cast<char>(y - 'A' + 'a');
        }
        if (x != y) {
            return false;
        }
    }
    return true;
}

} // namespace

const Setting* SettingsSection::Find(std::string_view key) const {
    for (const auto& entry : m_entries) {
        if (entry.Name == key) {
            return &entry;
        }
    }
    return nullptr;
}

bool SettingsSection::Has(std::string_view key) const {
    return Find(key) != nullptr;
}

std::string SettingsSection::GetValue(std::string_view key, std::string_view defaultValue) const {
    const Setting* setting = Find(key);
    return setting ? setting->Value : std::string(defaultValue);
}

std::optional<std::string> SettingsSection::TryGetValue(std::string_view key) const {
    const Setting* setting = Find(key);
    if (!setting) {
        return std::nullopt;
    }
    return setting->Value;
}

void SettingsSection::ThrowWrongType(const Setting& setting, std::string_view expected) const {
    std::string where = m_owner.empty() ? std::string() : " of " + m_owner;
    throw MigrationException("The setting '" + setting.Name + "'" + where + " has the value '" +
                             setting.Value + "', which is not " + std::string(expected) +
                             "; correct it in the configuration file.");
}

bool SettingsSection::GetBool(std::string_view key, bool defaultValue) const {
    const Setting* setting = Find(key);
    if (!setting) {
        return defaultValue;
    }
    std::string_view value = TrimBlanks(setting->Value);
    if (EqualsAsciiIgnoreCase(value, "true")) {
        return true;
    }
    if (EqualsAsciiIgnoreCase(value, "false")) {
        return false;
    }
    ThrowWrongType(*setting, "\"true\" or \"false\"");
}

std::int64_t SettingsSection::GetInt64(std::string_view key, std::int64_t defaultValue) const {
    const Setting* setting = Find(key);
    if (!setting) {
        return defaultValue;
    }
    std::string_view value = TrimBlanks(setting->Value);
    if (!value.empty() && value.front() == '+') {
        value.remove_prefix(1);
    }
    std::int64_t result = 0;
    auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), result);
    if (value.empty() || error != std::errc() || end != value.data() + value.size()) {
        ThrowWrongType(*setting, "a whole number");
    }
    return result;
}

int SettingsSection::GetInt(std::string_view key, int defaultValue) const {
    std::int64_t value = GetInt64(key, defaultValue);
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) {
        ThrowWrongType(*Find(key), "a whole number in the range of a 32-bit integer");
    }
    return static_cast<int>(value);
}

void SettingsSection::SetValue(std::string_view key, std::string_view value) {
    for (auto& entry : m_entries) {
        if (entry.Name == key) {
            entry.Value = std::string(value);
            return;
        }
    }
    m_entries.push_back(Setting{std::string(key), std::string(value)});
}

void SettingsSection::SetBool(std::string_view key, bool value) {
    SetValue(key, value ? "true" : "false");
}

void SettingsSection::SetInt(std::string_view key, std::int64_t value) {
    SetValue(key, std::to_string(value));
}

bool SettingsSection::Remove(std::string_view key) {
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it->Name == key) {
            m_entries.erase(it);
            return true;
        }
    }
    return false;
}

} // namespace vantrel::toolkit
