#pragma once
// The data export of a chart as an Excel workbook of one sheet: the title lines, a header row
// of the series titles, and a row per point with its label and each series' value.

#include "plugins/chart/core/chartdata.h"

#include <string>

namespace klv::chart {

// Rows from the top: the title lines (bold); the series titles from the second column (bold,
// underlined by a border); then row i holds the label of point i of the first series and the
// value of point i of every series, each series in full (rows past the first series' points
// have values but no label). The file appears only when it is complete; throws xls::XlsError.
void writeChartXls(const ChartData& chart, const std::string& path);

}  // namespace klv::chart
