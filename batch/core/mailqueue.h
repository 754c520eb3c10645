#pragma once
// The batch program's one mail queue, first in first out: the lists of finished jobs, the log
// mail and the cost-alarm mails. A mail leaves the queue once the server has accepted it, once
// the server has refused it for good, or once its last attempt has failed; until then it waits
// for its next attempt (mailsession.h).

#include "common/datetime.h"

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace klv::batch {

// AList: one queued mail.
struct MailEntry {
    int64_t id = 0;                        // given by the queue
    std::vector<std::string> recipients;   // one address each
    std::string subject;                   // empty: the options' alarm subject
    std::string body;                      // lines separated by CR LF
    std::vector<std::string> attachments;  // full paths
    int jobId = -1;                        // the job whose lists these are; -1 for other mails
    bool alarm = false;                    // queued by the cost-alarm check
    int attempts = 0;                      // attempts that failed for a passing reason
    int64_t notBeforeMs = 0;               // Clock::tickMs() from which the next attempt may go
    std::string keptAs;                    // an alarm kept in the state file until it has gone
};

class MailQueue {
public:
    // Appends an entry and returns its id.
    int64_t add(MailEntry entry);
    bool empty() const { return entries_.empty(); }
    size_t size() const { return entries_.size(); }
    const std::deque<MailEntry>& entries() const { return entries_; }
    std::deque<MailEntry>& entries() { return entries_; }

    // The first entry whose id is not below fromId; nullptr when there is none.
    const MailEntry* firstFrom(int64_t fromId) const;
    // The entry of that id; nullptr when it is gone.
    MailEntry* find(int64_t id);
    // True when an entry may be sent at nowMs.
    bool anyDue(int64_t nowMs) const;
    // True when a queued mail still needs the file.
    bool attaches(const std::string& file) const;
    // Removes the entry (a mail the server accepted); false when it is gone already.
    bool remove(int64_t id);
    // True while a mail of the job is queued.
    bool holdsJob(int jobId) const;

private:
    std::deque<MailEntry> entries_;
    int64_t nextId_ = 1;
};

// "a@x\r\nb@y" -> {"a@x", "b@y"}: one address a line, blanks around it cut, empty lines dropped.
std::vector<std::string> splitRecipientLines(const std::string& text);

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

}  // namespace klv::batch
