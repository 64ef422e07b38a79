#pragma once

// What the benchmarks time their runs with: the seconds a run takes and the median of repeated
// runs, the figure that a noisy machine moves least.
#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

namespace vantrel::bench {

// The middle value (of an even count, the upper of the two); `values` must not be empty.
inline double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The wall-clock seconds `run` takes.
inline double Time(const std::function<void()>& run) {
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace vantrel::bench
