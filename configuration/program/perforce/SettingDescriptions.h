#pragma once

#include <optional>
#include <string>

namespace vantrel::setwright::p4plugin {

// The descriptions of the Perforce session settings, by key.
class SettingDescriptions {
public:
    SettingDescriptions() = delete;
    // The text of a key, or nothing when the key is unknown.
    static std::optional<std::string> Lookup(const std::string& key);
};

} // namespace vantrel::setwright::p4plugin
