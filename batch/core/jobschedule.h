#pragma once
// When a scheduled job is due and how a finished periodic job moves on to its next period.
//
// Once and daily jobs are due once their START has passed; a weekly job on its weekday. A
// monthly job lists one period (DTS .. DTE) and is due from its day (REGULAR + 1, the month's
// last day where the month is shorter) of the month after the period's end, so it runs once per
// period and a month missed while the program was not running is caught up: once it has run, the
// roll-forward moves it on as soon as its period is over (on its run day too, so that a program
// started only on that day still runs the next period), and a period whose day has passed is due
// again at once.

#include "batch/core/batchjob.h"
#include "batch/core/minutecycle.h"

#include <optional>
#include <vector>

namespace klv {
class Database;
}

namespace klv::batch {

// The same day and time of day in the next month; a day the month lacks steps down until the
// date exists. With monthEnd the day starts from 31, giving the next month's last day.
DateTime NextMonthDate(const DateTime& when, bool monthEnd = false);

// The moment from which a monthly job's current period is due.
DateTime monthlyDueMoment(const BatchJob& job);

// A closed job that is not done and whose schedule has come (the due selection).
bool isDue(const BatchJob& job, const JobClock& clock);

// The roll-forward selection: a done monthly job whose period is over; a done weekly job whose
// START has passed and whose weekday is not today; a done daily job whose START has passed.
// Once jobs never roll.
bool rollsForward(const BatchJob& job, const JobClock& clock);

// The moment a run of the job was due: its START for a daily job, the start of the day of its
// period's run for a monthly one; nullopt for once and weekly jobs, which run on their day or
// from a moment.
std::optional<DateTime> dueMoment(const BatchJob& job);

// The day a due job's run was due when that was before the clock's day (a run made up later).
std::optional<Date> madeUpDay(const BatchJob& job, const JobClock& clock);

// The job's next period: DTS, DTE and START one month, 7 days or 1 day on, STATUS false.
void rollForward(BatchJob& job);
// The job's period before: DTS, DTE and START one month, 7 days or 1 day back, STATUS false.
void rollBack(BatchJob& job);

// The most periods a job that fell behind makes up, as many as the cost alarms make up days:
// the older ones are left out, and said so.
inline constexpr int kMostMadeUpPeriods = 31;

// The periods of a due daily or monthly job that are due at the clock, its current one first, up
// to `most` of them (a job once, a weekly job: 1).
int duePeriods(const BatchJob& job, const JobClock& clock, int most);

// A periodic job that ran at lastRun by a clock at least one of its periods ahead of this one:
// it lists periods to come and would wait for them. Its schedule goes back to the latest period
// due by this clock, which it runs now (a weekly one on its day), STATUS false; true when it was
// moved. A clock ahead by less than a period is left alone: the job waits less than a period
// longer, and never lists a period twice.
bool bringBackFromAhead(BatchJob& job, const DateTime& lastRun, const JobClock& clock);

// Moves every job of the roll-forward selection on, in table order; onEach runs before each
// job's update (the tray hint). A job that the editor changed since it was read is left alone.
// With onlyDue, a job is moved on only when its next period is due at once (a job caught up).
// Returns the IDs of the jobs moved. Throws DbError.
std::vector<int> RollJobsForward(Database& shared, const JobClock& clock, const std::function<void()>& onEach = {},
                                 bool onlyDue = false);

// The due jobs in table order, with their units; a job run later than the day it was due carries
// that day in madeUpFor. Throws DbError.
//
// A job that fell behind (a scheduler's runs every other day, a program that did not run) is
// caught up in one cycle: RunJobs rolls and runs it again until it is not due, one run per missed
// period, each made up for its own day.
std::vector<BatchJob> dueJobs(Database& shared, const JobClock& clock);

}  // namespace klv::batch
