#pragma once
// The calls a query is expected to copy, known before it starts without reading its calls: the
// rows of its month tables, the part of each month its period covers and the part of the site's
// units it asks for. A query expected to be small takes its turns at the processors before the big
// ones (processorturns.h), so that it is answered at once beside them.

#include <cstdint>

namespace klv {
class Database;
}

namespace klv::web {

struct QueryJob;

// A query expected to copy no more calls than this is small.
inline constexpr int64_t kSmallQueryCalls = 50'000;

// dat: the site's DAT store, which holds the job's month tables; site: the site's own store.
int64_t expectedCalls(Database& dat, Database& site, const QueryJob& job);

}  // namespace klv::web
