#pragma once
// The call-density picture of a query: one line per day of the period, one column per time
// slot of the day, each cell coloured by the number of calls in progress in that slot.

#include "common/datetime.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class QImage;

namespace klv::web {

inline constexpr int kDensityDays = 31;

struct CallSpan {
    Date date;
    int64_t start = 0;     // seconds after midnight
    int64_t duration = 0;  // seconds
};

// Calls in progress per day (0..30 from the first day) and slot of the day.
class DensityCounts {
public:
    // resolution: seconds per slot, 60..86400.
    DensityCounts(const Date& firstDay, int resolution);
    // A call counts in its start slot and in the next duration div resolution slots, cut at the
    // end of its day; calls outside the 31 days count nowhere.
    void add(const CallSpan& call);

    int slotCount() const { return slots_; }
    int at(int day, int slot) const { return counts_[static_cast<size_t>(day * slots_ + slot)]; }
    int highest() const { return highest_; }

private:
    int64_t firstDay_;
    int resolution_;
    int slots_;
    std::vector<int> counts_;
    int highest_ = 0;
};

// The 16 colours from few to many calls (RGB).
const std::array<uint32_t, 16>& densityColours();

// The 640 x 480 picture: the counts stretched over the chart, date and hour labels and the
// colour key; with counts null (a period over 31 days) the error text in place of the chart.
QImage densityPicture(const DensityCounts* counts, const Date& firstDay);

}  // namespace klv::web
