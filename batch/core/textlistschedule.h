#pragma once
// When the monthly text list is written: once a month on its day, the day set ([MAIN] ToTxtDay)
// or the month's last day where the month is shorter, listing the previous month. A list whose
// day passed while the program was not running is not written later; the first cycle after
// that day reports it, once.

#include "common/datetime.h"

#include <functional>
#include <optional>
#include <vector>

namespace klv::batch {

// The day of month's list: daySet, or month's last day where the month is shorter.
Date textListDayOf(const Date& month, int daySet);

// The month that the list written on day lists: the one before it (its first day).
Date listedMonthOf(const Date& listDay);

struct TextListPlan {
    std::optional<Date> write;     // today is a list's day: the list to write today
    std::vector<Date> missed;      // the days of lists that were not written, oldest first
    std::optional<int> dealtWith;  // year * 12 + month to keep as dealt with, when it changed
};

// What a cycle on today does. dealtWith: year * 12 + month of the last month whose list was
// written or reported (nullopt: none known). written: whether the list of a day is there
// already (then it is not reported). A gap of more than a year reports the last twelve months.
TextListPlan planTextLists(const Date& today, int daySet, std::optional<int> dealtWith,
                           const std::function<bool(const Date& listDay)>& written);

}  // namespace klv::batch
