#pragma once

#include <optional>
#include <string>

namespace vantrel::setwright::tfsplugin {

// The descriptions of the TFS-to-TFS session settings, by key.
class SettingDescriptions {
public:
    SettingDescriptions() = delete;
    // The text of a key, or nothing when the key is unknown.
    static std::optional<std::string> Lookup(const std::string& key);
};

} // namespace vantrel::setwright::tfsplugin
