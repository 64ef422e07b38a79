#include "platform/core/Process.h"

#include "platform/core/Error.h"
#include "platform/core/detail/ChildProcess.h"
#include "platform/core/detail/FileDescriptor.h"
#include "platform/core/detail/ProcessStart.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

namespace vantrel::core {

using detail::Child;
using detail::FileDescriptor;
using detail::SigpipeBlock;
using detail::WithErrno;

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The longest single poll, so that a child's exit is noticed promptly even while something it
// started keeps the streams open.
constexpr milliseconds PollSlice{100};

struct Pipe {
    FileDescriptor Read;
    FileDescriptor Write;
};

Pipe MakePipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        throw ProcessError(WithErrno("Cannot create a pipe", errno));
    }
    return {FileDescriptor(fds[0]), FileDescriptor(fds[1])};
}

void SetNonBlocking(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) {
        throw ProcessError(WithErrno("Cannot configure a pipe", errno));
    }
}

struct OutputStream {
    FileDescriptor Fd;
    std::string* Buffer;
    const std::function<void(std::string_view)>* Callback;
};

milliseconds Until(Clock::time_point now, Clock::time_point deadline) {
    if (deadline <= now) {
        return milliseconds(0);
    }
    return std::chrono::ceil<milliseconds>(deadline - now);
}

} // namespace

ProcessResult RunProcess(const ProcessOptions& options) {
    ProcessResult result;
    // A stop requested before the start starts nothing.
    if (options.Abort != nullptr && options.Abort->IsAborted()) {
        result.Aborted = true;
        return result;
    }
    SigpipeBlock sigpipe;

    Pipe out = MakePipe();
    Pipe err = MakePipe();
    Pipe in;
    FileDescriptor devNull;
    detail::ChildStreams streams{-1, out.Write.Get(),
                                 options.MergeStderrIntoStdout ? out.Write.Get() : err.Write.Get()};
    if (options.StdinText) {
        in = MakePipe();
        streams.Stdin = in.Read.Get();
    } else {
        devNull = FileDescriptor(::open("/dev/null", O_RDONLY | O_CLOEXEC));
        if (!devNull.IsOpen()) {
            throw ProcessError(WithErrno("Cannot open /dev/null", errno));
        }
        streams.Stdin = devNull.Get();
    }

    const pid_t pid = detail::SpawnChild(options, streams);
    Child child(pid, options.NewSession);
    // Readable once the child has ended: its exit is seen at once, not at the next poll slice,
    // after it closed its streams (a command that ends in 3 ms must not take 100).
    FileDescriptor exited(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
    // The child has its copies; ours must go, or the streams would never reach their end.
    out.Write.Close();
    err.Write.Close();
    in.Read.Close();
    devNull.Close();

    OutputStream outputs[2] = {{std::move(out.Read), &result.Stdout, &options.OnStdout},
                               {std::move(err.Read), &result.Stderr, &options.OnStderr}};
    for (auto& output : outputs) {
        SetNonBlocking(output.Fd.Get());
    }
    std::string_view stdinLeft;
    if (options.StdinText) {
        stdinLeft = *options.StdinText;
        if (stdinLeft.empty()) {
            in.Write.Close();
        } else {
            SetNonBlocking(in.Write.Get());
        }
    }

    const auto start = Clock::now();
    auto lastActivity = start;
    Clock::time_point terminatedAt{};
    Clock::time_point exitedAt{};
    bool terminating = false;
    bool killed = false;
    char buffer[65536];

    while (true) {
        const auto now = Clock::now();
        if (child.TryReap() && exitedAt == Clock::time_point{}) {
            exitedAt = now;
        }
        const bool streamsOpen = outputs[0].Fd.IsOpen() || outputs[1].Fd.IsOpen();
        if (child.Reaped() && !streamsOpen) {
            break;
        }
        if (!terminating && !child.Reaped()) {
            if (options.Abort != nullptr && options.Abort->IsAborted()) {
                result.Aborted = true;
            } else if ((options.Timeout.count() > 0 && now - start >= options.Timeout) ||
                       (options.InactivityTimeout.count() > 0 &&
                        now - lastActivity >= options.InactivityTimeout)) {
                result.TimedOut = true;
            }
            if (result.Aborted || result.TimedOut) {
                terminating = true;
                terminatedAt = now;
                child.Signal(SIGTERM);
            }
        }
        if (terminating && !killed && now - terminatedAt >= KillGrace) {
            killed = true;
            child.Signal(SIGKILL);
        }
        if (child.Reaped() && now - exitedAt >= KillGrace) {
            // Something the child left behind still holds the streams: stop reading, and end
            // what is left of its group.
            if (!killed) {
                child.Signal(SIGKILL);
            }
            break;
        }

        pollfd fds[5];
        int count = 0;
        int outputIndex[2] = {-1, -1};
        for (int i = 0; i < 2; ++i) {
            if (outputs[i].Fd.IsOpen()) {
                outputIndex[i] = count;
                fds[count++] = {outputs[i].Fd.Get(), POLLIN, 0};
            }
        }
        int stdinIndex = -1;
        if (in.Write.IsOpen()) {
            stdinIndex = count;
            fds[count++] = {in.Write.Get(), POLLOUT, 0};
        }
        if (options.Abort != nullptr && !terminating && !child.Reaped()) {
            fds[count++] = {options.Abort->EventFd(), POLLIN, 0};
        }
        if (exited.IsOpen() && !child.Reaped()) {
            fds[count++] = {exited.Get(), POLLIN, 0};
        }

        milliseconds wait = PollSlice;
        if (!terminating && !child.Reaped()) {
            if (options.Timeout.count() > 0) {
                wait = std::min(wait, Until(now, start + options.Timeout));
            }
            if (options.InactivityTimeout.count() > 0) {
                wait = std::min(wait, Until(now, lastActivity + options.InactivityTimeout));
            }
        }
        if (terminating && !killed) {
            wait = std::min(wait, Until(now, terminatedAt + KillGrace));
        }
        if (::poll(fds, static_cast<nfds_t>(count), static_cast<int>(wait.count())) < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw ProcessError(WithErrno("Cannot wait for " + options.Arguments.front(), errno));
        }

        if (stdinIndex >= 0 && fds[stdinIndex].revents != 0) {
            const ssize_t written = ::write(in.Write.Get(), stdinLeft.data(), stdinLeft.size());
            if (written > 0) {
                stdinLeft.remove_prefix(static_cast<std::size_t>(written));
            }
            // A child that stops reading its input simply does not get the rest.
            if (stdinLeft.empty() || (written < 0 && errno != EAGAIN && errno != EINTR)) {
                in.Write.Close();
            }
        }
        for (int i = 0; i < 2; ++i) {
            if (outputIndex[i] < 0 || fds[outputIndex[i]].revents == 0) {
                continue;
            }
            OutputStream& output = outputs[i];
            const ssize_t got = ::read(output.Fd.Get(), buffer, sizeof buffer);
            if (got > 0) {
                const std::string_view chunk(buffer, static_cast<std::size_t>(got));
                lastActivity = Clock::now();
                // A stream a callback takes is kept nowhere else: a 200 MB log must not also
                // sit twice in memory.
                if (*output.Callback) {
                    (*output.Callback)(chunk);
                } else {
                    output.Buffer->append(chunk);
                    result.Combined.append(chunk);
                }
            } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
                output.Fd.Close();
            }
        }
    }

    // Every way out of the loop has reaped the child.
    // An end nobody can tell stays a failure (ExitCode -1), never a success.
    if (child.StatusKnown()) {
        const int status = child.Status();
        if (WIFEXITED(status)) {
            result.ExitCode = WEXITSTATUS(status);
        } else if (WIFSIGNALED(status)) {
            result.Signal = WTERMSIG(status);
        }
    }
    return result;
}

} // namespace vantrel::core
