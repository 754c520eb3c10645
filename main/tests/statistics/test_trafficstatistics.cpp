// Traffic statistics over the monthly call tables: periods, total and per-unit series, number
// patterns, call types, the chart and its title.

#include "statisticstesting.h"

#include "main/core/statistics/statisticsunits.h"
#include "main/core/statistics/trafficstatistics.h"

using namespace klv;
using namespace klv::statistics;
using statisticstest::Call;
using statisticstest::hms;

namespace {

class Traffic : public statisticstest::StatSite {
protected:
    // Every request is for 10 March 2024. By default it counts calls per unit and per day.
    TrafficRequest request(int kind, std::vector<std::string> units, TimeUnit unit = TimeUnit::MonthDay,
                           bool perUnit = true, Measure m = Measure::Count)
    {
        TrafficRequest r;
        r.kind = kind;
        r.units = std::move(units);
        r.timeUnit = unit;
        r.perUnit = perUnit;
        r.measure = m;
        r.year = 2024;
        r.month = 3;
        r.day = 10;
        return r;
    }
};

TEST(TrafficPeriod, MonthEndsAndShortMonths)
{
    const struct {
        TimeUnit unit;
        int y, m, d;
        Date first, last;
    } cases[] = {
        {TimeUnit::YearMonth, 2024, 5, 9, {2024, 1, 1}, {2024, 12, 31}},
        {TimeUnit::MonthDay, 2024, 2, 9, {2024, 2, 1}, {2024, 2, 29}},  // leap year
        {TimeUnit::MonthDay, 2023, 2, 9, {2023, 2, 1}, {2023, 2, 28}},
        {TimeUnit::DayHour, 2024, 4, 31, {2024, 4, 30}, {2024, 4, 30}},  // beyond the month's end
        {TimeUnit::DayHour, 2024, 4, 7, {2024, 4, 7}, {2024, 4, 7}},
    };
    for (const auto& c : cases) {
        // YearMonth covers the whole year and MonthDay the month up to its real last day. DayHour
        // covers one day, and a day past the month's end falls back to the last day.
        const Period p = trafficPeriod(c.unit, c.y, c.m, c.d);
        EXPECT_EQ(p.first, c.first) << c.m << "/" << c.d;
        EXPECT_EQ(p.last, c.last) << c.m << "/" << c.d;
    }
}

TEST_F(Traffic, PerUnitSeriesEndAtTheLastDayWithCalls)
{
    // T1 gets one call on each of days 1 to 15, each priced at its day number.
    for (int d = 1; d <= 15; ++d)
        addCall(Call("101", Date{2024, 3, d}, hms(9, 0)).withCo("T1").withValue(d).withDur(30));
    addCall(Call("102", Date{2024, 3, 2}, hms(9, 0)).withCo("T2").withValue(7).withDur(30));
    // This call is in April and lies outside the March period, so its price of 99 never appears.
    addCall(Call("102", Date{2024, 4, 2}, hms(9, 0)).withCo("T2").withValue(99));  // another month
    // The rows follow the requested unit order, so row 0 is T2 and row 1 is T1.
    const TrafficValues v = computeTraffic(site, request(kCoOutgoing, {"T2", "T1"}));
    ASSERT_EQ(v.status, TrafficStatus::Ok);
    // The per-unit series stop at day 15, the last day with any call, not at 31.
    EXPECT_EQ(v.points, 15);
    ASSERT_EQ(v.rows.size(), 2u);
    // Slots are numbered from 1, so day 2 is index 2.
    EXPECT_EQ(v.rows[0][2], 1);
    EXPECT_EQ(v.rows[1][15], 1);

    const TrafficRequest price = request(kCoOutgoing, {"T2", "T1"}, TimeUnit::MonthDay, true, Measure::Price);
    const TrafficValues p = computeTraffic(site, price);
    EXPECT_EQ(p.rows[0][2], 7);
    EXPECT_EQ(p.rows[1][15], 15);
    // largest is the biggest value over all rows: T1's price of 15 on day 15.
    EXPECT_EQ(p.largest, 15);
    StatChart chart;
    fillTrafficChart(chart, price, p, trafficTitle(price, "Március", 0), 0);
    EXPECT_EQ(chart.heading, "Fővonalak kimenő forgalma tételesen. 2024.Március");
    EXPECT_EQ(chart.series[0].legend, "CO:T2");
    EXPECT_EQ(chart.pointLabels.front(), "1");
    EXPECT_EQ(chart.pointLabels.back(), "15");
    EXPECT_EQ(chart.subTitle, "Nap");
    EXPECT_EQ(chart.axisTitle, "Hívások díja");
    EXPECT_EQ(chart.axisMax, 15);
    // The expected step of 1.5 is a tenth of the axis maximum of 15.
    EXPECT_DOUBLE_EQ(chart.axisStep, 1.5);
}

TEST_F(Traffic, TotalModeAddsTheUnitsIntoOneSeriesWithoutLegend)
{
    addCall(Call("101", Date{2024, 3, 10}, hms(9, 15)).withDur(100));
    addCall(Call("102", Date{2024, 3, 10}, hms(9, 45)).withDur(50));
    addCall(Call("103", Date{2024, 3, 10}, hms(9, 45)).withDur(70));  // not chosen
    const TrafficRequest r = request(kExtOutgoing, {"101", "102"}, TimeUnit::DayHour, false, Measure::Duration);
    // The total mode gives a single row: 101's 100 seconds plus 102's 50 seconds. The 70 seconds
    // of 103 are left out because 103 was not requested.
    const TrafficValues v = computeTraffic(site, r);
    ASSERT_EQ(v.rows.size(), 1u);
    EXPECT_EQ(v.points, 24);
    EXPECT_EQ(v.rows[0][10], 150);  // hour 9 is slot 10
    StatChart chart;
    fillTrafficChart(chart, r, v, trafficTitle(r, "Március", 1), 1);
    EXPECT_EQ(chart.heading, "Outgoing traffic of extensions totalized. 2024.Március.10");
    ASSERT_EQ(chart.series.size(), 1u);
    // A total series gets an empty legend, unlike the "CO:T2" of a per-unit one.
    EXPECT_EQ(chart.series[0].legend, "");
    EXPECT_EQ(chart.pointCount(), 24);
}

TEST_F(Traffic, ANumberMatchingTwoPatternsCountsForTheLater)
{
    addCall(Call("101", Date{2024, 3, 1}, 0).withCalled("0036123"));
    addCall(Call("101", Date{2024, 3, 1}, 0).withCalled("0036999"));
    addCall(Call("101", Date{2024, 3, 1}, 0).withCalled("0612345"));
    // With YearMonth, each slot is a month, so March calls land in slot 3.
    const TrafficValues v = computeTraffic(site, request(kCallNumbers, {"0036%", "%123"}, TimeUnit::YearMonth));
    ASSERT_EQ(v.rows.size(), 2u);
    EXPECT_EQ(v.rows[0][3], 1);  // 0036999
    EXPECT_EQ(v.rows[1][3], 1);  // 0036123 goes to the later pattern
    // patternRow returns -1 when no pattern matches the number.
    EXPECT_EQ(patternRow({"0036%", "%123"}, "0699999"), -1);
}

TEST_F(Traffic, CallTypesIncomingTablesAndFailures)
{
    // withOfficial sets the call type that the call-type kind counts by.
    addCall(Call("101", Date{2024, 3, 1}, 0).withOfficial("M"));
    addCall(Call("101", Date{2024, 3, 1}, 0).withOfficial("I"));
    addCall(Call("101", Date{2024, 3, 1}, 0).withOfficial("I"));
    TrafficRequest types = request(kCallTypes, {"M", "H", "I"});
    const TrafficValues v = computeTraffic(site, types);
    ASSERT_EQ(v.rows.size(), 3u);
    // Each call type gets its row in request order. H has no calls, so its row is zero.
    EXPECT_EQ(v.rows[0][1], 1);
    EXPECT_EQ(v.rows[1][1], 0);
    EXPECT_EQ(v.rows[2][1], 2);
    EXPECT_EQ(trafficTitle(types, "Március", 0), "Hívás típusok aránya. 2024.Március");

    // Incoming kinds read the incoming table only.
    EXPECT_EQ(computeTraffic(site, request(kExtIncoming, {"101"})).status, TrafficStatus::NoData);
    addCall(Call("101", Date{2024, 3, 4}, 0), true);
    // After one incoming call on 4 March, the 101 row counts 1 in slot 4.
    EXPECT_EQ(computeTraffic(site, request(kExtIncoming, {"101"})).rows[0][4], 1);

    EXPECT_EQ(computeTraffic(site, request(kExtOutgoing, {})).status, TrafficStatus::NoUnits);
    // An empty unit list gives NoUnits, and a list of 1001 units is rejected as TooManyUnits.
    EXPECT_EQ(computeTraffic(site, request(kExtOutgoing, std::vector<std::string>(1001, "1"))).status,
              TrafficStatus::TooManyUnits);
    TrafficRequest otherYear = request(kExtOutgoing, {"101"}, TimeUnit::YearMonth);
    otherYear.year = 2023;
    // There are no 2023 call tables, so a 2023 request gives NoData.
    EXPECT_EQ(computeTraffic(site, otherYear).status, TrafficStatus::NoData);
}

}  // namespace
