#include "batch/core/mailsession.h"

#include "batch/core/mailmessage.h"
#include "common/clock.h"
#include "platform/fs/paths.h"

#include <algorithm>

namespace klv::batch {

namespace {

std::string joined(const std::vector<std::string>& items)
{
    std::string out;
    for (const std::string& item : items)
        out += (out.empty() ? "" : ", ") + oneLine(item);
    return out;
}

bool contains(const std::vector<std::string>& items, const std::string& item)
{
    return std::find(items.begin(), items.end(), item) != items.end();
}

}  // namespace

int64_t retryDueMs(int64_t nowMs, const DateTime& now, int minutes)
{
    return nowMs - now.time.msecs % 60000 + int64_t{minutes} * 60000;
}

MailSession::MailSession(MailQueue& queue, const BatchOptions& options, const BatchLog& log, BatchView& view,
                         QObject* parent)
    : QObject(parent), queue_(queue), options_(options), log_(log), view_(view)
{
    connect(&client_, &SmtpClient::requestDone, this, &MailSession::onRequestDone);
    connect(&client_, &SmtpClient::sessionConnected, this, [this] {
        view_.showResult("SMTP Connected");
        connected_ = true;
        sending_ = false;
    });
    connect(&client_, &SmtpClient::sessionClosed, this, [this] {
        view_.showResult("SMTP Closed");
        connected_ = false;
        sending_ = false;
        deferUnsent();
    });
    // An answer or a piece of a long mail that went out: the request is alive.
    connect(&client_, &SmtpClient::progress, this, [this] { watchdog_ = std::max(watchdog_, armed_); });
}

MailSession::~MailSession() { deleteTemporaryFiles(); }

void MailSession::SetupSmtp()
{
    SmtpServer server = client_.server();
    server.host = options_.smtpHost;
    server.port = std::atoi(options_.smtpPort.c_str());
    if (server.port <= 0 || server.port > 65535)
        server.port = 25;
    server.helloName = "KalvoBat";
    server.auth = options_.smtpAuth;
    if (options_.smtpAuth != SmtpAuth::None) {
        server.user = options_.smtpUser;
        server.password = options_.smtpPassword;
    }
    client_.setServer(server);
    sender_ = options_.smtpFrom;
    replyTo_ = options_.smtpReturn;
}

void MailSession::start()
{
    sending_ = true;
    firstMail_ = true;
    nextEntry_ = 0;
    sessionError_.clear();
    offered_.clear();
    const int64_t now = Clock::tickMs();
    for (const MailEntry& e : queue_.entries())
        if (e.notBeforeMs <= now)
            offered_.push_back(e.id);
    arm(kWatchdogShort);
    client_.connectToServer();
}

void MailSession::arm(int ticks)
{
    armed_ = closeAfter_ ? std::min(ticks, kWatchdogShort) : ticks;
    watchdog_ = armed_;
}

void MailSession::watchdogTick()
{
    if (!connected_ && !sending_)
        return;
    if (watchdog_ <= 0) {
        view_.setStatus(kSmtpNoAnswer);
        abandon(kSmtpNoAnswer);
        return;
    }
    --watchdog_;
}

void MailSession::abandon(const std::string& reason)
{
    log_.BatLog("-  " + reason);
    sessionError_ = reason;
    client_.abort();
}

void MailSession::onRequestDone(SmtpRequest request, int error)
{
    const std::string line =
        std::string("RequestDone Rq=") + smtpRequestName(request) + " Error=" + std::to_string(error);
    log_.BatLog(line);
    if (request == SmtpRequest::Mail) {
        mailDone(error);
        return;
    }
    if (error != 0) {
        log_.BatLog(line);
        view_.setStatus(kMailError);
        // The session's mails wait for a later one (deferUnsent, when it has closed).
        abandon(oneLine(client_.lastReply()));
        return;
    }
    switch (request) {
    case SmtpRequest::Connect:
        arm(kWatchdogShort);
        client_.hello();
        return;
    case SmtpRequest::Helo:
    case SmtpRequest::Ehlo:
        arm(kWatchdogShort);
        if (options_.smtpAuth != SmtpAuth::None)
            client_.authenticate();
        else
            finishOrQuit();
        return;
    case SmtpRequest::Auth:
        arm(kWatchdogShort);
        finishOrQuit();
        return;
    case SmtpRequest::Quit:
        view_.setStatus("Levelek elküldve...");
        return;
    default:
        return;
    }
}

void MailSession::mailDone(int error)
{
    arm(firstMail_ ? kWatchdogShort : kWatchdogLong);
    firstMail_ = false;
    const std::vector<RefusedRecipient> refused = client_.refusedRecipients();
    // The recipients refused for now may take the mail later; those refused for good never.
    std::vector<std::string> refusedForGood, refusedForNow;
    std::string forNowReply;
    for (const RefusedRecipient& r : refused) {
        log_.BatLog("-  A címzett elutasítva: " + r.address + " (" + oneLine(r.reply) + ")");
        if (isPermanentRefusal(r.code)) {
            refusedForGood.push_back(r.address);
        } else {
            refusedForNow.push_back(r.address);
            forNowReply = oneLine(r.reply);
        }
    }

    if (error == 0) {
        // Those who took it, apart from those who did not: a refusal for good is a failure of
        // the run, as it is for a mail that nobody took.
        std::vector<std::string> delivered;
        for (const std::string& r : current_.recipients)
            if (!contains(refusedForGood, oneLine(r)) && !contains(refusedForNow, oneLine(r)))
                delivered.push_back(r);
        log_.BatLog("-  Levél feladása. A címzett: " + joined(delivered));
        if (!refusedForGood.empty())
            log_.logError("-  Levél végleg elutasítva: " + joined(refusedForGood));
        queue_.remove(current_.id);
        for (const std::string& file : current_.attachments)
            if (!contains(temporaryFiles_, file))
                temporaryFiles_.push_back(file);
        if (!refusedForNow.empty()) {
            MailEntry again = current_;
            again.recipients = refusedForNow;
            again.jobId = -1;  // the job's list has gone out; its run is done
            retryLater(queue_.add(std::move(again)), forNowReply);
        }
        if (mailSent)
            mailSent(current_);
        if (options_.alarms && !alarmRan && costAlarms)
            costAlarms();
        finishOrQuit();
        return;
    }

    log_.BatLog(std::string("RequestDone Rq=Mail Error=") + std::to_string(error));
    view_.setStatus(kMailError);
    const std::string reply = oneLine(client_.lastReply());
    if (error >= kSmtpSocketError) {
        // The connection is gone: this mail and the session's others wait for a later session.
        retryLater(current_.id, reply);
        abandon(reply);
        return;
    }
    const bool everyRecipientRefused =
        client_.acceptedRecipients() == 0 && refused.size() == current_.recipients.size();
    std::vector<std::string> remaining;
    for (const std::string& r : current_.recipients)
        if (!contains(refusedForGood, oneLine(r)))
            remaining.push_back(r);
    const bool forGood = everyRecipientRefused ? refusedForNow.empty() : isPermanentRefusal(error);
    if (forGood || remaining.empty()) {
        // Where every recipient was refused, their lines above carry the server's words.
        giveUp(current_.id,
               "-  Levél végleg elutasítva: " + currentTo_ + (everyRecipientRefused ? "" : " (" + reply + ")"));
    } else {
        if (MailEntry* e = queue_.find(current_.id))
            e->recipients = remaining;
        retryLater(current_.id, reply);
    }
    finishOrQuit();
}

void MailSession::retryLater(int64_t id, const std::string& reason)
{
    MailEntry* e = queue_.find(id);
    if (!e)
        return;
    ++e->attempts;
    const std::string to = joined(e->recipients);
    if (e->attempts >= kMailAttempts) {
        giveUp(id,
               "-  Levél küldése feladva " + std::to_string(e->attempts) + " kísérlet után: " + to + " (" + reason
                   + ")");
        return;
    }
    const int minutes = kMailRetryMinutes[e->attempts - 1];
    e->notBeforeMs = retryDueMs(Clock::tickMs(), Clock::now(), minutes);
    log_.BatLog("-  Levél küldése később: " + to + " (" + reason + "), újabb kísérlet " + std::to_string(minutes)
                + " perc múlva");
}

void MailSession::giveUp(int64_t id, const std::string& line)
{
    const MailEntry* e = queue_.find(id);
    if (!e)
        return;
    const MailEntry failed = *e;
    queue_.remove(id);
    log_.logError(line);
    std::vector<std::string> kept;
    for (const std::string& file : failed.attachments)
        if (!contains(temporaryFiles_, file))
            kept.push_back(file);
    if (!kept.empty())
        log_.BatLog("-  A levél mellékletei megmaradnak: " + joined(kept));
    if (mailFailed)
        mailFailed(failed);
}

void MailSession::deferUnsent()
{
    const std::vector<int64_t> offered = std::move(offered_);
    offered_.clear();
    const std::string reason = sessionError_.empty() ? "a kapcsolat megszakadt" : sessionError_;
    const int64_t now = Clock::tickMs();
    for (const int64_t id : offered)
        if (const MailEntry* e = queue_.find(id); e && e->notBeforeMs <= now)
            retryLater(id, reason);
}

void MailSession::finishOrQuit()
{
    if (sendNextMail())
        return;
    arm(kWatchdogLong);
    client_.quit();
    alarmRan = false;
    deleteTemporaryFiles();
}

bool MailSession::sendNextMail()
{
    const int64_t now = Clock::tickMs();
    while (const MailEntry* next = queue_.firstFrom(nextEntry_)) {
        nextEntry_ = next->id + 1;
        if (next->notBeforeMs > now)
            continue;
        current_ = *next;
        if (std::find(offered_.begin(), offered_.end(), current_.id) == offered_.end())
            offered_.push_back(current_.id);
        currentTo_ = joined(current_.recipients);
        MailHeaders headers;
        headers.from = sender_;
        headers.replyTo = replyTo_;
        headers.to = current_.recipients;
        headers.subject = current_.subject.empty() ? options_.alarmSubject : current_.subject;
        SmtpMail mail;
        mail.sender = sender_;
        mail.recipients = current_.recipients;
        try {
            mail.message = buildMessage(headers, current_.body, current_.attachments, Clock::now());
        } catch (const std::exception& e) {
            // It cannot go now (an attachment unreadable); it is tried again later, as a mail
            // refused for now is.
            log_.BatLog(std::string(kMailError) + e.what());
            retryLater(current_.id, e.what());
            continue;
        }
        view_.setStatus("Levél küldése: " + currentTo_ + " cím(ek)re...");
        client_.mail(mail);
        return true;
    }
    return false;
}

void MailSession::deleteTemporaryFiles()
{
    std::vector<std::string> stillQueued;
    for (const std::string& file : temporaryFiles_) {
        // A mail that waits for its next attempt still carries it.
        if (queue_.attaches(file)) {
            stillQueued.push_back(file);
            continue;
        }
        if (paths::fileExists(file))
            if (const FsResult removed = paths::removeFile(file); !removed)
                log_.logError("-  " + removed.error);
    }
    temporaryFiles_ = std::move(stillQueued);
}

}  // namespace klv::batch
