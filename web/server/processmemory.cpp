/*
 * Reads the process's resident memory and subtracts it, the program's other work and the possible
 * queries from the memory bound, leaving the ledger's room for answers.
 */
#include "web/server/processmemory.h"

#include "platform/fs/filecontent.h"

#include <unistd.h>

#include <algorithm>
#include <sstream>

namespace klv::web {

uint64_t residentBytes()
{
    // /proc/self/statm: total and resident pages.
    const FileRead read = readFileBytes("/proc/self/statm");
    if (!read.exists || !read.result)
        return 0;
    std::istringstream in(read.bytes);
    uint64_t total = 0, resident = 0;
    if (!(in >> total >> resident))
        return 0;
    // The second field is resident pages, turned into bytes by the page size.
    return resident * static_cast<uint64_t>(::sysconf(_SC_PAGESIZE));
}

ListenerLimits fitToMemory(ListenerLimits limits, uint64_t resident, int queries)
{
    const uint64_t outside =
        resident + kProgramMemory + static_cast<uint64_t>(std::max(0, queries)) * kQueryWorkerMemory;
    // Example: 1 GiB bound, 100 MiB resident and 4 queries leave 1024 - 228 = 796 MiB. A shortfall
    // gives 0, raised to the 64 MiB floor.
    limits.maxMemoryBytes = limits.maxMemoryBytes > outside ? limits.maxMemoryBytes - outside : 0;
    limits.maxMemoryBytes = std::max(limits.maxMemoryBytes, kLeastAnswerMemory);
    return limits;
}

}  // namespace klv::web
