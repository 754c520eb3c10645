#pragma once
// The chart of the statistics window apart from how it is drawn: series of values over numbered
// points, their legends and labels, the title lines and the value axis. The statistics
// computations fill it, and so do the windows that use the statistics window as their chart.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace klv::statistics {

struct StatSeries {
    std::string legend;
    std::optional<uint32_t> colour;  // 0xRRGGBB; none: the chart's own colour
    std::vector<double> values;
};

struct StatChart {
    std::vector<StatSeries> series;
    std::vector<std::string> pointLabels;
    // Axis keys of single points (the hour number every 60th minute); empty: the point labels.
    std::vector<std::string> axisKeys;
    std::string heading;
    std::string subTitle;    // the category axis (time unit)
    std::string axisTitle;   // the value axis
    std::string extraTitle;  // a further title line ("Max: ...")
    double axisMax = 0;      // 0: the chart's own range
    double axisStep = 0;
    double axisScale = 1;      // the value axis labels show value / scale (seconds as minutes)
    bool valueLabels = false;  // the style switch of the answer chart: values over the bars

    // Chart-host operations: clears the chart to `series` series of `points` zero values.
    void openData(int seriesCount, int points);
    void setValue(int series, int point, double value);
    void setPointLabel(int point, const std::string& label);
    void setLegend(int series, const std::string& legend);
    int pointCount() const { return static_cast<int>(pointLabels.size()); }
    double largestValue() const;
};

}  // namespace klv::statistics
