#include "common/monthtablename.h"

#include <cstdio>

namespace klv {

std::string MonthTableName(const Date& date)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d%02d00.dbf", ((date.year % 100) + 100) % 100, date.month);
    return buf;
}

}  // namespace klv
