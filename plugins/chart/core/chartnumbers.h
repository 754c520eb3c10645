#pragma once
// Number texts of the statistics charts: axis labels and marks in the window's Hungarian forms
// (a blank between thousands, a decimal comma), and the plain number form of the data export.

#include "plugins/chart/core/chartdata.h"

#include <string>

namespace klv::chart {

// Grouped by thousands with a blank, `decimals` places after a comma: 1245.5 gives "1 245,50".
std::string groupedNumber(double value, int decimals);

// The value axis label of a value.
std::string axisLabel(double value, AxisFormat format);

// A value mark: grouped, up to three decimals without trailing zeros ("1 245", "62,083").
std::string valueMark(double value);
// A share of a whole as a percent mark, up to two decimals: 1/3 gives "33,33 %".
std::string percentMark(double part, double whole);
// A duration mark: minutes shown as "h:mm:ss" of the whole seconds (2:05:07).
std::string durationMark(double minutes);

// The data export's form of a value: up to 15 significant digits, the program's decimal
// separator, no grouping ("62,0833333333333" under a decimal comma).
std::string exportNumber(double value);

}  // namespace klv::chart
