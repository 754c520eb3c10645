#pragma once
// The scheduled jobs of a cycle: the finished periodic jobs moved on to their next period, then
// every due job run in table order: its calls collected, its cumulative list built, its detail
// lists written and exported, its mail queued.
//
// A job that fell behind makes up at most kMostMadeUpPeriods periods (jobschedule.h); one whose
// last run was by a clock ahead of this one is taken as due now.
//
// A job is done (STATUS true, its files in BATFILE.DB) only when all of that worked and its mail
// is in the outbox (outbox.h), which sends it from there whatever becomes of this run: the mail
// is staged, the job marked done, and the mail published, so that a run cut short in between
// neither loses the mail nor sends it twice. A job that failed anywhere stays open and is run
// again by a later cycle (or the next run of the program). Its saved lists likewise: each is
// recorded as it takes its place (runlists.h), and those of a run that did not end are removed,
// by the run as it fails or by the next run of the job, so that a period is listed once.

#include "batch/core/batchjob.h"
#include "batch/core/batchview.h"
#include "batch/core/batlog.h"
#include "batch/core/jobcollection.h"
#include "batch/core/jobdetails.h"
#include "batch/core/minutecycle.h"
#include "batch/core/outbox.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace klv {
class Database;
}

namespace klv::lists {
class RunLists;
}

namespace klv::batch {

class JobRunner {
public:
    struct Steps {
        // The job's cumulative list into BatGongy.DBF of job.siteFolder (list kinds 0 and 1).
        std::function<void(const BatchJob&)> cumulation;
        // ExportList of the program.
        JobDetails::Exporter exporter;
        // Pending events between the long steps.
        std::function<void()> keepAlive;
        // The site folder a job worked in (the month copy follows it).
        std::function<void(const std::string&)> siteWorked;
        // A line for the event log table (a job's periods left out, a schedule moved back).
        std::function<void(const std::string&)> logEvent;
        // The program's state file, where each job's last run is kept (batchstate.h); empty
        // keeps none.
        std::string statePath;
        // The state shared by the installations of the data folder, where the one that ran each
        // period is kept, so that the mail a killed installation staged goes only when the
        // period was its own run's; empty keeps none.
        std::string sharedStatePath;
    };

    JobRunner(std::string sharedDataPath, const BatchLog& log, BatchView& view, Outbox& outbox, Steps steps);

    // Cycle step 8.
    void RunJobs(const JobClock& clock);

    // One due job's run; true when it ran to its end and is done.
    bool RunJob(BatchJob job);

    // Marks the job done and records its files, in one transaction.
    void markDone(int jobId, const std::vector<std::string>& producedFiles);

    // The outbox group of the mail of a job's run: the job and the start of its period.
    static std::string mailGroup(const BatchJob& job);
    // Whether the run of an outbox group was recorded by this installation (the job done for that
    // period, or moved on past it, and the period not run by another installation since): true,
    // false, or nullopt for a group that is not a job's.
    std::optional<bool> committed(const std::string& group) const;

private:
    // Jobs whose last run lies ahead of the clock by a period or more are due now
    // (bringBackFromAhead), with a word in the log and the event log.
    void bringBackJobsFromAhead(Database& shared, const JobClock& clock);
    // A due job more than kMostMadeUpPeriods periods behind moves past the older ones, named in
    // the log and the event log; job takes its new period.
    void leaveOlderPeriods(Database& shared, BatchJob& job, const JobClock& clock);
    // Writes a job's schedule as moved; false when the job changed meanwhile (the editor wins).
    bool storeSchedule(Database& shared, const BatchJob& before, const BatchJob& after);
    void tell(const std::string& text) const;
    // Whether the job of a run's group was done for that period, or moved on past it, whoever ran it.
    bool periodDone(const std::string& group, int& jobId, std::string& period) const;
    // The saved lists of the job's runs that did not end (killed, or failed before they were
    // taken back) removed, the records of runs that ended let go.
    void takeBackUnfinishedRuns(const std::string& lstFolder, const BatchJob& job);
    // A run's own lists removed as it fails.
    void takeBack(std::optional<lists::RunLists>& placed);

    std::string shared_;
    const BatchLog& log_;
    BatchView& view_;
    Outbox& outbox_;
    Steps steps_;
    JobCollection collection_;
    JobDetails details_;
    std::string installation_;  // installationName of this one
};

}  // namespace klv::batch
