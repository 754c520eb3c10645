// Occupancy of the chosen units: the per-second slots, the month, day and hour views, and the
// unit tree and chosen set of the picker.
#include "chartfixture.h"

#include "plugins/chart/core/chartunits.h"
#include "plugins/chart/core/occupancy.h"

#include "common/clock.h"
#include "testsupport/tablerows.h"

#include <chrono>

namespace {

using namespace klv::chart;
using charttest::Call;

TEST(SecondSlots, ACallCountsFromItsStartToItsEndWithinTheDay)
{
    struct Case {
        int64_t start;
        int64_t duration;
        int first;  // first and last second counted; first > last: none
        int last;
    };
    const Case cases[] = {
        {36000, 60, 36000, 36060},                // both ends included
        {86390, 30, 86390, 86399},                // seconds past midnight are dropped
        {-5, 10, 0, 5},                           // nothing before midnight either
        {35999, 1, 35999, 36000},                 // across the hour
        {100, -1, 1, 0},                          // a negative duration counts nothing
        {90000, 10, 1, 0},                        // a start past the day
        {0, 86400, 0, 86399},                     // a whole day
        {43200, int64_t{1} << 40, 43200, 86399},  // a corrupt duration: bounded to the day
    };
    SecondSlots slots;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + "+" + std::to_string(c.duration));
        slots.clear();
        const auto began = std::chrono::steady_clock::now();
        slots.addCall(c.start, c.duration, true);
        EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(5));
        int counted = 0;
        for (int s = 0; s < kSecondsPerDay; ++s) {
            const bool inside = s >= c.first && s <= c.last;
            if (slots.outAt(s) != (inside ? 1 : 0)) {
                ADD_FAILURE() << "second " << s;
                break;
            }
            counted += slots.outAt(s);
            EXPECT_EQ(slots.inAt(s), 0);
        }
        EXPECT_EQ(counted, c.first <= c.last ? c.last - c.first + 1 : 0);
    }
}

class Occupancy : public charttest::ChartSite {
protected:
    void choose(const std::vector<std::string>& units)
    {
        klv::Database db(site);
        writeChartUnits(db, units);
    }
    ChartData month()
    {
        klv::Database db(site);
        ChartData c;
        charts.buildMonth(db, UnitMode::Extensions, c);
        return c;
    }
    ChartData day(int d)
    {
        klv::Database db(site);
        ChartData c;
        charts.buildDay(db, UnitMode::Extensions, d, c);
        return c;
    }
    ChartData hour(int h)
    {
        ChartData c;
        charts.buildHour(h, c);
        return c;
    }
    // (max, incoming, outgoing) of a month view's day, in per cent.
    static std::array<double, 3> ofDay(const ChartData& c, int d)
    {
        const auto i = static_cast<size_t>(d - 1);
        return {c.series[0].points[i].y, c.series[1].points[i].y, c.series[2].points[i].y};
    }
    OccupancyCharts charts;
};

TEST_F(Occupancy, MonthViewGivesEachDaysPeakPerUnit)
{
    struct Case {
        const char* name;
        std::vector<std::string> units;
        std::vector<Call> out;
        std::vector<Call> in;
        int day;
        std::array<double, 3> expected;  // max, incoming, outgoing
    };
    const Case cases[] = {
        {"one call of one unit",
         {"201"},
         {{.ext = "201", .date = "2024-03-05", .start = 36000, .dur = 60}},
         {},
         5,
         {100, 0, 100}},
        {"two units busy in the same second",
         {"201", "202"},
         {{.ext = "201", .date = "2024-03-05", .start = 36000, .dur = 60}},
         {{.ext = "202", .date = "2024-03-05", .start = 36030, .dur = 60}},
         5,
         {100, 50, 50}},
        // UNION: equal calls of two units count once.
        {"equal calls count once",
         {"201", "202"},
         {{.ext = "201", .date = "2024-03-06", .start = 100, .dur = 60},
          {.ext = "202", .date = "2024-03-06", .start = 100, .dur = 60}},
         {},
         6,
         {50, 0, 50}},
        {"calls of units not chosen",
         {"201"},
         {{.ext = "999", .date = "2024-03-07", .start = 0, .dur = 60}},
         {},
         7,
         {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        klv::Database(site).exec("DELETE FROM \"gyujto.dbf\"; DELETE FROM \"gyujti.dbf\"");
        outgoing(c.out);
        incoming(c.in);
        choose(c.units);
        const ChartData chart = month();
        ASSERT_EQ(chart.series.size(), 3u);
        EXPECT_EQ(chart.series[0].title, "Max egyidőben");
        ASSERT_EQ(chart.series[0].points.size(), 31u);
        EXPECT_EQ(chart.series[0].points[4].label, "hónap 5. napja");
        EXPECT_EQ(ofDay(chart, c.day), c.expected);
        EXPECT_EQ(chart.click, ClickAction::OpenDay);
    }
}

TEST_F(Occupancy, TheSameDayOfTwoMonthsKeepsTheHigherPeak)
{
    extension("201", "Kovács");
    choose({"201", "202"});
    outgoing({
        {.ext = "201", .date = "2024-01-31", .start = 1000, .dur = 10},
        {.ext = "202", .date = "2024-01-31", .start = 1005, .dur = 10},  // two at once on 31 January
        {.ext = "201", .date = "2024-02-10", .start = 1000, .dur = 10},
        {.ext = "201", .date = "2024-03-31", .start = 5000, .dur = 10},  // one on 31 March
    });
    EXPECT_EQ(ofDay(month(), 31), (std::array<double, 3>{100, 0, 100}));
    EXPECT_EQ(ofDay(month(), 10), (std::array<double, 3>{50, 0, 50}));
    // The day view of day 31 adds both days' calls into one day.
    const ChartData d = day(31);
    EXPECT_EQ(d.title,
              (std::vector<std::string>{"Hónap 31. napján:", "Napi kimenő csúcs: 2", "Napi bejövő csúcs: 0",
                                        "Napi csúcs forgalom: 2"}));
    EXPECT_DOUBLE_EQ(d.series[1].points[0].y, 100);  // hour 0, outgoing
    EXPECT_DOUBLE_EQ(d.series[1].points[1].y, 50);   // hour 1 (5000 s)
}

TEST_F(Occupancy, DayAndHourViewsSplitCallsCrossingTheHourAndTheDay)
{
    choose({"201"});
    outgoing({
        {.ext = "201", .date = "2024-03-05", .start = 35999, .dur = 1},   // 09:59:59 - 10:00:00
        {.ext = "201", .date = "2024-03-05", .start = 39570, .dur = 90},  // 10:59:30 - 11:01:00
        {.ext = "201", .date = "2024-03-05", .start = 86390, .dur = 30},  // past midnight
        {.ext = "201", .date = "2024-03-06", .start = 0, .dur = 5},
    });
    incoming({{.ext = "201", .date = "2024-03-05", .start = 37000, .dur = 0}});
    month();
    const ChartData d = day(5);
    ASSERT_EQ(d.series.size(), 3u);
    EXPECT_EQ(d.series[0].title, "Bejövő");
    ASSERT_EQ(d.series[1].points.size(), 24u);
    struct HourCase {
        int hour;
        double out;
        double in;
        double max;
    };
    for (const HourCase& c : {HourCase{9, 100, 0, 100}, HourCase{10, 100, 100, 100}, HourCase{11, 100, 0, 100},
                              HourCase{23, 100, 0, 100}, HourCase{0, 0, 0, 0}, HourCase{12, 0, 0, 0}}) {
        SCOPED_TRACE(c.hour);
        const auto h = static_cast<size_t>(c.hour);
        EXPECT_EQ(d.series[0].points[h].label, std::to_string(c.hour));
        EXPECT_DOUBLE_EQ(d.series[0].points[h].y, c.in);
        EXPECT_DOUBLE_EQ(d.series[1].points[h].y, c.out);
        EXPECT_DOUBLE_EQ(d.series[2].points[h].y, c.max);
    }
    EXPECT_EQ(d.click, ClickAction::OpenHour);

    // The hour view reads the day's slots: minute 59 of hour 10 and minutes 0 and 1 of hour 11.
    const ChartData ten = hour(10);
    ASSERT_EQ(ten.series[1].points.size(), 60u);
    EXPECT_EQ(ten.title, d.title);
    EXPECT_EQ(ten.series[1].points[0].label, "10:00:00");
    EXPECT_DOUBLE_EQ(ten.series[1].points[0].y, 100);  // 10:00:00 of the first call
    EXPECT_DOUBLE_EQ(ten.series[1].points[1].y, 0);
    EXPECT_DOUBLE_EQ(ten.series[1].points[59].y, 100);
    const ChartData eleven = hour(11);
    EXPECT_DOUBLE_EQ(eleven.series[1].points[0].y, 100);
    EXPECT_DOUBLE_EQ(eleven.series[1].points[1].y, 100);
    EXPECT_DOUBLE_EQ(eleven.series[1].points[2].y, 0);
    EXPECT_EQ(eleven.click, ClickAction::None);
}

TEST_F(Occupancy, NoChosenUnitGivesNoPoints)
{
    choose({});
    outgoing({{.ext = "201", .date = "2024-03-05", .start = 0, .dur = 5}});
    const ChartData m = month();
    EXPECT_EQ(m.series.size(), 3u);
    EXPECT_EQ(m.pointCount(), 0u);
    EXPECT_EQ(day(5).pointCount(), 0u);
}

TEST(OccupancyLabels, TheDayOfAMonthBar)
{
    EXPECT_EQ(dayOfLabel("hónap 5. napja"), 5);
    EXPECT_EQ(dayOfLabel("hónap 31. napja"), 31);
    EXPECT_EQ(dayOfLabel("10"), 0);
    EXPECT_EQ(dayOfLabel(""), 0);
}

class UnitTree : public charttest::ChartSite {
protected:
    UnitTree()
    {
        costCentre("", "Telephely", "------");  // the default group
        costCentre("K1", "Kereskedelem", "");
        costCentre("K2", "Bolt", "K1");
        costCentre("K4", "Kör egy", "K5");  // a corrupt loop
        costCentre("K5", "Kör kettő", "K4");
        extension("201", "Kovács", "K1", "2023-12-31");
        extension("201", "Kovács", "K1");
        extension("202", "Nagy", "K2");
        extension("203", "Szabó");
        extension("204", "Kiss", "K4");
        // 205 moved from the shop (K2) to the trade (K1) at the end of 2023.
        extension("205", "Tóth", "K2", "2023-12-31");
        extension("205", "Tóth Bt.", "K1");
        lineGroup(0, -1, "Vonalak");
        lineGroup(1, 0, "Városi");
        line("01", "5551234", 1);
        line("02", "5551235", 0);
        // Line 03 went over from the town group to the root group at the end of 2023.
        line("03", "old", 1, "2023-12-31");
        line("03", "5551236", 0);
    }

    static std::vector<std::string> texts(const std::vector<UnitNode>& nodes)
    {
        std::vector<std::string> out;
        for (const UnitNode& n : nodes)
            out.push_back(n.text);
        return out;
    }

    const klv::Date now{2024, 6, 30};
    const klv::Date before{2023, 11, 30};
};

TEST_F(UnitTree, GroupsShowSubgroupsThenTheUnitsOfTheDay)
{
    klv::Database db(site);
    const std::vector<UnitNode> top = topGroups(db, UnitMode::Extensions);
    ASSERT_EQ(top.size(), 1u);
    EXPECT_EQ(top[0].text, "Telephely");
    EXPECT_EQ(top[0].code, "");

    EXPECT_EQ(texts(childNodes(db, UnitMode::Extensions, "", now)),
              (std::vector<std::string>{"Kereskedelem", "[203] Szabó"}));
    // Each unit once, under the group of its version valid on the day.
    EXPECT_EQ(texts(childNodes(db, UnitMode::Extensions, "K1", now)),
              (std::vector<std::string>{"Bolt", "[201] Kovács", "[205] Tóth Bt."}));
    EXPECT_EQ(texts(childNodes(db, UnitMode::Extensions, "K1", before)),
              (std::vector<std::string>{"Bolt", "[201] Kovács"}));
    EXPECT_EQ(texts(childNodes(db, UnitMode::Extensions, "K2", before)),
              (std::vector<std::string>{"[202] Nagy", "[205] Tóth"}));

    const std::vector<UnitNode> lines = topGroups(db, UnitMode::Lines);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(texts(childNodes(db, UnitMode::Lines, lines[0].code, now)),
              (std::vector<std::string>{"Városi", "[02] 5551235", "[03] 5551236"}));
}

TEST_F(UnitTree, AChosenGroupBringsEachOfItsUnitsOnceDepthFirst)
{
    klv::Database db(site);
    struct Case {
        UnitMode mode;
        std::string code;
        klv::Date day;
        std::vector<std::string> units;
    };
    const Case cases[] = {
        {UnitMode::Extensions, "K1", now, {"202", "201", "205"}},
        {UnitMode::Extensions, "K2", now, {"202"}},
        {UnitMode::Extensions, "K2", before, {"202", "205"}},
        {UnitMode::Extensions, "", now, {"202", "201", "205", "203"}},
        {UnitMode::Extensions, "K4", now, {"204"}},  // the loop is entered once
        {UnitMode::Lines, "0", now, {"01", "02", "03"}},
        {UnitMode::Lines, "1", now, {"01"}},
        {UnitMode::Lines, "1", before, {"01", "03"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code + " " + c.day.toIso());
        EXPECT_EQ(groupUnitCodes(db, c.mode, c.code, c.day), c.units);
    }
    // A unit chosen with its group and on its own is one unit.
    std::vector<std::string> chosen = groupUnitCodes(db, UnitMode::Extensions, "K1", now);
    chosen.push_back("201");
    writeChartUnits(db, chosen);
    EXPECT_EQ(klv::testing::one(site, "SELECT COUNT(*) FROM \"tmpChart.db\""), "3");
    EXPECT_EQ(countChartUnits(db), 3);
    // A table that holds a unit twice still counts it once.
    db.execute("INSERT INTO \"tmpChart.db\" (UNIT) VALUES ('201')");
    EXPECT_EQ(countChartUnits(db), 3);
    writeChartUnits(db, {});
    EXPECT_EQ(countChartUnits(db), 0);
}

TEST_F(UnitTree, TheDayIsTheCollectedPeriodsLast)
{
    klv::Database db(site);
    EXPECT_EQ(chartUnitsDay(db), klv::Clock::today()) << "nothing collected yet";
    CHKDB_INFO(site.c_str(), "gyujto.db");
    db.emptyTable("gyujto.db");
    db.execute("INSERT INTO \"gyujto.db\" (KI, VI) VALUES ('2023-11-01 00:00:00', '2023-11-30 00:00:00')");
    EXPECT_EQ(chartUnitsDay(db), before);
}

}  // namespace
