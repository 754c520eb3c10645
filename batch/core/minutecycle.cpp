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
    if (now.time.minute() == lastMinute_ || busy_) {
        // Never while a cycle runs: closing then would end the program inside it. A mail that
        // waits for its next attempt keeps the program, and its cycles, running until it has gone
        // or its attempts are spent.
        const bool mailWaits = steps.mailWaiting && steps.mailWaiting();
        if (closeAfter && cycleDone_ && !busy_ && !smtpConnected && !smtpSending && !mailWaits)
            return TickResult::Close;
        return TickResult::Nothing;
    }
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

    // 4. Log mail; 5. cost alarms (with the log mail on they follow its sending instead).
    if (options_.logMail && imported > 0 && steps.logMail)
        steps.logMail();
    if (options_.alarms && !options_.logMail && imported > 0 && steps.costAlarms)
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
