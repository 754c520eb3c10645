#pragma once
// The holidays a year gets when its calendar holds none: every Saturday and Sunday, then the
// fixed holidays that fall on a workday. Pricing writes them for a year it first needs, and the
// holiday calendar shows and writes the same set.

#include "common/datetime.h"

#include <vector>

namespace klv {

// The dates in the order they are written: the weekend days in date order, then 1 January,
// 15 March, 1 May, 20 August, 23 October, 25 and 26 December, each once (a fixed holiday on a
// weekend is already among the weekend days).
std::vector<Date> defaultHolidays(int year);

}  // namespace klv
