#pragma once
// The period of the last global search, kept in Kalvora.ini section [GLOBSRCH]: start and end day
// as day numbers, their times of day in minutes.

#include "common/datetime.h"

namespace klv {
class IniFile;
}

namespace klv::search {

inline constexpr const char* kSearchPeriodSection = "GLOBSRCH";

struct SearchPeriod {
    DateTime start;
    DateTime end;
};

// Missing keys: today from 00:00 to 23:59.
SearchPeriod readSearchPeriod(const IniFile& ini, const Date& today);
// Throws FileError when the file cannot be written.
void writeSearchPeriod(IniFile& ini, const SearchPeriod& period);

}  // namespace klv::search
