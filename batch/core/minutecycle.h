#pragma once
// The batch program's clock: a 500 ms tick that starts a cycle at the first tick of every new
// minute while no cycle runs, and the cycle's steps in their fixed order. The program fills in
// each step; an empty one is passed over (the tests fill in only what they look at).

#include "batch/core/batchoptions.h"
#include "batch/core/batchview.h"
#include "batch/core/batlog.h"
#include "common/datetime.h"

#include <functional>
#include <optional>
#include <string>

namespace klv::batch {

// What the scheduled jobs get from the cycle.
struct JobClock {
    int dayIndex = 0;      // day of the month minus 1
    int weekdayIndex = 0;  // Monday 0 .. Sunday 6
    int monthNumber = 0;   // year * 12 + month
    DateTime moment;       // when the cycle started
};

struct CycleSteps {
    std::function<int(const DateTime&)> import;        // Felfuz: calls imported (0: none or not due)
    std::function<void(const DateTime&)> nightUpkeep;  // minute 00:00, once; see lastNightUpkeep
    // The day the night upkeep last ran, kept across runs: a close-after cycle does the day's
    // upkeep whenever none has run since midnight (a scheduler's run never sees minute 00:00).
    std::function<std::optional<Date>()> lastNightUpkeep;
    std::function<void(const DateTime&)> monthCopy;    // every cycle while the option is on
    std::function<void()> logMail;                     // log mail on and calls imported
    std::function<void()> costAlarms;                  // alarms on, calls imported or a check owed
    std::function<bool(const Date& today)> alarmOwed;  // a check of the day began and did not end
    std::function<void(const Date& today)> textLists;  // monthly text lists (textlistschedule.h)
    std::function<void(const JobClock&)> jobs;         // roll-forward and the due jobs
    std::function<bool()> mailDue;                     // a queued mail may be sent now
    std::function<void()> mailStart;                   // issue the SMTP connect request
};

class MinuteCycle {
public:
    // options: the live options (the dialog's controls), read at every cycle.
    MinuteCycle(const BatchOptions& options, const BatchLog& log, BatchView& view);

    CycleSteps steps;
    // Timer step 1: the SMTP watchdog.
    std::function<void()> smtpWatchdog;

    // Start settings.
    bool closeAfter = false;
    std::string textListPrefix;  // empty: no monthly text list

    // The mail session's state: neither may be set when the program closes.
    bool smtpConnected = false;
    bool smtpSending = false;

    enum class TickResult {
        Nothing,   // the same minute, or a cycle runs
        RanCycle,  // a cycle ran in this tick
        Close,     // close-after: the first cycle is done and no mail session runs
    };
    // One timer tick at now. A tick that arrives while a cycle runs (the cycle's long steps let
    // the event loop run) never starts another cycle; nor does any tick after the first cycle of a
    // close-after program, which only waits for its mail session to end.
    TickResult tick(const DateTime& now);

    // The cycle itself, started at T. An exception that leaves a step ends the cycle; the
    // caller (tick) writes its message to the text log.
    void RunCycle(const DateTime& T);

    bool busy() const { return busy_; }
    bool cycleDone() const { return cycleDone_; }
    int lastMinute() const { return lastMinute_; }
    bool nightUpkeepFlag() const { return nightFlag_; }

private:
    const BatchOptions& options_;
    const BatchLog& log_;
    BatchView& view_;
    bool busy_ = false;
    bool cycleDone_ = false;
    int lastMinute_ = 0;  // a program started in minute 0 of an hour waits for the next minute
    bool nightFlag_ = false;
};

}  // namespace klv::batch
