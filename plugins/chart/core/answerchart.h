#pragma once
// Answer statistics of the incoming collected calls per extension or cost centre: answered
// against unanswered calls, and the average answer or hold time.

#include "plugins/chart/core/chartdata.h"

namespace klv {
class Database;
}

namespace klv::chart {

enum class AnswerBreakdown { Extension = 0, CostCentre = 1 };
enum class AverageTime { Answer = 1, Hold = 2 };

// Two stacked series, "Megválaszolt" and "Nem megválaszolt", one point of each per unit, so that
// each stack belongs to one unit. Extensions count only with a current master row.
void buildAnswerRatioChart(Database& db, AnswerBreakdown breakdown, ChartData& chart);

// One series of averages as fractions of a day (whole seconds), on a time-of-day axis.
void buildAverageTimeChart(Database& db, AnswerBreakdown breakdown, AverageTime time, ChartData& chart);

}  // namespace klv::chart
