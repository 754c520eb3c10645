#pragma once
// The frequency and busy charts of the filtered lists, filled into the statistics window's
// chart: 31 series (one a day, those of the days shown filled) of one point per time bucket.

#include "main/core/lists/filteredlist.h"
#include "main/core/statistics/statchart.h"

#include <string>

namespace klv::lists {

// title: the chart's heading ("Gyakorisági grafikon", "Foglaltsági grafikon").
void fillCountChart(statistics::StatChart& chart, const CountGrid& grid, const std::string& title);

}  // namespace klv::lists
