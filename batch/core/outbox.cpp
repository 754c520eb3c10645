/*
 * Keeps the batch program's outgoing mails on disk, one numbered folder each, so that a run that
 * ends at any moment leaves nothing half sent and nothing sent twice. stage writes a group of
 * mails into a staging folder and moves their attachments in; publish renames them into the outbox
 * proper; open, at the next start, finishes or drops whatever a cut run left staged, then loads
 * the owed mails in id order. The sender reads mails() and dueAt, then hands each mail back to
 * settle, which either rewrites its state or removes it, putting unsent attachments back.
 * lastNumber_ is shared by all of these: each new folder takes the next number above any found on
 * disk.
 */
#include "batch/core/outbox.h"

#include "batch/core/mailmessage.h"
#include "common/clock.h"
#include "common/displaytext.h"
#include "platform/fs/filecontent.h"
#include "platform/fs/fswords.h"
#include "platform/fs/paths.h"
#include "platform/ini/inifile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <set>

namespace klv::batch {

namespace fs = std::filesystem;

namespace {

// Names inside each mail folder (state, body, attachments) and, for staging, inside the outbox
// folder.
constexpr const char* kStateFile = "mail.ini";
constexpr const char* kBodyFile = "body.txt";
constexpr const char* kFilesFolder = "files/";
constexpr const char* kStagingFolder = "staging/";
// Attachments of a mail nobody took whose own folder would not have them back.
constexpr const char* kKeptFolder = "kept/";
// The group of a mail that waits for nothing (add): once staged whole, it is sent.
constexpr std::string_view kOwnGroup = "mail-";

// The word kept in mail.ini for a kind; loadMail reads it back through kindOf.
const char* kindName(MailKind kind)
{
    switch (kind) {
    case MailKind::Job:
        return "job";
    case MailKind::Alarm:
        return "alarm";
    case MailKind::Log:
        break;
    }
    return "log";
}

// The reverse of kindName: "alarm" gives MailKind::Alarm, and a word none of the three kinds gives
// yields nullopt, which loadMail reports as an unknown kind.
std::optional<MailKind> kindOf(const std::string& name)
{
    for (MailKind k : {MailKind::Job, MailKind::Alarm, MailKind::Log})
        if (name == kindName(k))
            return k;
    return std::nullopt;
}

// The word kept in mail.ini for a recipient's state; stateOf reads it back.
const char* stateName(OutboxRecipient::State state)
{
    switch (state) {
    case OutboxRecipient::State::Took:
        return "took";
    case OutboxRecipient::State::Refused:
        return "refused";
    case OutboxRecipient::State::Owed:
        break;
    }
    return "owed";
}

// The reverse of stateName; an unknown word gives nullopt, so loadMail rejects the recipient
// rather than guessing a state.
std::optional<OutboxRecipient::State> stateOf(const std::string& name)
{
    using S = OutboxRecipient::State;
    for (S s : {S::Owed, S::Took, S::Refused})
        if (name == stateName(s))
            return s;
    return std::nullopt;
}

// A number the outbox may have given: digits, no more than a long long holds.
bool isMailNumber(const std::string& name)
{
    // At most 18 digits, so std::stoll cannot overflow: the largest long long has 19 digits.
    return !name.empty() && name.size() <= 18
        && std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The number of a mail that a name in the outbox belongs to: a mail's folder ("0000000007") or
// an attachment kept aside ("0000000007-list.xls"); 0 for anything else.
long long mailNumberOf(const std::string& name)
{
    // Without a '-' find gives npos and the whole name is tested, so "0000000007" and
    // "0000000007-list.xls" both give 7, while "staging" and "kept" give 0.
    const std::string number = name.substr(0, name.find('-'));
    return isMailNumber(number) ? std::stoll(number) : 0;
}

// The names of the folder's subfolders, sorted; a missing or unreadable folder gives an empty list
// instead of an error, which lets open walk staging/ and kept/ before they exist.
std::vector<std::string> subfolders(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_directory(ec))
            names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Every entry name, files included, unsorted; like subfolders it is empty for a missing folder.
std::vector<std::string> entryNames(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        names.push_back(it->path().filename().string());
    return names;
}

// One "key=value" line; the value goes through oneLine so a subject or reply cannot break the ini
// layout.
std::string line(const std::string& key, const std::string& value) { return key + "=" + oneLine(value) + "\n"; }

// The text of mail.ini: a [MAIL] section with numbered File/Origin keys, then one [TOn] section
// per recipient counting from 1; a mail with two attachments and one recipient has File1, File2
// and [TO1]. Unset dates are written empty, which loadMail reads back as unset.
std::string stateText(const OutboxMail& mail)
{
    std::string text = "[MAIL]\n" + line("Kind", kindName(mail.kind)) + line("Job", std::to_string(mail.jobId))
        + line("Subject", mail.subject) + line("Queued", mail.queued.isValid() ? mail.queued.toIso() : std::string())
        + line("Files", std::to_string(mail.attachments.size()));
    for (size_t i = 0; i < mail.attachments.size(); ++i) {
        const std::string n = std::to_string(i + 1);
        text += line("File" + n, mail.attachments[i].name) + line("Origin" + n, mail.attachments[i].origin);
    }
    text += line("To", std::to_string(mail.recipients.size()));
    for (size_t i = 0; i < mail.recipients.size(); ++i) {
        const OutboxRecipient& r = mail.recipients[i];
        text += "\n[TO" + std::to_string(i + 1) + "]\n" + line("Address", r.address) + line("State", stateName(r.state))
            + line("Attempts", std::to_string(r.attempts))
            + line("NotBefore", r.notBefore.isValid() ? r.notBefore.toIso() : std::string()) + line("Reply", r.reply);
    }
    return text;
}

// The mail in folder (which ends in "/"), or why it cannot be read.
std::optional<OutboxMail> loadMail(const std::string& folder, const std::string& id, std::string& error)
{
    // Any read error, a missing file included, fails the whole mail.
    const IniFile ini(folder + kStateFile);
    if (!ini.readError().empty()) {
        error = ini.readError();
        return std::nullopt;
    }
    OutboxMail mail;
    mail.id = id;
    const auto kind = kindOf(ini.readString("MAIL", "Kind"));
    if (!kind) {
        error = std::string(kStateFile) + ": unknown kind of mail";
        return std::nullopt;
    }
    mail.kind = *kind;
    // A missing Job key gives -1, the same as a mail that belongs to no job.
    mail.jobId = ini.readInteger("MAIL", "Job", -1);
    mail.subject = ini.readString("MAIL", "Subject");
    // A mail of an earlier version, which did not say when it came: its days start now.
    mail.queued = DateTime::fromIso(ini.readString("MAIL", "Queued")).value_or(Clock::now());
    // Files and To are counts; each index from 1 to the count must have its keys, so Files=2 reads
    // File1/Origin1 and File2/Origin2.
    const int files = ini.readInteger("MAIL", "Files", 0);
    for (int i = 1; i <= files; ++i) {
        const std::string n = std::to_string(i);
        OutboxFile file{ini.readString("MAIL", "File" + n), ini.readString("MAIL", "Origin" + n)};
        // The stored name is joined to the files/ folder later, so a name isPlainName rejects
        // fails the mail instead of reaching outside that folder.
        if (!paths::isPlainName(file.name)) {
            error = "attachment " + n + " has no valid name";
            return std::nullopt;
        }
        mail.attachments.push_back(std::move(file));
    }
    const int count = ini.readInteger("MAIL", "To", 0);
    for (int i = 1; i <= count; ++i) {
        const std::string section = "TO" + std::to_string(i);
        OutboxRecipient r;
        r.address = ini.readString(section, "Address");
        const auto state = stateOf(ini.readString(section, "State"));
        if (r.address.empty() || !state) {
            error = "recipient " + std::to_string(i) + " cannot be read";
            return std::nullopt;
        }
        r.state = *state;
        // A negative count in the file is taken as no failed attempts.
        r.attempts = std::max(0, ini.readInteger(section, "Attempts", 0));
        // An unreadable NotBefore becomes an unset date, which dueAt treats as due at once.
        r.notBefore = DateTime::fromIso(ini.readString(section, "NotBefore")).value_or(DateTime{});
        r.reply = ini.readString(section, "Reply");
        mail.recipients.push_back(std::move(r));
    }
    // A mail with nobody to send to is unreadable, not empty: open logs it and leaves it on disk.
    if (mail.recipients.empty()) {
        error = "no recipient";
        return std::nullopt;
    }
    // The body must exist; a missing body.txt and a failed read give different errors.
    const FileRead body = readFileBytes(folder + kBodyFile);
    if (!body.exists || !body.result) {
        error = body.exists ? body.result.error : std::string(kBodyFile) + " is missing";
        return std::nullopt;
    }
    mail.body = body.bytes;
    return mail;
}

}  // namespace

// Only an owed recipient can be due; took and refused ones never are.
bool OutboxRecipient::dueAt(const DateTime& now) const
{
    if (state != State::Owed)
        return false;
    // A next attempt further off than the longest pause was set by a clock that has gone back
    // since: it would keep the mail far too long.
    const int longest = kMailRetryMinutes[std::size(kMailRetryMinutes) - 1];
    // With the longest pause of 60 minutes and now 12:00, an unset notBefore or 11:59 is due,
    // 12:30 is not, and 13:05 (past 13:01) is due at once as a date set by a clock that later went
    // back.
    return !notBefore.isValid() || notBefore <= now || notBefore > now.addSeconds(int64_t{longest + 1} * 60);
}

// Each address becomes an owed recipient with no attempts and no notBefore, so every one is due at
// once; queued stays unset until stage stamps it.
OutboxMail::OutboxMail(MailKind mailKind, const std::vector<std::string>& to, std::string mailSubject,
                       std::string mailBody)
    : kind(mailKind), subject(std::move(mailSubject)), body(std::move(mailBody))
{
    for (const std::string& a : to) {
        OutboxRecipient r;
        r.address = a;
        recipients.push_back(std::move(r));
    }
}

// True while any recipient is neither took nor refused; settle and open remove a mail once this is
// false.
bool OutboxMail::owed() const
{
    return std::any_of(recipients.begin(), recipients.end(),
                       [](const OutboxRecipient& r) { return r.state == OutboxRecipient::State::Owed; });
}

bool OutboxMail::anyTook() const
{
    return std::any_of(recipients.begin(), recipients.end(),
                       [](const OutboxRecipient& r) { return r.state == OutboxRecipient::State::Took; });
}

bool OutboxMail::dueAt(const DateTime& now) const
{
    return std::any_of(recipients.begin(), recipients.end(), [&](const OutboxRecipient& r) { return r.dueAt(now); });
}

std::vector<std::string> OutboxMail::addresses() const
{
    std::vector<std::string> out;
    for (const OutboxRecipient& r : recipients)
        out.push_back(r.address);
    return out;
}

std::vector<std::string> OutboxMail::owedAddresses() const
{
    std::vector<std::string> out;
    for (const OutboxRecipient& r : recipients)
        if (r.state == OutboxRecipient::State::Owed)
            out.push_back(r.address);
    return out;
}

bool OutboxMail::expiredAt(const DateTime& now) const
{
    // A mail queued Monday 10:00 is expired from Saturday 10:00 on; one without a valid queued
    // time never expires.
    return queued.isValid() && queued.addSeconds(int64_t{kMailLifetimeDays} * 86400) <= now;
}

std::vector<std::string> OutboxMail::dueAddresses(const DateTime& now) const
{
    std::vector<std::string> out;
    for (const OutboxRecipient& r : recipients)
        if (r.dueAt(now))
            out.push_back(r.address);
    return out;
}

// The pause is picked by the failed count clamped to 1..4: attempts 0 or 1 wait 1 minute, 2 wait
// 4, 3 wait 16, and 4 or more wait 60.
DateTime nextAttemptAfter(const DateTime& failedAt, int attempts)
{
    const int last = static_cast<int>(std::size(kMailRetryMinutes));
    const int minutes = kMailRetryMinutes[std::clamp(attempts, 1, last) - 1];
    // Seconds are dropped before adding, so a second failure at 10:17:42 gives 10:21:00, not
    // 10:21:42.
    const DateTime minuteStart{failedAt.date, Time::fromHms(failedAt.time.hour(), failedAt.time.minute(), 0)};
    return minuteStart.addSeconds(int64_t{minutes} * 60);
}

std::string outboxFolderPath(const std::string& programPath) { return programPath + ".outbox/"; }

// The trailing slash lets every path here be made by plain concatenation, folder_ + id + "/".
Outbox::Outbox(std::string folder, const BatchLog& log) : folder_(paths::withTrailingSlash(folder)), log_(log) {}

void Outbox::keepToWriters() const
{
    // The mails hold lists of calls and addresses: for those who may write the program folder
    // (its owner, or the group that shares the installation) and nobody else. An outbox of an
    // earlier version (its owner's alone, or open to readers) gets that mode, and so does what
    // this user made in it, so that each user of the group sends and settles every mail.
    const std::string top(folder_, 0, folder_.find_last_not_of('/') + 1);
    struct stat st {};
    struct stat parent {};
    // Only a real folder this user owns is touched, since chmod of another user's files would
    // fail; the parent's stat decides the mode.
    if (::lstat(top.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()
        || ::stat(folderOfPath(top).c_str(), &parent) != 0)
        return;
    const unsigned wanted = madeFolderMode(parent, MadeFor::Writers);
    // The permission bits, setgid and sticky included, already match: nothing below runs, so a
    // normal start costs one stat.
    if ((st.st_mode & 07777) == wanted)
        return;
    if (::chmod(top.c_str(), wanted) != 0) {
        log_.logError("-  " + top + ": " + std::strerror(errno));
        return;
    }
    std::error_code ec;
    // Each entry this user owns gets the mode its own parent gives, folders and regular files
    // apart; links and other users' entries are left alone, and failures are ignored as the top
    // folder already has its mode.
    for (auto it = fs::recursive_directory_iterator(top, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        const std::string path = it->path().string();
        struct stat entry {};
        struct stat in {};
        if (::lstat(path.c_str(), &entry) != 0 || entry.st_uid != ::geteuid()
            || ::stat(folderOfPath(path).c_str(), &in) != 0)
            continue;
        if (S_ISDIR(entry.st_mode))
            static_cast<void>(::chmod(path.c_str(), madeFolderMode(in, MadeFor::Writers)));
        else if (S_ISREG(entry.st_mode))
            static_cast<void>(::chmod(path.c_str(), madeFileMode(in, MadeFor::Writers)));
    }
}

bool Outbox::folderIsLink() const
{
    struct stat named {};
    // Tested on the name without its trailing slash, for the same reason as in keepToWriters.
    return ::lstat(std::string(folder_, 0, folder_.find_last_not_of('/') + 1).c_str(), &named) == 0
        && S_ISLNK(named.st_mode);
}

void Outbox::refuseLinkedFolder() const
{
    if (folderIsLink())
        throw FileError(folder_ + ": " + fsText("@cIsLink"));
}

std::string Outbox::mailFolder(const std::string& id) const { return folder_ + id + "/"; }

std::string Outbox::stagingFolder(const std::string& group) const { return folder_ + kStagingFolder + group + "/"; }

std::string Outbox::filePath(const OutboxMail& mail, const OutboxFile& file) const
{
    return mailFolder(mail.id) + kFilesFolder + file.name;
}

// Numbers are zero-padded to ten digits, so 7 becomes "0000000007" and ids compare as strings in
// the order they were given.
std::string Outbox::nextId()
{
    char id[32];
    std::snprintf(id, sizeof id, "%010lld", ++lastNumber_);
    return id;
}

// The order matters: the folder must exist and be checked before anything is read, every number on
// disk must be known before a staged group is published, and staged groups must move in before the
// mail folders are loaded.
void Outbox::open(const std::function<bool(const std::string& group)>& committed)
{
    // open can run again on the same object; it reloads from disk rather than adding to what it
    // held.
    mails_.clear();
    if (const FsResult made = paths::ensureFolder(folder_, MadeFor::Writers); !made)
        throw FileError(made.error);
    refuseLinkedFolder();
    keepToWriters();
    std::error_code ec;

    // Numbers already given, so that no new mail meets an old folder or the kept attachments of
    // one: those of a later mail of the same number and name could not be kept beside them.
    for (const std::string& name : subfolders(folder_))
        if (isMailNumber(name))
            lastNumber_ = std::max(lastNumber_, std::stoll(name));
    // Staged mails already hold their numbers; a new mail taking one of them would collide when
    // the group is published.
    for (const std::string& group : subfolders(folder_ + kStagingFolder))
        for (const std::string& name : subfolders(stagingFolder(group)))
            if (isMailNumber(name))
                lastNumber_ = std::max(lastNumber_, std::stoll(name));
    // kept/ holds files named "<number>-<name>", so a number stays taken while any of its
    // attachments is kept, even after its mail folder is gone.
    for (const std::string& name : entryNames(folder_ + kKeptFolder))
        lastNumber_ = std::max(lastNumber_, mailNumberOf(name));

    for (const std::string& group : subfolders(folder_ + kStagingFolder)) {
        // A group made by add waits for no work and is always published; other groups ask
        // committed.
        bool publishIt = group.starts_with(kOwnGroup);
        try {
            publishIt = publishIt || (committed && committed(group));
        } catch (const std::exception& e) {
            // Not known whether its work was recorded: it stays staged for a later start.
            log_.logError("-  Kimenő postafiók, " + group + ": " + e.what());
            continue;
        }
        // committed said the work was not recorded: the mails are dropped and their attachments
        // put back, for the work to be done again.
        if (!publishIt) {
            dropStaged(group);
            continue;
        }
        // A rename that fails is logged and the mail stays staged; remove then fails on the
        // non-empty folder, so the group is tried again at the next start.
        for (const std::string& id : subfolders(stagingFolder(group))) {
            fs::rename(stagingFolder(group) + id, mailFolder(id), ec);
            if (ec)
                log_.logError("-  Kimenő postafiók: " + stagingFolder(group) + id + ": " + ec.message());
        }
        fs::remove(stagingFolder(group), ec);
    }

    // subfolders sorts, so mails_ is filled in id order, as find and firstAfter expect.
    for (const std::string& id : subfolders(folder_)) {
        if (!isMailNumber(id))
            continue;
        const std::string folder = mailFolder(id);
        // settle removes mail.ini first, so a folder without it is a mail that was leaving: the
        // rest of it goes.
        if (!paths::fileExists(folder + kStateFile)) {
            // A mail whose leaving was cut short.
            removeFolder(folder);
            continue;
        }
        std::string error;
        std::optional<OutboxMail> mail = loadMail(folder, id, error);
        if (!mail) {
            log_.logError("-  A kimenő postafiók levele nem olvasható: " + folder + " (" + error + ")");
            continue;
        }
        // A mail nobody owes has nothing more to send, and its folder goes.
        if (!mail->owed()) {
            removeFolder(folder);
            continue;
        }
        mails_.push_back(std::move(*mail));
    }
    // One log line lists, mail by mail, the addresses still owed.
    if (!mails_.empty()) {
        std::vector<std::string> to;
        for (const OutboxMail& m : mails_)
            to.push_back(addressList(m.owedAddresses()));
        log_.BatLog("-  A kimenő postafiókban " + std::to_string(mails_.size()) + " levél vár: " + addressList(to));
    }
}

// Every file of every mail is moved in, then body.txt, then mail.ini last, so a staged folder that
// loadMail can read is a complete mail.
std::vector<std::string> Outbox::stage(const std::string& group, std::vector<OutboxMail> mails)
{
    refuseLinkedFolder();
    std::vector<std::string> ids;
    // A group left by an earlier attempt is dropped, its attachments put back, before the new one
    // reuses the name.
    if (paths::folderExists(stagingFolder(group)))
        dropStaged(group);
    // The files moved in so far, to give back when the group cannot be written whole.
    std::vector<std::pair<std::string, std::string>> moved;
    try {
        for (OutboxMail& mail : mails) {
            // A mail without recipients gets no id and no folder, and its attachments are not
            // moved.
            if (mail.recipients.empty())
                continue;
            ids.push_back(nextId());
            // A mail already queued keeps its time, so its five days do not restart when it is
            // staged again.
            if (!mail.queued.isValid())
                mail.queued = Clock::now();
            const std::string folder = stagingFolder(group) + ids.back() + "/";
            if (const FsResult made = paths::ensureFolder(folder + kFilesFolder, MadeFor::Writers); !made)
                throw FileError(made.error);
            std::set<std::string> names;
            for (OutboxFile& file : mail.attachments) {
                // Only the origin's file name is kept, so two attachments named "list.xls" from
                // different folders in one mail are refused rather than one replacing the other.
                file.name = fs::path(file.origin).filename().string();
                if (!paths::isPlainName(file.name) || !names.insert(file.name).second)
                    throw FileError("Két azonos nevű melléklet egy levélben: " + file.origin);
                const std::string target = folder + kFilesFolder + file.name;
                if (const FsResult in = moveFileReplacing(file.origin, target); !in)
                    throw FileError(in.error);
                moved.emplace_back(target, file.origin);
            }
            if (const FsResult written = writeFileAtomic(folder + kBodyFile, mail.body, MadeFor::Writers); !written)
                throw FileError(written.error);
            writeState(folder, mail);
        }
    } catch (...) {
        // Each file moved in goes back to its origin before the group folder is removed; a file
        // that cannot go back is logged and goes with the folder. The numbers given stay used.
        for (const auto& [target, origin] : moved)
            if (const FsResult back = paths::renameFile(target, origin); !back)
                log_.logError("-  " + back.error);
        removeFolder(stagingFolder(group));
        throw;
    }
    return ids;
}

void Outbox::publish(const std::string& group)
{
    refuseLinkedFolder();
    const std::string staged = stagingFolder(group);
    // Nothing staged under that name (add for a mail without recipients) is not an error.
    if (!paths::folderExists(staged))
        return;
    for (const std::string& id : subfolders(staged)) {
        std::error_code ec;
        fs::rename(staged + id, mailFolder(id), ec);
        // Mails moved before this one stay in the outbox and in mails_; the rest stay staged for
        // open to publish.
        if (ec)
            throw FileError(fsText("@cMove", {staged + id, mailFolder(id)}) + ": " + ec.message());
        std::string error;
        // Read back from its new place: the mail in mails_ is what the disk holds, with its id and
        // file names.
        std::optional<OutboxMail> mail = loadMail(mailFolder(id), id, error);
        if (!mail) {
            log_.logError("-  A kimenő postafiók levele nem olvasható: " + mailFolder(id) + " (" + error + ")");
            continue;
        }
        log_.BatLog("-  Levél a kimenő postafiókban (" + id + "): " + addressList(mail->addresses()));
        mails_.push_back(std::move(*mail));
    }
    std::error_code ec;
    // Removes the group folder only once it is empty.
    fs::remove(staged, ec);
    // A group staged before another but published after it brings smaller ids: ids 5 and 6
    // published after 7 must be sorted before it.
    std::sort(mails_.begin(), mails_.end(), [](const OutboxMail& a, const OutboxMail& b) { return a.id < b.id; });
}

void Outbox::discard(const std::string& group) { dropStaged(group); }

std::string Outbox::add(OutboxMail mail)
{
    refuseLinkedFolder();
    // The group is named by the number its mail will take, so no other own group shares the name.
    const std::string group = std::string(kOwnGroup) + std::to_string(lastNumber_ + 1);
    std::vector<OutboxMail> one;
    one.push_back(std::move(mail));
    const std::vector<std::string> ids = stage(group, std::move(one));
    publish(group);
    return ids.empty() ? std::string() : ids.front();
}

OutboxMail* Outbox::find(const std::string& id)
{
    // A linear search; the pointer is into mails_ and dies when publish, settle or open change it.
    const auto it = std::find_if(mails_.begin(), mails_.end(), [&](const OutboxMail& m) { return m.id == id; });
    return it == mails_.end() ? nullptr : &*it;
}

OutboxMail* Outbox::firstAfter(const std::string& id)
{
    // mails_ is in id order, so this gives the next mail by id; any id is greater than "", so an
    // empty id gives the first mail.
    const auto it = std::find_if(mails_.begin(), mails_.end(), [&](const OutboxMail& m) { return m.id > id; });
    return it == mails_.end() ? nullptr : &*it;
}

bool Outbox::anyDue(const DateTime& now) const
{
    return std::any_of(mails_.begin(), mails_.end(), [&](const OutboxMail& m) { return m.dueAt(now); });
}

std::vector<std::string> Outbox::settle(const OutboxMail& given)
{
    refuseLinkedFolder();
    const OutboxMail mail = given;  // given may be the outbox's own entry, which goes below
    const std::string folder = mailFolder(mail.id);
    // A mail still owed is only rewritten, on disk and in mails_, and stays.
    if (mail.owed()) {
        writeState(folder, mail);
        if (OutboxMail* own = find(mail.id))
            *own = mail;
        return {};
    }
    // If any recipient took the mail, its attachments went out with it and are removed with the
    // folder; otherwise they go back.
    const std::vector<std::string> kept = mail.anyTook() ? std::vector<std::string>{} : putBack(folder, mail);
    // Without its state file the folder is nothing to send: what stays of it after a cut goes at
    // the next start.
    if (const FsResult gone = paths::removeFile(folder + kStateFile); !gone)
        throw FileError(gone.error);
    mails_.erase(std::remove_if(mails_.begin(), mails_.end(), [&](const OutboxMail& m) { return m.id == mail.id; }),
                 mails_.end());
    // A failed removal is only logged: without mail.ini the folder is cleared at the next start.
    removeFolder(folder);
    return kept;
}

std::vector<std::string> Outbox::takeFutureAsNow(const DateTime& now)
{
    refuseLinkedFolder();
    const int longest = kMailRetryMinutes[std::size(kMailRetryMinutes) - 1];
    // With a 60-minute longest pause and now 12:00, a notBefore after 13:01 can only come from a
    // clock that went back.
    const DateTime farthest = now.addSeconds(int64_t{longest + 1} * 60);
    std::vector<std::string> lines;
    for (OutboxMail& mail : mails_) {
        std::string said;
        // The first reason found is the one the log line gives; a future queued time is checked
        // before the recipients.
        if (mail.queued.isValid() && mail.queued > now) {
            said = "a kimenő postafiókba " + DateTimeToStr(mail.queued) + " időponttal került, az óra szerint később";
            mail.queued = now;
        }
        for (OutboxRecipient& r : mail.recipients)
            if (r.state == OutboxRecipient::State::Owed && r.notBefore.isValid() && r.notBefore > farthest) {
                if (said.empty())
                    said = "következő kísérlete " + DateTimeToStr(r.notBefore) + " időpontra szólt";
                r.notBefore = DateTime{};
            }
        if (said.empty())
            continue;
        // Only a changed mail is written, each through writeState, which throws on the first
        // failure.
        writeState(mailFolder(mail.id), mail);
        lines.push_back("-  A levél (címzett: " + addressList(mail.owedAddresses()) + ") " + said
                        + "; most esedékes, napjai mostantól számítanak.");
    }
    return lines;
}

void Outbox::writeState(const std::string& folder, const OutboxMail& mail) const
{
    // Written through writeFileAtomic, so a run cut during the write leaves the earlier mail.ini
    // and not half of one.
    if (const FsResult written = writeFileAtomic(folder + kStateFile, stateText(mail), MadeFor::Writers); !written)
        throw FileError(written.error);
}

// Returns the paths where the attachments now are, origins or kept/ entries; a file that could not
// be moved is logged and left out.
std::vector<std::string> Outbox::putBack(const std::string& folder, const OutboxMail& mail) const
{
    std::vector<std::string> kept;
    for (const OutboxFile& file : mail.attachments) {
        const std::string path = folder + kFilesFolder + file.name;
        // A file already missing, as after an earlier putBack cut short, is skipped.
        if (!paths::fileExists(path))
            continue;
        if (!file.origin.empty() && paths::renameFile(path, file.origin)) {
            kept.push_back(file.origin);
            continue;
        }
        // Its place is taken or gone: it stays beside the outbox, under the mail's number.
        const std::string aside = folder_ + kKeptFolder + mail.id + "-" + file.name;
        // kept/ is made only when a file needs it.
        if (const FsResult made = paths::ensureFolder(folder_ + kKeptFolder, MadeFor::Writers); !made) {
            log_.logError("-  " + made.error);
            continue;
        }
        // The name "0000000007-list.xls" lets open's mailNumberOf keep number 7 from being given
        // again.
        if (const FsResult moved = paths::renameFile(path, aside); moved)
            kept.push_back(aside);
        else
            log_.logError("-  " + moved.error);
    }
    return kept;
}

void Outbox::dropStaged(const std::string& group)
{
    // Nothing was staged through a link (stage refuses it), and nothing is removed through one.
    if (folderIsLink())
        return;
    const std::string staged = stagingFolder(group);
    std::string error;
    for (const std::string& id : subfolders(staged)) {
        // Each staged mail is loaded only to learn its attachments; a mail that cannot be read
        // keeps them, and they go with the group folder.
        if (std::optional<OutboxMail> mail = loadMail(staged + id + "/", id, error))
            putBack(staged + id + "/", *mail);
    }
    removeFolder(staged);
}

void Outbox::removeFolder(const std::string& folder) const
{
    std::error_code ec;
    // Errors are logged, not thrown, so cleanup never stops open or settle.
    fs::remove_all(folder, ec);
    if (ec)
        log_.logError("-  " + fsText("@cDelete", {folder}) + ": " + ec.message());
}

}  // namespace klv::batch
