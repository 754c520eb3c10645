/*
 * Builds the answer charts of the collected calls, grouped per extension or per cost centre.
 * unitQuery assembles one grouped SELECT whose first two columns are the unit code and its name
 * and whose further columns are the given measures. prepared binds the version parameter where the
 * SQL has one, and unitLabel turns the first two fields of a row into the point label. Each
 * builder sets the titles, axis and legend, adds its series, then appends one point per result row
 * in code order and sets 50 points per page.
 */
#include "plugins/chart/core/answerchart.h"

#include "platform/store/database.h"
#include "plugins/chart/core/chartnumbers.h"
#include "plugins/chart/core/chartquery.h"

namespace klv::chart {

namespace {

// The unit columns, the join and the condition of a breakdown; the measures go after the name.
std::string unitQuery(AnswerBreakdown breakdown, const std::string& measures, const std::string& condition)
{
    // The WHERE on p."VALID" keeps only calls whose extension has a master row of the bound
    // version, so an extra condition is joined to it with AND.
    if (breakdown == AnswerBreakdown::Extension)
        return "SELECT g.\"EXT\", p.\"NEV\", " + measures
            + " FROM \"gyujti.dbf\" g LEFT JOIN \"mellek.dbf\" p ON p.\"MELLEK\" = g.\"EXT\""
              " WHERE p.\"VALID\" = :val"
            + (condition.empty() ? "" : " AND " + condition) + " GROUP BY g.\"EXT\", p.\"NEV\" ORDER BY 1, 2";
    // Cost centres join csoport.dbf on the class code with no version filter, so a given condition
    // opens the WHERE itself; ORDER BY 1, 2 sorts by code, then name.
    return "SELECT g.\"EXTCLASS\", p.\"NEV\", " + measures
        + " FROM \"gyujti.dbf\" g LEFT JOIN \"csoport.dbf\" p ON p.\"KOD\" = g.\"EXTCLASS\""
        + (condition.empty() ? "" : " WHERE " + condition) + " GROUP BY g.\"EXTCLASS\", p.\"NEV\" ORDER BY 1, 2";
}

Statement prepared(Database& db, const std::string& sql)
{
    Statement q = db.prepare(sql);
    // Only the extension query names :val, so the cost-centre statement is left without a binding.
    if (q.parameterIndex("val"))
        q.bind("val", kCurrentVersion);
    return q;
}

std::string unitLabel(AnswerBreakdown breakdown, const Statement& q)
{
    // An extension label shows code and name together, a cost-centre label only the name.
    if (breakdown == AnswerBreakdown::Extension)
        return orDashes(codeAndName(q.field(0).text(), q.field(1).text()));
    return orDashes(q.field(1).text());
}

}  // namespace

void buildAnswerRatioChart(Database& db, AnswerBreakdown breakdown, ChartData& chart)
{
    chart.title.push_back(breakdown == AnswerBreakdown::Extension
                              ? "Megválaszolt / Nem megválaszolt hívások aránya mellékekre"
                              : "Megválaszolt / Nem megválaszolt hívások aránya költséghelyekre");
    chart.axisFormat = AxisFormat::Integer;
    chart.axisTitle = "Darab";
    chart.legendStyle = LegendStyle::Series;
    chart.barLayout = BarLayout::Stacked;
    chart.series.push_back(
        ChartSeries{.title = "Megválaszolt", .kind = SeriesKind::Bar, .colour = kGreen, .points = {}});
    chart.series.push_back(
        ChartSeries{.title = "Nem megválaszolt", .kind = SeriesKind::Bar, .colour = kRed, .points = {}});

    // Both counts in one row per unit: a unit with calls of one kind only still gets its point
    // of the other kind (0), so the two stacks never pair up across units.
    Statement q = prepared(
        db,
        unitQuery(breakdown,
                  "SUM(CASE WHEN g.\"DUR\" > 0 THEN 1 ELSE 0 END), SUM(CASE WHEN g.\"DUR\" = 0 THEN 1 ELSE 0 END)",
                  "g.\"DUR\" >= 0"));
    // Field 2 counts the calls with DUR above 0 and field 3 those with DUR equal to 0, in the
    // order the two series were pushed. The condition DUR >= 0 leaves negative durations out of
    // both counts.
    while (q.next()) {
        const std::string label = unitLabel(breakdown, q);
        for (int i = 0; i < 2; ++i) {
            // A unit with 7 answered and no unanswered calls gets the points (label, 7, "7") and
            // (label, 0, ""), so no "0" mark is drawn on an empty stack part.
            const double count = wholeNumber(q.field(2 + i));
            chart.series[static_cast<size_t>(i)].points.push_back(
                ChartPoint{label, count, count != 0 ? valueMark(count) : std::string()});
        }
    }
    // This replaces the window's points-per-page limit for this chart.
    chart.pointsPerPage = 50;
}

void buildAverageTimeChart(Database& db, AnswerBreakdown breakdown, AverageTime time, ChartData& chart)
{
    const bool ext = breakdown == AnswerBreakdown::Extension;
    if (time == AverageTime::Answer)
        chart.title.push_back(ext ? "Átlagos válaszidők mellékekre" : "Átlagos válaszidők költséghelyekre");
    else
        chart.title.push_back(ext ? "Átlagos tartásidők mellékekre" : "Átlagos tartásidők költséghelyekre");
    chart.axisFormat = AxisFormat::TimeOfDay;
    chart.axisTitle = "Idő";
    chart.legendStyle = LegendStyle::Series;
    chart.barLayout = BarLayout::None;
    chart.series.push_back(ChartSeries{.title = "Arány", .kind = SeriesKind::Bar, .colour = kGreen, .points = {}});

    Statement q = prepared(
        db, unitQuery(breakdown, time == AverageTime::Answer ? "AVG(g.\"RING\")" : "AVG(g.\"DUR\")", std::string()));
    while (q.next())
        chart.series.back().points.push_back(
            ChartPoint{unitLabel(breakdown, q), wholeNumber(q.field(2)) / 86400.0, {}});
    chart.pointsPerPage = 50;
}

}  // namespace klv::chart
