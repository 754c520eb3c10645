/*
 * Builds a minute-by-minute occupancy view of calls from the monthly tables TO and TI under the
 * site's DAT folder. compute resets all state, then readTable fills two flat grids. cells_ has one
 * row of kMinutesPerDay minutes per unit, holding the calls_ index of the last call read for that
 * minute, or -1. counters_ has one row per day of the month, counting calls per minute. cellState
 * and cellText read cells_, while counter, peak and fillChart read counters_.
 */
#include "main/core/statistics/busytable.h"

#include "common/datetime.h"
#include "common/monthtablename.h"
#include "common/numtext.h"
#include "main/core/statistics/statisticswords.h"
#include "platform/fs/paths.h"
#include "platform/store/database.h"
#include "platform/words/wordtable.h"

#include <algorithm>
#include <cstdio>
#include <unordered_map>

namespace klv::statistics {

namespace {

constexpr int kDays = 31;

}  // namespace

MinuteSpan occupiedMinutes(int64_t startSecond, int64_t durationSeconds)
{
    if (durationSeconds <= 0 || startSecond < 0)
        return {};
    const int64_t last = kMinutesPerDay - 1;
    // Only whole minutes count: a start of 3659 s with 125 s gives minutes 60..62, a 30 s call
    // still fills its start minute, and anything past the day's end is cut at the day's last
    // minute.
    const int64_t first = std::min<int64_t>(startSecond / 60, last);
    return {static_cast<int>(first), static_cast<int>(std::min(first + durationSeconds / 60, last))};
}

std::string minuteTime(int minute)
{
    // Wraps any minute into one day, so -1 gives the day's last minute and kMinutesPerDay gives
    // 00:00:00.
    const int m = ((minute % kMinutesPerDay) + kMinutesPerDay) % kMinutesPerDay;
    return twoDigits(m / 60) + ":" + twoDigits(m % 60) + ":00";
}

BusyTable::Status BusyTable::compute(const std::string& siteFolder, const BusyRequest& request)
{
    request_ = request;
    units_ = request.units;
    calls_.clear();
    // The grids are reset before any check, so NoUnits or BadDate leave empty grids instead of
    // those of the previous request.
    cells_.assign(units_.size() * kMinutesPerDay, -1);
    counters_.assign(static_cast<size_t>(kDays) * kMinutesPerDay, 0);
    if (units_.empty())
        return Status::NoUnits;
    const Date date{request.year, request.month, request.day};
    if (!date.isValid())
        return Status::BadDate;

    const std::string dat = paths::withTrailingSlash(siteFolder) + "DAT/";
    // A site without a DAT folder is not an error: the result is Ok with no calls.
    if (!paths::folderExists(dat))
        return Status::Ok;
    Database db(dat);
    const std::string name = MonthTableName(date);
    // Outgoing calls are read before incoming ones, so where both cover a unit's minute the
    // incoming call is shown; the counters count both.
    for (bool incoming : {false, true}) {
        const std::string table = (incoming ? "TI" : "TO") + name;
        if (db.tableExists(table))
            readTable(db, table, incoming);
    }
    return Status::Ok;
}

void BusyTable::readTable(Database& db, const std::string& table, bool incoming)
{
    // Extension-outgoing requests match units against EXT; all other kinds match against CO.
    const bool ext = request_.kind == kExtOutgoing;
    const std::string column = ext ? R"("EXT")" : R"("CO")";
    std::string sql = R"(SELECT CAST("START" AS INTEGER), CAST("DUR" AS INTEGER), "CALLED", )"
                      R"(CAST(strftime('%d', "DDATE") AS INTEGER), )"
        + column + " FROM " + quoteIdent(table) + R"( WHERE CAST("DUR" AS INTEGER) > 0)";
    if (request_.dayMode)
        sql += R"( AND "DDATE" = :day)";
    sql += " AND " + column + " IN (";
    for (size_t i = 0; i < units_.size(); ++i)
        sql += (i ? ", :u" : ":u") + std::to_string(i);
    sql += ")";
    if (!request_.patterns.empty()) {
        sql += " AND (";
        for (size_t i = 0; i < request_.patterns.size(); ++i)
            sql += std::string(i ? " OR " : "") + R"("CALLED" LIKE :p)" + std::to_string(i);
        sql += ")";
    }
    Statement st = db.prepare(sql);
    if (request_.dayMode)
        st.bind("day", Date{request_.year, request_.month, request_.day});
    for (size_t i = 0; i < units_.size(); ++i)
        st.bind("u" + std::to_string(i), units_[i].code);
    for (size_t i = 0; i < request_.patterns.size(); ++i)
        st.bind("p" + std::to_string(i), request_.patterns[i]);

    std::unordered_map<std::string, int> rowOf;
    // Filled from the back, so a code listed twice maps to its first row.
    for (size_t i = units_.size(); i-- > 0;)
        rowOf[units_[i].code] = static_cast<int>(i);
    while (st.next()) {
        const auto row = rowOf.find(st.field(4).text());
        if (row == rowOf.end())
            continue;
        const MinuteSpan span = occupiedMinutes(st.field(0).integer(), st.field(1).integer());
        if (span.first > span.last)
            continue;
        // Day mode puts every call on counter day 1; otherwise the day of month from DDATE picks
        // the counter row, and days outside 1..31 are dropped.
        const int day = request_.dayMode ? 1 : static_cast<int>(st.field(3).integer());
        if (day < 1 || day > kDays)
            continue;
        const auto index = static_cast<int32_t>(calls_.size());
        calls_.push_back({incoming, st.field(2).text()});
        int32_t* cells = cells_.data() + static_cast<size_t>(row->second) * kMinutesPerDay;
        uint32_t* counters = counters_.data() + static_cast<size_t>(day - 1) * kMinutesPerDay;
        // Overlapping calls of one unit overwrite each other in cells_, while counters_ counts
        // each of them.
        for (int m = span.first; m <= span.last; ++m) {
            cells[m] = index;
            ++counters[m];
        }
    }
}

std::string BusyTable::rowText(int row) const
{
    const StatUnit& u = unit(row);
    return u.code + ":" + u.name;
}

char BusyTable::cellState(int row, int minute) const
{
    const int32_t c = cells_[static_cast<size_t>(row) * kMinutesPerDay + static_cast<size_t>(minute)];
    return c < 0 ? ' ' : (calls_[static_cast<size_t>(c)].incoming ? 'I' : 'O');
}

std::string BusyTable::cellText(int row, int minute) const
{
    const int32_t c = cells_[static_cast<size_t>(row) * kMinutesPerDay + static_cast<size_t>(minute)];
    if (c < 0)
        return " ";
    const Call& call = calls_[static_cast<size_t>(c)];
    return std::string(call.incoming ? "I " : "O ") + unit(row).code + " > " + call.called;
}

int BusyTable::firstBusyMinute() const
{
    int first = -1;
    // The inner bound shrinks to the best minute found so far, so later rows only look at earlier
    // minutes; -1 means no busy cell.
    for (size_t r = 0; r < units_.size(); ++r)
        for (int m = 0; m < (first < 0 ? kMinutesPerDay : first); ++m)
            if (cells_[r * kMinutesPerDay + static_cast<size_t>(m)] >= 0) {
                first = m;
                break;
            }
    return first;
}

uint32_t BusyTable::counter(int minute, int day) const
{
    // Out-of-range arguments, and a table not yet computed, give 0.
    if (minute < 0 || minute >= kMinutesPerDay || day < 1 || day > kDays || counters_.empty())
        return 0;
    return counters_[static_cast<size_t>(day - 1) * kMinutesPerDay + static_cast<size_t>(minute)];
}

BusyTable::Peak BusyTable::peak() const
{
    Peak p;
    const int days = request_.dayMode ? 1 : kDays;
    for (int d = 1; d <= days; ++d)
        for (int m = 0; m < kMinutesPerDay; ++m)
            if (counter(m, d) > p.count)
                p = {counter(m, d), d, m};
    return p;
}

void BusyTable::fillChart(StatChart& chart, int lang) const
{
    const WordTable& w = statisticsWords();
    const int seriesCount = request_.dayMode ? 1 : kDays;
    chart.openData(seriesCount, kMinutesPerDay);
    chart.axisKeys.assign(kMinutesPerDay, {});
    for (int d = 0; d < seriesCount; ++d) {
        chart.setLegend(d, std::to_string(d + 1));
        for (int m = 0; m < kMinutesPerDay; ++m)
            chart.setValue(d, m, counter(m, d + 1));
    }
    for (int m = 0; m < kMinutesPerDay; ++m) {
        chart.setPointLabel(m, minuteTime(m));
        // Only whole hours get an axis key, the hour number; every point keeps its full time as
        // its label.
        if (m % 60 == 0)
            chart.axisKeys[static_cast<size_t>(m)] = std::to_string(m / 60);
    }
    const Peak p = peak();
    // The peak line appears only when some minute has a call, and day mode leaves out the day.
    if (p.count > 0)
        chart.extraTitle = "Max:" + std::to_string(p.count)
            + (request_.dayMode ? "db @ Időpont:" : "db @ Nap:" + std::to_string(p.day) + " Időpont:")
            + minuteTime(p.minute);
    chart.heading = w.text(request_.kind == kExtOutgoing ? "@cExtBusy" : "@cCoBusy", lang);
    chart.subTitle = w.text("@cTime", lang);
    chart.axisTitle = w.text("@cLineCnt", lang);
    if (!units_.empty()) {
        // The axis reaches at least the number of units, even when fewer calls overlap.
        chart.axisMax = std::max<double>(static_cast<double>(units_.size()), p.count);
        chart.axisStep = 1;
    }
}

std::string busyLabel(int kind, int year, const std::string& monthName, int day, int lang)
{
    return statisticsWords().text(kind == kExtOutgoing ? "@cExtBusy" : "@cCoBusy", lang) + " " + std::to_string(year)
        + "." + monthName + "." + twoDigits(day);
}

}  // namespace klv::statistics
