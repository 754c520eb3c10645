// The hour-by-zone split and the holiday calendar of tblHld.db.

#include "calc/holidays.h"
#include "calc/zonesplit.h"
#include "dbstru/layouts.h"
#include "platform/store/database.h"
#include "testsupport/tempfolder.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

using namespace klv::calc;
using klv::Date;

namespace {

// Marks each given date in an array of 31 slots per month, at (month-1)*31+day-1, so 15 March
// lands at 2*31+14 = 76. The year of each date is ignored.
HolidayDays calendar(std::initializer_list<Date> holidays)
{
    HolidayDays d{};
    for (const Date& h : holidays)
        d[static_cast<size_t>((h.month - 1) * 31 + h.day - 1)] = true;
    return d;
}

// A loader that records which years were asked for and gives fixed calendars.
struct FakeCalendar {
    std::vector<int> loaded;
    std::vector<std::string> log;
    // Each load records the year asked for and replaces the whole array with a calendar whose only
    // holiday is 1 January of that year. An expected position of 24 therefore shows that the
    // loader was consulted.
    HolidayLoader loader()
    {
        return [this](int year, HolidayDays& days) {
            loaded.push_back(year);
            days = calendar({{year, 1, 1}});
        };
    }
    CalcLogWriter writer()
    {
        return [this](const std::string& t) { log.push_back(t); };
    }
};

struct SplitCase {
    const char* name;
    int64_t start, duration, unitLen;
    Date date;
    int year;
    HolidayDays days;
    std::vector<std::pair<int, int>> expected;  // position, units; every other position 0
    // The years the loader is expected to be asked for, in the order asked.
    std::vector<int> yearsLoaded;
};

}  // namespace

TEST(CalcTZons, Cases)
{
    const Date workday{2024, 3, 5};
    const HolidayDays none{};
    const HolidayDays workdayIsHoliday = calendar({workday});
    // Each unit is counted in the hour its own start falls in. A workday's hours take positions
    // 0–23 and a holiday's hours take positions from 24 on. For example, 90 s from 28770 in 60 s
    // units gives units starting at 07:59:30 and 08:00:30. A year of 0 means no calendar is held,
    // so the date's own year is loaded. With 100000 s units, the second unit starts at 03:46:40 of
    // the next day, which is position 3.
    const std::vector<SplitCase> cases{
        {"unit length 0", 3600, 600, 0, workday, 0, none, {}, {}},
        {"duration 0", 3600, 0, 60, workday, 2024, none, {}, {}},
        {"one second each side of an hour", 3599, 2, 1, workday, 2024, none, {{0, 1}, {1, 1}}, {}},
        {"07:59:30 for 90 s", 28770, 90, 60, workday, 2024, none, {{7, 1}, {8, 1}}, {}},
        {"07:59:30 on a holiday", 28770, 90, 60, workday, 2024, workdayIsHoliday, {{31, 1}, {32, 1}}, {}},
        {"23:59 past midnight into a workday", 86340, 120, 60, workday, 2024, none, {{23, 1}, {0, 1}}, {}},
        {"23:59 past midnight into a holiday",
         86340,
         120,
         60,
         Date{2024, 3, 4},
         2024,
         workdayIsHoliday,
         {{23, 1}, {24, 1}},
         {}},
        {"a part unit is a whole unit", 0, 61, 60, workday, 2024, none, {{0, 2}}, {}},
        {"caller without a calendar", 0, 60, 60, Date{2024, 1, 1}, 0, none, {{24, 1}}, {2024}},
        {"new year's eve into the next year",
         86340,
         120,
         60,
         Date{2024, 12, 31},
         2024,
         none,
         {{23, 1}, {24, 1}},
         {2025}},
        {"two days after midnight", 2 * 86400 + 3600, 60, 60, workday, 2024, none, {{1, 1}}, {}},
        {"unit longer than a day", 0, 200000, 100000, workday, 2024, none, {{0, 1}, {3, 1}}, {}},
        {"negative start counts in hour 0", -7200, 60, 60, workday, 2024, none, {{0, 1}}, {}},
    };
    for (const SplitCase& c : cases) {
        // A fresh fake for each case, so that loaded lists only this case's requests.
        FakeCalendar cal;
        const ZoneCounts counts =
            CalcTZons(c.start, c.duration, c.unitLen, c.date, c.year, c.days, cal.loader(), cal.writer());
        ZoneCounts expected{};
        for (auto [pos, units] : c.expected)
            expected[static_cast<size_t>(pos)] = units;
        EXPECT_EQ(counts, expected) << c.name;
        EXPECT_EQ(cal.loaded, c.yearsLoaded) << c.name;
    }
}

TEST(CalcTZons, UnitsAreTheDurationRoundedUp)
{
    for (int64_t start : {0, 3599, 50000, 86399})
        for (int64_t duration : {1, 59, 60, 61, 3600, 7201, 90000})
            for (int64_t unit : {1, 7, 60, 3600}) {
                const ZoneCounts c = CalcTZons(start, duration, unit, Date{2024, 6, 30}, 2024, HolidayDays{}, {}, {});
                // The units over all positions add up to the duration divided by the unit, rounded
                // up. For example, 7201 s in 3600 s units makes 3.
                EXPECT_EQ(std::accumulate(c.begin(), c.end(), 0), (duration + unit - 1) / unit)
                    << start << " " << duration << " " << unit;
            }
}

TEST(CalcTZons, CalendarErrorIsLoggedAndTheSplitGoesOn)
{
    std::vector<std::string> log;
    auto failing = [](int, HolidayDays&) { throw std::runtime_error("disk I/O error"); };
    const ZoneCounts c = CalcTZons(86340, 120, 60, Date{2024, 12, 31}, 2024, HolidayDays{}, failing,
                                   [&](const std::string& t) { log.push_back(t); });
    EXPECT_EQ(c[23], 1);
    // The held 2024 calendar has no holidays. Because the load for 2025 failed, 1 January falls
    // back to being counted as a workday hour.
    EXPECT_EQ(c[0], 1);  // the 2024 calendar held says workday
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0], "(CalcTZons-GetHoliday) Ev: 2025 msg:disk I/O error");
}

class HolidayTable : public ::testing::Test {
protected:
    klv::testing::TempFolder dir;
    klv::Database db{dir.path()};
    std::vector<std::string> log;
    CalcLogWriter writer()
    {
        return [this](const std::string& t) { log.push_back(t); };
    }
    // Counts the table's rows that match an SQL condition; the default "1" matches every row.
    int64_t rows(const std::string& where = "1")
    {
        auto st = db.prepare("SELECT COUNT(*) FROM \"tblHld.db\" WHERE " + where);
        st.next();
        return st.field(0).integer();
    }
};

TEST_F(HolidayTable, NewInstallationGetsTheTableAndTheDefaultYear)
{
    ASSERT_FALSE(db.tableExists("tblHld.db"));
    HolidayDays days{};
    GetHoliday(db, 2024, days, writer());
    // 104 weekend days and seven fixed holidays, all on weekdays in 2024.
    EXPECT_EQ(rows(), 111);
    // The array holds exactly as many marked days as the table holds rows, so no row is counted
    // twice or left unmarked.
    EXPECT_EQ(std::count(days.begin(), days.end(), true), 111);
    EXPECT_TRUE(isHoliday(days, {2024, 3, 15}));
    EXPECT_TRUE(isHoliday(days, {2024, 3, 16}));  // Saturday
    EXPECT_FALSE(isHoliday(days, {2024, 3, 14}));
    EXPECT_FALSE(days[1 * 31 + 29]) << "30 February";

    // The table already holds rows for 2024 at this point, so no defaults are added and nothing is
    // logged.
    GetHoliday(db, 2024, days, writer());
    EXPECT_EQ(rows(), 111) << "a year with rows is read, not written again";
    EXPECT_TRUE(log.empty());
}

TEST_F(HolidayTable, FixedHolidayOnAWeekendIsWrittenOnce)
{
    HolidayDays days{};
    GetHoliday(db, 2021, days, writer());  // 1 May 2021 is a Saturday
    EXPECT_EQ(rows("Hld = '2021-05-01'"), 1);
    EXPECT_TRUE(isHoliday(days, {2021, 5, 1}));
}

TEST_F(HolidayTable, ExistingRowsAreTheCalendar)
{
    klv::layouts::ensureHolidayTable(db);
    db.execute("INSERT INTO \"tblHld.db\" (Hld) VALUES ('2024-04-01'), ('2023-12-24')");
    HolidayDays days{};
    // This is set before the call to show that the table's rows replace the whole array.
    // Afterwards only 1 April is marked, and the 2023 row is not counted for 2024.
    days[0] = true;
    GetHoliday(db, 2024, days, writer());
    EXPECT_EQ(std::count(days.begin(), days.end(), true), 1);
    EXPECT_TRUE(isHoliday(days, {2024, 4, 1}));
}

TEST_F(HolidayTable, FailedDefaultCalendarWritesNothing)
{
    klv::layouts::ensureHolidayTable(db);
    db.exec("CREATE TRIGGER fail BEFORE INSERT ON \"tblHld.db\" WHEN NEW.Hld = '2024-12-26' "
            "BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    HolidayDays days{};
    days[5] = true;
    // The trigger aborts the insert of 26 December partway through writing the default calendar.
    // No row of that calendar may remain, and the caller's array must be left untouched.
    EXPECT_THROW(GetHoliday(db, 2024, days, writer()), klv::DbError);
    EXPECT_EQ(rows(), 0) << "no half calendar that would never be completed";
    EXPECT_TRUE(days[5]) << "the caller's calendar stays as it was";
}

TEST_F(HolidayTable, NewYearsEveRollsIntoTheNextYearsDefaultCalendar)
{
    HolidayDays held{};
    GetHoliday(db, 2024, held, writer());  // 31 December 2024 is a Tuesday
    // 84600 is 23:30 on Tuesday 31 December. 7200 s in 60 s units makes 120 units: 30 in workday
    // hour 23, then 60 and 30 in holiday hours 0 and 1 of 1 January 2025. That day is marked
    // because the loader writes 2025's default calendar.
    const ZoneCounts c = CalcTZons(
        84600, 7200, 60, Date{2024, 12, 31}, 2024, held,
        [&](int year, HolidayDays& days) { GetHoliday(db, year, days, writer()); }, writer());
    ZoneCounts expected{};
    expected[23] = 30;
    expected[24] = 60;
    expected[25] = 30;
    EXPECT_EQ(c, expected);
    // Asking for 2025 through GetHoliday wrote that year's default calendar into the same table.
    EXPECT_GT(rows("Hld BETWEEN '2025-01-01' AND '2025-12-31'"), 100) << "2025's default calendar was written";
}
