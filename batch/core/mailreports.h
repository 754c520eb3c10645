#pragma once
// The mails the batch program makes itself and hands to its outbox: a finished job's lists
// (QueueJobMail) and the log mail of its event-log rows (MailLogReport).

#include "batch/core/batchjob.h"
#include "batch/core/batlog.h"
#include "batch/core/outbox.h"
#include "common/datetime.h"

#include <optional>
#include <string>
#include <vector>

namespace klv::batch {

// Stages the job's list files as one mail in the outbox's group (outbox.h: it goes once the job
// is marked done) for the job's BATMAILS.DB recipients (shared data folder, table order), and
// returns their number. Nothing is staged without files or recipients. Addresses that cannot be
// sent to (line breaks, blanks ...) are left out and logged. Throws FileError when a file does
// not exist or cannot be moved into the outbox, DbError when the recipients cannot be read.
int QueueJobMail(Outbox& outbox, const std::string& group, const std::string& sharedDataPath, const BatchJob& job,
                 const std::vector<std::string>& files, const BatchLog& log);

// The job mail's body; a run made up later says which day it was due.
std::string jobMailBody(const std::string& description, const DateTime& dts, const DateTime& dte,
                        const std::vector<std::string>& files, const std::optional<Date>& madeUpFor = std::nullopt);

// The log mail's body: the installation's ID, the report line, and one line per event-log row
// ("DT" as text filled to 30 characters, then the event).
struct LogRow {
    DateTime when;
    std::string event;
};
std::string logMailBody(const std::string& installationId, const DateTime& now, const std::vector<LogRow>& rows);

// The log mail: every event-log row written under the program's name after the last one
// reported (on the first report of a run, from today 00:00), for the administrator addresses.
class LogMail {
public:
    LogMail(std::string sharedDataPath, std::string programName);

    // Puts the mail into the outbox, also when no row is new; without any administrator address
    // nothing is sent. Throws DbError, FileError.
    void MailLogReport(Outbox& outbox, const std::vector<std::string>& adminAddresses, const std::string& subject,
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
