#pragma once
// The N largest items of the collected calls by cost or duration: a pie for the top 10, bars for
// the top 30 and 50.

#include "plugins/chart/core/chartdata.h"

namespace klv {
class Database;
}

namespace klv::chart {

enum class TopCost { Extension = 0, Pin = 1, CostCentre = 2, Account = 3, Called = 4 };
enum class TopOutDuration { Extension = 0, Pin = 1, CostCentre = 2 };
enum class TopInDuration { Extension = 0, Line = 1, CostCentre = 2 };

void buildTopCostChart(Database& db, TopCost item, int topN, ChartData& chart);
void buildTopOutDurationChart(Database& db, TopOutDuration item, int topN, ChartData& chart);
void buildTopInDurationChart(Database& db, TopInDuration item, int topN, ChartData& chart);
// The called numbers with the longest outgoing calls in all.
void buildLongestCallsChart(Database& db, int topN, ChartData& chart);

}  // namespace klv::chart
