// The outbox and the SMTP dialogue against a real mail server on 127.0.0.1 (aiosmtpd): mails
// sent one after the other with their attachments, recipients refused for good and for now, the
// attempts of a mail that cannot go yet and their pauses across a restart, a mail whose
// attachment is gone, sign-in over STARTTLS, the watchdog of a server that never answers, a port
// that is none, and headers that user texts cannot break.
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
#include "testsupport/processmemory.h"
#include "testsupport/python.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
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

// A session with a recording view, a log and an outbox in a fresh program folder.
class SessionTest : public ::testing::Test {
protected:
    batchtest::BatchKit kit;
    BatchLog log{kit.bin};
    BatchOptions options;
    batchtest::RecordingView view;
    std::string outboxFolder = kit.temp.sub("outbox");
    Outbox outbox{outboxFolder, log};
    MailSession session{outbox, options, log, view};

    SessionTest()
    {
        outbox.open({});
        options.smtpHost = "127.0.0.1";
        options.smtpFrom = "kalvobat@example.com";
        options.smtpReturn = "admin@example.com";
        options.alarmSubject = "Riasztás";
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

    std::string queueMail(std::vector<std::string> to, std::string subject, std::vector<std::string> files = {},
                          int jobId = -1)
    {
        OutboxMail mail(jobId >= 0 ? MailKind::Job : MailKind::Alarm, to, std::move(subject),
                        "Kalvora automatikus telefon listák.");
        mail.jobId = jobId;
        for (const std::string& f : files)
            mail.attachments.push_back(OutboxFile{{}, f});
        return outbox.add(std::move(mail));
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

    size_t countLogStarting(const std::string& text)
    {
        const auto lines = kit.logTexts();
        return static_cast<size_t>(
            std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.starts_with(text); }));
    }

    // The mail folders in the outbox on disk.
    size_t mailsOnDisk() const
    {
        size_t n = 0;
        for (const auto& entry : fs::directory_iterator(outboxFolder))
            n += entry.is_directory() && entry.path().filename() != "staging" ? 1 : 0;
        return n;
    }

    // With the clock held: a session whenever a recipient is due, the clock a minute on after
    // each look, for `minutes` minutes or until the outbox is empty. The minutes (from the
    // first) in which sessions ran.
    std::vector<int> sessionsUntilDone(klv::testing::FixedClock& clock, int minutes = 60)
    {
        std::vector<int> ran;
        for (int minute = 0; minute <= minutes && !outbox.empty(); ++minute) {
            if (outbox.anyDue(klv::Clock::now())) {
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
    EXPECT_FALSE(fs::exists(xls)) << "the outbox holds the attachment from now on";
    EXPECT_EQ(mailsOnDisk(), 2u);
    send();

    ASSERT_EQ(server.mailCount(), 2);
    EXPECT_NE(server.mailInfo(1).find(R"("to": ["a@example.com", "b@example.com"])"), std::string::npos);
    EXPECT_TRUE(outbox.empty());
    EXPECT_EQ(mailsOnDisk(), 0u) << "a sent mail leaves the disk with its attachment";
    EXPECT_FALSE(fs::exists(xls));
    EXPECT_EQ(countLog("RequestDone Rq=Mail Error=0"), 2u);
    EXPECT_EQ(countLog("-  Levél feladása. A címzett: a@example.com, b@example.com"), 1u);
    EXPECT_EQ(countLog("RequestDone Rq=Quit Error=0"), 1u);
    EXPECT_EQ(view.calls.back(), "result: SMTP Closed");
    EXPECT_EQ(log.errorCount(), 0);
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
    const std::string shared = attachment("KlvLst_20240402_ID5.xls", "kettőjüknek");
    queueMail({"jo@example.com", "rossz2@example.com"}, "Kalvora report: B", {shared}, 5);
    queueMail({"c@example.com\r\nRCPT TO:<x@example.com>"}, "Kalvora report: C", {}, 6);
    send();

    ASSERT_EQ(server.mailCount(), 1);
    EXPECT_NE(server.mailInfo(1).find(R"("to": ["jo@example.com"])"), std::string::npos);
    // No refused mail waits for another session.
    EXPECT_TRUE(outbox.empty());
    EXPECT_EQ(mailsOnDisk(), 0u);
    EXPECT_TRUE(fs::exists(kept)) << "a list that nobody got is given back: it may be its only copy";
    EXPECT_FALSE(fs::exists(shared)) << "a list that one recipient got is not";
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
    EXPECT_EQ(countLog("A(z) 4. feladat listái elkészültek, levelük nem ment el."), 1u);
    EXPECT_EQ(countLog("-  250 OK"), 0u);
    EXPECT_EQ(server.recipientAnswers(),
              (std::vector<std::string>{"rossz@example.com 550", "jo@example.com 250", "rossz2@example.com 550"}));
    // The mail that went to one and was refused by the other says so apart, and the refusal is a
    // failure of the run like the others.
    EXPECT_EQ(countLog("-  Levél feladása. A címzett: jo@example.com"), 1u);
    EXPECT_EQ(countLog("-  Levél végleg elutasítva: rossz2@example.com"), 1u);
    EXPECT_EQ(log.errorCount(), 3);
}

// A recipient that cannot take the mail yet: tried again after 1, 4, 16 and then every 60
// minutes, for as long as it does not take the mail or refuse it for good; its attempts and its
// next one are on disk, and an outbox read again (the program started again) keeps them.
struct RetryCase {
    const char* what;
    batchtest::SmtpTestServer::Options server;
    bool noServer;
    std::vector<int> sessions;  // minutes after the first in which a session ran
    bool delivered;
};

TEST_F(SessionTest, AMailRefusedForNowOrCaughtInAFailedSessionIsTriedWithGrowingPausesUntilItGoes)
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
        {"450 every time", deferring(-1), false, {0, 1, 5, 21, 81}, false},
        {"450 twice, then accepted", deferring(2), false, {0, 1, 5}, true},
        {"the session dropped", dropping, false, {0, 1, 5, 21, 81}, false},
        {"no connection", {}, true, {0, 1, 5, 21, 81}, false},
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
        const std::string list = attachment("KlvLst_20240402_ID8.xls", "lista");
        klv::testing::FixedClock clock({{2024, 4, 2}, klv::Time::fromHms(6, 0, 0)});
        const std::string id = queueMail({"kesobb@example.com"}, "Kalvora report: D", {list}, 8);

        EXPECT_EQ(sessionsUntilDone(clock, 90), c.sessions);
        EXPECT_EQ(server.mailCount(), c.delivered ? 1 : 0);
        EXPECT_EQ(countLogStarting("-  Levél küldése később: kesobb@example.com ("), c.delivered ? 2u : 5u);
        if (c.delivered) {
            EXPECT_TRUE(outbox.empty());
            EXPECT_FALSE(fs::exists(list));
            continue;
        }
        // Still owed: its fifth attempt failed at 07:21, the next comes an hour later.
        ASSERT_EQ(outbox.mails().size(), 1u);
        const OutboxRecipient& waiting = outbox.mails()[0].recipients[0];
        EXPECT_EQ(waiting.attempts, 5);
        EXPECT_EQ(waiting.notBefore, (klv::DateTime{{2024, 4, 2}, klv::Time::fromHms(8, 21, 0)}));
        Outbox restarted{outboxFolder, log};
        restarted.open({});
        ASSERT_EQ(restarted.mails().size(), 1u);
        EXPECT_EQ(restarted.mails()[0].id, id);
        EXPECT_EQ(restarted.mails()[0].recipients[0].attempts, 5);
        EXPECT_EQ(restarted.mails()[0].recipients[0].notBefore, waiting.notBefore);
        EXPECT_FALSE(restarted.anyDue(klv::Clock::now()));
        EXPECT_TRUE(restarted.anyDue(waiting.notBefore));
        EXPECT_TRUE(fs::exists(restarted.filePath(restarted.mails()[0], restarted.mails()[0].attachments[0])));
        // Gone for the next case.
        OutboxMail done = outbox.mails()[0];
        done.recipients[0].state = OutboxRecipient::State::Refused;
        outbox.settle(done);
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
    cycle.steps.mailDue = [&] { return outbox.anyDue(klv::Clock::now()); };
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
    for (int second = 0; second < 30 * 60; ++second) {
        const klv::DateTime now = klv::Clock::now();
        minute = now.time.msecs / 60000 - (6 * 60 + 3);  // of the cycle that this tick may start
        cycle.tick(now);
        clock.advanceSeconds(1);
    }
    EXPECT_EQ(sessions, (std::vector<int>{0, 1, 5, 21}));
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
    ASSERT_EQ(outbox.mails().size(), 1u);
    EXPECT_EQ(outbox.mails()[0].owedAddresses(), (std::vector<std::string>{"kesobb@example.com"}));
    EXPECT_EQ(mailsOnDisk(), 1u) << "the waiting mail still carries its list";
    EXPECT_EQ(countLog("-  Levél küldése később: kesobb@example.com (450 4.2.1 <kesobb@example.com>: mailbox busy, "
                       "try later), újabb kísérlet 1 perc múlva"),
              1u);

    EXPECT_EQ(sessionsUntilDone(clock), (std::vector<int>{1}));
    ASSERT_EQ(server.mailCount(), 2);
    EXPECT_NE(server.mailInfo(2).find(R"("to": ["kesobb@example.com"])"), std::string::npos) << "only the one owed";
    const std::string eml = kit.temp.path() + "m2.eml";
    batchtest::writeFile(eml, server.mail(2));
    EXPECT_NE(parse(eml).find("KlvLst_20240402_ID9.xls "), std::string::npos) << "with its attachment";
    EXPECT_TRUE(outbox.empty());
    EXPECT_EQ(mailsOnDisk(), 0u);
    EXPECT_FALSE(fs::exists(list));
}

// An attachment gone from the outbox (deleted by hand, a disk that lost it): the mail can never
// go whole, so it leaves undelivered, said as an error; its other attachment goes back.
TEST_F(SessionTest, AMailWhoseAttachmentIsGoneFromTheOutboxLeavesUndeliveredAndSaysSo)
{
    batchtest::SmtpTestServer server;
    use(server);
    const std::string sum = attachment("Klv_Sum_GBat1.xls", "összesítő");
    const std::string list = attachment("KlvLst_20240402_ID7.xls", "lista");
    queueMail({"a@example.com", "b@example.com"}, "Kalvora report: G", {sum, list}, 7);
    queueMail({"c@example.com"}, "");
    const OutboxMail& mail = outbox.mails()[0];
    const std::string gone = outbox.filePath(mail, mail.attachments[1]);
    ASSERT_TRUE(fs::remove(gone));
    send();

    ASSERT_EQ(server.mailCount(), 1) << "the other mail goes";
    EXPECT_NE(server.mailInfo(1).find(R"("to": ["c@example.com"])"), std::string::npos);
    EXPECT_TRUE(outbox.empty());
    EXPECT_EQ(countLog("-  A levél nem küldhető el, melléklete hiányzik a kimenő postafiókból: " + gone
                       + " (címzett: a@example.com, b@example.com)"),
              1u);
    EXPECT_TRUE(fs::exists(sum));
    EXPECT_EQ(log.errorCount(), 1);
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
    EXPECT_EQ(outbox.mails().size(), 1u);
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
    EXPECT_EQ(outbox.mails().size(), 1u);
}

// A server that sends without end (hostilesmtp.py): a reply of endless lines, a line that never
// ends, whole replies nobody asked for. The session ends at the reply's bounds or its own, the mail
// waits in the outbox, and the program's memory stays where it was.
TEST_F(SessionTest, AServerThatSendsWithoutEndCostsNeitherMemoryNorTime)
{
    const struct {
        const char* mode;
        const char* said;  // in the log
    } cases[] = {
        {"endless-ehlo", "a kiszolgáló válasza több mint 1000 sorból áll"},
        {"no-line-end", "a kiszolgáló válaszának egy sora hosszabb 2048 bájtnál"},
        {"greet-flood", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        QProcess server;
        server.start("/usr/bin/python3", {QStringLiteral(KLV_SOURCE_DIR "/batch/tests/hostilesmtp.py"), c.mode});
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return server.canReadLine() || server.state() == QProcess::NotRunning; }, kWaitMs))
            << "the hostile server did not start";
        const QByteArray port = server.readLine().trimmed();
        ASSERT_TRUE(port.startsWith("PORT ")) << port.toStdString();
        options.smtpPort = port.mid(5).toStdString();
        session.SetupSmtp();
        session.setCloseAfter(true);
        std::filesystem::remove(log.path());
        queueMail({"a@example.com"}, "végtelen");
        klv::testing::resetPeak();
        const long before = klv::testing::statusKb("VmHWM");
        send();
        const long grown = klv::testing::statusKb("VmHWM") - before;
        EXPECT_LT(grown, 64 * 1024) << "kB more at the peak";
        ASSERT_EQ(outbox.mails().size(), 1u) << "the mail waits";
        EXPECT_EQ(outbox.mails()[0].recipients[0].state, OutboxRecipient::State::Owed);
        const std::string text = batchtest::readFile(log.path());
        EXPECT_NE(text.find(c.said), std::string::npos) << text;
        server.closeWriteChannel();
        server.waitForFinished(kWaitMs);
        for (const OutboxMail& m : std::vector<OutboxMail>(outbox.mails())) {
            OutboxMail done = m;
            done.recipients[0].state = OutboxRecipient::State::Refused;
            outbox.settle(done);
        }
    }
}

// A mail server on 127.0.0.1 in the test's own event loop that answers as late as the test lets
// it: its greeting and each answer wait until release(); trickle() sends one more line of a
// greeting that never ends.
class SlowPeer {
public:
    SlowPeer()
    {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            socket_ = server_.nextPendingConnection();
            held_.push_back("220 slow.example.com ESMTP");
            QObject::connect(socket_, &QTcpSocket::readyRead, [this] { read(); });
        });
    }
    int port() const { return server_.serverPort(); }
    bool connected() const { return socket_ != nullptr; }
    size_t held() const { return held_.size(); }
    // The mails it has answered as taken.
    int mails() const { return mails_; }

    // Sends the oldest answer held back.
    void release()
    {
        mails_ += held_.front() == kTaken ? 1 : 0;
        socket_->write(QByteArray::fromStdString(held_.front() + "\r\n"));
        held_.pop_front();
        socket_->flush();
    }
    void trickle()
    {
        socket_->write("220-hold on\r\n");
        socket_->flush();
    }

private:
    void read()
    {
        while (socket_->canReadLine()) {
            const std::string line = socket_->readLine().trimmed().toStdString();
            if (inData_) {
                if (line == ".") {
                    inData_ = false;
                    held_.push_back(kTaken);
                }
                continue;
            }
            const std::string verb = line.substr(0, 4);
            held_.push_back(verb == "DATA" ? "354 go on" : verb == "QUIT" ? "221 bye" : "250 OK");
            inData_ = verb == "DATA";
        }
    }

    static constexpr const char* kTaken = "250 taken";
    QTcpServer server_;
    QTcpSocket* socket_ = nullptr;
    std::deque<std::string> held_;
    bool inData_ = false;
    int mails_ = 0;
};

// The greeting must come whole within its bound: a server that sends it line by line, a line
// between any two ticks, is given up when the bound is over (two minutes; ten seconds for a
// scheduler's run), and the mail waits in the outbox.
TEST_F(SessionTest, AGreetingTrickledLineByLineIsGivenUpAtItsBound)
{
    queueMail({"a@example.com"}, "csend");
    int bytes = 0;
    QObject::connect(&session.client(), &SmtpClient::progress, [&] { ++bytes; });
    for (const bool closeAfter : {false, true}) {
        SCOPED_TRACE(closeAfter ? "a scheduler's run" : "the tray program");
        SlowPeer peer;
        options.smtpPort = std::to_string(peer.port());
        session.SetupSmtp();
        session.setCloseAfter(closeAfter);
        std::filesystem::remove(log.path());
        session.start();
        ASSERT_TRUE(QTest::qWaitFor([&] { return peer.connected() && session.connected(); }, kWaitMs));
        const int bound = closeAfter ? kWatchdogCloseAfterGreeting : kWatchdogShort;
        int ticks = 0;
        while ((session.connected() || session.sending()) && ticks <= 4 * bound) {
            const int before = bytes;
            peer.trickle();
            ASSERT_TRUE(QTest::qWaitFor([&] { return bytes > before; }, kWaitMs)) << "the line did not arrive";
            session.watchdogTick();
            ++ticks;
        }
        EXPECT_EQ(ticks, bound + 1) << "bytes of a greeting do not hold the session";
        ASSERT_TRUE(QTest::qWaitFor([&] { return !session.connected() && !session.sending(); }, kWaitMs));
        EXPECT_EQ(countLog("-  Smtp hiba: SMTP kiszolgáló nem válaszol."), 1u);
        ASSERT_EQ(outbox.mails().size(), 1u);
        EXPECT_EQ(outbox.mails()[0].recipients[0].attempts, closeAfter ? 2 : 1) << "a failed attempt";
    }
}

// A server that answers every command late, yet within a request's two minutes, keeps a session
// busy for ever: the session ends at its bound (fifteen minutes; a scheduler's run, whose one
// session is all its mail, three), and what it did not send counts as a failed attempt and waits.
TEST_F(SessionTest, AServerThatAnswersEveryCommandLateIsLeftAtTheSessionsBound)
{
    const struct {
        bool closeAfter;
        int greetingTicks, answerTicks;  // how long the greeting and each answer take
        int sent;
    } cases[] = {{false, 200, 200, 1}, {true, 10, 100, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.closeAfter ? "a scheduler's run" : "the tray program");
        for (const char* to : {"a@example.com", "b@example.com", "c@example.com"})
            queueMail({to}, "lassú");
        SlowPeer peer;
        options.smtpPort = std::to_string(peer.port());
        session.SetupSmtp();
        session.setCloseAfter(c.closeAfter);
        std::filesystem::remove(log.path());
        session.start();
        const auto running = [&] { return session.connected() || session.sending(); };
        ASSERT_TRUE(QTest::qWaitFor([&] { return peer.held() > 0 || !running(); }, kWaitMs));
        int ticks = 0;
        for (int answer = 0; running() && ticks <= 2 * kSessionLimit; ++answer) {
            for (int t = 0; t < (answer == 0 ? c.greetingTicks : c.answerTicks) && running(); ++t, ++ticks)
                session.watchdogTick();
            if (!running())
                break;
            peer.release();
            ASSERT_TRUE(QTest::qWaitFor([&] { return peer.held() > 0 || !running(); }, kWaitMs));
        }
        EXPECT_EQ(ticks, session.sessionLimit() + 1);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !running(); }, kWaitMs));
        EXPECT_EQ(peer.mails(), c.sent);
        const std::string over =
            "-  Smtp hiba: a levelezés " + std::to_string(c.closeAfter ? 3 : 15) + " perces korlátja lejárt.";
        EXPECT_EQ(countLog(over), 1u);
        ASSERT_EQ(outbox.mails().size(), static_cast<size_t>(3 - c.sent));
        for (const OutboxMail& m : outbox.mails())
            EXPECT_EQ(m.recipients[0].attempts, 1) << m.recipients[0].address;
        for (const OutboxMail& m : std::vector<OutboxMail>(outbox.mails())) {
            OutboxMail done = m;
            done.recipients[0].state = OutboxRecipient::State::Refused;
            outbox.settle(done);
        }
    }
}

// A connection that fails names the server and port it was made to; a port that is none is never
// replaced by another (the old default 25): nothing is connected, and the error says the port.
TEST_F(SessionTest, AFailedConnectionNamesItsHostAndPortAndAPortOutOfRangeIsNotReplaced)
{
    useNoServer();
    queueMail({"a@example.com"}, "x");
    send();
    EXPECT_EQ(countLog("RequestDone Rq=Connect Error=10061"), 2u);
    EXPECT_EQ(countLogStarting("-  Az SMTP kiszolgáló nem érhető el (127.0.0.1:" + options.smtpPort + "): "), 1u)
        << batchtest::readFile(log.path());
    EXPECT_EQ(outbox.mails().size(), 1u);

    for (const char* port : {"70000", "0", "25x", ""}) {
        SCOPED_TRACE(port);
        options.smtpPort = port;
        session.SetupSmtp();
        std::filesystem::remove(log.path());
        const int errors = log.errorCount();
        session.start();
        EXPECT_FALSE(session.sending());
        EXPECT_EQ(countLog(std::string("-  Hibás SMTP port: 127.0.0.1:") + port + " (1 és 65535 között lehet)"), 1u);
        EXPECT_EQ(countLogStarting("RequestDone Rq=Connect"), 0u) << "no connection to any port";
        EXPECT_EQ(log.errorCount(), errors + 1);
        EXPECT_EQ(outbox.mails().size(), 1u) << "the mail waits";
    }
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
    mail.MailLogReport(outbox, {"admin@example.com", "rossz cím"}, "Kalvobat felügyelet.", "Kalvobat", now, log);
    row("2024-03-05 09:00:00", "klvbatch", "Import: 3 hívás");
    mail.MailLogReport(outbox, {"admin@example.com"}, "Kalvobat felügyelet.", "Kalvobat", now, log);
    ASSERT_EQ(outbox.mails().size(), 2u);
    EXPECT_EQ(outbox.mails()[0].addresses(), (std::vector<std::string>{"admin@example.com"}));
    EXPECT_EQ(outbox.mails()[0].kind, MailKind::Log);
    EXPECT_EQ(outbox.mails()[0].body,
              "Kalvobat\r\nKalvora felügyeleti rendszer jelentés: 2024.03.05 08:01:00\r\n\r\n"
              "Dátum                         Esemény\r\n2024.03.05 08:00:00           Import: 12 hívás\r\n");
    EXPECT_EQ(outbox.mails()[1].body.substr(outbox.mails()[1].body.find("Esemény")),
              "Esemény\r\n2024.03.05 09:00:00           Import: 3 hívás\r\n");
    EXPECT_EQ(countLog("-  Hibás e-mail cím kihagyva: rossz cím"), 1u);
}

// A cost alarm whose mail could not go in the run that checked: the program ends, its next run
// (an hour later, the server answering) sends it, and no run after that.
TEST(AlarmMails, AnAlarmThatCouldNotGoIsSentByTheNextRunOnce)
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
    const auto options = [&](int port) {
        klv::IniFile ini(kit.bin + "klvbatch.ini");
        ini.writeBool("ALARM", "Remote", true);
        ini.writeString("ADMIN", "Addr", "admin@example.com");
        ini.writeString("SMTP", "Host", "127.0.0.1");
        ini.writeString("SMTP", "Port", std::to_string(port));
        ini.writeString("SMTP", "From", "kalvobat@example.com");
    };
    const auto sendDue = [&](BatchProgram& program) {
        if (!program.outbox().anyDue(klv::Clock::now()))
            return;
        program.StartMail();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return !program.mailSession().connected() && !program.mailSession().sending(); }, kWaitMs))
            << "the mail session did not end";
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
        ASSERT_EQ(program.outbox().mails().size(), 1u);
        sendDue(program);
        EXPECT_EQ(program.outbox().mails().size(), 1u) << "it waits";
    }

    batchtest::SmtpTestServer server;
    options(server.port());
    clock.advanceSeconds(3600);
    for (int run = 2; run <= 3; ++run) {
        SCOPED_TRACE(run);
        BatchProgram program(kit.settings(), view, [](int) { return 0; });
        program.mailSession().SetupSmtp();
        program.start();
        program.RunCostAlarms();  // checked today already
        EXPECT_EQ(program.outbox().mails().size(), run == 2 ? 1u : 0u);
        sendDue(program);
        EXPECT_TRUE(program.outbox().empty());
    }
    ASSERT_EQ(server.mailCount(), 1);
    EXPECT_NE(server.mail(1).find("Napi hat"), std::string::npos) << server.mail(1);
    EXPECT_NE(server.mailInfo(1).find(R"("to": ["admin@example.com"])"), std::string::npos);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
