#include "batch/core/minutecycle.h"

#include "batch/core/batchtexts.h"

namespace klv::batch {

MinuteCycle::MinuteCycle(const BatchOptions& options, const BatchLog& log, BatchView& view)
    : options_(options), log_(log), view_(view)
{
}

MinuteCycle::TickResult MinuteCycle::tick(const DateTime& now)
{
    if (smtpWatchdog)
        smtpWatchdog();
    // A scheduler's run does one cycle: its session tries each mail once, and a mail that could
    // not go waits in the outbox for the next run, which comes whether this one waits or not.
    // Never closed while a cycle runs: that would end the program inside it.
    if (closeAfter && cycleDone_)
        return !busy_ && !smtpConnected && !smtpSending ? TickResult::Close : TickResult::Nothing;
    if (now.time.minute() == lastMinute_ || busy_)
        return TickResult::Nothing;
    busy_ = true;
    lastMinute_ = now.time.minute();
    try {
        RunCycle(now);
    } catch (const std::exception& e) {
        log_.logError(e.what());
    }
    busy_ = false;
    cycleDone_ = true;
    return TickResult::RanCycle;
}

void MinuteCycle::RunCycle(const DateTime& T)
{
    // 1. Import.
    const int imported = steps.import ? steps.import(T) : 0;

    // 2. Night upkeep, once in minute 00:00; a close-after cycle does it whenever it has not run
    // since midnight.
    bool upkeep = false;
    if (T.time.hour() == 0 && T.time.minute() == 0) {
        upkeep = !nightFlag_;
        nightFlag_ = true;
    } else {
        nightFlag_ = false;
    }
    if (closeAfter && steps.lastNightUpkeep) {
        const std::optional<Date> last = steps.lastNightUpkeep();
        upkeep = !last || *last < T.date;
    }
    if (upkeep && steps.nightUpkeep)
        steps.nightUpkeep(T);

    // 3. Month copy, in every cycle while on.
    if (options_.copyActive && steps.monthCopy)
        steps.monthCopy(T);

    // 4. Log mail; 5. cost alarms. The alarms of a day never wait for the log mail: were they
    // checked only after it went, a day without the mail server would lose them. A check that an
    // ended run left half done is done without waiting for new calls.
    if (options_.logMail && imported > 0 && steps.logMail)
        steps.logMail();
    const bool alarmOwed = steps.alarmOwed && steps.alarmOwed(T.date);
    if (options_.alarms && (imported > 0 || alarmOwed) && steps.costAlarms)
        steps.costAlarms();

    // 6. Weekday index.
    const Date today = T.date;
    const int weekday = today.dayOfWeek() - 1;

    // 7. Monthly text list of the previous month, on its day; a day missed is reported, not made up.
    if (!textListPrefix.empty() && steps.textLists)
        steps.textLists(today);

    // 8. Scheduled jobs.
    if (steps.jobs)
        steps.jobs(JobClock{today.day - 1, weekday, today.year * 12 + today.month, T});

    // 9. Back to idle.
    view_.setStatus(kStatusIdle);
    view_.setTrayHint(kHintIdle);
    view_.resetLook();

    // 10. Mail start.
    if (steps.mailDue && steps.mailDue() && !smtpConnected && !smtpSending && steps.mailStart) {
        smtpSending = true;
        steps.mailStart();
    }
}

}  // namespace klv::batch
