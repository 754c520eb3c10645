#include "batch/core/jobschedule.h"

#include "platform/store/database.h"

#include <algorithm>

namespace klv::batch {

DateTime NextMonthDate(const DateTime& when, bool monthEnd)
{
    int year = when.date.year;
    int month = when.date.month + 1;
    if (month > 12) {
        month = 1;
        ++year;
    }
    const int day = std::min(monthEnd ? 31 : when.date.day, daysInMonth(year, month));
    return DateTime{Date{year, month, day}, when.time};
}

DateTime monthlyDueMoment(const BatchJob& job)
{
    int year = job.dte.date.year;
    int month = job.dte.date.month + 1;
    if (month > 12) {
        month = 1;
        ++year;
    }
    const int day = std::min(std::clamp(job.regular, 0, 30) + 1, daysInMonth(year, month));
    return DateTime{Date{year, month, day}, Time{}};
}

bool isDue(const BatchJob& job, const JobClock& clock)
{
    if (!job.closed || job.status)
        return false;
    switch (static_cast<JobTiming>(job.timeType)) {
    case JobTiming::Once:
    case JobTiming::Daily:
        return job.start < clock.moment;
    case JobTiming::Monthly:
        return job.dte.isValid() && monthlyDueMoment(job) <= clock.moment;
    case JobTiming::Weekly:
        return job.regular == clock.weekdayIndex;
    }
    return false;
}

bool rollsForward(const BatchJob& job, const JobClock& clock)
{
    if (!job.status)
        return false;
    // A monthly job's next period is due by its own day (monthlyDueMoment), so the period just
    // run may move on as soon as it is over, whatever START and the day of the month say.
    if (static_cast<JobTiming>(job.timeType) == JobTiming::Monthly)
        return job.dte.isValid() && job.dte < clock.moment;
    if (clock.moment < job.start)
        return false;
    switch (static_cast<JobTiming>(job.timeType)) {
    case JobTiming::Monthly:
        break;
    case JobTiming::Weekly:
        return job.regular != clock.weekdayIndex;
    case JobTiming::Daily:
        return true;
    case JobTiming::Once:
        break;
    }
    return false;
}

std::optional<DateTime> dueMoment(const BatchJob& job)
{
    switch (static_cast<JobTiming>(job.timeType)) {
    case JobTiming::Daily:
        return job.start;
    case JobTiming::Monthly:
        if (job.dte.isValid())
            return monthlyDueMoment(job);
        break;
    case JobTiming::Once:
    case JobTiming::Weekly:
        break;
    }
    return std::nullopt;
}

std::optional<Date> madeUpDay(const BatchJob& job, const JobClock& clock)
{
    if (const auto moment = dueMoment(job); moment && moment->date < clock.moment.date)
        return moment->date;
    return std::nullopt;
}

void rollForward(BatchJob& job)
{
    switch (static_cast<JobTiming>(job.timeType)) {
    case JobTiming::Monthly: {
        const bool fromFirst = job.dts.date.day == 1;
        job.dts = NextMonthDate(job.dts);
        job.dte = NextMonthDate(job.dte, fromFirst);
        job.start = NextMonthDate(job.start);
        break;
    }
    case JobTiming::Weekly:
        job.dts.date = job.dts.date.addDays(7);
        job.dte.date = job.dte.date.addDays(7);
        job.start.date = job.start.date.addDays(7);
        break;
    case JobTiming::Daily:
        job.dts.date = job.dts.date.addDays(1);
        job.dte.date = job.dte.date.addDays(1);
        job.start.date = job.start.date.addDays(1);
        break;
    case JobTiming::Once:
        return;
    }
    job.status = false;
}

namespace {

// The same day and time of day in the month before; a day the month lacks steps down until the
// date exists. With monthEnd the day starts from 31, giving that month's last day.
DateTime previousMonthDate(const DateTime& when, bool monthEnd = false)
{
    int year = when.date.year;
    int month = when.date.month - 1;
    if (month < 1) {
        month = 12;
        --year;
    }
    const int day = std::min(monthEnd ? 31 : when.date.day, daysInMonth(year, month));
    return DateTime{Date{year, month, day}, when.time};
}

// How many periods a job may move in one go: far more than a run makes up, and an end to a
// schedule that no date arithmetic would end.
constexpr int kMostPeriodSteps = 1000000;

}  // namespace

void rollBack(BatchJob& job)
{
    switch (static_cast<JobTiming>(job.timeType)) {
    case JobTiming::Monthly: {
        job.dts = previousMonthDate(job.dts);
        job.dte = previousMonthDate(job.dte, job.dts.date.day == 1);
        job.start = previousMonthDate(job.start);
        break;
    }
    case JobTiming::Weekly:
        job.dts.date = job.dts.date.addDays(-7);
        job.dte.date = job.dte.date.addDays(-7);
        job.start.date = job.start.date.addDays(-7);
        break;
    case JobTiming::Daily:
        job.dts.date = job.dts.date.addDays(-1);
        job.dte.date = job.dte.date.addDays(-1);
        job.start.date = job.start.date.addDays(-1);
        break;
    case JobTiming::Once:
        return;
    }
    job.status = false;
}

int duePeriods(const BatchJob& job, const JobClock& clock, int most)
{
    const auto timing = static_cast<JobTiming>(job.timeType);
    if (!isDue(job, clock))
        return 0;
    if (timing != JobTiming::Daily && timing != JobTiming::Monthly)
        return 1;
    BatchJob next = job;
    int periods = 0;
    while (periods < most && isDue(next, clock)) {
        ++periods;
        rollForward(next);
    }
    return periods;
}

bool bringBackFromAhead(BatchJob& job, const DateTime& lastRun, const JobClock& clock)
{
    const DateTime& now = clock.moment;
    switch (static_cast<JobTiming>(job.timeType)) {
    case JobTiming::Daily:
        if (lastRun < now.addSeconds(86400))
            return false;
        break;
    case JobTiming::Weekly:
        if (lastRun < now.addSeconds(7 * 86400))
            return false;
        break;
    case JobTiming::Monthly:
        if (lastRun < NextMonthDate(now) || !job.dte.isValid())
            return false;
        break;
    case JobTiming::Once:
        return false;
    }
    // The moment its current period is due: START for the daily and weekly jobs. A schedule that
    // is not ahead goes on by its own rules.
    const auto dueAt = [](const BatchJob& j) { return dueMoment(j).value_or(j.start); };
    if (dueAt(job) <= now)
        return false;
    for (int step = 0; step < kMostPeriodSteps && dueAt(job) > now; ++step)
        rollBack(job);
    job.status = false;
    return true;
}

std::vector<int> RollJobsForward(Database& shared, const JobClock& clock, const std::function<void()>& onEach,
                                 bool onlyDue)
{
    std::vector<int> moved;
    for (BatchJob job : readJobs(shared)) {
        if (!rollsForward(job, clock))
            continue;
        rollForward(job);
        if (onlyDue && !isDue(job, clock))
            continue;
        if (onEach)
            onEach();
        // One update, and only of a job still done: an editor's save in between (which opens the
        // job again) wins.
        const int64_t changed = shared.execute(
            R"(UPDATE "BATMAIN.DB" SET "STATUS" = 0, "DTS" = :dts, "DTE" = :dte, "START" = :start
               WHERE "ID" = :id AND "STATUS" = 1)",
            {{"dts", job.dts}, {"dte", job.dte}, {"start", job.start}, {"id", job.id}});
        if (changed > 0)
            moved.push_back(job.id);
    }
    return moved;
}

std::vector<BatchJob> dueJobs(Database& shared, const JobClock& clock)
{
    std::vector<BatchJob> due;
    for (BatchJob& job : readJobs(shared)) {
        if (!isDue(job, clock))
            continue;
        job.madeUpFor = madeUpDay(job, clock);
        job.units = readJobUnits(shared, job.id);
        due.push_back(std::move(job));
    }
    return due;
}

}  // namespace klv::batch
