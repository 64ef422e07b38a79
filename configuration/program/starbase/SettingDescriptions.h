#pragma once

#include <optional>
#include <string>

namespace vantrel::setwright::sbplugin {

// The descriptions of the StarBase session settings by key, with those the StarBase converter
// reads but the settings page does not show.
class SettingDescriptions {
public:
    SettingDescriptions() = delete;
    // The text of a key, or nothing when the key is unknown.
    static std::optional<std::string> Lookup(const std::string& key);
};

} // namespace vantrel::setwright::sbplugin
