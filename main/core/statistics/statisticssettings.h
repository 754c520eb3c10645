#pragma once
// The statistics window's settings file "Chart.ini" in the site folder: measure, breakdown,
// time unit and the statistics date.

#include "main/core/statistics/trafficstatistics.h"

#include <string>

namespace klv::statistics {

struct StatSettings {
    Measure measure = Measure::Price;
    bool perUnit = false;
    TimeUnit timeUnit = TimeUnit::YearMonth;
    int year = 2004;
    int monthIndex = 0;  // 0 = January
    int dayIndex = 0;    // 0 = the 1st
};

// A missing file or key keeps the defaults above.
StatSettings readStatSettings(const std::string& siteFolder);
void writeStatSettings(const std::string& siteFolder, const StatSettings& settings);

}  // namespace klv::statistics
