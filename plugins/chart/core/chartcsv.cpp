/*
 * Turns a chart into export text: a line of series titles, then one line per point of the first
 * series, each value formatted by exportNumber.
 */
#include "plugins/chart/core/chartcsv.h"

#include "plugins/chart/core/chartnumbers.h"

namespace klv::chart {

std::string chartCsv(const ChartData& chart)
{
    if (chart.series.empty())
        return {};
    std::string out;
    for (size_t s = 0; s < chart.series.size(); ++s)
        out += (s ? ";" : "") + chart.series[s].title;
    out += "\r\n";
    // Lines follow the first series only, so the points a later series has beyond that length are
    // not written.
    for (size_t i = 0; i < chart.series.front().points.size(); ++i) {
        for (size_t s = 0; s < chart.series.size(); ++s) {
            if (s)
                out += ';';
            if (i < chart.series[s].points.size())
                out += exportNumber(chart.series[s].points[i].y);
        }
        out += "\r\n";
    }
    return out;
}

}  // namespace klv::chart
