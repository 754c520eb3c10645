#pragma once
// The cost alarms (CheckCostAlarms): once a day, yesterday's charges and the charges of
// yesterday's month so far of every cost centre and trunk group of every site compared with
// their daily and monthly limits; what stays below its lower limit or goes above its upper one is
// reported to the administrator addresses and, when asked, to each cost centre's own address.
//
// A day's check is done once its mails are in the outbox (outbox.h), and only then: the check
// marks the day as begun in the program's state file, stages its mails, writes the day as
// checked, and publishes them. A check cut short before the day was written is owed: the next run
// does it again, new calls or not; one cut short after it has its mails published at the next
// start. So each day's alarms go exactly once.
//
// A run that could not write the state file at all (a program folder it may not write) leaves no
// mark of a check begun. The next run finds the day's check owed by the calls all the same: a
// call dated after the last day checked was filed after that check, by an import that should
// have been followed by the day's check; without any day checked, a call of yesterday or today.
//
// The monthly test compares the expected month total (the month's sum so far spread over the
// whole month), the amount the report shows: early in a month the sum so far is always low.

#include "batch/core/batchoptions.h"
#include "batch/core/batlog.h"
#include "batch/core/outbox.h"

#include <functional>
#include <optional>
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

    // Runs once a day, also across restarts of the program; false when it ran today already. The
    // mails go into the outbox with an empty subject (they go out under the alarm subject).
    // siteWorked receives each site folder it reads. Throws when the check failed before its
    // mails were in the outbox: the day is not checked then, and a later cycle checks it.
    bool CheckCostAlarms(Outbox& outbox, const BatchOptions& options, const DateTime& now,
                         const std::function<void(const std::string&)>& siteWorked = {});

    // The mails of a check at now, without the outbox or the day.
    std::vector<OutboxMail> alarmMails(const BatchOptions& options, const DateTime& now,
                                       const std::function<void(const std::string&)>& siteWorked = {});

    const Date& lastCheck() const { return lastCheck_; }
    // A check of that day is owed and this run has not tried it: one began in an earlier run and
    // did not end, or (looked for once a run) calls were filed that the last check did not see.
    bool checkOwed(const Date& today);

    // Whether the work of an outbox group staged by this class was recorded: true, false, or
    // nullopt for a group that is not its own.
    std::optional<bool> committed(const std::string& group) const;
    // The alarm mails an earlier version kept in the state file, moved into the outbox once.
    void moveKeptAlarms(Outbox& outbox);

private:
    // A call dated after `after`, up to today, in the outgoing month tables of yesterday's and
    // today's month of any site.
    bool callsFiledAfter(const Date& after, const Date& today);

    std::string shared_;
    const BatchLog& log_;
    std::string statePath_;
    Date lastCheck_;
    Date tried_;                  // the day this run last began a check
    bool lookedAtCalls_ = false;  // this run looked for a check owed by the calls
};

}  // namespace klv::batch
