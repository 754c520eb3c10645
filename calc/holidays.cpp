#include "calc/holidays.h"

#include "platform/store/database.h"

#include <string>
#include <vector>

namespace klv::calc {

namespace {

constexpr const char* kHolidayTable = "\"tblHld.db\"";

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
    std::vector<Date> dates;
    for (int m = 1; m <= 12; ++m)
        for (int d = 1; d <= daysInMonth(year, m); ++d) {
            const Date date{year, m, d};
            if (date.dayOfWeek() >= 6)
                dates.push_back(date);
        }
    const Date fixed[] = {{year, 1, 1},   {year, 3, 15},  {year, 5, 1},  {year, 8, 20},
                          {year, 10, 23}, {year, 12, 25}, {year, 12, 26}};
    for (const Date& f : fixed)
        // A fixed holiday on a weekend is already in the list: one row per date.
        if (f.dayOfWeek() < 6)
            dates.push_back(f);

    Transaction tx(db);
    Statement ins = db.prepare(std::string("INSERT INTO ") + kHolidayTable + " (Hld) VALUES (:hld)");
    for (const Date& d : dates) {
        ins.bind("hld", d);
        ins.run();
    }
    tx.commit();
}

}  // namespace

void ensureHolidayTable(Database& db)
{
    db.exec(std::string("CREATE TABLE IF NOT EXISTS ") + kHolidayTable + " (Hld DATE)");
}

void GetHoliday(Database& db, int year, HolidayDays& days, const CalcLogWriter& log)
{
    std::vector<Date> rows;
    bool readOk = false;
    try {
        ensureHolidayTable(db);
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
