#pragma once
// The mails the batch program queues itself: a finished job's lists (QueueJobMail) and the log
// mail of its event-log rows (MailLogReport).

#include "batch/core/batchjob.h"
#include "batch/core/batlog.h"
#include "batch/core/mailqueue.h"

#include <string>
#include <vector>

namespace klv::batch {

// Queues the job's list files for the job's BATMAILS.DB recipients (shared data folder, table
// order) and returns their number. Nothing is queued without files or recipients. Addresses that
// cannot be sent to (line breaks, blanks ...) are left out and logged. Throws FileError when a
// file does not exist, DbError when the recipients cannot be read.
int QueueJobMail(MailQueue& queue, const std::string& sharedDataPath, const BatchJob& job,
                 const std::vector<std::string>& files, const BatchLog& log);

// The log mail: every event-log row written under the program's name after the last one
// reported (on the first report of a run, from today 00:00), for the administrator addresses.
class LogMail {
public:
    LogMail(std::string sharedDataPath, std::string programName);

    // Queues the mail, also when no row is new; without any administrator address nothing is
    // queued. Throws DbError.
    void MailLogReport(MailQueue& queue, const std::vector<std::string>& adminAddresses, const std::string& subject,
                       const std::string& installationId, const DateTime& now, const BatchLog& log);

    // The time of the last row reported; unset before the first report.
    const DateTime& lastReported() const { return lastReported_; }

private:
    std::string shared_;
    std::string program_;
    DateTime lastReported_;
};

// The addresses of a list that the dialogue may send to; the others are logged and left out.
std::vector<std::string> sendableAddresses(const std::vector<std::string>& addresses, const BatchLog& log);

}  // namespace klv::batch
