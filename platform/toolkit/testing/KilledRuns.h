#pragma once

// For converters' resume tests: migration runs killed with SIGKILL at random points, so that one
// dies in the analysis and others between a check-in and its bookkeeping.

#include "platform/toolkit/testing/QuietRun.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <random>
#include <signal.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <utility>
#include <vector>

namespace vantrel::toolkit::testing {

// Waits for a started child and kills it with SIGKILL as soon as `ready` holds, asked every
// `poll`. True when the child died by that signal; false when it ended first.
inline bool KillWhen(pid_t pid, const std::function<bool()>& ready,
                     std::chrono::milliseconds poll = std::chrono::milliseconds(2)) {
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (ready()) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(poll);
    }
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// Where the runs die: the first `Early` after its start, each later one once the target's
// progress reaches the next of `Thresholds` (ascending).
struct KillPoints {
    std::chrono::milliseconds Early{0};
    std::vector<int> Thresholds;
};

// `kills` thresholds drawn from the closed range `progress`, then the early point from
// `earlyMilliseconds`; one seed always gives the same points.
inline KillPoints DrawKillPoints(std::mt19937& random, int kills, std::pair<int, int> progress,
                                 std::pair<int, int> earlyMilliseconds) {
    KillPoints points;
    std::uniform_int_distribution<int> threshold(progress.first, progress.second);
    for (int i = 0; i < kills; ++i) {
        points.Thresholds.push_back(threshold(random));
    }
    std::sort(points.Thresholds.begin(), points.Thresholds.end());
    points.Early = std::chrono::milliseconds(
        std::uniform_int_distribution<int>(earlyMilliseconds.first, earlyMilliseconds.second)(random));
    return points;
}

// One run from `start` per point, each killed there (a run that ends before its point is not
// restarted for it). Returns how many died by the signal; throws when a run cannot start.
inline int RunKilledAt(const KillPoints& points, const std::function<pid_t()>& start,
                       const std::function<int()>& progress) {
    const auto started = [&] {
        const pid_t pid = start();
        if (pid <= 0) {
            throw std::runtime_error("a migration run did not start");
        }
        return pid;
    };
    int killed = 0;
    const auto begun = std::chrono::steady_clock::now();
    killed += KillWhen(started(), [&] { return std::chrono::steady_clock::now() - begun >= points.Early; });
    for (const int threshold : points.Thresholds) {
        killed += KillWhen(started(), [&] { return progress() >= threshold; });
    }
    return killed;
}

// What runs killed after pauses came to: how many died by the signal, and whether one ended well
// first.
struct PausedKills {
    int Killed = 0;
    bool Finished = false;
};

// Runs from `start`, each killed with SIGKILL after a pause drawn from `pauseMilliseconds`, until
// one ends well before its kill or `attempts` runs were made. Throws when a run cannot start.
inline PausedKills KillAfterPauses(std::mt19937& random, std::pair<int, int> pauseMilliseconds, int attempts,
                                   const std::function<pid_t()>& start) {
    std::uniform_int_distribution<int> pause(pauseMilliseconds.first, pauseMilliseconds.second);
    PausedKills result;
    for (int attempt = 0; attempt < attempts && !result.Finished; ++attempt) {
        const pid_t pid = start();
        if (pid <= 0) {
            throw std::runtime_error("a migration run did not start");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(pause(random)));
        kill(pid, SIGKILL);
        const int status = WaitForExit(pid);
        result.Finished = status == 0;
        result.Killed += status == -SIGKILL ? 1 : 0;
    }
    return result;
}

} // namespace vantrel::toolkit::testing
