#pragma once
// The scheduled jobs of a cycle: the finished periodic jobs moved on to their next period, then
// every due job run in table order: its calls collected, its cumulative list built, its detail
// lists written and exported, its mail queued.
//
// A job is done (STATUS true, its files in BATFILE.DB) only when all of that worked and, for a
// job that mails its lists, once its mail has left the queue: taken by the server, refused for
// good, or its attempts spent (mailsession.h), so that a mail that cannot go never makes the job
// run again and again. A job that failed anywhere else stays open and is run again by a later
// cycle (or the next run of the program); while its mail waits in the queue it is not run again.

#include "batch/core/batchjob.h"
#include "batch/core/batchview.h"
#include "batch/core/batlog.h"
#include "batch/core/jobcollection.h"
#include "batch/core/jobdetails.h"
#include "batch/core/mailqueue.h"
#include "batch/core/minutecycle.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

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
    };

    JobRunner(std::string sharedDataPath, const BatchLog& log, BatchView& view, MailQueue& queue, Steps steps);

    // Cycle step 8.
    void RunJobs(const JobClock& clock);

    // One due job's run; true when it ran to its end (done, or done once its mail has gone).
    bool RunJob(BatchJob job);

    // A mail the server took: the job it belongs to is done now.
    void mailSent(const MailEntry& mail);
    // A mail that left the queue undelivered: the job is done as well; its lists stay where its
    // run wrote them.
    void mailFailed(const MailEntry& mail);

    // Marks the job done and records its files.
    void markDone(int jobId, const std::vector<std::string>& producedFiles);

private:
    std::string shared_;
    const BatchLog& log_;
    BatchView& view_;
    MailQueue& queue_;
    Steps steps_;
    JobCollection collection_;
    JobDetails details_;
    // Jobs whose mail waits in the queue, with the files their run produced.
    std::map<int, std::vector<std::string>> waitingForMail_;
};

}  // namespace klv::batch
