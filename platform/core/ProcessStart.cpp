#include "platform/core/detail/ProcessStart.h"
#include "platform/core/Error.h"
#include "platform/core/Process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace vantrel::core::detail {

namespace {

std::string ProgramName(const ProcessOptions& options) {
    return options.Arguments.empty() ? std::string("(no program)") : options.Arguments.front();
}

[[noreturn]] void ThrowStartError(const ProcessOptions& options, const std::string& reason) {
    throw ProcessError("Cannot start " + ProgramName(options) + ": " + reason);
}

void CheckVariableName(const ProcessOptions& options, const std::string& name) {
    if (name.empty() || name.find('=') != std::string::npos || name.find('\0') != std::string::npos) {
        ThrowStartError(options, "invalid environment variable name '" + name + "'");
    }
}

// Owns the spawn attributes and file actions for the one call.
class SpawnSetup {
public:
    SpawnSetup() {
        posix_spawnattr_init(&m_attributes);
        posix_spawn_file_actions_init(&m_actions);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&m_actions);
        posix_spawnattr_destroy(&m_attributes);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    posix_spawnattr_t m_attributes;
    posix_spawn_file_actions_t m_actions;
};

} // namespace

std::vector<std::string> BuildEnvironment(const ProcessOptions& options) {
    std::map<std::string, std::string> variables;
    if (options.InheritEnvironment) {
        for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
            const std::string text = *entry;
            const auto equals = text.find('=');
            if (equals != std::string::npos && equals > 0) {
                variables.emplace(text.substr(0, equals), text.substr(equals + 1));
            }
        }
        for (const auto& name : options.RemoveEnvironment) {
            variables.erase(name);
        }
    }
    for (const auto& [name, value] : options.Environment) {
        CheckVariableName(options, name);
        if (value.find('\0') != std::string::npos) {
            ThrowStartError(options, "the value of " + name + " holds a NUL byte");
        }
        variables[name] = value;
    }
    std::vector<std::string> entries;
    entries.reserve(variables.size());
    for (const auto& [name, value] : variables) {
        entries.push_back(name + "=" + value);
    }
    return entries;
}

pid_t SpawnChild(const ProcessOptions& options, const ChildStreams& streams) {
    if (options.Arguments.empty()) {
        ThrowStartError(options, "no program given");
    }
    const std::string& program = options.Arguments.front();
    if (program.empty() || program.front() != '/') {
        ThrowStartError(options, "the program must be given by its absolute path");
    }
    for (const auto& argument : options.Arguments) {
        if (argument.find('\0') != std::string::npos) {
            ThrowStartError(options, "an argument holds a NUL byte");
        }
    }
    // Checked here as well for a message that says what is wrong; posix_spawn reports the same.
    struct stat info {};
    if (::stat(program.c_str(), &info) != 0) {
        ThrowStartError(options, std::strerror(errno));
    }
    if (!S_ISREG(info.st_mode)) {
        ThrowStartError(options, "not a regular file");
    }
    if (::access(program.c_str(), X_OK) != 0) {
        ThrowStartError(options, "not executable");
    }

    std::vector<std::string> environment = BuildEnvironment(options);
    std::vector<char*> envp;
    for (auto& entry : environment) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    std::vector<std::string> arguments = options.Arguments;
    std::vector<char*> argv;
    for (auto& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);

    SpawnSetup setup;
    // dup2 clears close-on-exec on the copy; every other descriptor of ours is O_CLOEXEC.
    posix_spawn_file_actions_adddup2(&setup.m_actions, streams.Stdin, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&setup.m_actions, streams.Stdout, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&setup.m_actions, streams.Stderr, STDERR_FILENO);
    // Descriptors this process did not open itself (a host's, a library's) may lack
    // close-on-exec; the child gets its three streams and nothing else.
    posix_spawn_file_actions_addclosefrom_np(&setup.m_actions, STDERR_FILENO + 1);
    if (!options.WorkingDirectory.empty()) {
        posix_spawn_file_actions_addchdir_np(&setup.m_actions, options.WorkingDirectory.c_str());
    }

    // The child must not inherit our blocked signals (SIGPIPE is blocked while we run it) or
    // ignored ones, or it would not stop on SIGTERM.
    sigset_t empty;
    sigemptyset(&empty);
    sigset_t all;
    sigfillset(&all);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (options.NewSession) {
        flags |= POSIX_SPAWN_SETSID;
    }
    posix_spawnattr_setsigmask(&setup.m_attributes, &empty);
    posix_spawnattr_setsigdefault(&setup.m_attributes, &all);
    posix_spawnattr_setflags(&setup.m_attributes, flags);

    pid_t pid = -1;
    const int error =
        ::posix_spawn(&pid, program.c_str(), &setup.m_actions, &setup.m_attributes, argv.data(), envp.data());
    if (error != 0) {
        std::string reason = std::strerror(error);
        if (!options.WorkingDirectory.empty()) {
            reason += " (working folder " + options.WorkingDirectory + ")";
        }
        ThrowStartError(options, reason);
    }
    return pid;
}

} // namespace vantrel::core::detail

namespace vantrel::core {

std::optional<std::string> FindExecutable(std::string_view name) {
    auto isExecutable = [](const std::string& path) {
        struct stat info {};
        return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
    };
    if (name.empty() || name.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    if (name.find('/') != std::string_view::npos) {
        const std::string path(name);
        return path.front() == '/' && isExecutable(path) ? std::optional(path) : std::nullopt;
    }
    const char* pathVariable = std::getenv("PATH");
    const std::string search = pathVariable != nullptr ? pathVariable : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= search.size()) {
        std::size_t end = search.find(':', start);
        if (end == std::string::npos) {
            end = search.size();
        }
        std::string folder = search.substr(start, end - start);
        start = end + 1;
        // Empty and relative entries name the current folder or one below it: never searched.
        if (folder.empty() || folder.front() != '/') {
            continue;
        }
        while (folder.size() > 1 && folder.back() == '/') {
            folder.pop_back();
        }
        std::string candidate = (folder == "/" ? "" : folder) + "/" + std::string(name);
        if (isExecutable(candidate)) {
            return candidate;
        }
    }
    return std::nullopt;
}

} // namespace vantrel::core
