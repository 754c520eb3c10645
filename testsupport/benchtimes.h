#pragma once
// The figures benchmarks report of their measured runs.

#include <algorithm>
#include <chrono>
#include <vector>

#include <sys/resource.h>

namespace klv::testing {

// The seconds since t0, on the steady clock.
inline double secondsSince(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The processor time of the process so far, user and system, in seconds: a busy machine changes
// it less than the time passed.
inline double processorSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The shortest of the runs; the runs must not be empty.
inline double minOf(const std::vector<double>& runs) { return *std::min_element(runs.begin(), runs.end()); }

// The middle one of the runs (the upper of the two middle ones for an even count).
inline double medianOf(std::vector<double> runs)
{
    std::sort(runs.begin(), runs.end());
    return runs[runs.size() / 2];
}

}  // namespace klv::testing
