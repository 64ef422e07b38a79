#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vantrel::converters::subversion::detail {

// Settings of the machine rather than of a migration (the throttle window of a server): a text
// file of "key=value" lines, '#' starting a comment. The file is VANTREL_MACHINE_SETTINGS when
// that names an absolute path, else /etc/vantrel/machine.conf.
std::string MachineSettingsPath();

// The value of a key (surrounding blanks trimmed); nothing when the file or the key is missing
// or the file cannot be read.
std::optional<std::string> ReadMachineSetting(std::string_view key);

} // namespace vantrel::converters::subversion::detail
