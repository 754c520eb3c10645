// The mail queue and the SMTP dialogue against a real mail server on 127.0.0.1 (aiosmtpd): mails
// sent one after the other with their attachments, recipients refused for good and for now, the
// attempts of a mail that cannot go yet, sign-in over STARTTLS, the watchdog of a server that
// never answers, and headers that user texts cannot break.
#include "batch/core/batchprogram.h"
#include "batch/core/batchstate.h"
#include "batch/core/mailmessage.h"
#include "batch/core/mailreports.h"
#include "batch/core/mailsession.h"
#include "batch/core/minutecycle.h"
#include "batch/tests/batchtestkit.h"
#include "platform/ini/inifile.h"
#include "platform/store/database.h"
#include "testsupport/fixedclock.h"
#include "testsupport/python.h"

#include <QCoreApplication>
#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace {

using namespace klv::batch;
namespace fs = std::filesystem;

constexpr int kWaitMs = 30000;

TEST(MailMessage, HeaderValuesStayOnTheirLine)
{
    MailHeaders h;
    h.from = "kalvobat@example.com";
    h.to = {"a@example.com", "b@example.com\r\nBcc: c@example.com"};
    h.subject = "Havi lista\r\nBcc: spy@example.com";
    const std::string m = buildMessage(h, "Szöveg\nmásodik sor\r\n.pont", {}, {{2024, 3, 5}, {}});
    EXPECT_EQ(m.find("\r\nBcc:"), std::string::npos) << m;
    EXPECT_NE(m.find("\r\nSubject: Havi lista  Bcc: spy@example.com\r\n"), std::string::npos) << m;
    EXPECT_NE(m.find("\r\nTo: a@example.com, b@example.com  Bcc: c@example.com\r\n"), std::string::npos);
    EXPECT_NE(m.find("Sz=C3=B6veg\r\nm=C3=A1sodik sor\r\n.pont"), std::string::npos) << m;
    EXPECT_EQ(encodeHeaderText("Kalvora report: Műszak"), "=?UTF-8?B?S2Fsdm9yYSByZXBvcnQ6IE3FsXN6YWs=?=");
}

TEST(MailMessage, Addresses)
{
    for (const char* good : {"a@b.hu", "kovacs.janos+lista@ceg.example.com"})
        EXPECT_TRUE(isMailAddress(good)) << good;
    for (const char* bad :
         {"", "ab.hu", "@b.hu", "a@", "a b@c.hu", "a@b.hu\r\nRCPT TO:<x@y>", "<a@b.hu>", "a@b.hu,c@d.hu"})
        EXPECT_FALSE(isMailAddress(bad)) << bad;
}

TEST(MailMessage, QuotedPrintableAndDotStuffing)
{
    const std::string longLine(100, 'x');
    const std::string qp = quotedPrintable(longLine + " \r\nvége ");
    EXPECT_EQ(qp, std::string(75, 'x') + "=\r\n" + std::string(25, 'x') + "=20\r\nv=C3=A9ge=20");
    EXPECT_EQ(dotStuffed("a\r\n.b\r\n..c"), "a\r\n..b\r\n...c\r\n.\r\n");
}

// A session with a recording view and a log in a fresh program folder.
class SessionTest : public ::testing::Test {
protected:
    batchtest::BatchKit kit;
    BatchLog log{kit.bin};
    BatchOptions options;
    batchtest::RecordingView view;
    MailQueue queue;
    MailSession session{queue, options, log, view};
    std::vector<int> jobsSent;
    std::vector<int> jobsFailed;

    SessionTest()
    {
        options.smtpHost = "127.0.0.1";
        options.smtpFrom = "kalvobat@example.com";
        options.smtpReturn = "admin@example.com";
        options.alarmSubject = "Riasztás";
        session.mailSent = [this](const MailEntry& e) { jobsSent.push_back(e.jobId); };
        session.mailFailed = [this](const MailEntry& e) { jobsFailed.push_back(e.jobId); };
    }

    void use(const batchtest::SmtpTestServer& server)
    {
        options.smtpPort = std::to_string(server.port());
        session.SetupSmtp();
    }

    // A port of 127.0.0.1 where nothing listens: the session's connection is refused.
    void useNoServer()
    {
        QTcpServer closed;
        ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
        options.smtpPort = std::to_string(closed.serverPort());
        closed.close();
        session.SetupSmtp();
    }

    // Runs a session to its end.
    void send()
    {
        session.start();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !session.connected() && !session.sending(); }, kWaitMs))
            << "the mail session did not end";
    }

    int64_t queueMail(std::vector<std::string> to, std::string subject, std::vector<std::string> files = {},
                      int jobId = -1)
    {
        MailEntry e;
        e.recipients = std::move(to);
        e.subject = std::move(subject);
        e.body = "Kalvora automatikus telefon listák.";
        e.attachments = std::move(files);
        e.jobId = jobId;
        return queue.add(std::move(e));
    }

    std::string attachment(const std::string& name, const std::string& bytes)
    {
        const std::string path = kit.temp.sub("lst") + name;
        batchtest::writeFile(path, bytes);
        return path;
    }

    size_t countLog(const std::string& text)
    {
        const auto lines = kit.logTexts();
        return static_cast<size_t>(std::count(lines.begin(), lines.end(), text));
    }

    // With the clock held: a session whenever a queued mail is due, the clock a minute on after
    // each look, until the queue is empty. The minutes (from the first) in which sessions ran.
    std::vector<int> sessionsUntilDone(klv::testing::FixedClock& clock)
    {
        std::vector<int> ran;
        for (int minute = 0; minute <= 60 && !queue.empty(); ++minute) {
            if (queue.anyDue(klv::Clock::tickMs())) {
                ran.push_back(minute);
                send();
            }
            clock.advanceSeconds(60);
        }
        return ran;
    }
};

// The parts of a received mail: subject, recipients header and each attachment's name and bytes.
std::string parse(const std::string& eml)
{
    const auto r = klv::testing::runPython(
        "import sys, email, email.policy\n"
        "m = email.message_from_bytes(open(sys.argv[1], 'rb').read(), policy=email.policy.default)\n"
        "print(m['Subject']); print(m['To']); print(m['Reply-To'])\n"
        "for p in m.iter_attachments(): print(p.get_filename(), p.get_content() if p.get_content_maintype() == 'text' "
        "else p.get_payload(decode=True))\n"
        "print(m.get_body(('plain',)).get_content().strip())\n",
        {eml});
    return r.output;
}

TEST_F(SessionTest, SendsEveryQueuedMailAndDeletesTheAttachmentsOfThoseSent)
{
    batchtest::SmtpTestServer server;
    use(server);
    const std::string xls = attachment("KlvLst_20240402_ID3.xls", "munkafüzet");
    queueMail({"a@example.com", "b@example.com"}, "Kalvora report: Március", {xls}, 3);
    queueMail({"c@example.com"}, "");  // an alarm mail: the alarm subject
    send();

    ASSERT_EQ(server.mailCount(), 2);
    EXPECT_NE(server.mailInfo(1).find(R"("to": ["a@example.com", "b@example.com"])"), std::string::npos);
    EXPECT_TRUE(queue.empty());
    EXPECT_EQ(jobsSent, (std::vector<int>{3, -1}));
    EXPECT_FALSE(fs::exists(xls)) << "an attachment of a sent mail is temporary";
    EXPECT_EQ(countLog("RequestDone Rq=Mail Error=0"), 2u);
    EXPECT_EQ(countLog("-  Levél feladása. A címzett: a@example.com, b@example.com"), 1u);
    EXPECT_EQ(countLog("RequestDone Rq=Quit Error=0"), 1u);
    EXPECT_EQ(view.calls.back(), "result: SMTP Closed");
}

TEST_F(SessionTest, TheReceivedMailCarriesItsSubjectHeadersAndAttachment)
{
    batchtest::SmtpTestServer server;
    use(server);
    queueMail({"a@example.com"}, "Kalvora report: Műszak\r\nBcc: x@example.com",
              {attachment("Klv_Sum_GBat1.csv", "\"Egység\";\"Név\";\r\n")});
    queueMail({"c@example.com"}, "");
    send();
    ASSERT_EQ(server.mailCount(), 2);
    fs::path eml = fs::path(kit.temp.path()) / "m1.eml";
    batchtest::writeFile(eml.string(), server.mail(1));
    EXPECT_EQ(parse(eml.string()),
              "Kalvora report: Műszak  Bcc: x@example.com\na@example.com\nadmin@example.com\n"
              "Klv_Sum_GBat1.csv \"Egység\";\"Név\";\r\n\nKalvora automatikus telefon listák.\n");
    batchtest::writeFile(eml.string(), server.mail(2));
    const std::string alarmSubject = "Riasztás\n";
    EXPECT_EQ(parse(eml.string()).substr(0, alarmSubject.size()), alarmSubject);
}

TEST_F(SessionTest, ARecipientRefusedForGoodIsLoggedOnceAndNeverTriedAgain)
{
    batchtest::SmtpTestServer server(batchtest::SmtpTestServer::Options::refusing("rossz"));
    use(server);
    const std::string kept = attachment("KlvLst_20240402_ID4.xls", "egyetlen példány");
    queueMail({"rossz@example.com"}, "Kalvora report: A", {kept}, 4);
    queueMail({"jo@example.com", "rossz2@example.com"}, "Kalvora report: B", {}, 5);
    queueMail({"c@example.com\r\nRCPT TO:<x@example.com>"}, "Kalvora report: C", {}, 6);
    send();

    ASSERT_EQ(server.mailCount(), 1);
    EXPECT_NE(server.mailInfo(1).find(R"("to": ["jo@example.com"])"), std::string::npos);
    // Neither refused mail waits for another session; their jobs are through with them.
    EXPECT_TRUE(queue.empty());
    EXPECT_EQ(jobsSent, (std::vector<int>{5}));
    EXPECT_EQ(jobsFailed, (std::vector<int>{4, 6}));
    EXPECT_TRUE(fs::exists(kept)) << "an undelivered list keeps its only copy";
    // Once each, with the server's words (not those of the reset that follows a refusal).
    EXPECT_EQ(countLog("RequestDone Rq=Mail Error=550"), 2u);
    EXPECT_EQ(
        countLog("-  A címzett elutasítva: rossz@example.com (550 5.1.1 <rossz@example.com>: mailbox unavailable)"),
        1u);
    EXPECT_EQ(countLog("-  Levél végleg elutasítva: rossz@example.com"), 1u);
    EXPECT_EQ(
        countLog("-  A címzett elutasítva: rossz2@example.com (550 5.1.1 <rossz2@example.com>: mailbox unavailable)"),
        1u);
    EXPECT_EQ(countLog("-  Levél végleg elutasítva: c@example.com  RCPT TO:<x@example.com>"), 1u);
    EXPECT_EQ(countLog("-  A levél mellékletei megmaradnak: " + kept), 1u);
    EXPECT_EQ(countLog("-  250 OK"), 0u);
    EXPECT_EQ(server.recipientAnswers(),
              (std::vector<std::string>{"rossz@example.com 550", "jo@example.com 250", "rossz2@example.com 550"}));
    // The mail that went to one and was refused by the other says so apart, and the refusal is a
    // failure of the run like the others.
    EXPECT_EQ(countLog("-  Levél feladása. A címzett: jo@example.com"), 1u);
    EXPECT_EQ(countLog("-  Levél végleg elutasítva: rossz2@example.com"), 1u);
    EXPECT_EQ(log.errorCount(), 3);
}

// A mail that cannot go yet: tried again after 1, 4 and 16 minutes, then given up.
struct RetryCase {
    const char* what;
    batchtest::SmtpTestServer::Options server;
    bool noServer;
    std::vector<int> sessions;  // minutes after the first in which a session ran
    bool delivered;
};

TEST_F(SessionTest, AMailRefusedForNowOrCaughtInAFailedSessionIsTriedAFewTimesWithGrowingPauses)
{
    auto deferring = [](int times) {
        batchtest::SmtpTestServer::Options o;
        o.defer = "kesobb";
        o.deferCount = times;
        return o;
    };
    batchtest::SmtpTestServer::Options dropping;
    dropping.drop = "kesobb";
    const RetryCase cases[] = {
        {"450 every time", deferring(-1), false, {0, 1, 5, 21}, false},
        {"450 twice, then accepted", deferring(2), false, {0, 1, 5}, true},
        {"the session dropped", dropping, false, {0, 1, 5, 21}, false},
        {"no connection", {}, true, {0, 1, 5, 21}, false},
    };
    for (const RetryCase& c : cases) {
        SCOPED_TRACE(c.what);
        batchtest::SmtpTestServer server(c.server);
        if (c.noServer) {
            useNoServer();
        } else {
            use(server);
        }
        std::filesystem::remove(log.path());
        jobsSent.clear();
        jobsFailed.clear();
        const std::string list = attachment("KlvLst_20240402_ID8.xls", "lista");
        klv::testing::FixedClock clock({{2024, 4, 2}, klv::Time::fromHms(6, 0, 0)});
        queueMail({"kesobb@example.com"}, "Kalvora report: D", {list}, 8);

        EXPECT_EQ(sessionsUntilDone(clock), c.sessions);
        EXPECT_EQ(server.mailCount(), c.delivered ? 1 : 0);
        EXPECT_EQ(jobsSent, c.delivered ? std::vector<int>{8} : std::vector<int>{});
        EXPECT_EQ(jobsFailed, c.delivered ? std::vector<int>{} : std::vector<int>{8});
        EXPECT_EQ(fs::exists(list), !c.delivered);
        const std::vector<std::string> lines = kit.logTexts();
        const auto later = std::count_if(lines.begin(), lines.end(), [](const std::string& l) {
            return l.starts_with("-  Levél küldése később: kesobb@example.com (");
        });
        EXPECT_EQ(later, c.delivered ? 2 : 3);
        const auto givenUp = std::count_if(lines.begin(), lines.end(), [](const std::string& l) {
            return l.starts_with("-  Levél küldése feladva 4 kísérlet után: kesobb@example.com (");
        });
        EXPECT_EQ(givenUp, c.delivered ? 0 : 1);
        EXPECT_TRUE(queue.empty());
    }
}

// The program's minute cycle as its timer drives it, one tick a second, with a first cycle whose
// import takes a few seconds before the mail starts: a mail that cannot go is tried again in the
// cycles 1, 4 and 16 minutes after the one before, not a minute later each time.
TEST_F(SessionTest, RetriesGoInTheCycleOfTheMinuteTheirPauseEndsIn)
{
    useNoServer();
    // Not in minute 0 of an hour, which a cycle of a program just started leaves out.
    klv::testing::FixedClock clock({{2024, 4, 2}, klv::Time::fromHms(6, 3, 0)});
    queueMail({"kesobb@example.com"}, "Kalvora report: F");

    MinuteCycle cycle(options, log, view);
    std::vector<int> sessions;
    int minute = 0;
    cycle.steps.import = [&](const klv::DateTime&) {
        if (sessions.empty())
            clock.advanceSeconds(7);  // the first cycle's import
        return 0;
    };
    cycle.steps.mailDue = [&] { return queue.anyDue(klv::Clock::tickMs()); };
    cycle.steps.mailWaiting = [&] { return !queue.empty(); };
    cycle.steps.mailStart = [&] {
        sessions.push_back(minute);
        session.start();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !session.connected() && !session.sending(); }, kWaitMs));
        clock.advanceSeconds(2);  // the attempt itself
    };
    cycle.smtpWatchdog = [&] {
        cycle.smtpConnected = session.connected();
        cycle.smtpSending = session.sending();
    };
    for (int second = 0; second < 30 * 60 && !queue.empty(); ++second) {
        const klv::DateTime now = klv::Clock::now();
        minute = now.time.msecs / 60000 - (6 * 60 + 3);  // of the cycle that this tick may start
        cycle.tick(now);
        clock.advanceSeconds(1);
    }
    EXPECT_EQ(sessions, (std::vector<int>{0, 1, 5, 21}));
    EXPECT_TRUE(queue.empty());
}

TEST_F(SessionTest, ARecipientRefusedForNowGetsTheMailOnItsOwnLater)
{
    batchtest::SmtpTestServer::Options once;
    once.defer = "kesobb";
    once.deferCount = 1;
    batchtest::SmtpTestServer server(once);
    use(server);
    klv::testing::FixedClock clock({{2024, 4, 2}, klv::Time::fromHms(6, 0, 0)});
    const std::string list = attachment("KlvLst_20240402_ID9.xls", "lista");
    queueMail({"jo@example.com", "kesobb@example.com"}, "Kalvora report: E", {list}, 9);
    send();
    ASSERT_EQ(server.mailCount(), 1);
    EXPECT_EQ(jobsSent, (std::vector<int>{9})) << "the job's list has gone out";
    ASSERT_EQ(queue.size(), 1u);
    EXPECT_EQ(queue.entries().front().recipients, (std::vector<std::string>{"kesobb@example.com"}));
    EXPECT_TRUE(fs::exists(list)) << "the waiting mail still carries it";
    EXPECT_EQ(countLog("-  Levél küldése később: kesobb@example.com (450 4.2.1 <kesobb@example.com>: mailbox busy, "
                       "try later), újabb kísérlet 1 perc múlva"),
              1u);

    EXPECT_EQ(sessionsUntilDone(clock), (std::vector<int>{1}));
    ASSERT_EQ(server.mailCount(), 2);
    EXPECT_NE(server.mailInfo(2).find(R"("to": ["kesobb@example.com"])"), std::string::npos);
    const std::string eml = kit.temp.path() + "m2.eml";
    batchtest::writeFile(eml, server.mail(2));
    EXPECT_NE(parse(eml).find("KlvLst_20240402_ID9.xls "), std::string::npos) << "with its attachment";
    EXPECT_FALSE(fs::exists(list));
    EXPECT_EQ(jobsSent, (std::vector<int>{9, -1}));
}

batchtest::SmtpTestServer::Options tlsOptions(const std::string& cert, const std::string& key)
{
    auto o = batchtest::SmtpTestServer::Options::signIn("kalvo", "Titok-123");
    o.cert = cert;
    o.key = key;
    return o;
}

TEST_F(SessionTest, SignsInOverStartTls)
{
    std::string cert, key;
    ASSERT_TRUE(batchtest::makeTestCertificate(kit.temp.sub("tls"), cert, key));
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.addCaCertificates(QSslCertificate::fromPath(QString::fromStdString(cert)));
    QSslConfiguration::setDefaultConfiguration(tls);

    batchtest::SmtpTestServer server(tlsOptions(cert, key));
    use(server);
    for (auto [auth, name] :
         {std::pair{SmtpAuth::Plain, "plain"}, {SmtpAuth::Login, "login"}, {SmtpAuth::AutoSelect, "auto"}}) {
        options.smtpAuth = auth;
        options.smtpUser = "kalvo";
        options.smtpPassword = "Titok-123";
        session.SetupSmtp();
        queueMail({"a@example.com"}, name);
        send();
    }
    ASSERT_EQ(server.mailCount(), 3);
    for (int n = 1; n <= 3; ++n)
        EXPECT_NE(server.mailInfo(n).find(R"("login": "kalvo", "tls": true)"), std::string::npos) << server.mailInfo(n);

    // A wrong password ends the session; the mail stays.
    options.smtpPassword = "rossz";
    session.SetupSmtp();
    queueMail({"a@example.com"}, "rossz");
    send();
    EXPECT_EQ(server.mailCount(), 3);
    EXPECT_EQ(queue.size(), 1u);
    EXPECT_EQ(countLog("RequestDone Rq=Auth Error=535"), 2u);
    EXPECT_EQ(batchtest::readFile(log.path()).find("Titok-123"), std::string::npos);
}

TEST_F(SessionTest, AServerThatNeverAnswersIsAbandonedByTheWatchdog)
{
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    options.smtpPort = std::to_string(silent.serverPort());
    session.SetupSmtp();
    queueMail({"a@example.com"}, "csend");
    session.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return session.connected(); }, kWaitMs));
    for (int tick = 0; tick < kWatchdogShort; ++tick)
        session.watchdogTick();
    EXPECT_TRUE(session.connected()) << "two minutes are not over yet";
    session.watchdogTick();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !session.connected() && !session.sending(); }, kWaitMs));
    EXPECT_EQ(countLog("-  Smtp hiba: SMTP kiszolgáló nem válaszol."), 1u);
    EXPECT_EQ(queue.size(), 1u);
}

TEST_F(SessionTest, ARefusedConnectionEndsTheSessionWithItsCode)
{
    useNoServer();
    queueMail({"a@example.com"}, "x");
    send();
    EXPECT_EQ(countLog("RequestDone Rq=Connect Error=10061"), 2u);
    EXPECT_EQ(queue.size(), 1u);
}

TEST_F(SessionTest, TheLogMailReportsEachRowOnce)
{
    klv::Database shared(kit.shared);
    const auto row = [&](const char* dt, const char* usr, const char* evt) {
        shared.execute(R"(INSERT INTO "log.db" (DT, USR, EVT) VALUES (:dt, :usr, :evt))",
                       {{"dt", dt}, {"usr", usr}, {"evt", evt}});
    };
    row("2024-03-04 23:00:00", "klvbatch", "tegnapi");
    row("2024-03-05 08:00:00", "klvbatch", "Import: 12 hívás");
    row("2024-03-05 08:00:01", "klvmain", "más programé");
    LogMail mail(kit.shared, "klvbatch");
    const klv::DateTime now{{2024, 3, 5}, klv::Time::fromHms(8, 1, 0)};
    mail.MailLogReport(queue, {"admin@example.com", "rossz cím"}, "Kalvobat felügyelet.", "Kalvobat", now, log);
    row("2024-03-05 09:00:00", "klvbatch", "Import: 3 hívás");
    mail.MailLogReport(queue, {"admin@example.com"}, "Kalvobat felügyelet.", "Kalvobat", now, log);
    ASSERT_EQ(queue.size(), 2u);
    EXPECT_EQ(queue.entries()[0].recipients, (std::vector<std::string>{"admin@example.com"}));
    EXPECT_EQ(queue.entries()[0].body,
              "Kalvobat\r\nKalvora felügyeleti rendszer jelentés: 2024.03.05 08:01:00\r\n\r\n"
              "Dátum                         Esemény\r\n2024.03.05 08:00:00           Import: 12 hívás\r\n");
    EXPECT_EQ(queue.entries()[1].body.substr(queue.entries()[1].body.find("Esemény")),
              "Esemény\r\n2024.03.05 09:00:00           Import: 3 hívás\r\n");
    EXPECT_EQ(countLog("-  Hibás e-mail cím kihagyva: rossz cím"), 1u);
}

// A cost alarm whose mail cannot go, its attempts spent: kept in the program's state file, sent by
// the next run of the program once its server answers, and never again after that.
TEST(AlarmMails, AnAlarmWhoseAttemptsAreSpentIsSentByTheNextRunOnce)
{
    batchtest::JobKit kit;
    kit.exec(kit.site, R"(INSERT INTO "csoport.dbf" (Kod, Parent, Nev, N_lim_min, N_lim_max, H_lim_min, H_lim_max)
                          VALUES ('K1', '------', 'Beszerzés', 100, 500, 0, 0))");
    batchtest::CallSpec call;
    call.date = {2024, 3, 9};
    call.nval = 600;
    call.extclass = "K1";
    kit.addCall(call);
    klv::testing::FixedClock clock({{2024, 3, 10}, klv::Time::fromHms(6, 3, 0)});
    batchtest::RecordingView view;
    const std::string state = stateFilePath(kit.bin + "klvbatch");
    const auto options = [&](int port) {
        klv::IniFile ini(kit.bin + "klvbatch.ini");
        ini.writeBool("ALARM", "Remote", true);
        ini.writeString("ADMIN", "Addr", "admin@example.com");
        ini.writeString("SMTP", "Host", "127.0.0.1");
        ini.writeString("SMTP", "Port", std::to_string(port));
        ini.writeString("SMTP", "From", "kalvobat@example.com");
    };
    const auto sendAll = [&](BatchProgram& program) {
        for (int minute = 0; minute <= 30 && !program.mailQueue().empty(); ++minute) {
            if (program.mailQueue().anyDue(klv::Clock::tickMs())) {
                program.StartMail();
                ASSERT_TRUE(QTest::qWaitFor(
                    [&] { return !program.mailSession().connected() && !program.mailSession().sending(); }, kWaitMs))
                    << "the mail session did not end";
            }
            clock.advanceSeconds(60);
        }
    };

    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    options(closed.serverPort());
    closed.close();
    {
        BatchProgram program(kit.settings(), view, [](int) { return 0; });
        program.mailSession().SetupSmtp();
        program.start();
        program.RunCostAlarms();
        ASSERT_EQ(program.mailQueue().size(), 1u);
        sendAll(program);
        EXPECT_TRUE(program.mailQueue().empty()) << "its attempts are spent";
    }
    ASSERT_EQ(readKeptAlarms(state).size(), 1u);
    EXPECT_EQ(readKeptAlarms(state)[0].recipients, std::vector<std::string>{"admin@example.com"});

    batchtest::SmtpTestServer server;
    options(server.port());
    clock.advanceSeconds(3600);
    for (int run = 2; run <= 3; ++run) {
        SCOPED_TRACE(run);
        BatchProgram program(kit.settings(), view, [](int) { return 0; });
        program.mailSession().SetupSmtp();
        program.start();
        program.RunCostAlarms();  // checked today already
        EXPECT_EQ(program.mailQueue().size(), run == 2 ? 1u : 0u);
        sendAll(program);
    }
    ASSERT_EQ(server.mailCount(), 1);
    EXPECT_NE(server.mail(1).find("Napi hat"), std::string::npos) << server.mail(1);
    EXPECT_NE(server.mailInfo(1).find(R"("to": ["admin@example.com"])"), std::string::npos);
    EXPECT_TRUE(readKeptAlarms(state).empty());
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
