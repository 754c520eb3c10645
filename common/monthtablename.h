#pragma once
// The name part of a site's monthly call table: two-digit year, two-digit month and "00.dbf".
// Callers put "TO" (outgoing) or "TI" (incoming) and the site's "DAT/" folder in front.

#include "common/datetime.h"

#include <string>

namespace klv {

// A date in June 2005 gives "050600.dbf".
std::string MonthTableName(const Date& date);

}  // namespace klv
