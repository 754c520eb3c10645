#pragma once
// The frequency and busy charts of the filtered lists: one series per day shown, one point per
// time bucket, as the statistics window draws them.

#include "main/core/lists/filteredlist.h"
#include "plugins/chart/core/chartdata.h"

#include <string>

namespace klv::lists {

// title: the chart's heading ("Gyakorisági grafikon", "Foglaltsági grafikon").
chart::ChartData countChartData(const CountGrid& grid, const std::string& title);

}  // namespace klv::lists
