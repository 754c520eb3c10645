#pragma once
// Occupancy of a chosen set of extensions or trunk lines (tmpChart.db): how many of them were
// busy in the same second, as a percentage of the number of chosen units. The month view gives
// the peak of every day of the month, the day view the peaks of each hour of one day, the hour
// view those of each minute of an hour of that day.

#include "plugins/chart/core/chartdata.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace klv {
class Database;
}

namespace klv::chart {

// Extensions under cost centres, or trunk lines under line groups.
enum class UnitMode { Extensions = 0, Lines = 2 };

inline constexpr int kSecondsPerDay = 86400;

// Calls in progress in each second of one day, outgoing and incoming.
class SecondSlots {
public:
    SecondSlots();
    void clear();
    // Counts the call in every second from start to start + duration, both ends included; the
    // seconds outside the day are dropped (a call is never carried into the next day), and a
    // negative duration counts nothing. The loop never runs past the day.
    void addCall(int64_t start, int64_t duration, bool outgoing);

    struct Peak {
        uint16_t out = 0;
        uint16_t in = 0;
        uint16_t total = 0;
    };
    // The highest counts among the seconds first .. last.
    Peak peak(int first, int last) const;

    uint16_t outAt(int second) const { return out_[static_cast<size_t>(second)]; }
    uint16_t inAt(int second) const { return in_[static_cast<size_t>(second)]; }

private:
    std::vector<uint16_t> out_;
    std::vector<uint16_t> in_;
};

// The views of one chart window; the hour view reads the slots the day view left.
class OccupancyCharts {
public:
    void buildMonth(Database& db, UnitMode mode, ChartData& chart);
    void buildDay(Database& db, UnitMode mode, int day, ChartData& chart);
    void buildHour(int hour, ChartData& chart);

    int64_t unitCount() const { return unitCount_; }

private:
    SecondSlots slots_;
    int64_t unitCount_ = 0;
    std::vector<std::string> dayTitle_;
};

// The number of chosen units (the distinct codes of tmpChart.db).
int64_t countChartUnits(Database& db);

// The day of month from a month view's bar label ("hónap 5. napja"), or 0 when it holds none.
int dayOfLabel(const std::string& label);

}  // namespace klv::chart
