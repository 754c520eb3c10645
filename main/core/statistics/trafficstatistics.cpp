/*
 * Computes traffic statistics from a site's monthly call tables. computeTraffic checks the unit
 * count and finds the period's tables. It confirms the period has any call at all, then runs one
 * grouped query per table. The query sums the measure per time slot, and per unit when asked, into
 * rows[row][slot] with slots 1..31. trafficTitle builds the heading, and fillTrafficChart copies
 * slots 1..points into chart points 0..points-1.
 */
#include "main/core/statistics/trafficstatistics.h"

#include "common/monthtablename.h"
#include "common/numtext.h"
#include "main/core/statistics/statisticsunits.h"
#include "main/core/statistics/statisticswords.h"
#include "platform/fs/paths.h"
#include "platform/store/database.h"
#include "platform/words/wordtable.h"

#include <algorithm>
#include <cstdio>

namespace klv::statistics {

namespace {

// Kinds without their own case, among them the extension kinds, group by EXT.
const char* groupingColumn(int kind)
{
    switch (kind) {
    case kCoIncoming:
    case kCoOutgoing:
        return "CO";
    case kCostCentres:
        return "EXTCLASS";
    case kCallTypes:
        return "OFFICIAL";
    case kCallNumbers:
        return "CALLED";
    default:
        return "EXT";
    }
}

const char* legendKey(int kind)
{
    switch (kind) {
    case kCoIncoming:
    case kCoOutgoing:
        return "@cLegCo";
    case kCostCentres:
        return "@cLegDept";
    case kCallTypes:
        return "@cLegType";
    case kCallNumbers:
        return "@cLegNumb";
    default:
        return "@cLegExt";
    }
}

const char* titleKey(int kind)
{
    switch (kind) {
    case kCoIncoming:
        return "@cCOITrf";
    case kCoOutgoing:
        return "@cCOOTrf";
    case kExtOutgoing:
        return "@cExtOTrf";
    case kCostCentres:
        return "@cDepOut";
    case kCallTypes:
        return "@cCallType";
    case kCallNumbers:
        return "@cCallRate";
    default:
        return "@cExtITrf";
    }
}

// Month gives 1..12 and day gives 1..31. Hour gives 0..23 from START, which computeTraffic shifts
// up by one. For example, START 7200 gives hour 2, which becomes slot 3.
std::string timeExpression(TimeUnit unit)
{
    switch (unit) {
    case TimeUnit::YearMonth:
        return R"(CAST(strftime('%m', "DDATE") AS INTEGER))";
    case TimeUnit::MonthDay:
        return R"(CAST(strftime('%d', "DDATE") AS INTEGER))";
    case TimeUnit::DayHour:
        break;
    }
    return R"(CAST("START" AS INTEGER) / 3600)";
}

// SQLite's TOTAL returns a real and 0.0 over no rows, so every measure reads as a real.
std::string measureExpression(Measure m)
{
    switch (m) {
    case Measure::Price:
        return R"(TOTAL("N_VAL"))";
    case Measure::Count:
        return "COUNT(*)";
    case Measure::Duration:
        break;
    }
    return R"(TOTAL(CAST("DUR" AS INTEGER)))";
}

}  // namespace

// In DayHour the day is clamped into 1..daysInMonth(year, month), so day 31 of a 30-day month
// becomes day 30.
Period trafficPeriod(TimeUnit unit, int year, int month, int day)
{
    switch (unit) {
    case TimeUnit::YearMonth:
        return {{year, 1, 1}, {year, 12, 31}};
    case TimeUnit::MonthDay:
        return {{year, month, 1}, {year, month, daysInMonth(year, month)}};
    case TimeUnit::DayHour:
        break;
    }
    const Date d{year, month, std::clamp(day, 1, daysInMonth(year, month))};
    return {d, d};
}

// Searches from the last pattern and ignores where the "%" anchors sat. With "12%" and "%1234",
// the called number 912345 contains both cores and goes to row 1.
int patternRow(const std::vector<std::string>& patterns, const std::string& called)
{
    for (size_t i = patterns.size(); i-- > 0;)
        if (called.find(patternCore(patterns[i])) != std::string::npos)
            return static_cast<int>(i);
    return -1;
}

TrafficValues computeTraffic(const std::string& siteFolder, const TrafficRequest& request)
{
    TrafficValues out;
    const size_t n = request.units.size();
    // The limit is checked before the empty case.
    if (n > kMaxStatUnits) {
        out.status = TrafficStatus::TooManyUnits;
        return out;
    }
    if (n == 0) {
        out.status = TrafficStatus::NoUnits;
        return out;
    }
    // Per unit there is one row per unit. Otherwise everything goes into a single accumulated row
    // 0.
    out.rows.assign(request.perUnit ? n : 1, SlotValues{});
    const Period period = trafficPeriod(request.timeUnit, request.year, request.month, request.day);
    const std::string dat = paths::withTrailingSlash(siteFolder) + "DAT/";
    // Incoming kinds read the TI tables, and every other kind reads TO.
    const std::string prefix = request.kind == kCoIncoming || request.kind == kExtIncoming ? "TI" : "TO";

    // The month tables of the period, each once, in date order; missing ones give nothing.
    std::vector<std::string> tables;
    if (paths::folderExists(dat)) {
        Database db(dat);
        // Steps a month at a time from the period's first month, with December rolling over to
        // January of the next year. YearMonth probes 12 tables.
        for (Date d{period.first.year, period.first.month, 1}; d <= period.last;
             d = Date{d.month == 12 ? d.year + 1 : d.year, d.month == 12 ? 1 : d.month + 1, 1}) {
            const std::string table = prefix + MonthTableName(d);
            if (db.tableExists(table))
                tables.push_back(table);
        }
        // A cheap probe: the first table with one call in the period is enough, and no call at all
        // gives NoData.
        bool anyCall = false;
        for (const std::string& t : tables) {
            Statement st =
                db.prepare(R"(SELECT 1 FROM )" + quoteIdent(t) + R"( WHERE "DDATE" BETWEEN :first AND :last LIMIT 1)");
            st.bind("first", period.first).bind("last", period.last);
            if (st.next()) {
                anyCall = true;
                break;
            }
        }
        if (!anyCall) {
            out.status = TrafficStatus::NoData;
            return out;
        }

        const bool patterns = request.kind == kCallNumbers;
        const std::string column = quoteIdent(groupingColumn(request.kind));
        std::string filter;
        // For two units this builds "EXT" IN (:u0, :u1), or for patterns ("CALLED" LIKE :u0 OR
        // "CALLED" LIKE :u1).
        for (size_t i = 0; i < n; ++i) {
            const std::string p = ":u" + std::to_string(i);
            if (patterns)
                filter += (i ? " OR " : "") + column + " LIKE " + p;
            else
                filter += (i ? ", " : "") + p;
        }
        filter = patterns ? "(" + filter + ")" : column + " IN (" + filter + ")";
        // Per unit (and for patterns, whose row is decided here) the rows come per unit value.
        const bool byUnit = request.perUnit || patterns;
        const std::string select = "SELECT " + (byUnit ? column : std::string("NULL")) + ", "
            + timeExpression(request.timeUnit) + ", " + measureExpression(request.measure);
        for (const std::string& t : tables) {
            Statement st =
                db.prepare(select + " FROM " + quoteIdent(t) + R"( WHERE "DDATE" BETWEEN :first AND :last AND )"
                           + filter + (byUnit ? " GROUP BY 1, 2" : " GROUP BY 2"));
            st.bind("first", period.first).bind("last", period.last);
            for (size_t i = 0; i < n; ++i)
                st.bind("u" + std::to_string(i), request.units[i]);
            while (st.next()) {
                int row = 0;
                // When not per unit, every row stays 0, including pattern rows, which are then
                // summed together.
                if (request.perUnit) {
                    const std::string azon = st.field(0).text();
                    if (patterns) {
                        row = patternRow(request.units, azon);
                    } else {
                        const auto it = std::find(request.units.begin(), request.units.end(), azon);
                        row = it == request.units.end() ? -1 : static_cast<int>(it - request.units.begin());
                    }
                    // Called numbers that no pattern core contains, and unit values outside the
                    // request, are dropped.
                    if (row < 0)
                        continue;
                }
                int slot = static_cast<int>(st.field(1).integer());
                // Hours 0..23 become slots 1..24.
                if (request.timeUnit == TimeUnit::DayHour)
                    ++slot;
                // Slots outside 1..31 are dropped, which keeps the index within the slot values.
                if (slot < 1 || slot > 31)
                    continue;
                // Adds rather than assigns, because one row and slot can come from several tables
                // or, for patterns, from several called numbers.
                double& cell = out.rows[static_cast<size_t>(row)][static_cast<size_t>(slot)];
                cell += st.field(2).real();
                out.points = std::max(out.points, slot);
                out.largest = std::max(out.largest, cell);
            }
        }
    } else {
        out.status = TrafficStatus::NoData;
        return out;
    }
    // DayHour always has 24 points. Otherwise the highest slot seen sets the count, with at least
    // 1; data up to day 17 gives 17 points.
    out.points = request.timeUnit == TimeUnit::DayHour ? 24 : std::max(out.points, 1);
    return out;
}

// The kind's title, then the detailed or accumulated word except for call types, then the year.
// The month follows unless the unit is YearMonth, and the day in two digits follows only for
// DayHour.
std::string trafficTitle(const TrafficRequest& request, const std::string& monthName, int lang)
{
    const WordTable& w = statisticsWords();
    std::string title = w.text(titleKey(request.kind), lang);
    if (request.kind != kCallTypes)
        title += " " + w.text(request.perUnit ? "@cDetailed" : "@cAccumuld", lang);
    title += " " + std::to_string(request.year);
    if (request.timeUnit != TimeUnit::YearMonth)
        title += "." + monthName;
    if (request.timeUnit == TimeUnit::DayHour)
        title += "." + twoDigits(request.day);
    return title;
}

void fillTrafficChart(StatChart& chart, const TrafficRequest& request, const TrafficValues& values,
                      const std::string& title, int lang)
{
    const WordTable& w = statisticsWords();
    const int seriesCount = static_cast<int>(values.rows.size());
    chart.openData(seriesCount, values.points);
    for (int s = 0; s < seriesCount; ++s) {
        // Legends are set only per unit: the kind's legend word followed by the unit text.
        if (request.perUnit)
            chart.setLegend(s, w.text(legendKey(request.kind), lang) + request.units[static_cast<size_t>(s)]);
        for (int p = 0; p < values.points; ++p)
            chart.setValue(s, p, values.rows[static_cast<size_t>(s)][static_cast<size_t>(p + 1)]);
    }
    for (int p = 0; p < values.points; ++p)
        chart.setPointLabel(p, std::to_string(p + 1));
    chart.heading = title;
    // Both arrays are indexed by the enum's integer value, so TimeUnit and Measure must stay
    // within 0..2.
    const char* sub[] = {"@cMonth", "@cDay", "@cHour"};
    chart.subTitle = w.text(sub[static_cast<int>(request.timeUnit)], lang);
    const char* axis[] = {"@cPrice", "@cNumbr", "@cDurat"};
    chart.axisTitle = w.text(axis[static_cast<int>(request.measure)], lang);
    // The axis is set only for a positive largest value, with a step of one tenth: 250 gives a
    // step of 25. Otherwise the chart keeps its own range.
    if (values.largest > 0) {
        chart.axisMax = values.largest;
        chart.axisStep = values.largest / 10;
    }
}

}  // namespace klv::statistics
