// klvbatch as a real process under the offscreen platform: a data folder with one site (layout,
// small tariff, a "tele.dat" left by the collector and a hand-over left by a crashed run);
// "klvbatch /closeafter" clears the stale hand-over, takes the file over, imports and prices it,
// writes its log lines and ends by itself. A second copy of the installation started while one
// runs ends at once; the copy of another installation beside it runs its cycle. The day's cost
// alarms go once whatever happens to the run that checks them: its mail server down, its log
// mail refused, the run killed inside the check, or a run that cannot record its state, whose
// days the next run makes up.
#include "batch/core/batchstate.h"
#include "batch/core/batchtexts.h"
#include "batch/core/outbox.h"
#include "batch/tests/batchtestkit.h"
#include "calc/tests/calcfixture.h"
#include "common/monthtablename.h"
#include "dbstru/klvdbstru.h"
#include "platform/app/singleinstance.h"
#include "platform/fs/filecontent.h"
#include "platform/fs/filelock.h"
#include "platform/ini/inifile.h"
#include "testsupport/programenvironment.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QProcess>
#include <QTcpServer>
#include <QThread>

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <iostream>

namespace {

using klv::testing::exec;
using klv::testing::one;
using klv::testing::rows;

namespace fs = std::filesystem;

// A raw line with texts at 1-based columns.
std::string place(std::initializer_list<std::pair<int, std::string>> fields)
{
    std::string line;
    for (const auto& [column, text] : fields) {
        const size_t at = static_cast<size_t>(column) - 1;
        if (line.size() < at + text.size())
            line.resize(at + text.size(), ' ');
        line.replace(at, text.size(), text);
    }
    return line;
}

std::string call(const std::string& ext, const std::string& start, const std::string& called, const std::string& charge,
                 const QDate& day = QDate(2024, 3, 5))
{
    return place({{1, "C"},
                  {2, ext},
                  {8, day.toString("yy").toStdString()},
                  {10, day.toString("MM").toStdString()},
                  {12, day.toString("dd").toStdString()},
                  {15, start.substr(0, 2)},
                  {17, start.substr(3, 2)},
                  {19, "00"},
                  {22, "00"},
                  {24, "02"},
                  {26, "00"},
                  {29, called},
                  {46, "01"},
                  {50, charge}});
}

class BatchEndToEnd : public calctest::CalcFixture {
protected:
    std::string route = temp.sub("route");
    std::string collection = temp.sub("route/site1");
    QProcessEnvironment env = klv::testing::programEnvironment(temp);

    BatchEndToEnd()
    {
        siteField("ROUTE", route);
        // The exchange's record layout: fixed columns, the charge given in the record.
        exec(shared, R"(UPDATE "kozpont.db" SET IDP1 = 1, IDC1 = 'C', EXTP = 2, EXTL = 5, YYP = 8, MOP = 10, DAP = 12,
                        HOP = 15, MIP = 17, SEP = 19, DHOP = 22, DMIP = 24, DSEP = 26, CALLP = 29, CALLL = 16,
                        COP = 46, COL = 3, IMPP = 50, IMPL = 5, ImpTip = 0, Start = 1 WHERE Kozpont = 'TESTPBX')");
        fs::copy_file(KLV_BIN_DIR "/klvbatch", bin + "klvbatch");
        klv::IniFile options(bin + "klvbatch.ini");
        options.writeInteger("PROCESSING", "Repetition", 2);
        options.writeString("PROCESSING", "Time", "00:05:00");
    }

    void start(QProcess& p, const QStringList& arguments)
    {
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(QString::fromStdString(temp.path()));
        p.start(QString::fromStdString(bin + "klvbatch"), arguments);
        ASSERT_TRUE(p.waitForStarted(30000)) << "klvbatch did not start within 30 s";
    }

    static std::string read(const std::string& path) { return klv::readFileBytes(path).bytes; }

    static size_t count(const std::string& text, const std::string& what)
    {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++n;
        return n;
    }

    // The mail settings of klvbatch.ini, with the alarms on.
    void mailOptions(int port, const std::string& admin)
    {
        klv::IniFile ini(bin + "klvbatch.ini");
        ini.writeBool("ALARM", "Remote", true);
        ini.writeString("ADMIN", "Addr", admin);
        ini.writeString("SMTP", "Host", "127.0.0.1");
        ini.writeString("SMTP", "Port", std::to_string(port));
        ini.writeString("SMTP", "From", "kalvobat@example.com");
    }

    // One call of yesterday for the collector's file, and limits of a day that nobody's calls
    // reach: its cost centre is listed below its lower limit.
    void alarmDay(const std::string& centreAddress = {})
    {
        ASSERT_TRUE(klv::writeFileAtomic(collection + "tele.dat",
                                         call("00100", "10:00", "0662123456", "12,50", yesterday) + "\r\n"));
        exec(site, R"(INSERT INTO "csoport.dbf" (Nev, Kod, Fizmod, KODTBL, N_lim_min, N_lim_max, eMail)
                      VALUES ('Beszerzés', 'KK9', 'K', '0', 100, 500, :mail))",
             {{"mail", centreAddress}});
    }

    // "klvbatch /closeafter" to its end; its exit code.
    int runToEnd()
    {
        QProcess batch;
        start(batch, {"/closeafter"});
        if (!batch.waitForFinished(180000)) {
            batch.kill();
            batch.waitForFinished(10000);
            ADD_FAILURE() << "klvbatch did not close within three minutes: " << read(bin + "KalvoBat.dbg");
        }
        return batch.exitCode();
    }

    // Where the day of the last alarm check is kept: in the data folder, for every installation
    // that serves it.
    std::string state() const { return klv::batch::sharedStateFilePath(shared); }

    // The calls to the number of the collector's calls in the monthly tables.
    int64_t filedCalls()
    {
        klv::Database db(dat());
        int64_t n = 0;
        for (const std::string& table : db.listTables("TO*"))
            n += std::stoll(
                one(dat(), "SELECT COUNT(*) FROM " + klv::quoteIdent(table) + " WHERE CALLED = '0662123456'"));
        return n;
    }

    const QDate yesterday = QDate::currentDate().addDays(-1);

    // What the collector left: two calls (one with a charge that is no number) and a hand-over
    // of a batch program that died before it removed "stop".
    void writeRaw()
    {
        const std::string raw = "HEADER\r\n" + call("00100", "10:00", "0662123456", "12,50") + "\r\n"
            + call("00100", "11:00", "0201234567", "1x,5") + "\r\n";
        ASSERT_TRUE(klv::writeFileAtomic(collection + "tele.dat", raw));
        ASSERT_TRUE(klv::writeFileAtomic(collection + "stop", ""));
        ASSERT_TRUE(klv::writeFileAtomic(collection + "klvcoll.ctr", std::string(1, '\1')));
    }
};

TEST_F(BatchEndToEnd, ClosesAfterHandingOverImportingAndPricingTheCollectorsFile)
{
    writeRaw();
    QProcess batch;
    start(batch, {"/closeafter"});
    // Its first cycle starts at the first tick, or in the next minute when started in minute 0.
    ASSERT_TRUE(batch.waitForFinished(180000)) << "klvbatch did not close within three minutes";
    EXPECT_EQ(batch.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(batch.exitCode(), 0);

    // Handed over and imported: tele.wrk stays where it is, read to its end, until the collector
    // has let go of it; the collector may go on.
    EXPECT_FALSE(fs::exists(collection + "tele.dat"));
    EXPECT_TRUE(fs::exists(collection + "tele.wrk"));
    EXPECT_FALSE(fs::exists(collection + "stop"));
    EXPECT_EQ(read(collection + "klvcoll.ctr").substr(0, 1), std::string(1, '\0'));

    // Priced into the month's outgoing call table.
    const calctest::Rows calls = rows(dat(), R"(SELECT EXT, CALLED FROM "TO240300.dbf" ORDER BY START)");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0][1], "0662123456");
    EXPECT_EQ(calls[1][1], "0201234567");
    EXPECT_NE(one(shared, R"(SELECT COUNT(*) FROM "log.db" WHERE USR = 'klvbatch')"), "0");

    // Its log: the stale hand-over cleared at start, and the import's message about the bad
    // charge, which waited for nobody.
    const std::string log = read(bin + "KalvoBat.dbg");
    EXPECT_NE(log.find(" > Félbemaradt átadás feloldva: " + collection + "\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Hiba a hívás értékadatában"), std::string::npos) << log;

    // The collector writes a new tele.dat: the next run keeps tele.wrk as the site's tele.bak and
    // takes the new file over.
    ASSERT_TRUE(klv::writeFileAtomic(collection + "tele.dat", call("00100", "12:00", "0662123457", "1,00") + "\r\n"));
    EXPECT_EQ(runToEnd(), 0) << read(bin + "KalvoBat.dbg");
    EXPECT_NE(read(site + "tele.bak").find("0662123456"), std::string::npos);
    EXPECT_FALSE(fs::exists(collection + "tele.dat"));
    EXPECT_NE(read(collection + "tele.wrk").find("0662123457"), std::string::npos);
    EXPECT_EQ(rows(dat(), R"(SELECT CALLED FROM "TO240300.dbf")").size(), 3u);
}

// Rules an outside tool dropped come back when the batch program opens the site, not only when
// the desktop program does: the rows written meanwhile that break them stay, named in its log and
// in the event log by what their windows show.
TEST_F(BatchEndToEnd, MakesMissingRulesAgainAndNamesTheRowsThatBreakThem)
{
    for (const char* event : {"insert", "update"})
        exec(site, std::string("DROP TRIGGER \"rules of mellek.dbf on ") + event + "\"");
    exec(site,
         R"(INSERT INTO "mellek.dbf" (Mellek, Nev, Csoport, Valid) VALUES ('100', 'Másik', 'KK1', '3000-01-01'))");
    EXPECT_EQ(runToEnd(), 0);
    EXPECT_EQ(one(site, "SELECT COUNT(*) FROM sqlite_schema WHERE type = 'trigger' AND tbl_name = 'mellek.dbf'"), "2");
    const std::string named = "\"100\", \"Másik\", aktuális változat: Ez a kód már szerepel";
    EXPECT_NE(read(bin + "KalvoBat.dbg").find(named), std::string::npos) << read(bin + "KalvoBat.dbg");
    EXPECT_EQ(one(shared, "SELECT COUNT(*) FROM \"log.db\" WHERE EVT LIKE '%' || :named", {{"named", named}}), "1");
    EXPECT_EQ(one(shared, "SELECT COUNT(*) FROM \"log.db\" WHERE EVT LIKE '%\"100\", %: Ez a kód már szerepel'"), "2")
        << "both rows of the code";
    klv::Database db(site);
    EXPECT_THROW(db.exec(R"(INSERT INTO "mellek.dbf" (Mellek, Valid) VALUES ('200', '3000-01-01'))"), klv::DbError)
        << "a third current version of a code is refused again";
}

TEST_F(BatchEndToEnd, ASecondCopyEndsAtOnceWhileTheFirstRunsButAnotherInstallationsCopyRuns)
{
    klv::IniFile(bin + "klvbatch.ini").writeInteger("PROCESSING", "Repetition", 0);
    QProcess first;
    start(first, {});
    const std::string lock =
        klv::SingleInstance(QString::fromUtf8("KV Kötegelő"), QString::fromStdString(bin)).lockFilePath().toStdString();
    const auto held = [&] { return !klv::FileLock::acquire(lock); };
    const QDeadlineTimer lockDeadline(30000);
    while (!held() && first.state() == QProcess::Running && !lockDeadline.hasExpired())
        QThread::msleep(20);
    ASSERT_TRUE(held()) << "the first copy did not take the lock within 30 s";
    ASSERT_EQ(first.state(), QProcess::Running);

    // Also when it is given another temporary folder, as cron, a desktop session and a service
    // each give their own.
    for (const char* tmpdir : {"tmp", "tmp-cron"}) {
        SCOPED_TRACE(tmpdir);
        QProcess second;
        env.insert("TMPDIR", QString::fromStdString(temp.sub(tmpdir)));
        start(second, {"/closeafter"});
        ASSERT_TRUE(second.waitForFinished(60000)) << "the second copy did not end within a minute";
        // It says so, where a scheduler's run is looked into, and ends with its own code.
        EXPECT_EQ(second.exitCode(), klv::batch::kExitAnotherRun);
        const std::string said = klv::batch::kAnotherRunLives;
        EXPECT_NE(second.readAllStandardError().toStdString().find(said + " (" + lock + ")"), std::string::npos);
        EXPECT_EQ(count(read(bin + "KalvoBat.dbg"), " > " + said + " (" + lock + ")\r\n"),
                  std::string(tmpdir) == "tmp" ? 1u : 2u);
        EXPECT_EQ(first.state(), QProcess::Running);
    }

    // An installation beside it, with its own program and data folder.
    const std::string otherBin = temp.sub("other/bin");
    const std::string otherData = temp.sub("other/_data");
    CHKDB_SYSDBF(otherData.c_str());
    fs::copy_file(bin + "klvbatch", otherBin + "klvbatch");
    QProcess beside;
    beside.setProcessEnvironment(env);
    beside.start(QString::fromStdString(otherBin + "klvbatch"), {"/closeafter"});
    ASSERT_TRUE(beside.waitForStarted(30000));
    ASSERT_TRUE(beside.waitForFinished(180000)) << "the other installation's copy did not end within three minutes";
    EXPECT_EQ(beside.exitCode(), 0) << read(otherBin + "KalvoBat.dbg");
    // It ran: its start-up made its job tables.
    EXPECT_EQ(one(otherData, R"(SELECT COUNT(*) FROM sqlite_master WHERE name = 'BATMAIN.DB' COLLATE NOCASE)"), "1");
    EXPECT_EQ(first.state(), QProcess::Running);
    first.kill();
    EXPECT_TRUE(first.waitForFinished(30000)) << "the killed copy did not end within 30 s";
}

// A mail server on 127.0.0.1 that greets one "220-" line every two seconds and never ends its
// greeting, as a server held up does: the scheduler's run gives it up at its greeting's bound
// (the lines do not keep it waiting), keeps the mail in its outbox and ends with 1.
constexpr const char* kTricklingServer = "import socket, sys, threading, time\n"
                                         "s = socket.socket()\n"
                                         "s.bind(('127.0.0.1', 0)); s.listen(5)\n"
                                         "print('PORT %d' % s.getsockname()[1], flush=True)\n"
                                         "def greet(c):\n"
                                         "    try:\n"
                                         "        while True:\n"
                                         "            c.sendall(b'220-hold on\\r\\n'); time.sleep(2)\n"
                                         "    except OSError:\n"
                                         "        print('CLOSED', flush=True)\n"
                                         "def serve():\n"
                                         "    while True:\n"
                                         "        c, _ = s.accept()\n"
                                         "        threading.Thread(target=greet, args=(c,), daemon=True).start()\n"
                                         "threading.Thread(target=serve, daemon=True).start()\n"
                                         "sys.stdin.read()\n";

TEST_F(BatchEndToEnd, AServerThatTricklesItsGreetingDoesNotHoldTheRun)
{
    klv::IniFile(bin + "klvbatch.ini").writeInteger("PROCESSING", "Repetition", 0);
    QProcess server;
    server.start("/usr/bin/python3", {"-c", kTricklingServer});
    // A whole line of the server's, waiting for its pieces for at most 30 s each.
    const auto lineFrom = [&server] {
        while (!server.canReadLine() && server.waitForReadyRead(30000)) {}
        return server.readLine().trimmed();
    };
    ASSERT_TRUE(server.waitForStarted(30000)) << "the trickling server did not start";
    const QByteArray portLine = lineFrom();
    ASSERT_TRUE(portLine.startsWith("PORT ")) << portLine.toStdString();
    mailOptions(portLine.mid(5).toInt(), "admin@example.com");
    klv::IniFile(bin + "klvbatch.ini").writeBool("ALARM", "Remote", false);
    {
        klv::batch::BatchLog log(bin);
        klv::batch::Outbox outbox(klv::batch::outboxFolderPath(bin + "klvbatch"), log);
        outbox.open({});
        klv::batch::OutboxMail mail(klv::batch::MailKind::Log, {"admin@example.com"}, "napló", "törzs");
        // Today's, by the program's clock (this test's own stands still).
        mail.queued =
            *klv::DateTime::fromIso(QDateTime::currentDateTime().toString("yyyy-MM-dd hh:mm:ss").toStdString());
        outbox.add(std::move(mail));
    }
    // Its first cycle within seconds: the clock stands just before a new minute.
    env = klv::testing::withClockFrom(env, QDateTime::currentDateTime().toString("yyyy-MM-dd hh:mm:58").toStdString());

    QElapsedTimer took;
    took.start();
    EXPECT_EQ(runToEnd(), 1) << read(bin + "KalvoBat.dbg");
    std::cout << "klvbatch /closeafter against a server trickling its greeting ended after " << took.elapsed() << " ms"
              << std::endl;
    const std::string log = read(bin + "KalvoBat.dbg");
    EXPECT_EQ(count(log, " > -  Smtp hiba: SMTP kiszolgáló nem válaszol.\r\n"), 1u) << log;
    EXPECT_EQ(count(log, "Levél küldése később: admin@example.com"), 1u) << log;
    EXPECT_EQ(batchtest::outboxMails(bin + "klvbatch").size(), 1u) << "the mail waits for the next run";
    EXPECT_EQ(lineFrom(), "CLOSED") << "the connection was given up";
    server.closeWriteChannel();
    EXPECT_TRUE(server.waitForFinished(30000));
}

// A day whose mail server is down in the run that checks, the log mail on: the day's alarm is
// checked all the same (it no longer waits for the log mail to go), and both mails wait in the
// outbox on disk. The run tries them once and ends by itself with 1, as a scheduler's run does;
// the next run (of the same day, which checks nothing again) sends them, and no run after that.
// Each goes to one administrator and is refused for good by the other: the run says so apart
// from the address that took it and ends with 1.
TEST_F(BatchEndToEnd, ADaysAlarmCheckedWhileTheMailServerIsDownIsSentByALaterRunOnce)
{
    alarmDay();
    klv::IniFile(bin + "klvbatch.ini").writeBool("ADMIN", "Remote", true);

    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    mailOptions(closed.serverPort(), "admin@example.com;rossz@example.com");
    closed.close();
    EXPECT_EQ(runToEnd(), 1) << read(bin + "KalvoBat.dbg");
    EXPECT_EQ(count(read(bin + "KalvoBat.dbg"), "Levél küldése később: admin@example.com, rossz@example.com"), 2u)
        << read(bin + "KalvoBat.dbg");
    EXPECT_EQ(filedCalls(), 1) << "the calls are filed";
    EXPECT_EQ(klv::batch::readLastAlarmCheck(state()),
              klv::Date::fromIso(QDate::currentDate().toString(Qt::ISODate).toStdString()));
    const std::vector<std::string> waiting = batchtest::outboxMails(bin + "klvbatch");
    ASSERT_EQ(waiting.size(), 2u) << "the log mail and the alarm";
    EXPECT_NE(waiting[0].find("Kind=log\n"), std::string::npos) << waiting[0];
    EXPECT_NE(waiting[1].find("Kind=alarm\n"), std::string::npos) << waiting[1];

    batchtest::SmtpTestServer server(batchtest::SmtpTestServer::Options::refusing("rossz"));
    mailOptions(server.port(), "admin@example.com;rossz@example.com");
    for (int run = 2; run <= 3; ++run) {
        SCOPED_TRACE(run);
        EXPECT_EQ(runToEnd(), run == 2 ? 1 : 0) << read(bin + "KalvoBat.dbg");
    }
    ASSERT_EQ(server.mailCount(), 2) << read(bin + "KalvoBat.dbg");
    const std::string logSubject = "Subject: =?UTF-8?B?" + QByteArray("Kalvobat felügyelet.").toBase64().toStdString();
    const int logMail = server.mail(1).find(logSubject) != std::string::npos ? 1 : 2;
    EXPECT_NE(server.mail(logMail).find(logSubject), std::string::npos) << server.mail(logMail);
    EXPECT_NE(server.mail(3 - logMail).find(yesterday.toString("yyyy.MM.dd").toStdString()), std::string::npos)
        << "yesterday's alarm: " << server.mail(3 - logMail);
    for (int n = 1; n <= 2; ++n)
        EXPECT_NE(server.mailInfo(n).find(R"("to": ["admin@example.com"])"), std::string::npos);
    EXPECT_EQ(server.recipientAnswers(),
              (std::vector<std::string>{"admin@example.com 250", "rossz@example.com 550", "admin@example.com 250",
                                        "rossz@example.com 550"}))
        << "the third run asks nobody";
    const std::string log = read(bin + "KalvoBat.dbg");
    EXPECT_EQ(count(log, " > -  Levél feladása. A címzett: admin@example.com\r\n"), 2u) << log;
    EXPECT_EQ(count(log, " > -  Levél végleg elutasítva: rossz@example.com\r\n"), 2u) << log;
    EXPECT_TRUE(batchtest::outboxMails(bin + "klvbatch").empty());
}

// With the log mail on and refused for good (550), the day's alarm is checked and mailed in the
// same run: it does not wait for the log mail to go.
TEST_F(BatchEndToEnd, ADaysAlarmGoesWhileItsLogMailIsRefused)
{
    alarmDay("koltseghely@example.com");
    klv::IniFile ini(bin + "klvbatch.ini");
    ini.writeBool("ADMIN", "Remote", true);
    ini.writeBool("ALARM", "toAdmin", false);
    ini.writeBool("ALARM", "toDept", true);
    batchtest::SmtpTestServer server(batchtest::SmtpTestServer::Options::refusing("naplo"));
    mailOptions(server.port(), "naplo@example.com");

    EXPECT_EQ(runToEnd(), 1) << "the log mail was refused";
    ASSERT_EQ(server.mailCount(), 1) << read(bin + "KalvoBat.dbg");
    EXPECT_NE(server.mailInfo(1).find(R"("to": ["koltseghely@example.com"])"), std::string::npos);
    EXPECT_NE(server.mail(1).find(yesterday.toString("yyyy.MM.dd").toStdString()), std::string::npos);
    EXPECT_EQ(server.recipientAnswers(),
              (std::vector<std::string>{"naplo@example.com 550", "koltseghely@example.com 250"}));
    EXPECT_TRUE(batchtest::outboxMails(bin + "klvbatch").empty());
}

// A run killed (SIGKILL) inside the day's alarm check, which a long month table and many cost
// centres make last: the moment the check's begun mark is on disk and its day is not. The day is
// not taken as checked and nothing of it is in the outbox; the next run, without any new call,
// does the check and mails the alarm once, and a third run sends nothing.
TEST_F(BatchEndToEnd, ARunKilledInsideTheAlarmCheckLeavesTheDayToTheNextRunWhichMailsItOnce)
{
    alarmDay();
    // 400 cost centres over their monthly limits, and 40,000 calls of yesterday's month: a check
    // of a few seconds.
    const klv::Date day = *klv::Date::fromIso(yesterday.toString(Qt::ISODate).toStdString());
    const std::string month = "TO" + klv::MonthTableName(day);  // "TOyymm00.dbf"
    exec(site, R"(WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400)
                  INSERT INTO "csoport.dbf" (Nev, Kod, Fizmod, KODTBL, H_lim_min, H_lim_max)
                  SELECT 'Egység ' || i, printf('C%04d', i), 'K', '0', 1, 2 FROM n)");
    fs::create_directories(dat());
    CHKDB_MUNKA(site.c_str(), ("DAT/" + month).c_str(), false);
    exec(dat(),
         R"(WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40000)
                   INSERT INTO ")"
             + month + R"(" (EXT, DDATE, START, DUR, CALLED, N_VAL, EXTCLASS, OUT, NOD)
                   SELECT '00199', :day, i % 86400, 60, '0612345678', 1, printf('C%04d', i % 400 + 1), '1', '01' FROM n)",
         {{"day", day}});
    klv::IniFile(bin + "klvbatch.ini").writeBool("ALARM", "toAdmin", true);
    batchtest::SmtpTestServer server;
    mailOptions(server.port(), "admin@example.com");
    const std::string today = QDate::currentDate().toString(Qt::ISODate).toStdString();
    {
        QProcess first;
        start(first, {"/closeafter"});
        const bool inside = batchtest::waitWhileRunning(first, [&] {
            const std::string text = read(state());
            return text.find("Begun=" + today) != std::string::npos
                && text.find("LastCheck=" + today) == std::string::npos;
        });
        first.kill();
        ASSERT_TRUE(first.waitForFinished(30000));
        ASSERT_TRUE(inside) << "no check began within three minutes: " << read(bin + "KalvoBat.dbg");
    }
    EXPECT_EQ(filedCalls(), 1) << "the calls are filed";
    EXPECT_NE(klv::batch::readLastAlarmCheck(state()), klv::Date::fromIso(today)) << "killed inside the check";
    EXPECT_TRUE(batchtest::outboxMails(bin + "klvbatch").empty());
    EXPECT_EQ(server.mailCount(), 0);

    for (int run = 2; run <= 3; ++run) {
        SCOPED_TRACE(run);
        EXPECT_EQ(runToEnd(), 0) << read(bin + "KalvoBat.dbg");
    }
    ASSERT_EQ(server.mailCount(), 1) << read(bin + "KalvoBat.dbg");
    EXPECT_NE(server.mailInfo(1).find(R"("to": ["admin@example.com"])"), std::string::npos);
    const std::string mail = server.mail(1);
    EXPECT_NE(mail.find(yesterday.toString("yyyy.MM.dd").toStdString()), std::string::npos) << "yesterday's alarm";
    EXPECT_EQ(klv::batch::readLastAlarmCheck(state()), klv::Date::fromIso(today));
    EXPECT_TRUE(batchtest::outboxMails(bin + "klvbatch").empty());
}

// The program folder not writable for the user that runs klvbatch (its files, made by earlier
// runs, still are; its outbox is gone): the run imports the calls but can record neither its
// state nor its mails. It ends with 1, and nothing is sent. Once the folder is mended, the next
// run, without any new call, finds a check owed by the calls the last recorded check had not
// seen, and mails each day owed once, oldest first, a day made up saying so; a run after it
// sends nothing. Mended on the same day with no day checked before, that is the failed day's
// alarm alone; mended two days later, after a day checked the day before the failure, it is the
// failed day's alarm (its yesterday's figures) and the next day's, both made up, and today's.
struct UnrecordedRun {
    const char* at;                // the program's clock at its start
    std::vector<QDate> collected;  // a call of each day left by the collector before it
    bool folderWritable;           // the program folder
    int exitCode;
    int mailsAfter;  // mails the server took so far
};
struct UnrecordedCase {
    const char* name;
    std::vector<UnrecordedRun> runs;
    // Each mail, in order: the day of its daily figures, and the day it was due when made up.
    std::vector<std::pair<const char*, const char*>> mails;
};

void PrintTo(const UnrecordedCase& c, std::ostream* os) { *os << c.name; }

class UnrecordedState : public BatchEndToEnd, public ::testing::WithParamInterface<UnrecordedCase> {};

TEST_P(UnrecordedState, ARunThatCannotRecordItsStateEndsWithOneAndTheOwedAlarmGoesWithTheNextRun)
{
    ASSERT_TRUE(fs::exists(klv::testing::kFakeClockLibrary)) << "libfaketime is missing";
    klv::IniFile(bin + "klvbatch.ini").writeBool("ALARM", "toAdmin", true);
    batchtest::SmtpTestServer server;
    mailOptions(server.port(), "admin@example.com");
    // Limits of a day that nobody's calls reach: every day's check lists the cost centre.
    exec(site, R"(INSERT INTO "csoport.dbf" (Nev, Kod, Fizmod, KODTBL, N_lim_min, N_lim_max)
                  VALUES ('Beszerzés', 'KK9', 'K', '0', 100, 500))");
    // An earlier day's run wrote the program's log.
    ASSERT_TRUE(klv::writeFileAtomic(bin + "KalvoBat.dbg", ""));
    const bool root = ::geteuid() == 0;
    if (root) {
        // Root may write anywhere: the runs are the user nobody's, who owns the installation.
        fs::permissions(temp.path(),
                        fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read
                            | fs::perms::others_exec);
        for (const std::string& folder : {temp.sub("tmp"), temp.sub("config"), temp.sub("runtime")})
            ASSERT_TRUE(batchtest::giveToNobody(folder)) << folder;
    }
    const QProcessEnvironment plain = env;
    int filed = 0;
    for (const UnrecordedRun& r : GetParam().runs) {
        SCOPED_TRACE(r.at);
        std::string raw;
        for (const QDate& d : r.collected)
            raw += call("00100", "09:00", "0662123456", "12,50", d) + "\r\n";
        if (!raw.empty()) {
            ASSERT_TRUE(klv::writeFileAtomic(collection + "tele.dat", raw));
        }
        filed += static_cast<int>(r.collected.size());
        if (root) {
            for (const std::string& folder : {bin, shared, route})
                ASSERT_TRUE(batchtest::giveToNobody(folder)) << folder;
        }
        if (!r.folderWritable) {
            fs::remove_all(bin + "klvbatch.outbox");
            fs::permissions(bin, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                            fs::perm_options::remove);
        }
        QProcess batch;
        batch.setProcessEnvironment(klv::testing::withClockFrom(plain, r.at));
        batch.setWorkingDirectory(QString::fromStdString(temp.path()));
        const QString program = QString::fromStdString(bin + "klvbatch");
        if (root)
            batch.start("/usr/bin/python3", {"-c", batchtest::kAsNobody, program, "/closeafter"});
        else
            batch.start(program, {"/closeafter"});
        ASSERT_TRUE(batch.waitForStarted(30000));
        if (!batch.waitForFinished(180000)) {
            batch.kill();
            batch.waitForFinished(10000);
            ADD_FAILURE() << "klvbatch did not end: " << read(bin + "KalvoBat.dbg");
        }
        fs::permissions(bin, fs::perms::owner_write, fs::perm_options::add);
        EXPECT_EQ(batch.exitCode(), r.exitCode)
            << read(bin + "KalvoBat.dbg") << batch.readAllStandardError().toStdString();
        EXPECT_FALSE(fs::exists(collection + "tele.dat")) << "the calls are filed";
        if (filed > 0) {
            EXPECT_EQ(one(dat(), R"(SELECT COUNT(*) FROM "TO240400.dbf")"), std::to_string(filed));
        }
        ASSERT_EQ(server.mailCount(), r.mailsAfter) << read(bin + "KalvoBat.dbg");
    }
    const auto& mails = GetParam().mails;
    ASSERT_EQ(server.mailCount(), static_cast<int>(mails.size()));
    for (size_t n = 1; n <= mails.size(); ++n) {
        const auto [figures, due] = mails[n - 1];
        SCOPED_TRACE(figures);
        const std::string text = server.mailText(static_cast<int>(n));
        EXPECT_EQ(count(text, "Napi határértékeket meg nem haladó/túllépő költséghelyek listája "), 1u) << text;
        EXPECT_NE(text.find(std::string("listája ") + figures + " napra."), std::string::npos) << text;
        const std::string madeUp = "Pótolt ellenőrzés: a jelentés ";
        EXPECT_EQ(count(text, madeUp), due ? 1u : 0u) << text;
        if (due) {
            EXPECT_NE(text.find(madeUp + due + " napján volt esedékes."), std::string::npos) << text;
        }
    }
    const std::string last = GetParam().runs.back().at;
    EXPECT_EQ(klv::batch::readLastAlarmCheck(state()), klv::Date::fromIso(last.substr(0, 10)));
}

INSTANTIATE_TEST_SUITE_P(
    Mended, UnrecordedState,
    ::testing::Values(UnrecordedCase{"TheSameDay",
                                     {{"2024-04-10 08:00:57", {}, true, 0, 0},
                                      {"2024-04-10 09:00:57", {QDate(2024, 4, 9)}, false, 1, 0},
                                      {"2024-04-10 10:00:57", {}, true, 0, 1},
                                      {"2024-04-10 11:00:57", {}, true, 0, 1}},
                                     {{"2024.04.09", nullptr}}},
                      UnrecordedCase{"TwoDaysLater",
                                     {{"2024-04-09 09:00:57", {QDate(2024, 4, 8)}, true, 0, 1},
                                      {"2024-04-10 10:00:57", {QDate(2024, 4, 9), QDate(2024, 4, 10)}, false, 1, 1},
                                      {"2024-04-12 10:00:57", {}, true, 0, 4},
                                      {"2024-04-12 11:00:57", {}, true, 0, 4}},
                                     {{"2024.04.08", nullptr},
                                      {"2024.04.09", "2024.04.10"},
                                      {"2024.04.10", "2024.04.11"},
                                      {"2024.04.11", nullptr}}}),
    [](const ::testing::TestParamInfo<UnrecordedCase>& c) { return std::string(c.param.name); });

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
