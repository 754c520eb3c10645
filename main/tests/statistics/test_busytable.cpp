// The busy table of trunk ports and extensions: the minutes a call occupies, what a minute
// cell shows, the counters of a day and of a month, and the busy graph's peak.

#include "statisticstesting.h"

#include "main/core/statistics/busytable.h"

using namespace klv;
using namespace klv::statistics;
using statisticstest::Call;
using statisticstest::hms;

namespace {

TEST(BusyMinutes, FromTheStartMinuteToStartPlusDurationDiv60)
{
    const struct {
        int start;
        int dur;
        int first;
        int last;
    } cases[] = {
        {hms(10, 0, 0), 59, 600, 600},      // 59 div 60 = 0: the start minute only
        {hms(10, 0, 0), 60, 600, 601},      // 60 div 60 = 1: the start minute and the next
        {hms(10, 0, 0), 119, 600, 601},     // 119 div 60 = 1
        {hms(10, 0, 30), 120, 600, 602},    // 120 div 60 = 2, counted from the start minute
        {hms(23, 58, 0), 300, 1438, 1439},  // 1438 + 5 cut at the day's end
        {hms(23, 59, 59), 1, 1439, 1439},  {0, 1, 0, 0},
    };
    for (const auto& c : cases) {
        const MinuteSpan s = occupiedMinutes(c.start, c.dur);
        EXPECT_EQ(s.first, c.first) << c.start << "+" << c.dur;
        EXPECT_EQ(s.last, c.last) << c.start << "+" << c.dur;
    }
    EXPECT_GT(occupiedMinutes(hms(10, 0), 0).first, occupiedMinutes(hms(10, 0), 0).last);
}

class Busy : public statisticstest::StatSite {
protected:
    BusyRequest request(int kind, std::vector<StatUnit> units, bool dayMode = true)
    {
        BusyRequest r;
        r.kind = kind;
        r.year = 2024;
        r.month = 4;
        r.day = 5;
        r.dayMode = dayMode;
        r.units = std::move(units);
        return r;
    }
};

TEST_F(Busy, DayTableShowsWhoOccupiedWhichMinute)
{
    const Date day{2024, 4, 5};
    addCall(Call("101", day, hms(9, 0)).withCo("T1").withDur(60).withCalled("0612345"));
    addCall(Call("102", day, hms(9, 0, 30)).withCo("T2").withDur(90).withCalled("0699"));
    // Incoming in the same minute of T1: the cell shows it, the counter counts both.
    addCall(Call("103", day, hms(9, 0)).withCo("T1").withDur(30).withCalled("201"), true);
    addCall(Call("101", day, hms(11, 0)).withCo("T9").withDur(600));             // another port
    addCall(Call("101", day, hms(12, 0)).withCo("T1").withDur(0));               // no duration
    addCall(Call("101", Date{2024, 4, 6}, hms(9, 0)).withCo("T1").withDur(60));  // another day

    BusyTable t;
    ASSERT_EQ(t.compute(site, request(kCoIncoming, {{"T1", "555-1"}, {"T2", "555-2"}})), BusyTable::Status::Ok);
    ASSERT_EQ(t.rowCount(), 2);
    EXPECT_EQ(t.rowText(0), "T1:555-1");
    // T1: the outgoing 60 seconds 540-541, the incoming 30 seconds 540; T2: 9:00:30 + 90
    // seconds 540-541.
    EXPECT_EQ(t.cellText(0, 540), "I T1 > 201");
    EXPECT_EQ(t.cellText(0, 541), "O T1 > 0612345");
    EXPECT_EQ(t.cellState(0, 542), ' ');
    EXPECT_EQ(t.cellText(1, 540), "O T2 > 0699");
    EXPECT_EQ(t.cellText(1, 541), "O T2 > 0699");
    EXPECT_EQ(t.cellText(1, 542), " ");
    EXPECT_EQ(t.firstBusyMinute(), 540);
    EXPECT_EQ(t.counter(540, 1), 3u);
    EXPECT_EQ(t.counter(541, 1), 2u);
    EXPECT_EQ(t.counter(542, 1), 0u);
    EXPECT_EQ(t.counter(660, 1), 0u);
    EXPECT_EQ(t.counter(720, 1), 0u);

    StatChart chart;
    t.fillChart(chart, 0);
    ASSERT_EQ(chart.series.size(), 1u);
    EXPECT_EQ(chart.pointCount(), 1440);
    EXPECT_EQ(chart.series[0].values[540], 3);
    EXPECT_EQ(chart.pointLabels[540], "09:00:00");
    EXPECT_EQ(chart.axisKeys[540], "9");
    EXPECT_EQ(chart.axisKeys[541], "");
    EXPECT_EQ(chart.extraTitle, "Max:3db @ Időpont:09:00:00");
    EXPECT_EQ(chart.heading, "Fővonalak terheltsége");
    EXPECT_EQ(chart.axisMax, 3);  // the larger of two rows and the peak
    EXPECT_EQ(chart.axisStep, 1);
}

TEST_F(Busy, MonthCountsEachDayApartAndExtensionsByTheirNumber)
{
    addCall(Call("101", Date{2024, 4, 1}, hms(8, 0)).withDur(120).withCalled("1"));
    addCall(Call("101", Date{2024, 4, 30}, hms(8, 0)).withDur(60).withCalled("2"));
    addCall(Call("102", Date{2024, 4, 30}, hms(8, 0)).withDur(60).withCalled("3"));
    BusyTable t;
    ASSERT_EQ(t.compute(site, request(kExtOutgoing, {{"101", "Anna"}, {"102", "Béla"}}, false)), BusyTable::Status::Ok);
    // 120 seconds: 480-482; 60 seconds: 480-481.
    EXPECT_EQ(t.counter(480, 1), 1u);
    EXPECT_EQ(t.counter(482, 1), 1u);
    EXPECT_EQ(t.counter(483, 1), 0u);
    EXPECT_EQ(t.counter(480, 30), 2u);
    EXPECT_EQ(t.counter(481, 30), 2u);
    EXPECT_EQ(t.counter(482, 30), 0u);
    EXPECT_EQ(t.counter(480, 31), 0u);  // April has no 31st
    StatChart chart;
    t.fillChart(chart, 1);
    EXPECT_EQ(chart.series.size(), 31u);
    EXPECT_EQ(chart.series[29].legend, "30");
    EXPECT_EQ(chart.extraTitle, "Max:2db @ Nap:30 Időpont:08:00:00");
    EXPECT_EQ(chart.heading, "Extension load");
}

TEST_F(Busy, ASixtySecondCallOccupiesTwoMinutesInEveryMode)
{
    // 5 April: a 60-second outgoing call at 9:00 and a 60-second incoming one at 9:10:59 on
    // trunk T1 from extension 101; each occupies its start minute and the next.
    const Date day{2024, 4, 5};
    addCall(Call("101", day, hms(9, 0)).withCo("T1").withDur(60).withCalled("0612345"));
    addCall(Call("101", day, hms(9, 10, 59)).withCo("T1").withDur(60).withCalled("101"), true);
    const struct {
        const char* name;
        int kind;
        const char* unit;
        bool dayMode;
    } modes[] = {
        {"trunk day", kCoIncoming, "T1", true},       {"trunk month", kCoIncoming, "T1", false},
        {"group day", kTrunkGroup, "T1", true},       {"group month", kTrunkGroup, "T1", false},
        {"extension day", kExtOutgoing, "101", true}, {"extension month", kExtOutgoing, "101", false},
    };
    for (const auto& m : modes) {
        SCOPED_TRACE(m.name);
        BusyTable t;
        ASSERT_EQ(t.compute(site, request(m.kind, {{m.unit, ""}}, m.dayMode)), BusyTable::Status::Ok);
        const int slot = m.dayMode ? 1 : 5;
        const struct {
            int minute;
            char state;
            uint32_t count;
        } minutes[] = {{539, ' ', 0}, {540, 'O', 1}, {541, 'O', 1}, {542, ' ', 0},
                       {550, 'I', 1}, {551, 'I', 1}, {552, ' ', 0}};
        for (const auto& c : minutes) {
            EXPECT_EQ(t.cellState(0, c.minute), c.state) << c.minute;
            EXPECT_EQ(t.counter(c.minute, slot), c.count) << c.minute;
        }
    }
}

TEST_F(Busy, PatternsRestrictTheCalls)
{
    const Date day{2024, 4, 5};
    addCall(Call("101", day, hms(9, 0)).withCo("T1").withCalled("0036111"));
    addCall(Call("101", day, hms(10, 0)).withCo("T1").withCalled("0612345"));
    BusyRequest r = request(kCoIncoming, {{"T1", ""}});
    r.patterns = {"0036%"};
    BusyTable t;
    ASSERT_EQ(t.compute(site, r), BusyTable::Status::Ok);
    EXPECT_EQ(t.cellState(0, 540), 'O');
    EXPECT_EQ(t.cellState(0, 600), ' ');
}

TEST_F(Busy, NoUnitsOrADayTheMonthLacksComputeNothing)
{
    BusyTable t;
    EXPECT_EQ(t.compute(site, request(kCoIncoming, {})), BusyTable::Status::NoUnits);
    BusyRequest r = request(kCoIncoming, {{"T1", ""}});
    r.day = 31;  // April
    EXPECT_EQ(t.compute(site, r), BusyTable::Status::BadDate);
    // Missing month tables: only free minutes.
    EXPECT_EQ(t.compute(site, request(kCoIncoming, {{"T1", ""}})), BusyTable::Status::Ok);
    EXPECT_EQ(t.peak().count, 0u);
    StatChart chart;
    t.fillChart(chart, 0);
    EXPECT_EQ(chart.extraTitle, "");
}

}  // namespace
