// The status line of collected call dates: "Out:" first - last date of gyujto.dbf, then
// "     In:" first - last date of gyujti.dbf, each in the short date format. An empty table
// shows day 0 (1899.12.30).
#pragma once

#include <string>

namespace klv {

// Throws DbError.
std::string dataRangeText(const std::string& siteFolder);

}  // namespace klv
