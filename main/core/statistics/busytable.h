#pragma once
// The busy table of trunk ports or extensions: which unit was occupied in which minute of a day
// by which call, and how many units were occupied at once in each minute of a day or of every
// day of a month, read from a site's monthly call tables.

#include "main/core/statistics/statchart.h"
#include "main/core/statistics/statisticsunits.h"

#include <cstdint>
#include <string>
#include <vector>

namespace klv::statistics {

inline constexpr int kMinutesPerDay = 1440;

struct BusyRequest {
    int kind = kCoIncoming;  // trunk ports (1 or 8) or extensions (3)
    int year = 2004;
    int month = 1;
    int day = 1;
    bool dayMode = true;                // one day, or every day of the month
    std::vector<StatUnit> units;        // the rows, in order
    std::vector<std::string> patterns;  // called-number patterns; none: every call
};

// The minutes a call occupies: from its start minute to the start minute plus its whole minutes
// of duration (59 seconds one minute, 60 seconds two), cut at the day's last minute, so that a
// call never runs into the next day. {first > last} for a call without duration.
struct MinuteSpan {
    int first = 0;
    int last = -1;
};
MinuteSpan occupiedMinutes(int64_t startSecond, int64_t durationSeconds);

// "hh:mm:ss" of a minute of the day (1440 reads 00:00:00).
std::string minuteTime(int minute);

class BusyTable {
public:
    enum class Status { Ok, NoUnits, BadDate };

    // Rebuilds the table and the counters from siteFolder + "DAT/".
    Status compute(const std::string& siteFolder, const BusyRequest& request);

    int rowCount() const { return static_cast<int>(units_.size()); }
    const StatUnit& unit(int row) const { return units_[static_cast<size_t>(row)]; }
    // The unit column: code, ":" and name.
    std::string rowText(int row) const;
    // 'O' outgoing, 'I' incoming, ' ' free.
    char cellState(int row, int minute) const;
    // " ", or "O " / "I " + unit + " > " + called number.
    std::string cellText(int row, int minute) const;
    // The earliest minute any unit was occupied in, or -1.
    int firstBusyMinute() const;
    // Units occupied in a minute of a day of the month (day 1 in day mode).
    uint32_t counter(int minute, int day) const;
    bool dayMode() const { return request_.dayMode; }
    const BusyRequest& request() const { return request_; }

    struct Peak {
        uint32_t count = 0;
        int day = 0;
        int minute = 0;
    };
    // The first strictly largest counter, by day and then by minute.
    Peak peak() const;

    // The busy graph: one series per day (one in day mode), one point per minute.
    void fillChart(StatChart& chart, int lang) const;

private:
    struct Call {
        bool incoming;
        std::string called;
    };
    void readTable(class Database& db, const std::string& table, bool incoming);

    BusyRequest request_;
    std::vector<StatUnit> units_;
    std::vector<int32_t> cells_;  // row * 1440 + minute -> index into calls_, -1 free
    std::vector<Call> calls_;
    std::vector<uint32_t> counters_;  // (day - 1) * 1440 + minute
};

// "Fővonalak terheltsége 2004.Március.05"
std::string busyLabel(int kind, int year, const std::string& monthName, int day, int lang);

}  // namespace klv::statistics
