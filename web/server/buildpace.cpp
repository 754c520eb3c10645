/*
 * Reports the processors this process may run on and the processor time all its threads have used.
 */
#include "web/server/buildpace.h"

#include <sched.h>
#include <time.h>

#include <thread>

namespace klv::web {

int usableProcessors()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return CPU_COUNT(&set);
    // When the affinity mask cannot be read or is empty, the machine's count is used, never less
    // than one.
    const unsigned all = std::thread::hardware_concurrency();
    return all > 0 ? static_cast<int>(all) : 1;
}

std::chrono::nanoseconds processorTimeUsed()
{
    timespec t{};
    if (::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t) != 0)
        return std::chrono::nanoseconds(0);
    return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}

}  // namespace klv::web
