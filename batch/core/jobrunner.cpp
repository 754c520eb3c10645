#include "batch/core/jobrunner.h"

#include "batch/core/batchtexts.h"
#include "batch/core/jobschedule.h"
#include "batch/core/mailreports.h"
#include "common/displaytext.h"
#include "platform/store/database.h"

namespace klv::batch {

JobRunner::JobRunner(std::string sharedDataPath, const BatchLog& log, BatchView& view, MailQueue& queue, Steps steps)
    : shared_(std::move(sharedDataPath)),
      log_(log),
      view_(view),
      queue_(queue),
      steps_(std::move(steps)),
      collection_(shared_, log_, steps_.keepAlive),
      details_(shared_, log_, steps_.exporter, steps_.keepAlive)
{
}

void JobRunner::RunJobs(const JobClock& clock)
{
    std::vector<BatchJob> due;
    {
        Database shared(shared_);
        RollJobsForward(shared, clock, [this] { view_.setTrayHint(kHintListing); });
        due = dueJobs(shared, clock);
    }
    for (BatchJob& job : due) {
        if (waitingForMail_.count(job.id) || queue_.holdsJob(job.id))
            continue;
        RunJob(std::move(job));
    }
}

bool JobRunner::RunJob(BatchJob job)
{
    view_.setWorkingLook();
    view_.setTrayHint(kHintProcessing);
    view_.setStatus(kStatusProcessing);
    if (job.madeUpFor)
        log_.BatLog("A(z) " + std::to_string(job.id) + ". feladat pótolt futása: " + DateToStr(*job.madeUpFor)
                    + " napján volt esedékes.");
    try {
        collection_.CollectCalls(job);
        if (steps_.siteWorked)
            steps_.siteWorked(job.siteFolder);
        if (job.listKind() != JobListKind::DetailOnly) {
            if (!steps_.cumulation)
                throw std::runtime_error("A göngyölt lista nem készíthető el.");
            steps_.cumulation(job);
        }
    } catch (const std::exception& e) {
        // The job stays open and runs again in a later cycle.
        log_.logError(e.what());
        return false;
    }

    DetailResult result;
    int recipients = 0;
    try {
        result = details_.Reszletezes(job);
        if (!result.exportedFiles.empty())
            recipients = QueueJobMail(queue_, shared_, job, result.exportedFiles, log_);
    } catch (const std::exception& e) {
        // A job whose lists failed is neither mailed nor done: it runs again in a later cycle.
        log_.logError(std::string("Hiba a részletezés közben !!! ") + e.what(), true);
        return false;
    }
    if (recipients > 0 && queue_.holdsJob(job.id)) {
        waitingForMail_[job.id] = std::move(result.producedFiles);
        return true;
    }
    markDone(job.id, result.producedFiles);
    return true;
}

void JobRunner::mailSent(const MailEntry& mail)
{
    if (mail.jobId < 0)
        return;
    const auto it = waitingForMail_.find(mail.jobId);
    if (it == waitingForMail_.end())
        return;
    const std::vector<std::string> files = std::move(it->second);
    waitingForMail_.erase(it);
    try {
        markDone(mail.jobId, files);
    } catch (const std::exception& e) {
        log_.logError(e.what());
    }
}

void JobRunner::mailFailed(const MailEntry& mail)
{
    if (mail.jobId >= 0 && waitingForMail_.count(mail.jobId))
        log_.BatLog("A(z) " + std::to_string(mail.jobId) + ". feladat listái elkészültek, levelük nem ment el.");
    mailSent(mail);
}

void JobRunner::markDone(int jobId, const std::vector<std::string>& producedFiles)
{
    Database shared(shared_);
    shared.execute(R"(UPDATE "BATMAIN.DB" SET "STATUS" = 1 WHERE "ID" = :id)", {{"id", jobId}});
    Statement insert = shared.prepare(R"(INSERT INTO "BATFILE.DB" ("ID", "FILE_NEV") VALUES (:id, :file))");
    for (const std::string& file : producedFiles) {
        insert.bind("id", jobId);
        insert.bind("file", file);
        insert.run();
    }
}

}  // namespace klv::batch
