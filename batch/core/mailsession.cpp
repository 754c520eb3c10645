#include "batch/core/mailsession.h"

#include "batch/core/mailmessage.h"
#include "common/clock.h"
#include "platform/fs/paths.h"

#include <algorithm>

namespace klv::batch {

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
        log_.BatLog(std::string("-  ") + kSmtpNoAnswer);
        view_.setStatus(kSmtpNoAnswer);
        client_.abort();
        return;
    }
    --watchdog_;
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
        log_.BatLog("-  " + oneLine(client_.lastReply()));
        view_.setStatus(kMailError);
        client_.abort();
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
    for (const auto& [address, reply] : client_.refusedRecipients())
        log_.BatLog("-  A címzett elutasítva: " + address + " (" + oneLine(reply) + ")");
    if (error != 0) {
        // The mail stays queued for the next session; the others still go.
        log_.BatLog(std::string("RequestDone Rq=Mail Error=") + std::to_string(error));
        log_.BatLog("-  " + oneLine(client_.lastReply()));
        view_.setStatus(kMailError);
    } else {
        log_.BatLog("-  Levél feladása. A címzett: " + currentTo_);
        queue_.remove(current_.id);
        for (const std::string& file : current_.attachments)
            if (std::find(temporaryFiles_.begin(), temporaryFiles_.end(), file) == temporaryFiles_.end())
                temporaryFiles_.push_back(file);
        if (mailSent)
            mailSent(current_);
        if (options_.alarms && !alarmRan && costAlarms)
            costAlarms();
    }
    finishOrQuit();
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
    while (const MailEntry* next = queue_.firstFrom(nextEntry_)) {
        current_ = *next;
        nextEntry_ = current_.id + 1;
        currentTo_.clear();
        for (const std::string& r : current_.recipients)
            currentTo_ += (currentTo_.empty() ? "" : ", ") + oneLine(r);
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
            // It cannot go now; it stays queued, as a refused mail does.
            log_.BatLog(std::string(kMailError) + e.what());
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
    for (const std::string& file : temporaryFiles_)
        if (paths::fileExists(file))
            if (const FsResult removed = paths::removeFile(file); !removed)
                log_.BatLog("-  " + removed.error);
    temporaryFiles_.clear();
}

}  // namespace klv::batch
