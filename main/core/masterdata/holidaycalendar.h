#pragma once
// The holiday calendar of tblHld.db (shared data folder), one row per holiday date: the days on
// which pricing uses the holiday half of a tariff's hour pattern. A year without rows gets the
// default set (weekends and the fixed holidays) written: by pricing when it first needs the year,
// by the calendar when it opens the year.

#include "common/datetime.h"
#include "platform/rights/rightproof.h"

#include <set>
#include <string>

namespace klv {

struct HolidayYear {
    int year = 0;
    std::set<Date> days;
    bool stored = false;  // false: the year holds no rows and shows the default set
};

class HolidayCalendar {
public:
    explicit HolidayCalendar(std::string sharedDataPath) : folder_(std::move(sharedDataPath)) {}

    // Reads a year; writes nothing. Throws DbError.
    HolidayYear year(int year) const;
    // The year as the calendar opens it: a year without rows first gets its default set, in
    // one transaction. Throws DbError.
    HolidayYear open(RightProof<rights::Holiday>, int year);
    // Makes a day a holiday or a workday: every row of a holiday date is deleted, a workday
    // gets a row. A year without rows first gets its default set. One transaction.
    void toggle(RightProof<rights::Holiday>, const Date& day);

private:
    std::string folder_;
};

}  // namespace klv
