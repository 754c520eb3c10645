#pragma once
// What the chart builders share of their queries: the date of a unit's current version and the
// whole-number reading of an aggregate.

#include "common/datetime.h"

#include <string>

namespace klv {
class Field;
}

namespace klv::chart {

// Dated master rows are joined through their current version.
inline constexpr Date kCurrentVersion{3000, 1, 1};

// An aggregate read as a whole number, a half going to the even neighbour; NULL reads 0.
double wholeNumber(const Field& field);

// "[" + code + "] " + name.
std::string codeAndName(const std::string& code, const std::string& name);

// The label, or "----" when it is empty.
std::string orDashes(const std::string& label);

}  // namespace klv::chart
