#include "main/core/lists/countchart.h"

#include <algorithm>

namespace klv::lists {

namespace {

constexpr chart::Rgb kDayColours[] = {0xFF0000, 0x0000FF, 0x008000, 0xFF8000, 0x800080, 0x008080, 0x808000};

// A day of minutes is too many bars for one screen: the chart pages through it.
constexpr int kPointsPerPage = 96;

}  // namespace

chart::ChartData countChartData(const CountGrid& grid, const std::string& title)
{
    chart::ChartData data;
    data.title = {title, ""};
    data.axisFormat = chart::AxisFormat::Integer;
    data.barLayout = chart::BarLayout::SideBySide;
    data.pointsPerPage = std::min(grid.buckets, kPointsPerPage);
    for (int d = 0; d < grid.days; ++d) {
        chart::ChartSeries s;
        s.title = grid.dayLabel(d);
        s.colour = kDayColours[static_cast<size_t>(d) % std::size(kDayColours)];
        for (int b = 0; b < grid.buckets; ++b)
            s.points.push_back({grid.bucketLabel(b), static_cast<double>(grid.at(d, b))});
        data.series.push_back(std::move(s));
    }
    return data;
}

}  // namespace klv::lists
