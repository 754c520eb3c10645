#pragma once
// The period summary of a list by charge group and time zone: the tariff units of every priced
// call, split by the hours of the call into the zones of its tariff, added up per tariff group
// and zone and priced at the zone's unit price, with the connection fees, VAT and totals, as a
// text file beside the list.

#include "common/datetime.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace klv {
class Database;
}

namespace klv::lists {

// Units starting in each hour of a call: 0..23 on a workday, 24..47 on a holiday (the pricing
// library's split, with the holiday calendar of the call's year).
using ZoneSplit =
    std::function<std::array<int32_t, 48>(int64_t startSecs, int64_t duration, int64_t unitLength, const Date& date)>;

// TobjDijcsop: one line of the summary.
struct SummaryEntry {
    std::string group;  // the tariff's description, "_EE" added for first-period units
    std::string zone;   // the zone's name
    int64_t units = 0;
    int64_t count = 0;     // calls counted on this line
    double unitPrice = 0;  // the zone's unit price x 60
    double connection = 0;
};

// Reads the priced calls of the list table of site (with the site's trunk ports and groups and
// the shared folder's tariffs and zone names) and adds up their units. Each call is counted once,
// on the first line its group's units reach. Throws DbError.
std::vector<SummaryEntry> WritePeriodSummary(Database& site, const std::string& listTable,
                                             const std::string& sharedFolder, const ZoneSplit& split);

struct SummaryWords {
    std::string head;      // "@cTXTSumHead"
    std::string sumOfAll;  // "@cSumofAll"
};
SummaryWords summaryWords(int language);

// The text of the summary, lines ended by CR LF.
std::string WriteSummaryText(const std::vector<SummaryEntry>& entries, const SummaryWords& words, int vatPercent);

}  // namespace klv::lists
