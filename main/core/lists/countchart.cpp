#include "main/core/lists/countchart.h"

namespace klv::lists {

void fillCountChart(statistics::StatChart& chart, const CountGrid& grid, const std::string& title)
{
    chart.openData(kMaxCountDays, grid.buckets);
    for (int b = 0; b < grid.buckets; ++b)
        chart.setPointLabel(b, grid.bucketLabel(b));
    for (int d = 0; d < grid.days; ++d) {
        chart.setLegend(d, grid.dayLabel(d));
        for (int b = 0; b < grid.buckets; ++b)
            chart.setValue(d, b, grid.at(d, b));
    }
    chart.heading = title;
    chart.extraTitle.clear();
    const int largest = grid.largest();
    if (largest > 0) {
        chart.axisMax = largest;
        // Counts are whole calls: a small chart steps by one.
        chart.axisStep = largest >= 10 ? largest / 10.0 : 1;
    }
}

}  // namespace klv::lists
