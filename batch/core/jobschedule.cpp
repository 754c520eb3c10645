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
        if (const auto moment = dueMoment(job); moment && moment->date < clock.moment.date)
            job.madeUpFor = moment->date;
        job.units = readJobUnits(shared, job.id);
        due.push_back(std::move(job));
    }
    return due;
}

}  // namespace klv::batch
