/*
 * Keeps a chart's values and labels in step. openData sizes every series and the point labels to
 * one shared point count and resets titles and axis settings to their defaults. The setters then
 * write only inside those bounds.
 */
#include "main/core/statistics/statchart.h"

#include <algorithm>

namespace klv::statistics {

void StatChart::openData(int seriesCount, int points)
{
    // Negative counts become zero. For example, openData(-1, 5) gives no series but still five
    // empty point labels.
    const auto n = static_cast<size_t>(std::max(points, 0));
    series.assign(static_cast<size_t>(std::max(seriesCount, 0)), StatSeries{{}, {}, std::vector<double>(n, 0.0)});
    pointLabels.assign(n, {});
    axisKeys.clear();
    heading.clear();
    subTitle.clear();
    axisTitle.clear();
    extraTitle.clear();
    axisMax = 0;
    axisStep = 0;
    // A scale of 1 makes the value axis show raw values, and axisMax 0 leaves the range to the
    // chart.
    axisScale = 1;
    valueLabels = false;
}

void StatChart::setValue(int s, int point, double value)
{
    // An index outside the series or its values is dropped silently rather than growing the chart,
    // so openData must come first.
    if (s < 0 || point < 0 || static_cast<size_t>(s) >= series.size())
        return;
    auto& values = series[static_cast<size_t>(s)].values;
    if (static_cast<size_t>(point) < values.size())
        values[static_cast<size_t>(point)] = value;
}

void StatChart::setPointLabel(int point, const std::string& label)
{
    if (point >= 0 && static_cast<size_t>(point) < pointLabels.size())
        pointLabels[static_cast<size_t>(point)] = label;
}

void StatChart::setLegend(int s, const std::string& legend)
{
    if (s >= 0 && static_cast<size_t>(s) < series.size())
        series[static_cast<size_t>(s)].legend = legend;
}

double StatChart::largestValue() const
{
    // Starting from 0 means an empty chart, or one with only negative values, reports 0.
    double m = 0;
    for (const StatSeries& s : series)
        for (double v : s.values)
            m = std::max(m, v);
    return m;
}

}  // namespace klv::statistics
