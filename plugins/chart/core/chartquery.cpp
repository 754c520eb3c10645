/*
 * Shared helpers for the chart builders: reading an aggregate field as a rounded whole number, and
 * building the code-and-name or dashed labels.
 */
#include "plugins/chart/core/chartquery.h"

#include "common/money.h"
#include "platform/store/statement.h"

namespace klv::chart {

// A NULL field, such as a SUM over no rows, gives 0 without calling real().
double wholeNumber(const Field& field) { return field.isNull() ? 0.0 : roundHalfEven(field.real(), 0); }

std::string codeAndName(const std::string& code, const std::string& name) { return "[" + code + "] " + name; }

std::string orDashes(const std::string& label) { return label.empty() ? std::string("----") : label; }

}  // namespace klv::chart
