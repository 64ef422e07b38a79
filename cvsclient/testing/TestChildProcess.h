#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::cvs::testing {

// This test program started again as a child that runs the one test `filter` names, with
// `environment` added to ours. Whatever becomes of the starting test (a failed assertion, an
// exception), the child goes with this object: the destructor kills it, stopped or not, and
// reaps it. Its output goes to a file and its input is /dev/null, so even a child that outlived
// the test could not hold the test runner's pipes open and hang the whole run.
class TestChildProcess {
public:
    // Throws when the child cannot be started.
    TestChildProcess(const std::string& filter, const std::map<std::string, std::string>& environment,
                     const std::string& outputPath);
    ~TestChildProcess();
    TestChildProcess(const TestChildProcess&) = delete;
    TestChildProcess& operator=(const TestChildProcess&) = delete;

    pid_t Pid() const { return m_pid; }
    // Waits at most `bound` for the child to end; its wait status, or none while it still runs.
    // A child already reaped (by Kill) gives the status it ended with.
    std::optional<int> Wait(std::chrono::seconds bound);
    // Waits at most `bound` for the child to stop (SIGSTOP); false when it ended instead (then
    // it is reaped) or did not stop in time.
    bool WaitStopped(std::chrono::seconds bound);
    // SIGKILL and reap, at once.
    void Kill();
    // What the child wrote so far.
    std::string Output() const;

private:
    pid_t m_pid = -1;
    std::optional<int> m_status;
    std::string m_outputPath;
};

// Called first in a child's test body: the child dies as soon as the test that started it does
// (killed outright, where no destructor runs), and at once if that happened already.
void EndWithTheStartingTest();

// A process's state letter ('R', 'S', 'T', 'Z', ...), parent and command name as /proc shows them;
// state 0 once it is gone. Never throws: a process may end while it is read.
struct ProcessStatus {
    char State = 0;
    long Parent = 0;
    std::string Name;
};
ProcessStatus ReadProcessStatus(long pid);
// The processes whose parent is `parent` now.
std::vector<long> ChildrenOf(long parent);

} // namespace vantrel::cvs::testing
