/*
 * Drives one SMTP session over the outbox as a Qt object. start connects; each finished request
 * reaches onRequestDone, which issues the next step (greeting, optional authentication, one mail
 * after another, quit), and mailDone records every recipient's outcome before sendNextMail picks
 * the next mail. A tick-counted watchdog and a steady-clock deadline abandon a session that stalls
 * or runs past its limit. Mails offered in a session but not answered by the time it closes are
 * failed for now by deferUnsent, and every change is saved through the outbox's settle. start
 * resets the shared state: offered_, finished_, lastTried_ and sessionError_.
 */
#include "batch/core/mailsession.h"

#include "batch/core/mailmessage.h"
#include "common/clock.h"
#include "common/displaytext.h"
#include "common/textreplace.h"
#include "platform/fs/paths.h"

#include <algorithm>
#include <map>

namespace klv::batch {

namespace {

bool contains(const std::vector<std::string>& items, const std::string& item)
{
    return std::find(items.begin(), items.end(), item) != items.end();
}

OutboxRecipient* recipient(OutboxMail& mail, const std::string& address)
{
    // Only recipients still owed the mail are found, so an address already settled as Took or
    // Refused is passed over by both mailDone and failedForNow.
    for (OutboxRecipient& r : mail.recipients)
        if (r.state == OutboxRecipient::State::Owed && r.address == address)
            return &r;
    return nullptr;
}

}  // namespace

MailSession::MailSession(Outbox& outbox, const BatchOptions& options, const BatchLog& log, BatchView& view,
                         QObject* parent)
    : QObject(parent), outbox_(outbox), options_(options), log_(log), view_(view)
{
    // Every finished request comes back through onRequestDone, which chooses the next step.
    connect(&client_, &SmtpClient::requestDone, this, &MailSession::onRequestDone);
    connect(&client_, &SmtpClient::sessionConnected, this, [this] {
        view_.showResult("SMTP Connected");
        connected_ = true;
        // Once connected, connected_ alone keeps the watchdog running; sending_ only covers the
        // time before the connection.
        sending_ = false;
    });
    connect(&client_, &SmtpClient::sessionClosed, this, [this] {
        view_.showResult("SMTP Closed");
        connected_ = false;
        sending_ = false;
        // Every close, whether by quit, abort or the server, defers the offered mails that got no
        // answer.
        deferUnsent();
    });
    // An answer or a piece of a long mail that went out: the request is alive.
    connect(&client_, &SmtpClient::progress, this, [this] {
        // Only a step armed with restartsWithBytes has its deadline pushed back; watchdog_ and
        // answerBy_ are raised to a full armed_ period from now and never lowered.
        if (restartsWithBytes_) {
            watchdog_ = std::max(watchdog_, armed_);
            answerBy_ = std::max(answerBy_, std::chrono::steady_clock::now() + armed_ * kTick);
        }
        checkClock();
    });
}

MailSession::~MailSession() = default;

void MailSession::SetupSmtp()
{
    SmtpServer server = client_.server();
    server.host = options_.smtpHost;
    // A port that is none is never replaced by another one: the session says so instead.
    server.port = smtpPortNumber(options_.smtpPort).value_or(0);
    portText_ = options_.smtpPort;
    server.helloName = "KalvoBat";
    server.auth = options_.smtpAuth;
    // User and password are set only when authentication is on; otherwise the values already held
    // in client_.server() stay.
    if (options_.smtpAuth != SmtpAuth::None) {
        server.user = options_.smtpUser;
        server.password = options_.smtpPassword;
    }
    client_.setServer(server);
    sender_ = options_.smtpFrom;
    replyTo_ = options_.smtpReturn;
}

std::string MailSession::serverName() const
{
    const SmtpServer& s = client_.server();
    // With port 0 the typed port text is shown instead: host "mail" with port text "abc" gives
    // "mail:abc".
    return oneLine(s.host) + ":" + (s.port > 0 ? std::to_string(s.port) : oneLine(portText_));
}

void MailSession::start()
{
    sending_ = true;
    firstMail_ = true;
    // Clearing lastTried_ restarts sendNextMail's walk through the outbox.
    lastTried_.clear();
    sessionError_.clear();
    offered_.clear();
    finished_.clear();
    const DateTime now = Clock::now();
    try {
        // Each line returned is logged; a failure here is logged as an error and the session still
        // goes on.
        for (const std::string& line : outbox_.takeFutureAsNow(now))
            log_.BatLog(line);
    } catch (const std::exception& e) {
        log_.logError("-  Kimenő postafiók: " + std::string(e.what()));
    }
    // offered_ starts with every mail due now, so deferUnsent can postpone them all if the session
    // never gets to send.
    for (const OutboxMail& m : outbox_.mails())
        if (!dueOf(m, now).empty())
            offered_.push_back(m.id);
    // Without a usable port no connection is tried; the due mails are deferred with the port error
    // as reason, taken from sessionError_.
    if (client_.server().port <= 0) {
        const std::string error = "Hibás SMTP port: " + serverName() + " (1 és 65535 között lehet)";
        log_.logError("-  " + error);
        view_.setStatus(kMailError);
        sessionError_ = error;
        sending_ = false;
        deferUnsent();
        return;
    }
    sessionTicks_ = 0;
    sessionStarted_ = std::chrono::steady_clock::now();
    // When closeAfter_ is set, the greeting gets its own first period.
    arm(closeAfter_ ? kWatchdogCloseAfterGreeting : kWatchdogShort, false);
    client_.connectToServer();
}

std::vector<std::string> MailSession::dueOf(const OutboxMail& mail, const DateTime& now) const
{
    return closeAfter_ ? mail.owedAddresses() : mail.dueAddresses(now);
}

void MailSession::arm(int ticks, bool restartsWithBytes)
{
    // While closeAfter_ is set every period is capped: arm(kWatchdogLong) then arms only
    // kWatchdogShort ticks.
    armed_ = closeAfter_ ? std::min(ticks, kWatchdogShort) : ticks;
    watchdog_ = armed_;
    // answerBy_ holds the same period on the steady clock, and checkClock compares against it on
    // every tick and every progress signal.
    answerBy_ = std::chrono::steady_clock::now() + armed_ * kTick;
    restartsWithBytes_ = restartsWithBytes;
}

void MailSession::watchdogTick()
{
    // Between sessions no tick is counted.
    if (!connected_ && !sending_)
        return;
    // The session limit counts ticks from start, whatever the requests do, and it is checked
    // before the per-request watchdog.
    if (++sessionTicks_ > sessionLimit()) {
        sessionOver();
        return;
    }
    if (watchdog_ <= 0) {
        noAnswer();
        return;
    }
    --watchdog_;
    checkClock();
}

void MailSession::checkClock()
{
    // aborting_ keeps a check made during abandon from starting a second abort.
    if ((!connected_ && !sending_) || aborting_)
        return;
    const auto now = std::chrono::steady_clock::now();
    if (now - sessionStarted_ > sessionLimit() * kTick)
        sessionOver();
    else if (now > answerBy_)
        noAnswer();
}

void MailSession::sessionOver()
{
    const std::string over = ReplaceAllStr(kSmtpSessionOver, "%1", std::to_string(sessionLimit() / 120));
    view_.setStatus(over);
    abandon(over);
}

void MailSession::noAnswer()
{
    view_.setStatus(kSmtpNoAnswer);
    abandon(kSmtpNoAnswer);
}

void MailSession::abandon(const std::string& reason)
{
    // The requests that the abort itself ends say no reason of their own.
    if (aborting_)
        return;
    log_.BatLog("-  " + reason);
    sessionError_ = reason;
    // aborting_ is set around client_.abort(), so the calls that abort triggers return early and
    // only the first reason is logged and kept.
    aborting_ = true;
    client_.abort();
    aborting_ = false;
}

void MailSession::onRequestDone(SmtpRequest request, int error)
{
    const std::string line =
        std::string("RequestDone Rq=") + smtpRequestName(request) + " Error=" + std::to_string(error);
    log_.BatLog(line);
    // A mail's answer goes to mailDone whatever its error, since recipients are judged there one
    // by one.
    if (request == SmtpRequest::Mail) {
        mailDone(error);
        return;
    }
    if (error != 0) {
        // Errors caused by the abort are ignored; abandon has already recorded the reason.
        if (aborting_)
            return;
        log_.BatLog(line);
        // A Connect failing with a socket-level error other than the protocol error is reported as
        // an unreachable server; any other failure shows the server and its last reply.
        view_.setStatus(kMailError);
        // The session's mails wait for a later one (deferUnsent, when it has closed).
        if (request == SmtpRequest::Connect && error >= kSmtpSocketError && error != kSmtpProtocolError)
            abandon("Az SMTP kiszolgáló nem érhető el (" + serverName() + "): " + oneLine(client_.lastReply()));
        else
            abandon(serverName() + ": " + oneLine(client_.lastReply()));
        return;
    }
    switch (request) {
    case SmtpRequest::Connect:
        // Each step re-arms the short watchdog before issuing its next request.
        arm(kWatchdogShort);
        client_.hello();
        return;
    case SmtpRequest::Helo:
    case SmtpRequest::Ehlo:
        arm(kWatchdogShort);
        // Authentication follows the greeting only when the options ask for it; otherwise the
        // first mail goes straight away.
        if (options_.smtpAuth != SmtpAuth::None)
            client_.authenticate();
        else
            finishOrQuit();
        return;
    case SmtpRequest::Auth:
        arm(kWatchdogShort);
        finishOrQuit();
        return;
    // Quit only sets a status; the close signal that follows runs deferUnsent.
    case SmtpRequest::Quit:
        view_.setStatus("Levelek elküldve...");
        return;
    default:
        return;
    }
}

void MailSession::mailDone(int error)
{
    // The next period is armed before the outcome is handled, because finishOrQuit below may send
    // the next mail or quit.
    arm(firstMail_ ? kWatchdogShort : kWatchdogLong);
    firstMail_ = false;
    // Marking the id finished keeps deferUnsent from failing this mail a second time after the
    // session closes.
    finished_.insert(currentId_);
    OutboxMail* found = outbox_.find(currentId_);
    // A mail gone from the outbox meanwhile has nothing to update, so the session just goes on.
    if (!found) {
        finishOrQuit();
        return;
    }
    OutboxMail& mail = *found;
    const std::string reply = oneLine(client_.lastReply());
    if (error != 0) {
        log_.BatLog(std::string("RequestDone Rq=Mail Error=") + std::to_string(error));
        view_.setStatus(kMailError);
    }
    if (error >= kSmtpSocketError) {
        // The connection is gone: this mail and the session's others wait for a later session.
        settle(mail, failedForNow(mail, currentTo_, aborting_ ? sessionError_ : reply));
        abandon(reply);
        return;
    }

    // Each recipient by its own answer; one the server accepted shares the mail's answer.
    const std::vector<RefusedRecipient> refused = client_.refusedRecipients();
    for (const RefusedRecipient& r : refused)
        log_.BatLog("-  A címzett elutasítva: " + r.address + " (" + oneLine(r.reply) + ")");
    std::vector<std::string> took, forGood, forNow;
    std::string forNowReply = reply;
    bool mailRefused = false;  // refused as a whole (its sender or its text), not per recipient
    // Say the mail goes to a@x and b@y, the server refuses b@y with a permanent code, and the mail
    // itself gets 0: a@x becomes Took, b@y becomes Refused with its own reply. An address without
    // its own refusal takes the mail's error code.
    for (const std::string& address : currentTo_) {
        const auto own = std::find_if(refused.begin(), refused.end(),
                                      [&](const RefusedRecipient& r) { return r.address == oneLine(address); });
        const int code = own != refused.end() ? own->code : error;
        OutboxRecipient* r = recipient(mail, address);
        // Recipients that were already settled are passed over.
        if (!r)
            continue;
        if (code == 0) {
            r->state = OutboxRecipient::State::Took;
            r->reply.clear();
            took.push_back(address);
        } else if (isPermanentRefusal(code)) {
            r->state = OutboxRecipient::State::Refused;
            r->reply = own != refused.end() ? oneLine(own->reply) : reply;
            forGood.push_back(address);
            // mailRefused is set only when a permanent refusal came from the mail's own answer, so
            // the log adds the server's reply only then.
            mailRefused = mailRefused || own == refused.end();
        } else {
            // For passing refusals, the last recipient's own reply, or else the mail's reply,
            // becomes the reason for all of them.
            if (own != refused.end())
                forNowReply = oneLine(own->reply);
            forNow.push_back(address);
        }
    }
    // failedForNow runs before settle so the new attempt counts and pauses are saved with it; its
    // lines are logged only after the Took and Refused lines.
    const std::vector<LogLine> later = failedForNow(mail, forNow, forNowReply);
    settle(mail);
    if (!took.empty())
        log_.BatLog("-  Levél feladása. A címzett: " + addressList(took));
    // A refusal for good is a failure of the run, also beside recipients who took the mail; where
    // the recipients were refused one by one, their lines above carry the server's words.
    if (!forGood.empty())
        log_.logError("-  Levél végleg elutasítva: " + addressList(forGood) + (mailRefused ? " (" + reply + ")" : ""));
    logLines(later);
    finishOrQuit();
}

// Returns its log lines instead of writing them, so each caller decides where they fall among its
// own lines.
std::vector<MailSession::LogLine> MailSession::failedForNow(OutboxMail& mail, const std::vector<std::string>& addresses,
                                                            const std::string& reason)
{
    const DateTime now = Clock::now();
    // A mail queue gives a message up after some days: one that never goes would be tried, and
    // kept with its lists, for ever.
    const bool expired = mail.expiredAt(now);
    // One line per pause: recipients of one mail may have failed a different number of times.
    std::map<int, std::vector<std::string>> byPause;
    std::vector<std::string> givenUp;
    // Each address gets one more attempt and the new reason; once the mail has expired the address
    // is refused for good instead of paused.
    for (const std::string& address : addresses) {
        OutboxRecipient* r = recipient(mail, address);
        if (!r)
            continue;
        ++r->attempts;
        r->reply = oneLine(reason);
        if (expired) {
            r->state = OutboxRecipient::State::Refused;
            givenUp.push_back(address);
            continue;
        }
        r->notBefore = nextAttemptAfter(now, r->attempts);
        const int last = static_cast<int>(std::size(kMailRetryMinutes));
        // After the pause table runs out, its last entry is reused: with four entries a fifth
        // failure files under the fourth pause. Addresses are grouped by pause so each group gets
        // one log line.
        byPause[kMailRetryMinutes[std::min(r->attempts, last) - 1]].push_back(address);
    }
    std::vector<LogLine> lines;
    for (const auto& [minutes, to] : byPause)
        lines.push_back({"-  Levél küldése később: " + addressList(to) + " (" + oneLine(reason) + "), újabb kísérlet "
                             + std::to_string(minutes) + " perc múlva",
                         false});
    // Given-up lines are marked true, so logLines writes them as errors and passes them to
    // logEvent.
    if (!givenUp.empty())
        lines.push_back({"-  A levél kézbesítése " + std::to_string(kMailLifetimeDays)
                             + " nap után feladva: " + addressList(givenUp) + " (a kimenő postafiókban "
                             + DateTimeToStr(mail.queued) + " óta; utolsó válasz: " + oneLine(reason) + ")",
                         true});
    return lines;
}

void MailSession::settle(const OutboxMail& mail, const std::vector<LogLine>& lines)
{
    // The mail's state is read before outbox_.settle. The job notice is logged only when nobody is
    // owed the mail any longer, nobody took it, and it belongs to a job.
    const bool leaves = !mail.owed();
    const bool nobodyTook = !mail.anyTook();
    const int jobId = mail.jobId;
    try {
        const std::vector<std::string> kept = outbox_.settle(mail);
        if (!kept.empty())
            log_.BatLog("-  A levél mellékletei megmaradnak: " + addressList(kept));
        if (leaves && nobodyTook && jobId >= 0)
            log_.BatLog("A(z) " + std::to_string(jobId) + ". feladat listái elkészültek, levelük nem ment el.");
    } catch (const std::exception& e) {
        // The outbox on disk is behind: a later run may try what went already once more.
        log_.logError("-  Kimenő postafiók: " + std::string(e.what()));
    }
    // The lines are logged even when saving failed, after the settle outcome.
    logLines(lines);
}

void MailSession::logLines(const std::vector<LogLine>& lines)
{
    for (const LogLine& line : lines) {
        if (!line.givenUp) {
            log_.BatLog(line.text);
            continue;
        }
        log_.logError(line.text);
        if (logEvent)
            logEvent(line.text.substr(line.text.find_first_not_of("- ")));
    }
}

void MailSession::deferUnsent()
{
    // offered_ is moved out and left empty, so the next session starts with a fresh list.
    const std::vector<std::string> offered = std::move(offered_);
    offered_.clear();
    // Without a recorded session error a default reason is used.
    const std::string reason = sessionError_.empty() ? "a kapcsolat megszakadt" : sessionError_;
    const DateTime now = Clock::now();
    for (const std::string& id : offered) {
        // Mails whose answer has come were already settled by mailDone.
        if (finished_.count(id))
            continue;
        OutboxMail* mail = outbox_.find(id);
        if (!mail)
            continue;
        // Only addresses still due are failed, so recipients that took the mail or were refused
        // stay as they are.
        const std::vector<std::string> due = dueOf(*mail, now);
        if (due.empty())
            continue;
        settle(*mail, failedForNow(*mail, due, reason));
    }
}

void MailSession::finishOrQuit()
{
    // When no due mail is left, the session quits under the long watchdog.
    if (sendNextMail())
        return;
    arm(kWatchdogLong);
    client_.quit();
}

bool MailSession::sendNextMail()
{
    const DateTime now = Clock::now();
    // lastTried_ moves on before the due check, so each mail is looked at once per session, even
    // one that is skipped.
    while (OutboxMail* next = outbox_.firstAfter(lastTried_)) {
        lastTried_ = next->id;
        const std::vector<std::string> due = dueOf(*next, now);
        if (due.empty())
            continue;
        // A mail first found here joins offered_ so deferUnsent covers it as well.
        if (!contains(offered_, next->id))
            offered_.push_back(next->id);

        std::vector<std::string> files;
        std::string missing;
        for (const OutboxFile& f : next->attachments) {
            files.push_back(outbox_.filePath(*next, f));
            // Only the first missing file is named.
            if (missing.empty() && !paths::fileExists(files.back()))
                missing = files.back();
        }
        if (!missing.empty()) {
            // It can never go whole: every recipient still owed it is done with it.
            log_.logError("-  A levél nem küldhető el, melléklete hiányzik a kimenő postafiókból: " + missing
                          + " (címzett: " + addressList(next->owedAddresses()) + ")");
            // Every owed recipient is refused, whether due now or not.
            for (OutboxRecipient& r : next->recipients)
                if (r.state == OutboxRecipient::State::Owed) {
                    r.state = OutboxRecipient::State::Refused;
                    r.reply = "a melléklet hiányzik";
                }
            settle(*next);
            continue;
        }
        MailHeaders headers;
        headers.from = sender_;
        headers.replyTo = replyTo_;
        // The To header comes from next->addresses(), while the envelope names only the due
        // addresses, so a recipient settled earlier can appear in the header without being sent to
        // again.
        headers.to = next->addresses();
        headers.subject = next->subject.empty() ? options_.alarmSubject : next->subject;
        SmtpMail mail;
        mail.sender = sender_;
        mail.recipients = due;
        try {
            mail.message = buildMessage(headers, next->body, files, now);
        } catch (const std::exception& e) {
            // It cannot go now (an attachment unreadable); it is tried again later, as a mail
            // refused for now is.
            log_.BatLog(std::string(kMailError) + e.what());
            settle(*next, failedForNow(*next, due, e.what()));
            continue;
        }
        // currentId_ and currentTo_ tell mailDone which mail and which addresses the coming answer
        // belongs to.
        currentId_ = next->id;
        currentTo_ = due;
        view_.setStatus("Levél küldése: " + addressList(due) + " cím(ek)re...");
        client_.mail(mail);
        // A request is now in flight, and its answer returns through onRequestDone to mailDone.
        return true;
    }
    return false;
}

}  // namespace klv::batch
