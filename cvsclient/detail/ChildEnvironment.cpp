#include "cvsclient/detail/ChildEnvironment.h"

#include <cstdlib>

namespace vantrel::cvs::detail {

std::map<std::string, std::string>
BuildChildEnvironment(const ChildEnvironmentSettings& settings,
                      const std::function<const char*(const char*)>& lookup) {
    auto get = [&](const char* name) -> const char* { return lookup ? lookup(name) : std::getenv(name); };
    std::map<std::string, std::string> environment;
    for (const char* name : {"HOME", "PATH", "TMPDIR", "USER", "LOGNAME"})
        if (const char* value = get(name); value && *value)
            environment[name] = value;
    if (!environment.count("PATH"))
        environment["PATH"] = "/usr/local/bin:/usr/bin:/bin";
    // Fixed messages and dates: the output parsers read English text and UTC times.
    environment["LC_ALL"] = "C";
    environment["TZ"] = "UTC";
    environment["CVS_PASSFILE"] = settings.PassFile;
    if (settings.Ext) {
        environment["CVS_RSH"] = settings.SshProgram;
        environment["SSH_ASKPASS"] = settings.AskpassProgram;
        // Without a terminal and a display ssh would not ask at all; "force" makes it use the helper.
        environment["SSH_ASKPASS_REQUIRE"] = "force";
        environment[AskpassSocketVariable] = settings.AskpassSocket;
        if (const char* agent = get("SSH_AUTH_SOCK"); agent && *agent)
            environment["SSH_AUTH_SOCK"] = agent;
    }
    return environment;
}

} // namespace vantrel::cvs::detail
