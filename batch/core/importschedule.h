#pragma once
// When the timed import is due: daily once after a time of day, or at an interval.

#include "batch/core/batchoptions.h"
#include "common/datetime.h"

#include <optional>
#include <string_view>

namespace klv::batch {

// "h:mm:ss" or "h:mm" (hours 0..23, minutes and seconds two digits 0..59): seconds after
// midnight; nullopt for anything else.
std::optional<int> parseTimeText(std::string_view text);

// The seconds that the due test compares with: the import time, 00:01:00 when it is not a time;
// a value of a minute or more is lowered by 59 seconds, as the cycle starts within the first
// half second of its minute.
int importThresholdSeconds(std::string_view timeText);

class ImportSchedule {
public:
    // Daily: due when today differs from the last import date and the time of day is past the
    // threshold. Interval: due when at least the threshold has passed since the last import
    // moment. Off: never. The first test after start finds no last import.
    bool isDue(ImportMode mode, std::string_view timeText, const DateTime& now) const;
    // The import began at now.
    void markStarted(const DateTime& now);

private:
    DateTime lastMoment_{Date{1899, 12, 30}, Time{}};
    std::optional<Date> lastDate_;
};

}  // namespace klv::batch
