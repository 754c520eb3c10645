#pragma once
// The line handed to the host's monitor callback for each priced call.

#include "common/datetime.h"

#include <cstdint>
#include <optional>
#include <string>

namespace klv::calc {

struct MonitorCall {
    std::string ext;  // EXT of the work row
    std::optional<Date> date;
    int64_t start = 0;
    int64_t duration = 0;
    std::string called;  // CALLED of the work row
    std::string area;    // place text as priced
    bool incoming = false;
    double netPrice = 0;
};

// Gross price: net + net * 0.01 * VAT percent.
double grossPrice(double net, int vatPercent);

// "ext    yyyy.mm.dd hh:mm:ss  hh:mm:ss called area gross0 Ft", cut to 255 bytes.
std::string buildMonitorLine(const MonitorCall& call, int vatPercent, const std::string& currency);

// The price part: "%8.1f" of the gross price, "0 " and the currency text.
std::string priceText(double gross, const std::string& currency);

}  // namespace klv::calc
