#pragma once
// The mail session of the batch program: the queue handed to one SMTP session at the end of a
// cycle, the dialogue that its request results drive (connect, hello, sign-in, one mail after
// the other, quit), the watchdog of the timer, and the attachments of sent mails.
//
// A mail leaves the queue only when the server took it; a refused mail (every recipient, the
// sender or the text refused) stays queued for the next session and the session goes on with the
// next mail. A failed connection, hello or sign-in ends the session; what is queued stays.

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

class MailSession : public QObject {
    Q_OBJECT

public:
    MailSession(MailQueue& queue, const BatchOptions& options, const BatchLog& log, BatchView& view,
                QObject* parent = nullptr);
    ~MailSession() override;

    // SetupSmtp: the mail settings of the options taken over (when the window shows and after
    // every use of "Options...").
    void SetupSmtp();

    // The cycle's mail start: issues the connect request of a new session.
    void start();
    // Timer step 1: one tick of the watchdog.
    void watchdogTick();

    bool connected() const { return connected_; }
    bool sending() const { return sending_; }
    // A program that closes after its first cycle waits at most two minutes for any answer.
    void setCloseAfter(bool on) { closeAfter_ = on; }

    // The cost-alarm check, run after a mail has gone while the alarms are on (once per session).
    std::function<void()> costAlarms;
    bool alarmRan = false;
    // A mail the server took (the job's mail: the job is done now).
    std::function<void(const MailEntry&)> mailSent;

    // Attachments of the mails sent in this run: deleted after each session and at exit.
    const std::vector<std::string>& temporaryFiles() const { return temporaryFiles_; }
    void deleteTemporaryFiles();

    SmtpClient& client() { return client_; }

private:
    void onRequestDone(SmtpRequest request, int error);
    void arm(int ticks);
    // Sends the next queued mail not tried in this session; false when there is none.
    bool sendNextMail();
    void mailDone(int error);
    void finishOrQuit();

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
    int64_t nextEntry_ = 0;  // the queue's entries from this id on are not tried yet
    MailEntry current_;      // the mail being sent
    std::string currentTo_;
    std::string sender_;
    std::string replyTo_;
    std::vector<std::string> temporaryFiles_;
};

}  // namespace klv::batch
