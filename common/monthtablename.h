#pragma once
// The name part of a site's monthly call table: two-digit year, two-digit month and "00.dbf".
// Callers put "TO" (outgoing) or "TI" (incoming) and the site's "DAT/" folder in front.

#include "common/datetime.h"

#include <string>
#include <string_view>

namespace klv {

// A date in June 2005 gives "050600.dbf".
std::string MonthTableName(const Date& date);

// True for a table name shaped like a monthly call table, with or without ".dbf": "TO" or "TI"
// (any case) and six digits, the shape the programs take month tables by.
bool hasMonthTableShape(std::string_view name);

}  // namespace klv
