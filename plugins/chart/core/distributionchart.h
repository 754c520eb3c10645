#pragma once
// Traffic distribution of the collected calls: outgoing or incoming calls broken down by
// extension, cost centre, line group, PIN code or account code, measured by value, duration or
// count; one bar per group, the largest first.

#include "plugins/chart/core/chartdata.h"

namespace klv {
class Database;
}

namespace klv::chart {

enum class Direction { Outgoing = 0, Incoming = 1 };
enum class Breakdown { Extension = 0, CostCentre = 1, LineGroup = 2, Pin = 3, Account = 4 };
enum class Measure { Value = 0, Duration = 1, Count = 2 };

// Fills chart (already cleared) from the site's tables; throws DbError, leaving what was added.
void buildDistributionChart(Database& db, Direction direction, Breakdown breakdown, Measure measure, ChartData& chart);

}  // namespace klv::chart
