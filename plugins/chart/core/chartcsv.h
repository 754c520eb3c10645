#pragma once
// The data export of a chart as ";"-separated text.

#include "plugins/chart/core/chartdata.h"

#include <string>

namespace klv::chart {

// A header line of the series titles, then one line per point of the first series with each
// series' value of that point (an empty field where a series has fewer points); no labels; CR LF
// line ends. A chart without series gives an empty text.
std::string chartCsv(const ChartData& chart);

}  // namespace klv::chart
