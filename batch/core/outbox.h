#pragma once
// The batch program's outbox: every mail it means to send (a job's lists, a cost alarm, the log
// mail) lies on disk with its attachments, its recipients and the pause before each one's next
// attempt, until every recipient took it or refused it for good. The program may end at any
// moment (a shutdown, a scheduler's time limit, a kill): what the outbox held, the next run
// sends; what left it, no run sends again.
//
// On disk, the program's path + ".outbox/", for those who may write the program folder only (its
// owner, or the group that shares the installation; platform/fs/filemodes.h): one folder per mail,
// named by a number that grows in the order the mails came, holding "mail.ini" (kind, job,
// subject, when it came, attachments, and one section per recipient with its state, failed
// attempts, next attempt and the server's last words), "body.txt" and the attached files in
// "files/". A mail leaves by losing its "mail.ini" first, so a removal cut short leaves nothing
// to send again. The attachments of a mail nobody took that cannot go back where they came from
// are kept aside in "kept/" under the mail's number: a number is never given twice while any of
// them is there, also when the outbox has emptied and numbering starts again.
//
// Mails that must not go before the work that made them is recorded (a job marked done, the day
// of an alarm check) are staged first under "staging/<group>/", where nobody sends them. Their
// owner records its work, then publishes the group. A run that ended between the two is settled
// at the next start: the owner says whether the group's work was recorded (the group is
// published) or not (it is dropped, and the work is done again).

#include "batch/core/batlog.h"
#include "common/datetime.h"

#include <functional>
#include <string>
#include <vector>

namespace klv::batch {

enum class MailKind { Job, Alarm, Log };

struct OutboxRecipient {
    enum class State { Owed, Took, Refused };
    std::string address;
    State state = State::Owed;
    int attempts = 0;    // attempts that failed for a passing reason
    DateTime notBefore;  // its next attempt not before then; unset: at once
    std::string reply;   // the server's last words about it

    bool dueAt(const DateTime& now) const;
};

struct OutboxFile {
    std::string name;    // its name in the mail's "files/" folder and in the mail
    std::string origin;  // where it came from; it goes back there when nobody took the mail
};

struct OutboxMail {
    std::string id;  // given by the outbox; ids sort in the order the mails came
    MailKind kind = MailKind::Log;
    int jobId = -1;       // the job whose lists these are
    std::string subject;  // empty: the options' alarm subject
    std::string body;     // lines separated by CR LF
    DateTime queued;      // when the outbox took it; its recipients are given up five days on
    std::vector<OutboxRecipient> recipients;
    // Before the outbox takes the mail only origin is set: the file is moved in from there.
    std::vector<OutboxFile> attachments;

    OutboxMail() = default;
    OutboxMail(MailKind kind, const std::vector<std::string>& addresses, std::string subject, std::string body);

    bool owed() const;
    bool anyTook() const;
    bool dueAt(const DateTime& now) const;
    std::vector<std::string> addresses() const;
    std::vector<std::string> owedAddresses() const;
    std::vector<std::string> dueAddresses(const DateTime& now) const;
    // Its time in the outbox is over: a recipient that fails for a passing reason now is given up.
    bool expiredAt(const DateTime& now) const;
};

// How long a mail is tried, as a mail queue keeps a message before it gives it up.
inline constexpr int kMailLifetimeDays = 5;

// The minutes to wait after a recipient's first, second, third and every later failed attempt.
inline constexpr int kMailRetryMinutes[] = {1, 4, 16, 60};
// Its next attempt after `attempts` failed ones, the last at `failedAt`: at the start of the
// minute that many minutes after the failed one's, so that the cycle of that minute, which starts
// with it, tries again wherever in its own minute the attempt failed.
DateTime nextAttemptAfter(const DateTime& failedAt, int attempts);

// programPath + ".outbox/".
std::string outboxFolderPath(const std::string& programPath);

class Outbox {
public:
    Outbox(std::string folder, const BatchLog& log);

    const std::string& folder() const { return folder_; }

    // Reads the outbox from disk: staged groups are published when committed(group) says their
    // work was recorded, and dropped otherwise; what a removal cut short is cleared away. A mail
    // that cannot be read is logged as an error and left on disk as it is. Throws FileError when
    // the outbox folder cannot be made.
    void open(const std::function<bool(const std::string& group)>& committed);

    // Writes the mails to disk, their attachments moved in, where nobody sends them yet. A group
    // of that name left by an earlier attempt is dropped first. Throws FileError; nothing of the
    // group stays then and its attachments are back where they came from. Returns the mails' ids
    // (a mail without recipients is left out).
    std::vector<std::string> stage(const std::string& group, std::vector<OutboxMail> mails);
    // The staged mails of the group go into the outbox. Throws FileError; what did not go stays
    // staged (open() publishes it, the group being committed).
    void publish(const std::string& group);
    // Removes a staged group; its attachments go back where they came from.
    void discard(const std::string& group);
    // A mail that waits for nothing: staged and published at once. Returns its id (empty for a
    // mail without recipients). Throws FileError.
    std::string add(OutboxMail mail);

    const std::vector<OutboxMail>& mails() const { return mails_; }
    bool empty() const { return mails_.empty(); }
    // The mail of that id; nullptr when it left. Valid until the outbox changes.
    OutboxMail* find(const std::string& id);
    // The first mail whose id comes after `id` (empty: the first of all).
    OutboxMail* firstAfter(const std::string& id);
    // A recipient may be tried now.
    bool anyDue(const DateTime& now) const;
    // Mails that a clock ahead of time stamped: one that came later than now counts its days from
    // now, and a recipient whose next attempt lies further off than the longest pause is due now.
    // Writes them to disk and returns a line for each mail changed. Throws FileError.
    std::vector<std::string> takeFutureAsNow(const DateTime& now);

    // Writes what became of the mail's recipients; a mail that nobody owes any more leaves the
    // outbox, and when nobody took it its attachments go back where they came from. Returns the
    // paths of the files kept that way. Throws FileError.
    std::vector<std::string> settle(const OutboxMail& mail);

    // The path of an attachment of a mail in the outbox.
    std::string filePath(const OutboxMail& mail, const OutboxFile& file) const;

private:
    std::string nextId();
    std::string mailFolder(const std::string& id) const;
    std::string stagingFolder(const std::string& group) const;
    void writeState(const std::string& folder, const OutboxMail& mail) const;
    std::vector<std::string> putBack(const std::string& folder, const OutboxMail& mail) const;
    void dropStaged(const std::string& group);
    // A link in the outbox folder's place would have the mails, their lists and addresses,
    // written (or removed) wherever it leads: refused as FileError before anything is done.
    void refuseLinkedFolder() const;
    void keepToWriters() const;
    bool folderIsLink() const;
    void removeFolder(const std::string& folder) const;

    std::string folder_;
    const BatchLog& log_;
    std::vector<OutboxMail> mails_;  // in the order of their ids
    long long lastNumber_ = 0;
};

}  // namespace klv::batch
