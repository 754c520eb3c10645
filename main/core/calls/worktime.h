#pragma once
// The working-time window of an extension or a PIN code: the seconds of the day between which
// its calls count as work.

#include "common/datetime.h"

#include <string>

namespace klv {

class Database;

struct WorkTimeWindow {
    int startSec = 0;
    int endSec = 0;
};

// From the first version in table order whose VALID is not before the date, of pinkod.dbf for a
// PIN code (kind 4) or of mellek.dbf for any other kind (site folder); 0 and 0 when none
// matches. Throws DbError.
WorkTimeWindow workTimeWindow(Database& site, int kind, const std::string& code, const Date& date);

}  // namespace klv
