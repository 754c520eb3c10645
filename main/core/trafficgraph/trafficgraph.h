// The traffic graph of the main window: the number of calls per day of the current site over the
// last N days, outgoing and incoming, read from the site's monthly call tables. Today is at the
// left end, older days follow to the right.
#pragma once

#include "common/datetime.h"

#include <array>
#include <string>

class QImage;

namespace klv {

inline constexpr int kGraphMaxDays = 365;

struct TrafficCounts {
    std::array<int, kGraphMaxDays> out{};  // index: days before today
    std::array<int, kGraphMaxDays> in{};
    // The largest daily count read, at least 1; it may come from a day older than the N shown,
    // as every day of a month table read counts.
    int scale = 1;
};

// Counts the calls of the last `days` days from the "TO"/"TI" month tables of datFolder, one
// grouped query per month table. A table that cannot be read is left out (and logged).
TrafficCounts countTraffic(const std::string& datFolder, int days, const Date& today);

// Paints the two lines (outgoing red, incoming green) and the axes over the whole image.
void drawTrafficGraph(QImage& image, const TrafficCounts& counts, int days);

// The day under the mouse at x of an image whose days are pixelsPerDay wide.
Date dateUnderMouse(int x, double pixelsPerDay, const Date& today);

}  // namespace klv
