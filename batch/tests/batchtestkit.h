#pragma once
// An installation whose shared data folder is made by the real table checks, with sites in
// sys.dbf and their collection folders, and a view that records what the logic shows.

#include "batch/core/batchstart.h"
#include "batch/core/batchview.h"
#include "platform/notify/scriptednotifier.h"
#include "testsupport/datafolder.h"
#include "testsupport/files.h"
#include "testsupport/tablerows.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <functional>

#include <string>
#include <utility>
#include <vector>

namespace batchtest {

// Every call as "kind: text", in order.
class RecordingView : public klv::batch::BatchView {
public:
    std::vector<std::string> calls;
    void setStatus(const std::string& t) override { calls.push_back("status: " + t); }
    void setTrayHint(const std::string& t) override { calls.push_back("hint: " + t); }
    void setAppTitle(const std::string& t) override { calls.push_back("title: " + t); }
    void showResult(const std::string& t) override { calls.push_back("result: " + t); }
    void resetLook() override { calls.push_back("reset"); }
    void setWorkingLook() override { calls.push_back("working"); }
};

using klv::testing::exec;
using klv::testing::one;
using klv::testing::readFile;
using klv::testing::SiteSetup;
using klv::testing::writeFile;

class BatchKit : public klv::testing::DataFolder {
public:
    BatchKit();

    // SQL on a folder's tables, and the first field of a query's first row.
    void exec(const std::string& folder, const std::string& sql, const klv::Params& params = {}) const
    {
        klv::testing::exec(folder, sql, params);
    }
    std::string one(const std::string& folder, const std::string& sql, const klv::Params& params = {}) const
    {
        return klv::testing::one(folder, sql, params);
    }

    // Start settings of a program in bin/.
    klv::batch::BatchStartSettings settings() const;

    // Lines of KalvoBat.dbg without their date and time.
    std::vector<std::string> logTexts() const;

    klv::ScriptedNotifier notifier;
};

// One priced outgoing call of a monthly call table.
struct CallSpec {
    std::string ext = "201";
    klv::Date date{2024, 3, 5};
    int start = 36000;  // seconds after midnight
    int dur = 60;
    std::string called = "0612345678";
    std::string co = "0101";
    double nval = 10;
    std::string dk = "H1";
    std::string extclass = "K1";
    std::string pin;
    std::string acc;
    std::string official = "I";
    std::string area = "Budapest";
    std::string trf;
};

// A job row of BATMAIN.DB with its units and recipients; every filter on, every column shown.
struct JobSetup {
    int id = 1;
    std::string system = "Központ";
    int type = 0;
    int ltype = 2;
    int timeType = 0;
    int regular = 1;
    klv::DateTime start{{2024, 3, 1}, {}};
    klv::DateTime dts{{2024, 3, 1}, {}};
    klv::DateTime dte{{2024, 3, 31}, klv::Time::fromHms(23, 59, 59)};
    klv::Time nstart{};
    klv::Time nend = klv::Time::fromHms(23, 59, 59);
    double minLimit = 0, grLimit = 0, rLimit = 0;
    bool inter = true, nation = true, local = true, mobil = true;
    bool pinkod = true, account = true, privat = true, official = true;
    bool closed = true;
    int exportType = 0;
    std::string description = "Havi lista";
    std::string gfile = "GBat1";
    std::vector<std::string> units;
    std::vector<std::string> mails;
};

// A shared data folder with one site "Központ" (folder site1) whose master tables, called-number
// directory, discount table and job tables are made by the real checks.
class JobKit : public BatchKit {
public:
    JobKit();
    // Appends a call to the site's monthly table of its month (made when missing).
    void addCall(const CallSpec& call);
    void addJob(const JobSetup& job);
    std::string site;
};

// klvbatch copied into the kit's program folder, and the environment a process of it runs in:
// offscreen, with temporary, settings and runtime folders of its own inside the kit, so that
// its single-instance lock and settings meet nobody else's.
QProcessEnvironment installBatchProgram(const JobKit& kit);

// A Python script that runs the program given as its first argument with the rest as the user
// "nobody" (for a test run by root, to whom every folder is writable). A set clock (libfaketime)
// makes its own shared memory in the program: the script's, made as root, is not nobody's.
inline constexpr const char* kAsNobody = "import os, sys\n"
                                         "os.setgroups([]); os.setgid(65534); os.setuid(65534)\n"
                                         "os.environ.pop('FAKETIME_SHARED', None)\n"
                                         "os.execv(sys.argv[1], sys.argv[1:])\n";
// Gives a file, or a folder and everything in it, to the user nobody; false when that failed.
bool giveToNobody(const std::string& folder);
// Takes the write permission of a folder and everything in it away, or gives the owner's back.
void setTreeWritable(const std::string& folder, bool writable);

// "klvbatch /closeafter" of the kit's program folder run in env to its end; its exit code, or -1
// (a failure of the test, with the program's log) when it crashed or did not end within the
// deadline.
int runCloseAfter(const JobKit& kit, const QProcessEnvironment& env, int deadlineMs = 180000);

// Waits, looking every few milliseconds, until `holds` is true while the process runs; false
// when the process ended or the deadline passed first.
bool waitWhileRunning(const QProcess& process, const std::function<bool()>& holds, int deadlineMs = 180000);

// The mail folders of a batch program's outbox (programPath + ".outbox/"), each as its
// "mail.ini" text, in their order.
std::vector<std::string> outboxMails(const std::string& programPath);

// The test mail server (smtpserver.py on aiosmtpd) as a process on 127.0.0.1 at a free port.
// Every accepted mail lands as mail-N.eml and mail-N.json (sender, recipients, login, tls) in
// its folder.
class SmtpTestServer {
public:
    struct Options {
        std::string refuse;   // recipients holding this text are refused for good (550)
        std::string defer;    // recipients holding this text are refused for now (450) ...
        int deferCount = -1;  // ... this many times each (-1: every time)
        std::string drop;     // the connection is closed at recipients holding this text
        std::string user;     // sign-in required with this name and password
        std::string password;
        std::string cert, key;  // STARTTLS required with this certificate

        static Options refusing(std::string text)
        {
            Options o;
            o.refuse = std::move(text);
            return o;
        }
        static Options signIn(std::string name, std::string word)
        {
            Options o;
            o.user = std::move(name);
            o.password = std::move(word);
            return o;
        }
    };
    explicit SmtpTestServer(const Options& options);
    SmtpTestServer() : SmtpTestServer(Options{}) {}
    ~SmtpTestServer();
    SmtpTestServer(const SmtpTestServer&) = delete;
    SmtpTestServer& operator=(const SmtpTestServer&) = delete;

    int port() const { return port_; }
    int mailCount() const;
    // Each recipient the server was asked for, as "address code", in order.
    std::vector<std::string> recipientAnswers() const;
    std::string mail(int n) const;      // the message as received
    std::string mailInfo(int n) const;  // its JSON line
    std::string mailPath(int n) const;  // the file of the message
    std::string mailText(int n) const;  // its plain text, decoded (Python's email package)
    // klvbatch.ini of the program folder bin: this server, no sign-in.
    void configure(const std::string& bin) const;

private:
    klv::testing::TempFolder temp_;
    std::string folder_;
    void* process_ = nullptr;  // QProcess
    int port_ = 0;
};

// A self-signed certificate for 127.0.0.1 made by openssl in folder; false when that failed.
bool makeTestCertificate(const std::string& folder, std::string& cert, std::string& key);

}  // namespace batchtest
