#pragma once
// The mail session of the batch program: the outbox handed to one SMTP session at the end of a
// cycle, the dialogue that its request results drive (connect, hello, sign-in, one mail after
// the other, quit), and the watchdog of the timer.
//
// Each recipient of a mail goes its own way, and what became of it is on disk (outbox.h) before
// the session goes on:
// - taken (250): done;
// - refused for good (a 5xx reply to it, or to the mail's sender or text): done, logged once with
//   the server's words, and a failure of the run;
// - refused for now (4xx), or caught in a session that failed (no connection, a refused hello or
//   sign-in, a dropped connection, the watchdog): tried again after growing pauses (1, 4, 16, then
//   every 60 minutes), in this run or a later one, until it takes the mail or refuses it for good;
//   five days after the mail came, such a failure gives the recipient up, as a refusal for good,
//   said in the text log and the event log.
// A program that closes after its first cycle ("/closeafter", a scheduler's run) never waits for
// a pause: its one session tries every mail still owed once, with a connection and greeting
// time-out of seconds, and what fails waits in the outbox for the next run.
// A mail that nobody took gives its attachments back to where its work wrote them: they may be
// its lists' only copy. A mail whose attachment is gone from the outbox can never go whole: it
// leaves undelivered, said as an error.

#include "batch/core/batchoptions.h"
#include "batch/core/batchview.h"
#include "batch/core/batlog.h"
#include "batch/core/outbox.h"
#include "batch/core/smtpclient.h"

#include <QObject>

#include <chrono>

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace klv::batch {

// Watchdog counts in ticks of 500 ms (kTick). A request's count starts again with every byte that comes
// or goes (a long mail going out at a slow pace is alive), save the connection's: the greeting
// must come whole within its count, however the server trickles it.
inline constexpr std::chrono::milliseconds kTick{500};
inline constexpr int kWatchdogShort = 240;    // two minutes: connect, hello, sign-in, a session's first mail
inline constexpr int kWatchdogLong = 100000;  // every later mail and the quit
// A scheduler's run waits this long for the connection and the server's greeting: a server that
// does not answer in time is tried again by the next run.
inline constexpr int kWatchdogCloseAfterGreeting = 20;
// The bound of a whole session, however busy the server keeps it: what it did not send by then
// counts as a failed attempt and waits in the outbox. A scheduler's run has one session, bounded
// as its mail as a whole: the run must end well before the scheduler's next start.
inline constexpr int kSessionLimit = 15 * 120;
inline constexpr int kCloseAfterMailLimit = 3 * 120;
inline constexpr const char* kSmtpNoAnswer = "Smtp hiba: SMTP kiszolgáló nem válaszol.";
inline constexpr const char* kSmtpSessionOver = "Smtp hiba: a levelezés %1 perces korlátja lejárt.";
inline constexpr const char* kMailError = "Levélküldési hiba !!! ";

class MailSession : public QObject {
    Q_OBJECT

public:
    MailSession(Outbox& outbox, const BatchOptions& options, const BatchLog& log, BatchView& view,
                QObject* parent = nullptr);
    ~MailSession() override;

    // SetupSmtp: the mail settings of the options taken over (when the window shows and after
    // every use of "Options...").
    void SetupSmtp();

    // The cycle's mail start: issues the connect request of a new session for the recipients
    // whose time has come.
    void start();
    // Timer step 1: one tick of the watchdog.
    void watchdogTick();
    // Ends the running session at once: its reason is logged, its unsent mails wait.
    void abandon(const std::string& reason);

    bool connected() const { return connected_; }
    bool sending() const { return sending_; }
    // A program that closes after its first cycle: every mail owed is due, the connection and
    // greeting wait kWatchdogCloseAfterGreeting, any later answer at most two minutes, and the
    // session kCloseAfterMailLimit in all.
    void setCloseAfter(bool on) { closeAfter_ = on; }
    // The ticks the whole session has, from its connect request.
    int sessionLimit() const { return closeAfter_ ? kCloseAfterMailLimit : kSessionLimit; }

    // Writes a line to the event log table (the program sets it): a mail given up is said there.
    std::function<void(const std::string&)> logEvent;

    SmtpClient& client() { return client_; }

private:
    void onRequestDone(SmtpRequest request, int error);
    // The session's bound and the request's watchdog by the clock as well as by the ticks: a
    // server that keeps the program busy reading (every read comes here too) gets no more time
    // than the ticks would give it.
    void checkClock();
    void sessionOver();
    void noAnswer();
    // The request's watchdog count; a request whose answer must come whole within it (the
    // greeting) is not counted again by the bytes that come.
    void arm(int ticks, bool restartsWithBytes = true);
    // Sends the next mail with a recipient due and not tried in this session; false when there is none.
    bool sendNextMail();
    void mailDone(int error);
    void finishOrQuit();
    struct LogLine {
        std::string text;
        bool givenUp = false;  // a recipient given up: a failure of the run, also in the event log
    };
    // The recipients (addresses) failed for a passing reason: each waits for its next attempt, or
    // is given up once the mail's days are over. Returns the log lines that say so; they are
    // written once settle() put it on disk, so that the log never tells what the outbox does not
    // hold yet.
    std::vector<LogLine> failedForNow(OutboxMail& mail, const std::vector<std::string>& addresses,
                                      const std::string& reason);
    // What became of the mail's recipients goes to disk; a mail nobody owes any more leaves. Then
    // the lines are logged.
    void settle(const OutboxMail& mail, const std::vector<LogLine>& lines = {});
    void logLines(const std::vector<LogLine>& lines);
    // The recipients of the mail this session tries now: those whose pause is over, or every one
    // still owed in a scheduler's run.
    std::vector<std::string> dueOf(const OutboxMail& mail, const DateTime& now) const;
    // At the end of a session: the mails it was started for that it did not try wait for the next.
    void deferUnsent();
    // "host:port" of the mail server, for the words of a failed connection.
    std::string serverName() const;

    Outbox& outbox_;
    const BatchOptions& options_;
    const BatchLog& log_;
    BatchView& view_;
    SmtpClient client_;
    bool connected_ = false;
    bool sending_ = false;
    bool closeAfter_ = false;
    int watchdog_ = 0;
    int armed_ = 0;
    bool restartsWithBytes_ = true;
    bool aborting_ = false;
    int sessionTicks_ = 0;  // ticks since the session's connect request
    std::chrono::steady_clock::time_point sessionStarted_;
    std::chrono::steady_clock::time_point answerBy_;  // the watchdog's count, by the clock
    bool firstMail_ = true;
    std::string lastTried_;             // the outbox's mails after this id are not tried yet
    std::vector<std::string> offered_;  // the mails this session was started for or took up
    std::set<std::string> finished_;    // those of them it has tried
    std::string sessionError_;          // why the session failed; empty while it did not
    std::string currentId_;             // the mail being sent
    std::vector<std::string> currentTo_;
    std::string sender_;
    std::string replyTo_;
    std::string portText_;  // the port as the options give it, for a port that is none
};

}  // namespace klv::batch
