#pragma once

#include "platform/core/Abort.h"

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::core {

struct ProcessOptions {
    // argv; [0] is the program's absolute path (see FindExecutable). Never run through a shell.
    std::vector<std::string> Arguments;
    // Set in the child's environment; an override wins over an inherited or removed variable.
    std::map<std::string, std::string> Environment;
    bool InheritEnvironment = true;
    // Inherited variables left out of the child's environment.
    std::vector<std::string> RemoveEnvironment;
    // Written to the child's stdin, which is then closed; without it stdin is /dev/null.
    std::optional<std::string> StdinText;
    // Empty: the caller's folder.
    std::string WorkingDirectory;
    // 0 = none. On expiry the child's process group gets SIGTERM, then SIGKILL after KillGrace.
    std::chrono::milliseconds Timeout{0};
    // 0 = none. Expires when neither stream has produced a byte for this long.
    std::chrono::milliseconds InactivityTimeout{0};
    // Watched while the child runs; an abort ends it like a time-out.
    const AbortToken* Abort = nullptr;
    // The child leads a new session and process group, so a time-out or abort also ends what it
    // started. Without it only the child itself is signalled.
    bool NewSession = true;
    // Called with each chunk as it arrives, on the calling thread. A stream a callback takes is
    // not kept in the result (neither in its own text nor in Combined).
    std::function<void(std::string_view)> OnStdout, OnStderr;
    // The child's stderr is its stdout pipe, so Stdout and Combined hold the two streams in the
    // exact order written (Stderr stays empty); two pipes read side by side cannot keep it.
    bool MergeStderrIntoStdout = false;
};

struct ProcessResult {
    int ExitCode = -1; // -1 when the child ended by a signal
    int Signal = 0;    // the signal that ended it, or 0
    bool TimedOut = false;
    bool Aborted = false;
    std::string Stdout, Stderr;
    std::string Combined; // both streams in the order the bytes arrived
    bool Succeeded() const { return ExitCode == 0 && Signal == 0 && !TimedOut && !Aborted; }
};

// Time between SIGTERM and SIGKILL, and the longest wait for the streams' end once the child
// has exited (a process it left behind may hold them open).
inline constexpr std::chrono::milliseconds KillGrace{2000};

// Runs the program and reads both streams to their end concurrently. The child gets SIGTERM when
// the calling thread ends (this process killed outright included), so none outlives us. Throws
// ProcessError naming the program when it cannot be started (missing, not executable, a bad
// working folder or environment variable). A time-out or an abort is reported in the result;
// an abort requested before the call starts nothing.
ProcessResult RunProcess(const ProcessOptions& options);

// The absolute path of `name` found in the absolute entries of PATH (never the current folder):
// a regular file the caller may execute. A name with '/' is returned only if it is an absolute
// path to such a file.
std::optional<std::string> FindExecutable(std::string_view name);

} // namespace vantrel::core
