#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vantrel::starteam {

// How a listed server fails to answer, for tests of connection failures.
enum class Unreachable { No, Refused, Timeout };

// One line of the server registry: ADDRESS PORT STORE [unreachable=refused|timeout] [logon-delay=MS].
struct RegistryEntry {
    std::string Address;
    int Port = 0;
    std::string Store;
    Unreachable Failure = Unreachable::No;
    int LogOnDelayMs = 0;
};

// The registry file: $VANTREL_STARTEAM_REGISTRY, else $XDG_CONFIG_HOME/vantrel/starteam-servers
// (else ~/.config/vantrel/starteam-servers).
std::string RegistryPath();
// All entries; a missing file is an empty registry; a bad line throws core::Error naming FILE:LINE.
std::vector<RegistryEntry> ReadRegistry(const std::string& path);
// The entry of that address (ignoring case) and port, if any.
std::optional<RegistryEntry> FindServer(const std::string& address, int port);
// Adds or replaces the entry of that address and port, writing the file atomically.
void RegisterServer(const RegistryEntry& entry, const std::string& path = RegistryPath());

} // namespace vantrel::starteam
