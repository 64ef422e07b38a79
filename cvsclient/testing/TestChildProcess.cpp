/*
 * Starts the running test program a second time for one test, waits for it within a bound, and
 * kills and reaps it; it also reads process facts from /proc. The constructor passes its own pid
 * to the child in an environment variable, which EndWithTheStartingTest compares with the child's
 * real parent. The waits and Kill share m_status: it stays empty until waitpid has reaped the
 * child, and once it is set they neither signal nor wait for that pid again.
 */
#include "cvsclient/testing/TestChildProcess.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace vantrel::cvs::testing {

namespace {

constexpr const char* ParentVariable = "VANTREL_TEST_CHILD_PARENT";
constexpr auto PollInterval = std::chrono::milliseconds(5);

// The whole of a small file by plain reads; empty when it cannot be read (the process went).
std::string ReadSmallFile(const std::string& path) {
    const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return {};
    std::string text;
    char buffer[4096];
    // Files under /proc report a size of 0, so the text is read in chunks until read gives 0
    // instead of being sized first.
    for (;;) {
        const ssize_t got = ::read(file, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(file);
    return text;
}

} // namespace

TestChildProcess::TestChildProcess(const std::string& filter,
                                   const std::map<std::string, std::string>& environment,
                                   const std::string& outputPath)
    : m_outputPath(outputPath) {
    std::string program = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string filterArgument = "--gtest_filter=" + filter;
    // Going through a map gives each name one value: entries of `environment` replace inherited
    // ones instead of standing beside them as duplicates.
    std::map<std::string, std::string> variables;
    for (char** variable = environ; *variable; ++variable) {
        const std::string text = *variable;
        const auto equals = text.find('=');
        if (equals != std::string::npos)
            variables.emplace(text.substr(0, equals), text.substr(equals + 1));
    }
    for (const auto& [name, value] : environment)
        variables[name] = value;
    // Set after the caller's variables, so neither they nor a value inherited from an outer test
    // child can replace the pid the child must check.
    variables[ParentVariable] = std::to_string(::getpid());
    std::vector<std::string> entries;
    for (const auto& [name, value] : variables)
        entries.push_back(name + "=" + value);
    // The pointers lead into the strings of `entries`, so they are taken only after that vector is
    // complete; a later push_back could move the strings and leave them dangling.
    std::vector<char*> envp;
    for (auto& entry : entries)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    char* argv[] = {program.data(), filterArgument.data(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Must follow the open of stdout: stderr then shares its file offset, and the two streams do
    // not overwrite each other.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t pid = -1;
    const int error = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // Never keep a pid that is not a child's: signals sent to -1 would reach every process.
    if (error != 0 || pid <= 0)
        throw std::runtime_error("cannot start the test child " + filter + ": " + std::strerror(error));
    m_pid = pid;
}

TestChildProcess::~TestChildProcess() {
    Kill();
}

std::optional<int> TestChildProcess::Wait(std::chrono::seconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    // The child is polled before the deadline is checked, so a bound of 0 still notices a child
    // that has already ended. The result is the raw wait status: an exit code of 1 comes back as
    // 256 on Linux and needs WEXITSTATUS.
    while (!m_status) {
        int status = 0;
        const pid_t got = ::waitpid(m_pid, &status, WNOHANG);
        if (got == m_pid) {
            m_status = status;
            break;
        }
        if (got < 0 && errno != EINTR)
            throw std::runtime_error("waitpid on the test child failed: " +
                                     std::string(std::strerror(errno)));
        if (std::chrono::steady_clock::now() >= deadline)
            return std::nullopt;
        std::this_thread::sleep_for(PollInterval);
    }
    return m_status;
}

bool TestChildProcess::WaitStopped(std::chrono::seconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!m_status) {
        int status = 0;
        const pid_t got = ::waitpid(m_pid, &status, WNOHANG | WUNTRACED);
        if (got == m_pid) {
            // A stop leaves m_status empty, because the child still exists and Kill must still end
            // it. waitpid reports each stop once, so a second call for the same stop would run to
            // its deadline.
            if (WIFSTOPPED(status))
                return true;
            m_status = status;
            return false;
        }
        if (got < 0 && errno != EINTR)
            return false;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(PollInterval);
    }
    return false;
}

void TestChildProcess::Kill() {
    // A reaped pid may already belong to another process, which the signal below would hit.
    if (m_status)
        return;
    // SIGKILL ends a stopped process too; the wait after it cannot block for long.
    ::kill(m_pid, SIGKILL);
    int status = 0;
    pid_t got = 0;
    do {
        got = ::waitpid(m_pid, &status, 0);
    } while (got < 0 && errno == EINTR);
    m_status = status;
}

std::string TestChildProcess::Output() const {
    return ReadSmallFile(m_outputPath);
}

void EndWithTheStartingTest() {
    // The death signal is requested before the parent is compared. A parent that died earlier
    // shows up as a different getppid, and one that dies later triggers the signal; the other
    // order would leave a gap between the two.
    const char* parent = std::getenv(ParentVariable);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (!parent || std::to_string(::getppid()) != parent)
        std::_Exit(1);
}

ProcessStatus ReadProcessStatus(long pid) {
    const std::string stat = ReadSmallFile("/proc/" + std::to_string(pid) + "/stat");
    const auto open = stat.find('(');
    // The name may itself hold spaces and parentheses, so it ends at the last ')'. From "42 (my)
    // app) S 7", open is 3 and close is 11, which gives the name "my) app", state 'S' and parent
    // 7.
    const auto close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open || close + 2 >= stat.size())
        return {};
    ProcessStatus status;
    status.Name = stat.substr(open + 1, close - open - 1);
    std::istringstream fields(stat.substr(close + 2));
    fields >> status.State >> status.Parent;
    return status;
}

std::vector<long> ChildrenOf(long parent) {
    std::vector<long> children;
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return children;
    while (const dirent* entry = ::readdir(proc)) {
        if (entry->d_name[0] < '1' || entry->d_name[0] > '9')
            continue;
        const long pid = std::strtol(entry->d_name, nullptr, 10);
        // A process that ended since readdir listed it reads as parent 0 and so does not match a
        // real parent's pid. A zombie still counts until it is reaped.
        if (pid > 0 && ReadProcessStatus(pid).Parent == parent)
            children.push_back(pid);
    }
    ::closedir(proc);
    return children;
}

} // namespace vantrel::cvs::testing
