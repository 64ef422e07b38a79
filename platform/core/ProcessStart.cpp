#include "platform/core/detail/ProcessStart.h"
#include "platform/core/Error.h"
#include "platform/core/Process.h"

#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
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

[[noreturn]] void ReportAndExit(int report, int error) {
    const ssize_t written = ::write(report, &error, sizeof error);
    (void)written;
    ::_exit(127);
}

// Makes `from` the child's descriptor `to`; dup2 onto itself would keep its close-on-exec.
bool PlaceStream(int from, int to) {
    if (from == to) {
        return ::fcntl(to, F_SETFD, 0) == 0;
    }
    return ::dup2(from, to) >= 0;
}

// The child between fork and exec: system calls only, since another thread may have held a lock
// at the fork. Why it could not start goes to `report` as an errno.
[[noreturn]] void StartChild(const ProcessOptions& options, const ChildStreams& streams, pid_t parent,
                             int report, char* const* argv, char* const* envp) {
    // A child that outlives us would go on writing in folders the next run clears, and a cvs
    // killed outright leaves its locks in the repository: SIGTERM lets it remove them. The
    // signal comes when the thread that forked ends; that thread waits for the child.
    if (::prctl(PR_SET_PDEATHSIG, SIGTERM) != 0) {
        ReportAndExit(report, errno);
    }
    if (::getppid() != parent) {
        ::_exit(127); // we died before the signal was armed
    }
    if (report <= STDERR_FILENO) {
        report = ::fcntl(report, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    }
    if ((options.NewSession && ::setsid() < 0) || !PlaceStream(streams.Stdin, STDIN_FILENO) ||
        !PlaceStream(streams.Stdout, STDOUT_FILENO) || !PlaceStream(streams.Stderr, STDERR_FILENO) ||
        (!options.WorkingDirectory.empty() && ::chdir(options.WorkingDirectory.c_str()) != 0)) {
        ReportAndExit(report, errno);
    }
    // Descriptors this process did not open itself (a host's, a library's) may lack
    // close-on-exec; the child gets its three streams and nothing else (the report pipe closes
    // on exec).
    if (report > STDERR_FILENO + 1) {
        ::close_range(STDERR_FILENO + 1, static_cast<unsigned>(report - 1), 0);
    }
    ::close_range(static_cast<unsigned>(report + 1), ~0U, 0);
    // The child must not inherit our blocked signals (SIGPIPE is blocked while we run it) or
    // ignored ones, or it would not stop on SIGTERM.
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    for (int signal = 1; signal < NSIG; ++signal) {
        ::sigaction(signal, &standard, nullptr);
    }
    sigset_t empty;
    sigemptyset(&empty);
    ::sigprocmask(SIG_SETMASK, &empty, nullptr);
    ::execve(argv[0], argv, envp);
    ReportAndExit(report, errno);
}

// What the child needs, passed through clone.
struct ChildStart {
    const ProcessOptions* Options;
    const ChildStreams* Streams;
    pid_t Parent;
    int Report;
    char* const* Argv;
    char* const* Envp;
};

// Room for the child's few calls between its start and its exec.
constexpr std::size_t ChildStackSize = 256 * 1024;

int RunChild(void* argument) {
    const auto* start = static_cast<const ChildStart*>(argument);
    StartChild(*start->Options, *start->Streams, start->Parent, start->Report, start->Argv, start->Envp);
}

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
    // Checked here as well for a message that says what is wrong; exec would report the same.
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

    const pid_t parent = ::getpid();
    // The child tells why it could not start through this pipe; exec closes it, so a read of
    // nothing means the program runs.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) {
        ThrowStartError(options, std::strerror(errno));
    }
    // posix_spawn cannot ask for the parent-death signal, hence our own start. The child shares
    // our memory until its exec (as posix_spawn's does), so starting it costs no copy of this
    // process's page tables, which would grow with the process and stall its other threads; it
    // runs on a stack of its own, makes system calls only, and this thread waits meanwhile. No
    // handler of ours may run in it: every signal stays blocked until it has reset them.
    ChildStart start{&options, &streams, parent, report[1], argv.data(), envp.data()};
    void* stack = ::mmap(nullptr, ChildStackSize, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK | MAP_NORESERVE, -1, 0);
    if (stack == MAP_FAILED) {
        const int error = errno;
        ::close(report[0]);
        ::close(report[1]);
        ThrowStartError(options, std::strerror(error));
    }
    sigset_t all;
    sigset_t saved;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &saved);
    const pid_t pid = ::clone(RunChild, static_cast<char*>(stack) + ChildStackSize,
                              CLONE_VM | CLONE_VFORK | SIGCHLD, &start);
    const int forkError = errno;
    ::pthread_sigmask(SIG_SETMASK, &saved, nullptr);
    ::munmap(stack, ChildStackSize);
    ::close(report[1]);
    if (pid < 0) {
        ::close(report[0]);
        ThrowStartError(options, std::strerror(forkError));
    }
    int error = 0;
    ssize_t got = 0;
    do {
        got = ::read(report[0], &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    ::close(report[0]);
    if (got > 0) {
        ::waitpid(pid, nullptr, 0);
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
