#pragma once

// A benchmark step run in a child process of its own, so that its peak resident memory is its own
// and not the largest of every step before it. The parent should hold little when it forks: the
// child's peak counts the pages it inherits and touches.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <sys/resource.h>
#include <sys/wait.h>
#include <type_traits>
#include <unistd.h>

namespace vantrel::bench {

struct ChildStep {
    double Seconds = -1;
    // Processor time (user and system): on a shared machine the steadier figure.
    double CpuSeconds = 0;
    double PeakMegabytes = 0;
    // What the work returned (a count it made).
    int Result = 0;
};

// A step that also brings back figures of the step's own kind (counts the child read, say).
template <class Payload> struct ChildStepWith : ChildStep { Payload Extra{}; };

namespace detail {

// The figures cross a pipe as bytes.
template <class Step, class Run> Step InChild(const char* what, Run&& run) {
    static_assert(std::is_trivially_copyable_v<Step>, "a step's figures must be plain data");
    int channel[2];
    if (::pipe(channel) != 0) {
        std::perror("pipe");
        std::exit(1);
    }
    const pid_t child = ::fork();
    if (child < 0) {
        std::perror("fork");
        std::exit(1);
    }
    if (child == 0) {
        ::close(channel[0]);
        Step step;
        try {
            const auto start = std::chrono::steady_clock::now();
            step.Result = run(step);
            step.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s: %s\n", what, e.what());
        }
        if (::write(channel[1], &step, sizeof step) != sizeof step)
            ::_exit(1);
        ::_exit(step.Seconds < 0 ? 1 : 0);
    }
    ::close(channel[1]);
    Step step;
    if (::read(channel[0], &step, sizeof step) != sizeof step)
        step = {};
    ::close(channel[0]);
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || step.Seconds < 0) {
        std::fprintf(stderr, "%s failed\n", what);
        std::exit(1);
    }
    step.PeakMegabytes = static_cast<double>(usage.ru_maxrss) / 1024.0;
    step.CpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                      static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    return step;
}

} // namespace detail

// Runs `work` (returning an int) in a child; exits the program when the child fails.
template <class F> ChildStep InChild(const char* what, F&& work) {
    return detail::InChild<ChildStep>(what, [&](ChildStep&) { return work(); });
}

// Runs `work(Payload&)` (returning an int) in a child, bringing back what it filled in; exits the
// program when the child fails.
template <class Payload, class F> ChildStepWith<Payload> InChildWith(const char* what, F&& work) {
    return detail::InChild<ChildStepWith<Payload>>(
        what, [&](ChildStepWith<Payload>& step) { return work(step.Extra); });
}

} // namespace vantrel::bench
