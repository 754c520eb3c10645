/*
 * Computes how many of the units in tmpChart.db were busy in the same second. callsSql returns the
 * union of their outgoing and incoming calls, ordered by date and start. SecondSlots counts, for
 * each second of one day, the calls in progress in each direction, stopping at 65535. buildMonth
 * folds each day's run of calls into a per-day peak. buildDay fills the slots for one day and
 * keeps them, with the day's title, for buildHour. unitCount_ is set only by buildMonth and is the
 * divisor for all three views, so the views must be built in the order month, day, hour.
 */
#include "plugins/chart/core/occupancy.h"

#include "common/displaytext.h"
#include "platform/store/database.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <limits>

namespace klv::chart {

namespace {

constexpr uint16_t kCounterMax = std::numeric_limits<uint16_t>::max();

// One call of the union of outgoing and incoming calls of the chosen units, by date and start.
std::string callsSql(UnitMode mode, bool oneDay)
{
    const char* unit = mode == UnitMode::Lines ? "\"CO\"" : "\"EXT\"";
    auto part = [&](const char* table, const char* dir) {
        // DDATE is cut by position into year (1-4), month (6-7) and day (9-10). The oneDay filter
        // tests only the day number, so that day number in every month of the data is included.
        return std::string("SELECT CAST(substr(\"DDATE\", 1, 4) AS INTEGER) AS EV, "
                           "CAST(substr(\"DDATE\", 6, 2) AS INTEGER) AS HO, "
                           "CAST(substr(\"DDATE\", 9, 2) AS INTEGER) AS NAP, \"START\" AS START, \"DUR\" AS DUR, '")
            + dir + "' AS DIR FROM \"" + table + "\" WHERE " + unit + " IN (SELECT \"UNIT\" FROM \"tmpChart.db\")"
            + (oneDay ? " AND CAST(substr(\"DDATE\", 9, 2) AS INTEGER) = :nap" : "");
    };
    // UNION, not UNION ALL: equal calls of two chosen units count once.
    return part("gyujto.dbf", "O") + " UNION " + part("gyujti.dbf", "I") + " ORDER BY EV, HO, NAP, START";
}

// NaN or infinity reads 0. Other values are clamped to ±9e15 before rounding, so llround cannot
// overflow.
int64_t wholeSeconds(const Field& field)
{
    const double v = field.real();
    if (!std::isfinite(v))
        return 0;
    return static_cast<int64_t>(std::llround(std::clamp(v, -9.0e15, 9.0e15)));
}

// Callers check that units is not 0 first. Example: 3 busy out of 12 units gives 25.
double percentOf(uint16_t count, int64_t units)
{
    return static_cast<double>(count) / static_cast<double>(units) * 100.0;
}

void addOccupancySeries(ChartData& chart, const char* title, Rgb colour)
{
    chart.series.push_back(ChartSeries{.title = title, .kind = SeriesKind::Bar, .colour = colour, .points = {}});
}

}  // namespace

// Each direction holds one counter per second of the day, 86400 in all.
SecondSlots::SecondSlots() : out_(kSecondsPerDay), in_(kSecondsPerDay) {}

void SecondSlots::clear()
{
    std::fill(out_.begin(), out_.end(), uint16_t{0});
    std::fill(in_.begin(), in_.end(), uint16_t{0});
}

// Example: start 86390 with duration 30 gives last = min(86420, 86399) = 86399, so 10 seconds are
// counted. Duration 0 counts only the start second. A negative start begins counting at 0 but
// measures last from that start, so start -10 with duration 30 counts seconds 0..20.
void SecondSlots::addCall(int64_t start, int64_t duration, bool outgoing)
{
    if (duration < 0 || start >= kSecondsPerDay)
        return;
    // Bounded to the day: a call of days or a corrupt duration costs at most one day's seconds.
    const int64_t last = std::min<int64_t>(start + std::min<int64_t>(duration, kSecondsPerDay), kSecondsPerDay - 1);
    std::vector<uint16_t>& counters = outgoing ? out_ : in_;
    for (int64_t s = std::max<int64_t>(start, 0); s <= last; ++s) {
        uint16_t& c = counters[static_cast<size_t>(s)];
        // Each counter stops at 65535 instead of wrapping back to 0.
        if (c < kCounterMax)
            ++c;
    }
}

// first and last must lie within 0..86399. For each second the total is out + in, capped at 65535,
// so the peak total is never below the peak of either direction.
SecondSlots::Peak SecondSlots::peak(int first, int last) const
{
    Peak p;
    for (int s = first; s <= last; ++s) {
        const auto i = static_cast<size_t>(s);
        p.out = std::max(p.out, out_[i]);
        p.in = std::max(p.in, in_[i]);
        p.total = std::max(p.total, static_cast<uint16_t>(std::min<int>(out_[i] + in_[i], kCounterMax)));
    }
    return p;
}

int64_t countChartUnits(Database& db)
{
    // A table written before each unit went in once may hold a unit twice: it is one unit.
    Statement q = db.prepare("SELECT COUNT(DISTINCT \"UNIT\") FROM \"tmpChart.db\"");
    return q.next() ? q.field(0).integer() : 0;
}

void OccupancyCharts::buildMonth(Database& db, UnitMode mode, ChartData& chart)
{
    unitCount_ = countChartUnits(db);
    chart.title.push_back(mode == UnitMode::Lines ? "Vonalak foglaltsága a kigyűjtött időszakban."
                                                  : "Mellékek foglaltsága a kigyűjtött időszakban.");
    chart.axisFormat = AxisFormat::Percent;
    chart.axisTitle = "Darab";
    chart.legendStyle = LegendStyle::Series;
    chart.click = ClickAction::OpenDay;

    // Index 0 is unused, so days 1..31 index the array directly.
    std::array<SecondSlots::Peak, 32> dayMax{};  // by day of month 1..31
    slots_.clear();
    int current = 0;
    // Takes the whole-day peak of the slots and keeps, counter by counter, the higher of it and
    // what that day number already holds. It then clears the slots for the next run.
    auto fold = [&] {
        const SecondSlots::Peak p = slots_.peak(0, kSecondsPerDay - 1);
        SecondSlots::Peak& m = dayMax[static_cast<size_t>(current)];
        m.out = std::max(m.out, p.out);
        m.in = std::max(m.in, p.in);
        m.total = std::max(m.total, p.total);
        slots_.clear();
    };
    Statement q = db.prepare(callsSql(mode, false));
    while (q.next()) {
        const int64_t day = q.field("NAP").integer();
        if (day < 1 || day > 31)
            continue;  // a call without a date has no day to count in
        // A run of rows of one day number is one day; the same day of two months keeps the
        // higher peak.
        if (current != 0 && day != current)
            fold();
        current = static_cast<int>(day);
        slots_.addCall(wholeSeconds(q.field("START")), wholeSeconds(q.field("DUR")), q.field("DIR").text() == "O");
    }
    // Folds the last run, which no change of day closed.
    if (current > 0)
        fold();

    addOccupancySeries(chart, "Max egyidőben", kBlue);
    addOccupancySeries(chart, "Bejövő", kGreen);
    addOccupancySeries(chart, "Kimenő", kRed);
    // With no units there is nothing to divide by, so the three series stay empty.
    if (unitCount_ == 0)
        return;
    // All 31 days get bars, at 0% for days without calls, even in shorter months. The label form
    // is the one dayOfLabel reads back.
    for (int d = 1; d <= 31; ++d) {
        const std::string label = "hónap " + std::to_string(d) + ". napja";
        const SecondSlots::Peak& m = dayMax[static_cast<size_t>(d)];
        chart.series[0].points.push_back(ChartPoint{label, percentOf(m.total, unitCount_), {}});
        chart.series[1].points.push_back(ChartPoint{label, percentOf(m.in, unitCount_), {}});
        chart.series[2].points.push_back(ChartPoint{label, percentOf(m.out, unitCount_), {}});
    }
}

// Divides by the unitCount_ left by the last buildMonth; this function does not recount the units.
void OccupancyCharts::buildDay(Database& db, UnitMode mode, int day, ChartData& chart)
{
    chart.axisFormat = AxisFormat::Percent;
    chart.axisTitle = "Darab";
    chart.legendStyle = LegendStyle::Series;
    chart.click = ClickAction::OpenHour;

    slots_.clear();
    Statement q = db.prepare(callsSql(mode, true));
    q.bind("nap", day);
    while (q.next())
        slots_.addCall(wholeSeconds(q.field("START")), wholeSeconds(q.field("DUR")), q.field("DIR").text() == "O");

    const SecondSlots::Peak dayPeak = slots_.peak(0, kSecondsPerDay - 1);
    // The title lines give raw counts of calls at once, not percentages. They are kept for
    // buildHour.
    dayTitle_ = {"Hónap " + std::to_string(day) + ". napján:", "Napi kimenő csúcs: " + std::to_string(dayPeak.out),
                 "Napi bejövő csúcs: " + std::to_string(dayPeak.in),
                 "Napi csúcs forgalom: " + std::to_string(dayPeak.total)};
    chart.title = dayTitle_;

    // The series order here is incoming, outgoing, peak, unlike the month view.
    addOccupancySeries(chart, "Bejövő", kGreen);
    addOccupancySeries(chart, "Kimenő", kRed);
    addOccupancySeries(chart, "Max egyidőben", kBlue);
    if (unitCount_ == 0)
        return;
    for (int h = 0; h < 24; ++h) {
        // Hour h covers seconds h*3600 to h*3600+3599; for example, hour 9 covers 32400..35999.
        const SecondSlots::Peak p = slots_.peak(h * 3600, h * 3600 + 3599);
        const std::string label = std::to_string(h);
        chart.series[0].points.push_back(ChartPoint{label, percentOf(p.in, unitCount_), {}});
        chart.series[1].points.push_back(ChartPoint{label, percentOf(p.out, unitCount_), {}});
        chart.series[2].points.push_back(ChartPoint{label, percentOf(p.total, unitCount_), {}});
    }
}

// Reads no database: it shows the slots and title left by the last buildDay.
void OccupancyCharts::buildHour(int hour, ChartData& chart)
{
    chart.title = dayTitle_;  // the day's title stays
    chart.axisFormat = AxisFormat::Percent;
    chart.axisTitle = "Darab";
    chart.legendStyle = LegendStyle::Series;
    chart.click = ClickAction::None;
    addOccupancySeries(chart, "Bejövő", kGreen);
    addOccupancySeries(chart, "Kimenő", kRed);
    addOccupancySeries(chart, "Max egyidőben", kBlue);
    // An hour outside 0..23 leaves the three series empty.
    if (unitCount_ == 0 || hour < 0 || hour > 23)
        return;
    for (int m = 0; m < 60; ++m) {
        // Example: minute 15 of hour 9 covers seconds 33300..33359.
        const int first = hour * 3600 + m * 60;
        const SecondSlots::Peak p = slots_.peak(first, first + 59);
        const std::string label = TimeToStr(Time::fromHms(hour, m, 0));
        chart.series[0].points.push_back(ChartPoint{label, percentOf(p.in, unitCount_), {}});
        chart.series[1].points.push_back(ChartPoint{label, percentOf(p.out, unitCount_), {}});
        chart.series[2].points.push_back(ChartPoint{label, percentOf(p.total, unitCount_), {}});
    }
}

int dayOfLabel(const std::string& label)
{
    // Characters 7 and 8 of the label: the day's digits after "hónap ".
    QString digits = QString::fromStdString(label).mid(6, 2);
    if (digits.endsWith(QLatin1Char('.')))
        digits.chop(1);
    bool ok = false;
    const int day = digits.toInt(&ok);
    return ok && day >= 1 && day <= 31 ? day : 0;
}

}  // namespace klv::chart
