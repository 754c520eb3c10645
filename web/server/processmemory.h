#pragma once
// The server's bound on resident memory is the process's, not the sum of its pages: what the
// ledger may give to answers is what the bound leaves beside the memory the program holds when
// it starts to listen and the memory of the queries that may run at once, which the ledger does
// not count.

#include "web/server/listenerlimits.h"

#include <cstdint>

namespace klv::web {

// The most a running query holds: its stores' caches, its sorts and the rows it works on (about
// 10 MB for a query of two months of 220,000 calls each).
inline constexpr uint64_t kQueryWorkerMemory = 16 * 1024 * 1024;
// What the program's other work may add beside its answers: sessions, the log, the brakes.
inline constexpr uint64_t kProgramMemory = 64 * 1024 * 1024;
// The ledger never goes below this, however little the bound leaves.
inline constexpr uint64_t kLeastAnswerMemory = 64 * 1024 * 1024;

// The resident memory of this process now; 0 when the system does not tell.
uint64_t residentBytes();

// The limits with maxMemoryBytes, which holds the process's bound, turned into the room the
// ledger has for answers: the bound less what the process holds now (resident), the queries that
// may run at once and its other work.
ListenerLimits fitToMemory(ListenerLimits limits, uint64_t resident, int queries);

}  // namespace klv::web
