/*
 * Reads and writes the holiday dates of tblHld.db one calendar year at a time. storedDays reads
 * one year's rows. open and toggle create the table if needed, then within one transaction write
 * the default set when the year has no rows, so toggling a day of an untouched year edits the
 * defaults rather than an empty year. year only reads and fills in the defaults in memory, marking
 * them as not stored.
 */
#include "main/core/masterdata/holidaycalendar.h"

#include "common/holidaydefaults.h"
#include "dbstru/layouts.h"
#include "platform/store/database.h"

namespace klv {

namespace {

std::set<Date> storedDays(Database& db, int year)
{
    std::set<Date> days;
    // A missing table reads as an empty year, so year() on a fresh folder shows the defaults
    // without creating anything.
    if (!db.tableExists(layouts::kHolidayTable))
        return days;
    Statement st = db.prepare(R"(SELECT "Hld" FROM "tblHld.db" WHERE "Hld" BETWEEN :first AND :last)");
    // Both bounds are inclusive, so 1 January and 31 December belong to the year; rows whose field
    // yields no date are skipped.
    st.bind("first", Date{year, 1, 1}).bind("last", Date{year, 12, 31});
    while (st.next())
        if (auto d = st.field(0).date())
            days.insert(*d);
    return days;
}

// Writes the default set of a year that has no rows, adding its days to `days`.
void writeDefaults(Database& db, int year, std::set<Date>& days)
{
    Statement insert = db.prepare(R"(INSERT INTO "tblHld.db" ("Hld") VALUES (:hld))");
    for (const Date& d : defaultHolidays(year)) {
        insert.bind("hld", d);
        insert.run();
        days.insert(d);
    }
}

}  // namespace

HolidayYear HolidayCalendar::open(RightProof<rights::Holiday>, int year)
{
    Database db(folder_);
    layouts::ensureHolidayTable(db);
    Transaction tx(db);
    HolidayYear y{year, storedDays(db, year), true};
    if (y.days.empty())
        writeDefaults(db, year, y.days);
    tx.commit();
    return y;
}

HolidayYear HolidayCalendar::year(int year) const
{
    Database db(folder_);
    HolidayYear y{year, storedDays(db, year), true};
    if (y.days.empty()) {
        const std::vector<Date> defaults = defaultHolidays(year);
        y.days.insert(defaults.begin(), defaults.end());
        y.stored = false;
    }
    return y;
}

void HolidayCalendar::toggle(RightProof<rights::Holiday>, const Date& day)
{
    // An invalid date is ignored before the database is opened.
    if (!day.isValid())
        return;
    Database db(folder_);
    layouts::ensureHolidayTable(db);
    Transaction tx(db);
    std::set<Date> days = storedDays(db, day.year);
    if (days.empty())
        writeDefaults(db, day.year, days);
    // The test runs on the year after any defaults were written: toggling a default weekend
    // deletes its rows, while toggling an ordinary workday inserts one row.
    if (days.count(day))
        db.execute(R"(DELETE FROM "tblHld.db" WHERE "Hld" = :hld)", {{"hld", day}});
    else
        db.execute(R"(INSERT INTO "tblHld.db" ("Hld") VALUES (:hld))", {{"hld", day}});
    tx.commit();
}

}  // namespace klv
