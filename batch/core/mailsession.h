#pragma once
// The mail session of the batch program: the queue handed to one SMTP session at the end of a
// cycle, the dialogue that its request results drive (connect, hello, sign-in, one mail after
// the other, quit), the watchdog of the timer, and the attachments of sent mails.
//
// A mail that does not go:
// - refused for good (a 5xx reply to its sender, to its text or to every recipient) leaves the
//   queue at once; the refusal is logged once, with the server's words;
// - refused for now (4xx), or caught in a session that failed (no connection, a refused hello or
//   sign-in, a dropped connection, the watchdog) stays queued and is tried again in a later
//   session, after growing pauses; after its last attempt it leaves the queue, logged.
// Recipients refused for now while others took the mail get it again on their own; those refused
// for good while others took it are logged apart from them, as a failure. A mail that leaves the
// queue undelivered keeps its attachments on disk: they may be its lists' only copy.

#include "batch/core/batchoptions.h"
#include "batch/core/batchview.h"
#include "batch/core/batlog.h"
#include "batch/core/mailqueue.h"
#include "batch/core/smtpclient.h"

#include <QObject>

#include <functional>
#include <string>
#include <vector>

namespace klv::batch {

// Watchdog counts in ticks of 500 ms.
inline constexpr int kWatchdogShort = 240;    // two minutes: connect, hello, sign-in, a session's first mail
inline constexpr int kWatchdogLong = 100000;  // every later mail and the quit
inline constexpr const char* kSmtpNoAnswer = "Smtp hiba: SMTP kiszolgáló nem válaszol.";
inline constexpr const char* kMailError = "Levélküldési hiba !!! ";

// Attempts of one mail, and the minutes to wait after the first, second and third failed one.
inline constexpr int kMailAttempts = 4;
inline constexpr int kMailRetryMinutes[kMailAttempts - 1] = {1, 4, 16};

// When an attempt that failed at nowMs (Clock::tickMs) and now may be made again after `minutes`:
// at the start of the minute that many minutes after the failed one's, so that the cycle of
// that minute, which starts with it, sends it, wherever in its own minute the attempt failed.
int64_t retryDueMs(int64_t nowMs, const DateTime& now, int minutes);

// A mail that left the queue undelivered after its last attempt, not refused for good.
inline bool attemptsSpent(const MailEntry& mail) { return mail.attempts >= kMailAttempts; }

class MailSession : public QObject {
    Q_OBJECT

public:
    MailSession(MailQueue& queue, const BatchOptions& options, const BatchLog& log, BatchView& view,
                QObject* parent = nullptr);
    ~MailSession() override;

    // SetupSmtp: the mail settings of the options taken over (when the window shows and after
    // every use of "Options...").
    void SetupSmtp();

    // The cycle's mail start: issues the connect request of a new session for the mails whose
    // time has come.
    void start();
    // Timer step 1: one tick of the watchdog.
    void watchdogTick();
    // Ends the running session at once: its reason is logged, its unsent mails wait.
    void abandon(const std::string& reason);

    bool connected() const { return connected_; }
    bool sending() const { return sending_; }
    // A program that closes after its first cycle waits at most two minutes for any answer.
    void setCloseAfter(bool on) { closeAfter_ = on; }

    // The cost-alarm check, run after a mail has gone while the alarms are on (once per session).
    std::function<void()> costAlarms;
    bool alarmRan = false;
    // A mail the server took (the job's mail: the job is done now).
    std::function<void(const MailEntry&)> mailSent;
    // A mail that left the queue undelivered: refused for good, or its last attempt failed
    // (attemptsSpent).
    std::function<void(const MailEntry&)> mailFailed;

    // Attachments of the mails sent in this run: deleted after each session and at exit, but
    // not while a queued mail still carries them.
    const std::vector<std::string>& temporaryFiles() const { return temporaryFiles_; }
    void deleteTemporaryFiles();

    SmtpClient& client() { return client_; }

private:
    void onRequestDone(SmtpRequest request, int error);
    void arm(int ticks);
    // Sends the next queued mail that is due and not tried in this session; false when there is none.
    bool sendNextMail();
    void mailDone(int error);
    void finishOrQuit();
    // A failed attempt of the queued mail: it waits for its next attempt, or, after its last,
    // leaves the queue.
    void retryLater(int64_t id, const std::string& reason);
    // The queued mail leaves the queue undelivered; line tells why.
    void giveUp(int64_t id, const std::string& line);
    // At the end of a session: the mails it was started for that did not go wait for the next.
    void deferUnsent();

    MailQueue& queue_;
    const BatchOptions& options_;
    const BatchLog& log_;
    BatchView& view_;
    SmtpClient client_;
    bool connected_ = false;
    bool sending_ = false;
    bool closeAfter_ = false;
    int watchdog_ = 0;
    int armed_ = 0;
    bool firstMail_ = true;
    int64_t nextEntry_ = 0;         // the queue's entries from this id on are not tried yet
    std::vector<int64_t> offered_;  // the entries this session was started for or took up
    std::string sessionError_;      // why the session failed; empty while it did not
    MailEntry current_;             // the mail being sent
    std::string currentTo_;
    std::string sender_;
    std::string replyTo_;
    std::vector<std::string> temporaryFiles_;
};

}  // namespace klv::batch
