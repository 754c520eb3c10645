#pragma once
// The cost alarms (CheckCostAlarms): once a day, yesterday's charges and the charges of
// yesterday's month so far of every cost centre and trunk group of every site compared with
// their daily and monthly limits; what stays below its lower limit or goes above its upper one is
// reported to the administrator addresses and, when asked, to each cost centre's own address.
// Each alarm mail is kept in the program's state file until the server took it or refused it for
// good, so that a later run sends what a run without its mail server could not.
//
// The monthly test compares the expected month total (the month's sum so far spread over the
// whole month), the amount the report shows: early in a month the sum so far is always low.

#include "batch/core/batchoptions.h"
#include "batch/core/batlog.h"
#include "batch/core/mailqueue.h"

#include <functional>
#include <string>
#include <vector>

namespace klv::batch {

// The expected month total: sum / day of the month * days of the month.
double expectedMonthTotal(double monthToDate, const Date& day);

// One report row: site (20), name (30), lower limit, upper limit and amount.
std::string alarmRow(const std::string& site, const std::string& name, double lower, double upper, double amount);

class CostAlarms {
public:
    // statePath: the program's state file (batchstate.h), where the day of the last check
    // outlives the run; empty keeps it in memory only.
    CostAlarms(std::string sharedDataPath, const BatchLog& log, std::string statePath = {});

    // Runs once a day, also across restarts of the program (the day is kept before any site is
    // read, so a failing check is not repeated); false when it ran today already. Queues its
    // mails with an empty subject (they go out under the alarm subject). siteWorked receives
    // each site folder it reads.
    bool CheckCostAlarms(MailQueue& queue, const BatchOptions& options, const DateTime& now,
                         const std::function<void(const std::string&)>& siteWorked = {});

    const Date& lastCheck() const { return lastCheck_; }

    // The alarm mails of earlier checks kept in the state file (batchstate.h) that are not in the
    // queue, queued again: at the program's start and before each day's check.
    void queueKeptAlarms(MailQueue& queue);
    // An alarm mail left the queue: delivered (some recipients may wait on their own in the
    // queue), refused for good, or its attempts spent. Only the last keeps it for a later run.
    void mailLeft(const MailEntry& mail, const MailQueue& queue, bool delivered);

private:
    // The mails this check queued, kept in the state file until each has gone (a state file that
    // cannot be written is said once).
    void keep(MailQueue& queue, const std::vector<int64_t>& ids, const Date& day);

    std::string shared_;
    const BatchLog& log_;
    std::string statePath_;
    Date lastCheck_;
};

}  // namespace klv::batch
