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
// A check is owed for each day after the last day checked, up to today: a day on which no run
// checked (the program off, a scheduler's run every other day, a run that could not record its
// state) is checked by the next check, oldest day first, each as of its own day (its yesterday,
// its month so far up to that yesterday), each mail saying it was made late; each day is
// recorded as checked once its mails are in the outbox. At most the last 31 days are made up:
// their daily figures cover the longest month that the monthly sections cover. Without any day
// checked (a first run), today alone.
//
// A run that could not write the state file at all (a program folder it may not write) leaves no
// mark of a check begun. The next run finds a check owed by the calls all the same: a call dated
// after the last day checked was filed after that check, by an import that should have been
// followed by a check; without any day checked, a call of yesterday or today.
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

// The most days that one check makes up, today included.
inline constexpr int kMostOwedChecks = 31;

// The days whose check is owed on today, oldest first: every day after the last one checked, at
// most the last kMostOwedChecks days; today alone when no day was checked or the last one
// checked lies after today (the clock was put back); none when today was checked.
std::vector<Date> owedCheckDays(const std::optional<Date>& lastChecked, const Date& today);

class CostAlarms {
public:
    // statePath: the state file (batchstate.h) where the day of the last check outlives the
    // run, shared by every installation of the data folder; empty keeps it in memory only.
    // keptPath: the installation's own state file, where an earlier version kept alarm mails;
    // empty: statePath.
    CostAlarms(std::string sharedDataPath, const BatchLog& log, std::string statePath = {}, std::string keptPath = {});

    // Runs once a day, also across restarts of the program, and checks every day owed up to
    // today; false when today was checked already. The mails go into the outbox with an empty
    // subject (they go out under the alarm subject). siteWorked receives each site folder it
    // reads. Throws when a day's check failed before its mails were in the outbox: that day and
    // the later ones are not checked then, and a later cycle checks them.
    bool CheckCostAlarms(Outbox& outbox, const BatchOptions& options, const DateTime& now,
                         const std::function<void(const std::string&)>& siteWorked = {});

    // The mails of the check of day, made at now (a day before now's is made up), without the
    // outbox or the state.
    std::vector<OutboxMail> alarmMails(const BatchOptions& options, const DateTime& now, const Date& day,
                                       const std::function<void(const std::string&)>& siteWorked = {});

    const Date& lastCheck() const { return lastCheck_; }
    // A check is owed and this run has not tried one today: one began in an earlier run and did
    // not end, or (looked for once a run) calls were filed that the last check did not see.
    bool checkOwed(const Date& today);

    // Whether the work of an outbox group staged by this class was recorded: true, false, or
    // nullopt for a group that is not its own.
    std::optional<bool> committed(const std::string& group) const;
    // The alarm mails an earlier version kept in the state file, moved into the outbox once.
    void moveKeptAlarms(Outbox& outbox);

private:
    // A call dated after `after`, up to today, in the outgoing month tables of the months
    // between them of any site.
    bool callsFiledAfter(const Date& after, const Date& today);

    std::string shared_;
    const BatchLog& log_;
    std::string statePath_;
    std::string keptPath_;
    Date lastCheck_;
    Date tried_;                  // the day this run last began a check
    bool lookedAtCalls_ = false;  // this run looked for a check owed by the calls
};

}  // namespace klv::batch
