/*
 * Copies a count grid into the statistics chart: one series per day, one point per time bucket,
 * axis labels only on buckets that start a full hour, the axis stepped in tenths of the largest
 * count.
 */
#include "main/core/lists/countchart.h"

namespace klv::lists {

void fillCountChart(statistics::StatChart& chart, const CountGrid& grid, const std::string& title)
{
    chart.openData(kMaxCountDays, grid.buckets);
    // A chart of many buckets is drawn as lines, labelled at the full hours only.
    chart.axisKeys.assign(static_cast<size_t>(grid.buckets), {});
    for (int b = 0; b < grid.buckets; ++b) {
        chart.setPointLabel(b, grid.bucketLabel(b));
        // With 900-second buckets, b = 4 gives 3600 and a label; b = 5 gives 4500 and none.
        if (static_cast<int64_t>(b) * grid.seconds % 3600 == 0)
            chart.axisKeys[static_cast<size_t>(b)] = grid.bucketLabel(b);
    }
    for (int d = 0; d < grid.days; ++d) {
        chart.setLegend(d, grid.dayLabel(d));
        for (int b = 0; b < grid.buckets; ++b)
            chart.setValue(d, b, grid.at(d, b));
    }
    chart.heading = title;
    chart.extraTitle.clear();
    const int largest = grid.largest();
    // When no count is above zero, axisMax and axisStep are not set here.
    if (largest > 0) {
        chart.axisMax = largest;
        chart.axisStep = largest / 10.0;
    }
}

}  // namespace klv::lists
