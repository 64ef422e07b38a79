#pragma once

#include <functional>
#include <map>
#include <string>

namespace vantrel::cvs::detail {

struct ChildEnvironmentSettings {
    std::string PassFile;
    // Set for :ext: roots: ssh runs with our askpass helper and no terminal.
    bool Ext = false;
    std::string SshProgram;
    std::string AskpassProgram;
    std::string AskpassSocket;
};

// The variable the askpass helper reads to find the client's socket.
inline constexpr const char* AskpassSocketVariable = "VANTREL_CVS_ASKPASS_SOCKET";

// The child's whole environment, built rather than inherited: a CVSROOT, CVS_RSH, CVS_SERVER,
// CVSREAD, CVSWRAPPERS, CVSIGNORE, CVS_CLIENT_LOG, locale or SSH_ASKPASS of the caller would
// otherwise change what cvs does or prints. Only the user's identity, PATH and TMPDIR pass through
// (and, for ssh, the agent socket). `lookup` reads the caller's variables (getenv by default).
std::map<std::string, std::string>
BuildChildEnvironment(const ChildEnvironmentSettings& settings,
                      const std::function<const char*(const char*)>& lookup = nullptr);

} // namespace vantrel::cvs::detail
