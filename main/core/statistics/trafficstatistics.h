#pragma once
// Traffic statistics of a site's monthly call tables: the price, count or duration of the calls
// of chosen units (trunk ports, extensions, cost centres, call types, called-number patterns) per
// month of a year, day of a month or hour of a day, in total or per unit.

#include "common/datetime.h"
#include "main/core/statistics/statchart.h"

#include <array>
#include <string>
#include <vector>

namespace klv::statistics {

enum class Measure { Price = 0, Count = 1, Duration = 2 };
enum class TimeUnit { YearMonth = 0, MonthDay = 1, DayHour = 2 };

// At most this many units in one statistics.
inline constexpr size_t kMaxStatUnits = 1000;

struct TrafficRequest {
    int kind = 0;  // StatKind 1..7
    Measure measure = Measure::Price;
    bool perUnit = false;
    TimeUnit timeUnit = TimeUnit::YearMonth;
    int year = 2004;
    int month = 1;
    int day = 1;
    std::vector<std::string> units;  // unit codes, or the patterns of kind 6
};

struct Period {
    Date first;
    Date last;
};

// The days the statistics read: the year, the month, or the day (a day the month does not have
// counts as its last day).
Period trafficPeriod(TimeUnit unit, int year, int month, int day);

enum class TrafficStatus { Ok, NoUnits, TooManyUnits, NoData };

// Slot s (1..31) of a row holds month s, day s or hour s-1.
using SlotValues = std::array<double, 32>;

struct TrafficValues {
    TrafficStatus status = TrafficStatus::Ok;
    std::vector<SlotValues> rows;  // one per chosen unit, or one in total mode
    int points = 0;
    double largest = 0;
};

// Reads the month tables of the period from siteFolder + "DAT/".
TrafficValues computeTraffic(const std::string& siteFolder, const TrafficRequest& request);

// The row of a called number among the patterns: the last pattern whose text occurs in it.
int patternRow(const std::vector<std::string>& patterns, const std::string& called);

// "Fővonalak kimenő forgalma tételesen. 2004.Március"; monthName is the month as the date
// dialog lists it.
std::string trafficTitle(const TrafficRequest& request, const std::string& monthName, int lang);

// The chart of a computed statistics: one series per unit or one in total, points 1..N.
void fillTrafficChart(StatChart& chart, const TrafficRequest& request, const TrafficValues& values,
                      const std::string& title, int lang);

}  // namespace klv::statistics
