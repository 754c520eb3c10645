#pragma once
// The figures benchmarks report of their measured runs.

#include <algorithm>
#include <chrono>
#include <vector>

namespace klv::testing {

// The seconds since t0, on the steady clock.
inline double secondsSince(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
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
