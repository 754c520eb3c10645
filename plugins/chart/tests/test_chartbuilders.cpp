// The distribution, answer and top charts against a small month of collected calls.
#include "chartfixture.h"
#include "testsupport/tablerows.h"

#include "plugins/chart/core/answerchart.h"
#include "plugins/chart/core/distributionchart.h"
#include "plugins/chart/core/topchart.h"

namespace {

using namespace klv::chart;
using charttest::Call;
using charttest::points;
using Points = std::vector<std::pair<std::string, double>>;

class ChartBuilders : public charttest::ChartSite {
protected:
    // The constructor seeds the site with four outgoing calls: 201 twice (1234.50 and 10.40), 202
    // once (2000.00) and 203 once (5.00). Every expected value below comes from these calls plus
    // whatever a test adds with incoming() or outgoing().
    ChartBuilders()
    {
        extension("201", "Kovács", "K1");
        extension("202", "Nagy", "K2");
        extension("203", "Régi", "K1", "2024-01-31");  // no current version
        costCentre("K1", "Kereskedelem", "------");
        // The same name, as an older site may hold it.
        klv::testing::execAsOlderSite(
            site, "csoport.dbf",
            "INSERT INTO \"csoport.dbf\" (Kod, Nev, Parent) VALUES ('K2', 'Kereskedelem', '------')");
        // Only extension 203's call is booked on K3, so the Műszak bar holds just its 5 forints.
        costCentre("K3", "Műszak", "------");
        pin("1111", "Tóth");
        // A PIN whose name is empty. By name it falls together with calls that have no PIN: 10.40
        // + 5.00 gives the "" bar of 15 in the distribution chart. The top chart keeps the two
        // apart as "----" 10 and "----" 5.
        pin("2222", "");
        account("A1", "Projekt");
        lineGroup(1, 0, "Városi");
        lineGroup(2, 0, "Mobil");
        line("01", "5551234", 1);
        line("02", "5551235", 2);
        outgoing({
            {.ext = "201",
             .date = "2024-03-05",
             .start = 36000,
             .dur = 60,
             .value = 1234.50,
             .extclass = "K1",
             .pin = "1111",
             .acc = "A1",
             .called = "0612345",
             .area = "Budapest",
             .co = "01"},
            {.ext = "201",
             .date = "2024-03-06",
             .start = 40000,
             .dur = 125,
             .value = 10.40,
             .extclass = "K1",
             .pin = "2222",
             .called = "0612345",
             .area = "Budapest",
             .co = "01"},
            {.ext = "202",
             .date = "2024-03-07",
             .start = 50000,
             .dur = 30,
             .value = 2000.00,
             .extclass = "K2",
             .pin = "1111",
             .called = "0620999",
             .area = "Mobil",
             .co = "02"},
            {.ext = "203",
             .date = "2024-03-08",
             .start = 50000,
             .dur = 10,
             .value = 5.00,
             .extclass = "K3",
             .called = "0612345",
             .area = "Budapest",
             .co = "02"},
        });
    }

    // Each build opens a new Database on the site. A builder therefore sees rows that a test added
    // after the constructor ran. The chart is returned even if the builder left it empty.
    ChartData build(const std::function<void(klv::Database&, ChartData&)>& builder)
    {
        klv::Database db(site);
        ChartData chart;
        builder(db, chart);
        return chart;
    }
};

TEST_F(ChartBuilders, DistributionOfOutgoingCallsByBreakdownAndMeasure)
{
    struct Case {
        Breakdown breakdown;
        Measure measure;
        Points expected;
        // An empty title means the case does not check the title.
        std::vector<std::string> title;
    };
    // The value cases round sums to whole forints, for example 1234.50 + 10.40 = 1244.90 gives
    // 1245 for 201. Kereskedelem is 1244.90 + 2000 = 3244.90, giving 3245. Tóth is 1234.50 + 2000
    // = 3234.50, which comes out as 3234.
    const Case cases[] = {
        // Whole forints, largest first; an extension without a current name still counts.
        {Breakdown::Extension,
         Measure::Value,
         {{"[202] Nagy", 2000}, {"[201] Kovács", 1245}, {"[203] ", 5}},
         {"Kimenő forgalom eloszlása mellékekre", "érték szerint."}},
        {Breakdown::Extension, Measure::Count, {{"[201] Kovács", 2}, {"[202] Nagy", 1}, {"[203] ", 1}}, {}},
        // Two cost centres of one name make one bar.
        {Breakdown::CostCentre,
         Measure::Value,
         {{"Kereskedelem", 3245}, {"Műszak", 5}},
         {"Kimenő forgalom eloszlása költséghelyekre", "érték szerint."}},
        {Breakdown::LineGroup, Measure::Count, {{"Mobil", 2}, {"Városi", 2}}, {}},
        // Calls without a PIN form the group with the empty name.
        {Breakdown::Pin, Measure::Value, {{"Tóth", 3234}, {"", 15}}, {}},
        {Breakdown::Account, Measure::Count, {{"", 3}, {"Projekt", 1}}, {}},
    };
    for (const Case& c : cases) {
        // Breakdown and measure are folded into one number so that a failure names its case.
        SCOPED_TRACE(static_cast<int>(c.breakdown) * 10 + static_cast<int>(c.measure));
        const ChartData chart = build([&](klv::Database& db, ChartData& out) {
            buildDistributionChart(db, Direction::Outgoing, c.breakdown, c.measure, out);
        });
        ASSERT_EQ(chart.series.size(), 1u);
        EXPECT_EQ(points(chart.series[0]), c.expected);
        if (!c.title.empty()) {
            EXPECT_EQ(chart.title, c.title);
        }
        // Distribution charts page at 50 points and show values in the legend, whatever the
        // breakdown or measure.
        EXPECT_EQ(chart.pointsPerPage, 50);
        EXPECT_EQ(chart.legendStyle, LegendStyle::Values);
    }
}

TEST_F(ChartBuilders, DurationIsShownInMinutesWithTheTimeAsMark)
{
    // The two calls give 3600 + 125 = 3725 seconds. In minutes that is 62.0833…, and the mark
    // shows the same time as 1:02:05.
    incoming({{.ext = "201", .date = "2024-03-05", .dur = 3600}, {.ext = "201", .date = "2024-03-06", .dur = 125}});
    const ChartData chart = build([](klv::Database& db, ChartData& out) {
        buildDistributionChart(db, Direction::Incoming, Breakdown::Extension, Measure::Duration, out);
    });
    EXPECT_EQ(chart.title.front(), "Bejövő forgalom eloszlása mellékekre");
    ASSERT_EQ(chart.series[0].points.size(), 1u);
    EXPECT_NEAR(chart.series[0].points[0].y, 62.0833333, 1e-6);
    EXPECT_EQ(chart.series[0].points[0].mark, "1:02:05");
    EXPECT_EQ(chart.axisTitle, "Időtartam (perc)");
}

// A call with a duration of 0 counts as unanswered. Extension 201 has durations 60, 0 and 30, so
// it shows 2 answered and 1 unanswered. Extension 203 has no current row and is left out of the
// extension breakdown.
TEST_F(ChartBuilders, AnswerRatioPairsBothCountsOfEachUnit)
{
    incoming({
        {.ext = "201", .date = "2024-03-05", .dur = 60, .extclass = "K1"},
        {.ext = "201", .date = "2024-03-05", .dur = 0, .extclass = "K1"},
        {.ext = "201", .date = "2024-03-06", .dur = 30, .extclass = "K1"},
        {.ext = "202", .date = "2024-03-06", .dur = 0, .extclass = "K2"},
        {.ext = "203", .date = "2024-03-06", .dur = 20, .extclass = "K1"},  // no current row
    });
    ChartData byExt =
        build([](klv::Database& db, ChartData& out) { buildAnswerRatioChart(db, AnswerBreakdown::Extension, out); });
    ASSERT_EQ(byExt.series.size(), 2u);
    EXPECT_EQ(byExt.series[0].title, "Megválaszolt");
    // 202 has no answered call: its answered point is 0, so both stacks stand over 202.
    EXPECT_EQ(points(byExt.series[0]), (Points{{"[201] Kovács", 2}, {"[202] Nagy", 0}}));
    EXPECT_EQ(points(byExt.series[1]), (Points{{"[201] Kovács", 1}, {"[202] Nagy", 1}}));
    EXPECT_EQ(byExt.barLayout, BarLayout::Stacked);

    // Cost centres need no current version, and two of one name stay apart.
    ChartData byCentre =
        build([](klv::Database& db, ChartData& out) { buildAnswerRatioChart(db, AnswerBreakdown::CostCentre, out); });
    // By cost centre, K1 gathers 201's three calls and 203's call: answered 3 (60, 30, 20) and
    // unanswered 1. K2 has one unanswered call. Unlike the distribution chart, the two centres
    // named Kereskedelem stay as two bars.
    EXPECT_EQ(points(byCentre.series[0]), (Points{{"Kereskedelem", 3}, {"Kereskedelem", 0}}));
    EXPECT_EQ(points(byCentre.series[1]), (Points{{"Kereskedelem", 1}, {"Kereskedelem", 1}}));
}

TEST_F(ChartBuilders, AverageTimesAreWholeSecondsOfADay)
{
    // The averages are ring 12.5 and 13.5, and hold 100.5 and 10. The expected seconds (12, 14,
    // 100, 10) send each half to the even second.
    incoming({
        {.ext = "201", .date = "2024-03-05", .dur = 100, .ring = 12},
        {.ext = "201", .date = "2024-03-05", .dur = 101, .ring = 13},  // 12.5 -> 12
        {.ext = "202", .date = "2024-03-05", .dur = 10, .ring = 13},
        {.ext = "202", .date = "2024-03-05", .dur = 10, .ring = 14},  // 13.5 -> 14
    });
    struct Case {
        AverageTime time;
        std::vector<double> seconds;
        const char* title;
    };
    for (const Case& c : {Case{AverageTime::Answer, {12, 14}, "Átlagos válaszidők mellékekre"},
                          Case{AverageTime::Hold, {100, 10}, "Átlagos tartásidők mellékekre"}}) {
        const ChartData chart = build([&](klv::Database& db, ChartData& out) {
            buildAverageTimeChart(db, AnswerBreakdown::Extension, c.time, out);
        });
        EXPECT_EQ(chart.title, std::vector<std::string>{c.title});
        EXPECT_EQ(chart.series[0].title, "Arány");
        EXPECT_EQ(chart.axisFormat, AxisFormat::TimeOfDay);
        ASSERT_EQ(chart.series[0].points.size(), c.seconds.size());
        // The y values are fractions of a day, so multiplying by 86400 gives back whole seconds.
        for (size_t i = 0; i < c.seconds.size(); ++i)
            EXPECT_DOUBLE_EQ(chart.series[0].points[i].y * 86400.0, c.seconds[i]);
    }
}

TEST_F(ChartBuilders, TopChartsTakeTheLargestNInOrder)
{
    struct Case {
        std::function<void(klv::Database&, ChartData&)> builder;
        std::string title;
        Points expected;
    };
    // The called-number chart sums per number: 0612345 has 1234.50 + 10.40 + 5.00 = 1249.90, shown
    // as 1250. The duration charts give minutes per extension or per called number. For 201 that
    // is 60 + 125 = 185 seconds, and for 0612345 it is 60 + 125 + 10 = 195 seconds.
    const Case cases[] = {
        {[](klv::Database& db, ChartData& c) { buildTopCostChart(db, TopCost::Extension, 10, c); },
         "Top10 legdrágább mellék.",
         {{"[202] Nagy", 2000}, {"[201] Kovács", 1245}, {"[203] ", 5}}},
        // The PIN charts show the name only, "----" for none.
        {[](klv::Database& db, ChartData& c) { buildTopCostChart(db, TopCost::Pin, 10, c); },
         "Top10 legdrágább pinkód.",
         {{"Tóth", 3234}, {"----", 10}, {"----", 5}}},
        {[](klv::Database& db, ChartData& c) { buildTopCostChart(db, TopCost::Called, 30, c); },
         "Top30 legdrágább hívott szám.",
         {{"[0620999] Mobil", 2000}, {"[0612345] Budapest", 1250}}},
        {[](klv::Database& db, ChartData& c) { buildTopOutDurationChart(db, TopOutDuration::Extension, 10, c); },
         "Top10 legfoglaltabb mellék. (kimenő)",
         {{"[201] Kovács", 185.0 / 60}, {"[202] Nagy", 0.5}, {"[203] ", 10.0 / 60}}},
        {[](klv::Database& db, ChartData& c) { buildLongestCallsChart(db, 50, c); },
         "Top50 leghoszabb kimenő hívás.",
         {{"[0612345] Budapest", 195.0 / 60}, {"[0620999] Mobil", 0.5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        const ChartData chart = build(c.builder);
        EXPECT_EQ(chart.title, std::vector<std::string>{c.title});
        ASSERT_EQ(chart.series.size(), 1u);
        // Labels are compared exactly, while the y values get a tolerance of 1e-9 because minutes
        // such as 185/60 are not exact.
        ASSERT_EQ(chart.series[0].points.size(), c.expected.size());
        for (size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_EQ(chart.series[0].points[i].label, c.expected[i].first);
            EXPECT_NEAR(chart.series[0].points[i].y, c.expected[i].second, 1e-9);
        }
    }
}

TEST_F(ChartBuilders, TopTenIsAPieAndLargerTopsAreBarsCutAtN)
{
    // Extension 204 adds 2750, which makes the total 5999.90. The share of 204 is then 2750 /
    // 5999.90 = 45,83 % and the share of 202 is 2000 / 5999.90 = 33,33 %.
    outgoing({{.ext = "204", .date = "2024-03-09", .dur = 60, .value = 2750}});
    auto top = [&](int n) {
        return build([n](klv::Database& db, ChartData& c) { buildTopCostChart(db, TopCost::Extension, n, c); });
    };
    // Four extensions: a pie of four slices, or four bars, with their shares as marks.
    const ChartData pie = top(10);
    EXPECT_EQ(pie.series[0].kind, SeriesKind::Pie);
    ASSERT_EQ(pie.series[0].points.size(), 4u);
    // A pie mark puts the bracketed code before the share, while a bar mark carries the share
    // alone.
    EXPECT_EQ(pie.series[0].points[0].mark, "[204]  45,83 %");
    const ChartData bars = top(30);
    EXPECT_EQ(bars.series[0].kind, SeriesKind::Bar);
    ASSERT_EQ(bars.series[0].points.size(), 4u);
    EXPECT_EQ(bars.series[0].points[1].mark, "33,33 %");

    std::vector<Call> calls;
    // These add twelve extensions, 300 to 311, worth 100 to 111, which makes sixteen in all. None
    // of them has an extension row, so their labels are the code with an empty name.
    for (int i = 0; i < 12; ++i)
        calls.push_back({.ext = std::to_string(300 + i), .date = "2024-03-09", .dur = 60, .value = 100.0 + i});
    outgoing(calls);
    EXPECT_EQ(top(10).series[0].points.size(), 10u);
    EXPECT_EQ(top(30).series[0].points.size(), 16u);
    // The largest ten are 2750, 2000, 1244.90, and then 311 down to 305, so 305 is the tenth.
    EXPECT_EQ(top(10).series[0].points.back().label, "[305] ");
}

TEST_F(ChartBuilders, AMissingTableEndsTheBuildWithWhatItMade)
{
    // A temporary Database drops the table before the one used for the build is opened.
    klv::Database(site).dropTable("account.dbf");
    ChartData chart;
    klv::Database db(site);
    EXPECT_THROW(buildDistributionChart(db, Direction::Outgoing, Breakdown::Account, Measure::Value, chart),
                 klv::DbError);
    // The title was already set when the query on the missing table threw, so the chart keeps it.
    EXPECT_EQ(chart.title.size(), 2u);
}

}  // namespace
