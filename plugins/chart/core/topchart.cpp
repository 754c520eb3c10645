/*
 * Builds Top N charts of the collected calls by cost or duration: extensions, PIN codes, cost
 * centres, account codes, called numbers or lines. Each public builder picks a TopSql row by its
 * enum value and passes it to buildTop. buildTop groups the calls table by two label columns, sums
 * the measure and keeps the N largest. It then marks each point with its share of the points
 * shown. Top 10 is drawn as a pie and any other N as bars; each builder sets the axis format after
 * buildTop returns.
 */
#include "plugins/chart/core/topchart.h"

#include "platform/store/database.h"
#include "plugins/chart/core/chartnumbers.h"
#include "plugins/chart/core/chartquery.h"

namespace klv::chart {

namespace {

struct TopSql {
    const char* titleText;  // after "Top" + N
    const char* table;
    const char* first;
    const char* second;
    const char* join;
    bool nameOnly;  // the PIN charts never show the code
};

// The joins to versioned tables contain :val; the csoport and account joins do not.
constexpr const char* kMellek = "LEFT JOIN \"mellek.dbf\" p ON p.\"MELLEK\" = g.\"EXT\" AND p.\"VALID\" = :val";
constexpr const char* kPinkod = "LEFT JOIN \"pinkod.dbf\" p ON p.\"KOD\" = g.\"PIN\" AND p.\"VALID\" = :val";
constexpr const char* kCsoport = "LEFT JOIN \"csoport.dbf\" p ON p.\"KOD\" = g.\"EXTCLASS\"";
constexpr const char* kAccount = "LEFT JOIN \"account.dbf\" p ON p.\"KOD\" = g.\"ACC\"";
constexpr const char* kPabx = "LEFT JOIN \"pabx4.dbf\" p ON p.\"PORT\" = g.\"CO\" AND p.\"VALID\" = :val";

enum class TopMeasure { Cost, Duration };

void buildTop(Database& db, const TopSql& t, TopMeasure measure, int topN, ChartData& chart)
{
    chart.title.push_back("Top" + std::to_string(topN) + t.titleText);
    chart.legendStyle = LegendStyle::Values;
    // Only N = 10 gives a pie; 30 and 50 give bars.
    const bool pie = topN == 10;
    chart.series.push_back(ChartSeries{.title = measure == TopMeasure::Cost ? "Nettó érték" : "Időtartam (perc)",
                                       .kind = pie ? SeriesKind::Pie : SeriesKind::Bar,
                                       .colour = kRed,
                                       .points = {}});
    const std::string measureSql = measure == TopMeasure::Cost ? "SUM(g.\"N_VAL\")" : "SUM(g.\"DUR\")";
    // The measure is column 3, so the sort puts the largest first, ties by code and name. Rows
    // with an empty join, such as called numbers, group on CALLED and AREA from the calls table
    // itself.
    const std::string sql = std::string("SELECT ") + t.first + ", " + t.second + ", " + measureSql + " FROM \""
        + t.table + "\" g " + t.join + " GROUP BY " + t.first + ", " + t.second + " ORDER BY 3 DESC, 1, 2 LIMIT :n";
    Statement q = db.prepare(sql);
    if (q.parameterIndex("val"))
        q.bind("val", kCurrentVersion);
    q.bind("n", topN);
    std::vector<ChartPoint>& points = chart.series.back().points;
    while (q.next()) {
        // PIN charts show the name, or ---- when it is empty. The others show [code] name.
        const std::string label =
            t.nameOnly ? orDashes(q.field(1).text()) : codeAndName(q.field(0).text(), q.field(1).text());
        const double whole = wholeNumber(q.field(2));
        // Duration is divided after rounding, so 90 seconds becomes 1.5 minutes.
        points.push_back(ChartPoint{label, measure == TopMeasure::Duration ? whole / 60.0 : whole, {}});
    }
    // Shares are taken against the sum of the shown points only: points of 30 and 10 give a total
    // of 40.
    double total = 0;
    for (const ChartPoint& p : points)
        total += p.y;
    for (ChartPoint& p : points)
        p.mark = pie ? p.label + " " + percentMark(p.y, total) : percentMark(p.y, total);
}

}  // namespace

void buildTopCostChart(Database& db, TopCost item, int topN, ChartData& chart)
{
    // Rows follow TopCost's values, which index them.
    static const TopSql table[] = {
        {" legdrágább mellék.", "gyujto.dbf", "g.\"EXT\"", "p.\"NEV\"", kMellek, false},
        {" legdrágább pinkód.", "gyujto.dbf", "g.\"PIN\"", "p.\"NEV\"", kPinkod, true},
        {" legdrágább költséghely.", "gyujto.dbf", "g.\"EXTCLASS\"", "p.\"NEV\"", kCsoport, false},
        {" legdrágább témakód.", "gyujto.dbf", "g.\"ACC\"", "p.\"NEV\"", kAccount, false},
        {" legdrágább hívott szám.", "gyujto.dbf", "g.\"CALLED\"", "g.\"AREA\"", "", false},
    };
    // buildTop leaves the axis format alone, so it is set here.
    buildTop(db, table[static_cast<int>(item)], TopMeasure::Cost, topN, chart);
    chart.axisFormat = AxisFormat::TwoDecimals;
}

void buildTopOutDurationChart(Database& db, TopOutDuration item, int topN, ChartData& chart)
{
    static const TopSql table[] = {
        {" legfoglaltabb mellék. (kimenő)", "gyujto.dbf", "g.\"EXT\"", "p.\"NEV\"", kMellek, false},
        {" legfoglaltabb pinkód. (kimenő)", "gyujto.dbf", "g.\"PIN\"", "p.\"NEV\"", kPinkod, true},
        {" legfoglaltabb költséghely. (kimenő)", "gyujto.dbf", "g.\"EXTCLASS\"", "p.\"NEV\"", kCsoport, false},
    };
    buildTop(db, table[static_cast<int>(item)], TopMeasure::Duration, topN, chart);
    chart.axisFormat = AxisFormat::Integer;
}

void buildTopInDurationChart(Database& db, TopInDuration item, int topN, ChartData& chart)
{
    static const TopSql table[] = {
        {" legfoglaltabb mellékek. (bejövő)", "gyujti.dbf", "g.\"EXT\"", "p.\"NEV\"", kMellek, false},
        {" legfoglaltabb vonal. (bejövő)", "gyujti.dbf", "g.\"CO\"", "p.\"TELSZAM\"", kPabx, false},
        {" legfoglaltabb költséghely. (bejövő)", "gyujti.dbf", "g.\"EXTCLASS\"", "p.\"NEV\"", kCsoport, false},
    };
    buildTop(db, table[static_cast<int>(item)], TopMeasure::Duration, topN, chart);
    chart.axisFormat = AxisFormat::TwoDecimals;
}

void buildLongestCallsChart(Database& db, int topN, ChartData& chart)
{
    // Rows are grouped by CALLED and AREA, so each point is the summed duration of all outgoing
    // calls to that number in that area.
    static const TopSql longest{" leghoszabb kimenő hívás.", "gyujto.dbf", "g.\"CALLED\"", "g.\"AREA\"", "", false};
    buildTop(db, longest, TopMeasure::Duration, topN, chart);
    // Replaces the series-based axis title that buildTop left unset.
    chart.axisTitle = "Perc";
    chart.axisFormat = AxisFormat::Integer;
}

}  // namespace klv::chart
