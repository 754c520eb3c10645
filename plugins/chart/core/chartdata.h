#pragma once
// What a chart of the statistics window shows, apart from how it is drawn: the title lines, the
// series with their points, the value axis and the legend style. The builders fill it; the
// window draws it, and the data exports read it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace klv::chart {

// 0xRRGGBB.
using Rgb = uint32_t;
inline constexpr Rgb kRed = 0xFF0000;
inline constexpr Rgb kGreen = 0x008000;
inline constexpr Rgb kBlue = 0x0000FF;

enum class SeriesKind { Bar, Pie };

// How several bar series stand beside each other.
enum class BarLayout { None = 0, SideBySide = 1, Stacked = 2, Stacked100 = 3 };

// One legend line per series, or one per point.
enum class LegendStyle { Series, Values };

// The value axis labels: "# ##0", "# ##0,00", "# ##0 %" and a time of day "hh:mm:ss" (values
// as fractions of a day).
enum class AxisFormat { Integer, TwoDecimals, Percent, TimeOfDay };

// What a click on a bar opens.
enum class ClickAction { None, OpenDay, OpenHour };

struct ChartPoint {
    std::string label;
    double y = 0;        // as the axis shows it (minutes, percent, fraction of a day ...)
    std::string mark{};  // the text over the point; empty when the marks are hidden
};

struct ChartSeries {
    std::string title;
    SeriesKind kind = SeriesKind::Bar;
    Rgb colour = kRed;
    std::vector<ChartPoint> points;
};

struct ChartData {
    std::vector<std::string> title;
    std::vector<ChartSeries> series;
    LegendStyle legendStyle = LegendStyle::Series;
    AxisFormat axisFormat = AxisFormat::Integer;
    std::string axisTitle;
    // A layout of the chart's own (the answer charts); nullopt takes the window's setting.
    std::optional<BarLayout> barLayout;
    // Points per page this chart sets on the window (0: leaves the window's limit as it is).
    int pointsPerPage = 0;
    ClickAction click = ClickAction::None;

    // Points of the longest series.
    size_t pointCount() const
    {
        size_t n = 0;
        for (const ChartSeries& s : series)
            n = s.points.size() > n ? s.points.size() : n;
        return n;
    }
};

}  // namespace klv::chart
