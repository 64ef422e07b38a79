/*
 * Looks a key up by reading the whole settings file again on each call, so a changed file or
 * environment variable counts from the next lookup on.
 */
#include "converters/subversion/detail/MachineSettings.h"

#include "platform/core/Files.h"
#include "platform/core/Text.h"

#include <cstdlib>

namespace vantrel::converters::subversion::detail {

std::string MachineSettingsPath() {
    const char* configured = std::getenv("VANTREL_MACHINE_SETTINGS");
    if (configured && configured[0] == '/') {
        return configured;
    }
    return "/etc/vantrel/machine.conf";
}

std::optional<std::string> ReadMachineSetting(std::string_view key) {
    std::string text;
    try {
        text = core::ReadFile(MachineSettingsPath());
    } catch (const std::exception&) {
        return std::nullopt;
    }
    std::optional<std::string> value;
    for (const std::string& line : core::Split(text, '\n')) {
        const std::string trimmed = core::Trim(line);
        if (trimmed.empty() || trimmed.front() == '#') {
            continue;
        }
        // Only the first '=' divides the line, so "a = b=c" gives key "a" the value "b=c". A '#'
        // further along the line stays part of the value, and a line without '=' is passed over.
        const auto equals = trimmed.find('=');
        if (equals != std::string::npos && core::Trim(trimmed.substr(0, equals)) == key) {
            value = core::Trim(trimmed.substr(equals + 1)); // the last line of a key counts
        }
    }
    return value;
}

} // namespace vantrel::converters::subversion::detail
