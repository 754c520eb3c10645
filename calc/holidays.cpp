#include "calc/holidays.h"

#include "common/holidaydefaults.h"
#include "dbstru/layouts.h"
#include "platform/store/database.h"

#include <string>
#include <vector>

namespace klv::calc {

namespace {

const std::string kHolidayTable = quoteIdent(layouts::kHolidayTable);

// Reads the holiday dates of a year; false when the read failed.
bool readYear(Database& db, int year, std::vector<Date>& out, const CalcLogWriter& log)
{
    try {
        Statement st =
            db.prepare(std::string("SELECT Hld FROM ") + kHolidayTable + " WHERE Hld BETWEEN :first AND :last");
        st.bind("first", Date{year, 1, 1}).bind("last", Date{year, 12, 31});
        while (st.next())
            if (auto d = st.field(0).date())
                out.push_back(*d);
        return true;
    } catch (const std::exception&) {
        if (log)
            log("(GetHoliday) Params: Ev: " + std::to_string(year));
        return false;
    }
}

void writeDefaultYear(Database& db, int year)
{
    Transaction tx(db);
    Statement ins = db.prepare(std::string("INSERT INTO ") + kHolidayTable + " (Hld) VALUES (:hld)");
    for (const Date& d : defaultHolidays(year)) {
        ins.bind("hld", d);
        ins.run();
    }
    tx.commit();
}

}  // namespace

void GetHoliday(Database& db, int year, HolidayDays& days, const CalcLogWriter& log)
{
    std::vector<Date> rows;
    bool readOk = false;
    try {
        layouts::ensureHolidayTable(db);
        readOk = readYear(db, year, rows, log);
    } catch (const std::exception&) {
        if (log)
            log("(GetHoliday) Params: Ev: " + std::to_string(year));
    }
    // Only a year known to be empty gets its default calendar: after a failed read the year may
    // well have rows, and writing a second calendar beside them would double it.
    if (readOk && rows.empty()) {
        writeDefaultYear(db, year);
        readYear(db, year, rows, log);
    }
    days.fill(false);
    for (const Date& d : rows)
        if (d.month >= 1 && d.month <= 12 && d.day >= 1 && d.day <= 31)
            days[static_cast<size_t>((d.month - 1) * 31 + d.day - 1)] = true;
}

}  // namespace klv::calc
