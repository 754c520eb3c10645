/*
 * Builds the monthly call-table file name from a date and recognises table names of that shape;
 * the two functions share no state.
 */
#include "common/monthtablename.h"

#include <cstdio>

namespace klv {

std::string MonthTableName(const Date& date)
{
    char buf[16];
    // The double modulo keeps the two-digit year in 0..99 for negative years too: -1 gives (-1 +
    // 100) % 100 = 99.
    std::snprintf(buf, sizeof buf, "%02d%02d00.dbf", ((date.year % 100) + 100) % 100, date.month);
    return buf;
}

bool hasMonthTableShape(std::string_view name)
{
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    // A ".dbf" ending in any case is removed first, so names with and without it meet the same
    // eight-character check.
    if (name.size() > 4 && name[name.size() - 4] == '.' && lower(name[name.size() - 3]) == 'd'
        && lower(name[name.size() - 2]) == 'b' && lower(name[name.size() - 1]) == 'f')
        name.remove_suffix(4);
    if (name.size() != 8 || lower(name[0]) != 't' || (lower(name[1]) != 'o' && lower(name[1]) != 'i'))
        return false;
    for (size_t i = 2; i < 8; ++i)
        if (name[i] < '0' || name[i] > '9')
            return false;
    return true;
}

}  // namespace klv
