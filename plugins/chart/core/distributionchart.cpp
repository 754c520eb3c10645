/*
 * Builds a bar chart with one series from the collected calls, grouped by a breakdown and summed
 * by a measure. Two static tables, indexed by enum value, supply the SQL pieces. For the breakdown
 * they give the label columns, the join to the master table and the grouping; for the measure, the
 * aggregate, the title line and the axis format. Rows come back largest first and become points
 * holding a rounded value and a mark. The window shows them 50 per page.
 */
#include "plugins/chart/core/distributionchart.h"

#include "platform/store/database.h"
#include "plugins/chart/core/chartnumbers.h"
#include "plugins/chart/core/chartquery.h"

namespace klv::chart {

namespace {

struct BreakdownSql {
    const char* titleText;
    const char* columns;  // the label column(s); the measure goes second
    const char* join;
    const char* groupBy;
    bool codeAndName;  // label "[code] name" from columns 1 and 3
};

const BreakdownSql& breakdownSql(Breakdown breakdown)
{
    // Rows follow Breakdown's values 0..4, which index them directly. Joins to versioned tables
    // pick the row whose VALID is :val; the cost-centre and account joins are not versioned.
    static const BreakdownSql table[] = {
        {"forgalom eloszlása mellékekre", "g.\"EXT\"",
         "LEFT JOIN \"mellek.dbf\" p ON p.\"MELLEK\" = g.\"EXT\" AND p.\"VALID\" = :val", "g.\"EXT\", p.\"NEV\"", true},
        {"forgalom eloszlása költséghelyekre", "p.\"NEV\"", "LEFT JOIN \"csoport.dbf\" p ON p.\"KOD\" = g.\"EXTCLASS\"",
         "p.\"NEV\"", false},
        {"forgalom eloszlása vonalcsoportokra", "c.\"NAME\"",
         "LEFT JOIN \"pabx4.dbf\" p ON p.\"PORT\" = g.\"CO\" AND p.\"VALID\" = :val "
         "LEFT JOIN \"cogrp.db\" c ON c.\"ID\" = p.\"GRP\"",
         "c.\"NAME\"", false},
        {"forgalom eloszlása pinkódokra", "p.\"NEV\"",
         "LEFT JOIN \"pinkod.dbf\" p ON p.\"KOD\" = g.\"PIN\" AND p.\"VALID\" = :val", "p.\"NEV\"", false},
        {"forgalom eloszlása témakódokra", "p.\"NEV\"", "LEFT JOIN \"account.dbf\" p ON p.\"KOD\" = g.\"ACC\"",
         "p.\"NEV\"", false},
    };
    return table[static_cast<int>(breakdown)];
}

struct MeasureSql {
    const char* sql;
    const char* titleLine;
    AxisFormat format;
    const char* axisTitle;
};

const MeasureSql& measureSql(Measure measure)
{
    // Rows follow Measure's values 0..2.
    static const MeasureSql table[] = {
        {"SUM(g.\"N_VAL\")", "érték szerint.", AxisFormat::TwoDecimals, "Nettó érték"},
        {"SUM(g.\"DUR\")", "tartam szerint.", AxisFormat::Integer, "Időtartam (perc)"},
        {"COUNT(*)", "darab szerint.", AxisFormat::Integer, "Darab"},
    };
    return table[static_cast<int>(measure)];
}

}  // namespace

void buildDistributionChart(Database& db, Direction direction, Breakdown breakdown, Measure measure, ChartData& chart)
{
    const BreakdownSql& b = breakdownSql(breakdown);
    const MeasureSql& m = measureSql(measure);
    chart.title.push_back(std::string(direction == Direction::Outgoing ? "Kimenő " : "Bejövő ") + b.titleText);
    chart.title.push_back(m.titleLine);
    chart.axisFormat = m.format;
    chart.axisTitle = m.axisTitle;
    chart.legendStyle = LegendStyle::Values;

    const std::string table = direction == Direction::Outgoing ? "\"gyujto.dbf\"" : "\"gyujti.dbf\"";
    // The measure is always column 2, so ORDER BY 2 DESC puts the largest first and ties sort by
    // label. For extensions, p.NEV is added as column 3 and appears in the grouping. That gives,
    // for example, SELECT g.EXT, SUM(g.DUR), p.NEV FROM gyujto.dbf g LEFT JOIN mellek.dbf ...
    // GROUP BY g.EXT, p.NEV ORDER BY 2 DESC, 1.
    std::string sql = std::string("SELECT ") + b.columns + ", " + m.sql + (b.codeAndName ? ", p.\"NEV\"" : "")
        + " FROM " + table + " g " + b.join + " GROUP BY " + b.groupBy + " ORDER BY 2 DESC, 1";
    Statement q = db.prepare(sql);
    // Only the joins to versioned tables contain :val, so the bind depends on the breakdown.
    if (q.parameterIndex("val"))
        q.bind("val", kCurrentVersion);

    chart.series.push_back(ChartSeries{.title = m.axisTitle, .kind = SeriesKind::Bar, .colour = kRed, .points = {}});
    while (q.next()) {
        ChartPoint point;
        point.label = b.codeAndName ? codeAndName(q.field(0).text(), q.field(2).text()) : q.field(0).text();
        // The value is rounded first and only then divided for duration: 150 seconds stays 150,
        // then becomes 2.5 minutes.
        const double whole = wholeNumber(q.field(1));
        if (measure == Measure::Duration) {
            point.y = whole / 60.0;  // the axis shows minutes
            point.mark = durationMark(point.y);
        } else {
            point.y = whole;
            point.mark = valueMark(whole);
        }
        chart.series.back().points.push_back(std::move(point));
    }
    // The 50-bar page size is used by pageCount and pageRange.
    chart.pointsPerPage = 50;
}

}  // namespace klv::chart
