#pragma once
// The monthly text listing: once a month a plain-text call listing of the previous calendar
// month, from the outgoing call tables of the shared data folder's "DAT" folder: per extension
// with charged calls a header, one fixed-width line per call and the totals by call direction,
// at the end the grand totals. Written as UTF-8 with CR LF line ends; the file appears only
// when complete.

#include "batch/core/batchview.h"
#include "batch/core/batlog.h"
#include "common/datetime.h"

#include <functional>
#include <string>
#include <vector>

namespace klv::batch {

// Hours, minutes and seconds, each at least two digits: 3725 gives "01:02:05".
std::string SecondsToHHMMSS(int64_t seconds);

// The file of the list written on day: prefix + "yyyy-mm-dd" + ".txt".
std::string textListPath(const std::string& prefix, const Date& day);

// The outgoing call tables of a month in the folder's "DAT" store, sorted by name: "TO", the
// month's two-digit year and month and two more digits, ".dbf".
std::vector<std::string> FindMonthTables(const std::string& sharedDataPath, const Date& month);

class MonthlyTextLists {
public:
    MonthlyTextLists(std::string sharedDataPath, const BatchLog& log, BatchView& view,
                     std::function<void()> keepAlive = {});

    // The listing of month (any day of it), written to prefix + today "yyyy-mm-dd" + ".txt".
    // A month without a call table is listed as one without calls. Returns the file written.
    // Throws DbError or FileError.
    std::string run(const std::string& prefix, const Date& month, const Date& today);

private:
    void MergeMonthTables(const std::vector<std::string>& tables);
    void WriteExtensionLists(const std::string& path);

    std::string shared_;
    const BatchLog& log_;
    BatchView& view_;
    std::function<void()> keepAlive_;
};

}  // namespace klv::batch
