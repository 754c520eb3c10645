// klvbatch as a real process with a mail server on 127.0.0.1: a data folder with one site, a
// month of priced calls and one due job that exports its lists as a workbook and mails them.
// "klvbatch /closeafter" delivers one mail whose workbook holds the expected rows and totals, with
// and without signing in; a server that refuses the recipient for good ends the job with the
// refusal logged once and no run after it, and the run's exit code tells of it. A job with a
// cumulative list mails that list's workbook beside the detail lists. A recipient that refuses the
// report for now is owed it in the outbox on disk: a program ended while it waits does not lose
// it, and the next run sends it to that recipient alone, once. A scheduler's run whose mail server
// is down (nothing listening, or a server that takes the connection and never greets) tries its
// mail once and ends, the mail kept for the next run; a mail refused for now is given up five
// days after it came, with its list given back.
#include "batch/core/passscramble.h"
#include "batch/tests/batchtestkit.h"
#include "main/core/lists/oldliststore.h"
#include "main/core/lists/savedlists.h"
#include "main/tests/oldlisttesting.h"
#include "platform/ini/inifile.h"
#include "testsupport/programenvironment.h"
#include "testsupport/python.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QProcess>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>

namespace {

namespace fs = std::filesystem;

class JobsEndToEnd : public ::testing::Test {
protected:
    batchtest::JobKit kit;
    QProcessEnvironment env = batchtest::installBatchProgram(kit);

    JobsEndToEnd()
    {
        kit.exec(kit.site, R"(INSERT INTO "mellek.dbf" (Mellek, Nev, Valid) VALUES ('201', 'Portás', '3000-01-01'))");
        // A month of priced calls: 201 and 202 every day of March, one call of 203.
        for (int day = 1; day <= 31; ++day)
            for (const char* ext : {"201", "202"}) {
                batchtest::CallSpec c;
                c.ext = ext;
                c.date = {2024, 3, day};
                c.start = 9 * 3600 + day * 60;
                c.nval = ext == std::string("201") ? 10.5 : 2;
                kit.addCall(c);
            }
        batchtest::CallSpec other;
        other.ext = "203";
        kit.addCall(other);

        batchtest::JobSetup job;
        job.units = {"201", "202"};
        job.exportType = 1;
        job.rLimit = 5;
        job.description = "Márciusi lista";
        job.mails = {"lista@example.com"};
        kit.addJob(job);
    }

    void options(const batchtest::SmtpTestServer& server, const std::string& user = {},
                 const std::string& password = {})
    {
        options(server.port(), user, password);
    }

    void options(int port, const std::string& user = {}, const std::string& password = {})
    {
        klv::IniFile ini(kit.bin + "klvbatch.ini");
        ini.writeString("SMTP", "Host", "127.0.0.1");
        ini.writeString("SMTP", "Port", std::to_string(port));
        ini.writeString("SMTP", "From", "kalvobat@example.com");
        ini.writeInteger("SMTP", "AuthType", user.empty() ? 4 : 5);
        ini.writeString("SMTP", "User", user);
        ini.writeString("SMTP", "Pass", klv::batch::ScramblePassword(password));
    }

    // One run of "klvbatch /closeafter" to its end, with the exit code it should give.
    void runBatch(int exitCode = 0)
    {
        QProcess batch;
        batch.setProcessEnvironment(env);
        batch.setWorkingDirectory(QString::fromStdString(kit.temp.path()));
        batch.start(QString::fromStdString(kit.bin + "klvbatch"), {"/closeafter"});
        ASSERT_TRUE(batch.waitForStarted(30000)) << "klvbatch did not start";
        // The first cycle comes with the next minute at the latest.
        if (!batch.waitForFinished(180000)) {
            batch.kill();
            batch.waitForFinished(10000);
            FAIL() << "klvbatch /closeafter did not end; its log:\n" << batchtest::readFile(kit.bin + "KalvoBat.dbg");
        }
        EXPECT_EQ(batch.exitCode(), exitCode) << batchtest::readFile(kit.bin + "KalvoBat.dbg");
    }

    std::string joinedName(const QDate& day = QDate::currentDate()) const
    {
        return "KlvLst_" + day.toString("yyyyMMdd").toStdString() + "_ID1";
    }

    std::string status() { return kit.one(kit.shared, R"(SELECT STATUS FROM "BATMAIN.DB" WHERE ID = 1)"); }

    // The job's workbook as workbookOf reads it.
    std::string expectedWorkbook() const
    {
        // 31 calls of 201 kept, those of 202 all below the detail limit: folded into its summary rows.
        return "Kalvora report: Márciusi lista\n" + joinedName()
            + ".xls 36\n[201] Portás Budapest 10.5\n"
              "[201] Portás Értékhatár alatt 0.0\n[201] Portás Mind összesen 325.5\n"
              "202 Értékhatár alatt 62.0\n202 Mind összesen 62.0\n";
    }

    // The mail's workbook through email and xlrd: its name, the rows of its sheet (unit, price).
    std::string workbookOf(const batchtest::SmtpTestServer& server, int n)
    {
        const std::string eml = kit.temp.path() + "mail.eml";
        batchtest::writeFile(eml, server.mail(n));
        const auto r = klv::testing::runPython(
            "import sys, email, email.policy, xlrd\n"
            "m = email.message_from_bytes(open(sys.argv[1], 'rb').read(), policy=email.policy.default)\n"
            "print(m['Subject'])\n"
            "for p in m.iter_attachments():\n"
            "    s = xlrd.open_workbook(file_contents=p.get_payload(decode=True)).sheet_by_index(0)\n"
            "    print(p.get_filename(), s.nrows)\n"
            "    for r in range(1, s.nrows):\n"
            "        v = s.row_values(r)\n"
            "        if r == 1 or not v[1]: print(v[0], v[10], round(v[12], 2))\n",
            {eml});
        EXPECT_EQ(r.exitCode, 0) << r.output;
        return r.output;
    }
};

// At its start the program moves the lists an earlier version left in a site's LST store into
// stores of their own, and logs it; a job due then saves its detail lists beside them, each list
// a store of its own that the job's files name.
TEST_F(JobsEndToEnd, AnEarlierVersionsListsMoveAtTheStartAndTheJobsListsJoinThem)
{
    kit.exec(kit.shared, R"(UPDATE "BATMAIN.DB" SET EXPORT_TYPE = 0 WHERE ID = 1)");
    const std::string lst = kit.site + "LST/";
    fs::create_directories(lst);
    {
        klv::Database store(lst);
        for (const char* ext : {"201", "202"})
            liststest::writeOldList(store, lst, std::string("E_") + ext + "_2024-02-29_060000", ext, 3);
    }
    runBatch();
    const std::string log = batchtest::readFile(kit.bin + "KalvoBat.dbg");
    EXPECT_NE(log.find("A korábbi változat mentett listái saját tárolóba kerülnek: " + lst), std::string::npos) << log;
    EXPECT_NE(log.find("2 / 2 lista áthelyezve."), std::string::npos) << log;
    EXPECT_FALSE(klv::lists::hasOldLists(lst));

    std::vector<std::string> names;
    for (const auto& e : klv::lists::savedLists(lst))
        names.push_back(e.name);
    ASSERT_EQ(names.size(), 4u) << log;
    EXPECT_EQ(names[0], "E_201_2024-02-29_060000");
    EXPECT_EQ(names[2], "E_202_2024-02-29_060000");
    klv::Database shared(kit.shared);
    klv::Statement files = shared.prepare(R"(SELECT FILE_NEV FROM "BATFILE.DB" WHERE ID = 1 ORDER BY rowid)");
    std::vector<std::string> produced;
    while (files.next())
        produced.push_back(files.field(0).text());
    ASSERT_EQ(produced.size(), 2u);
    EXPECT_EQ(produced[0], "201: ./LST/" + names[1] + ".lst.sqlite");
    EXPECT_EQ(produced[1], "202: ./LST/" + names[3] + ".lst.sqlite");
    EXPECT_EQ(batchtest::readFile(lst + names[1] + ".txt"), "201\r\n");
}

TEST_F(JobsEndToEnd, TheJobsWorkbookIsMailedOnce)
{
    batchtest::SmtpTestServer server;
    options(server);
    runBatch();
    ASSERT_EQ(server.mailCount(), 1) << batchtest::readFile(kit.bin + "KalvoBat.dbg");
    EXPECT_NE(server.mailInfo(1).find(R"("to": ["lista@example.com"])"), std::string::npos);
    EXPECT_EQ(workbookOf(server, 1), expectedWorkbook());
    EXPECT_EQ(status(), "1");
    EXPECT_EQ(kit.one(kit.shared, R"(SELECT FILE_NEV FROM "BATFILE.DB" WHERE ID = 1)"), ": ./LST/" + joinedName());
    // The mailed copy was temporary; the joined list stays in the site's tables.
    EXPECT_FALSE(fs::exists(kit.site + "LST/" + joinedName() + ".xls"));
    EXPECT_NE(batchtest::readFile(kit.bin + "KalvoBat.dbg").find("RequestDone Rq=Mail Error=0"), std::string::npos);
}

TEST_F(JobsEndToEnd, ACumulativeJobMailsItsCumulativeWorkbook)
{
    kit.exec(kit.shared, R"(UPDATE "BATMAIN.DB" SET LTYPE = 0 WHERE ID = 1)");
    batchtest::SmtpTestServer server;
    options(server);
    runBatch();
    ASSERT_EQ(server.mailCount(), 1) << batchtest::readFile(kit.bin + "KalvoBat.dbg");
    const std::string eml = kit.temp.path() + "mail.eml";
    batchtest::writeFile(eml, server.mail(1));
    // The cumulative workbook's rows: unit, name, calls and net total (its last two columns).
    const auto r = klv::testing::runPython(
        "import sys, email, email.policy, xlrd\n"
        "m = email.message_from_bytes(open(sys.argv[1], 'rb').read(), policy=email.policy.default)\n"
        "for p in m.iter_attachments():\n"
        "    if not p.get_filename().startswith('Klv_Sum_'): continue\n"
        "    s = xlrd.open_workbook(file_contents=p.get_payload(decode=True)).sheet_by_index(0)\n"
        "    print(p.get_filename())\n"
        "    for r in range(1, s.nrows):\n"
        "        v = s.row_values(r)\n"
        "        print(v[0], v[1], v[-2], round(v[-1], 2))\n",
        {eml});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.output,
              "Klv_Sum_GBat1.xls\n201 Portás 31.0 325.5\n202  31.0 62.0\n++++++++ Mindösszesen: 62.0 387.5\n");
    EXPECT_EQ(status(), "1");
}

TEST_F(JobsEndToEnd, SignsInWithTheStoredPassword)
{
    batchtest::SmtpTestServer server(batchtest::SmtpTestServer::Options::signIn("kalvo", "Jelszó-42"));
    options(server, "kalvo", "Jelszó-42");
    runBatch();
    ASSERT_EQ(server.mailCount(), 1) << batchtest::readFile(kit.bin + "KalvoBat.dbg");
    EXPECT_NE(server.mailInfo(1).find(R"("login": "kalvo")"), std::string::npos);
    EXPECT_EQ(status(), "1");
}

TEST_F(JobsEndToEnd, ARecipientRefusedForGoodEndsTheJobWithoutRunningItAgain)
{
    batchtest::SmtpTestServer refusing(batchtest::SmtpTestServer::Options::refusing("lista"));
    options(refusing);
    runBatch(1);
    EXPECT_EQ(refusing.mailCount(), 0);
    EXPECT_EQ(status(), "1");
    EXPECT_TRUE(fs::exists(kit.site + "LST/" + joinedName() + ".xls")) << "the only copy of the list";
    const auto count = [](const std::string& text, const std::string& what) {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++n;
        return n;
    };
    const std::string words = "550 5.1.1 <lista@example.com>: mailbox unavailable";
    std::string log = batchtest::readFile(kit.bin + "KalvoBat.dbg");
    EXPECT_EQ(count(log, words), 1u) << log;
    EXPECT_EQ(count(log, "Levél végleg elutasítva: lista@example.com"), 1u) << log;
    EXPECT_EQ(count(log, "250 OK"), 0u) << log;

    // The next run neither makes the lists again nor asks the server again.
    runBatch();
    log = batchtest::readFile(kit.bin + "KalvoBat.dbg");
    EXPECT_EQ(count(log, "Részletezés kész."), 1u) << log;
    EXPECT_EQ(refusing.recipientAnswers(), std::vector<std::string>{"lista@example.com 550"});
}

// The report to two recipients: one takes it, the other answers 450 for now. The job is done at
// once, and the mail owed to the second waits in the outbox on disk with its workbook and its
// next attempt. SIGTERM while it waits (a shutdown, a scheduler's time limit) ends the program;
// the next run, with the server accepting, sends the report to the second recipient alone, once,
// and makes no list again.
TEST_F(JobsEndToEnd, AReportOwedToARecipientRefusedForNowOutlivesATermAndGoesOnceWithTheNextRun)
{
    kit.exec(kit.shared, R"(INSERT INTO "BATMAILS.DB" (MAIL_ID, MAIL_ADDR) VALUES (1, 'kesobb@example.com'))");
    batchtest::SmtpTestServer::Options deferring;
    deferring.defer = "kesobb";
    {
        batchtest::SmtpTestServer first(deferring);
        options(first);
        QProcess batch;
        batch.setProcessEnvironment(env);
        batch.setWorkingDirectory(QString::fromStdString(kit.temp.path()));
        batch.start(QString::fromStdString(kit.bin + "klvbatch"), {});  // the tray program
        ASSERT_TRUE(batch.waitForStarted(30000)) << "klvbatch did not start";
        const bool waits = batchtest::waitWhileRunning(batch, [&] {
            return batchtest::readFile(kit.bin + "KalvoBat.dbg").find("Levél küldése később: kesobb@example.com")
                != std::string::npos;
        });
        batch.terminate();
        ASSERT_TRUE(batch.waitForFinished(30000)) << "klvbatch did not end on SIGTERM";
        ASSERT_TRUE(waits) << batchtest::readFile(kit.bin + "KalvoBat.dbg");
        EXPECT_EQ(batch.exitStatus(), QProcess::CrashExit) << "ended by the signal";
        ASSERT_EQ(first.mailCount(), 1);
        EXPECT_NE(first.mailInfo(1).find(R"("to": ["lista@example.com"])"), std::string::npos);
    }
    EXPECT_EQ(status(), "1") << "done once its mail is in the outbox";
    // On disk: one mail, taken by the first recipient and owed to the second, with its workbook.
    const std::vector<std::string> waiting = batchtest::outboxMails(kit.bin + "klvbatch");
    ASSERT_EQ(waiting.size(), 1u);
    EXPECT_NE(waiting[0].find("Address=lista@example.com\nState=took\n"), std::string::npos) << waiting[0];
    EXPECT_NE(waiting[0].find("Address=kesobb@example.com\nState=owed\nAttempts=1\nNotBefore=2"), std::string::npos)
        << waiting[0];
    EXPECT_NE(waiting[0].find("File1=" + joinedName() + ".xls\n"), std::string::npos) << waiting[0];

    batchtest::SmtpTestServer second;
    options(second);
    runBatch();
    ASSERT_EQ(second.mailCount(), 1) << batchtest::readFile(kit.bin + "KalvoBat.dbg");
    EXPECT_NE(second.mailInfo(1).find(R"("to": ["kesobb@example.com"])"), std::string::npos);
    EXPECT_EQ(second.recipientAnswers(), std::vector<std::string>{"kesobb@example.com 250"});
    EXPECT_EQ(workbookOf(second, 1), expectedWorkbook());
    EXPECT_TRUE(batchtest::outboxMails(kit.bin + "klvbatch").empty());
    const std::string log = batchtest::readFile(kit.bin + "KalvoBat.dbg");
    size_t lists = 0;
    for (size_t at = log.find("Részletezés kész."); at != std::string::npos; at = log.find("Részletezés kész.", at + 1))
        ++lists;
    EXPECT_EQ(lists, 1u) << log;
}

// A scheduler's run ("/closeafter") with its mail server down: nothing listening at the port, or
// a server that takes the connection and never greets. The run does its job, tries the mail once
// and ends by itself with exit code 1, the mail kept in the outbox with its workbook; it never
// waits for the next attempt (that held a run for 21.5 and 29.5 minutes). The next run, the server
// up, sends it once.
TEST_F(JobsEndToEnd, AScheduledRunWithTheMailServerDownTriesItsMailOnceAndEnds)
{
    struct Case {
        const char* what;
        bool greets;  // false: the connection is taken (the kernel's backlog) and nothing is said
    };
    const Case cases[] = {{"nothing listening", true}, {"a server that never greets", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTcpServer server;
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
        options(server.serverPort());
        if (c.greets)
            server.close();
        const std::string before = batchtest::readFile(kit.bin + "KalvoBat.dbg");
        QElapsedTimer took;
        took.start();
        runBatch(1);
        std::cout << "klvbatch /closeafter, " << c.what << ": " << static_cast<double>(took.elapsed()) / 1000 << " s"
                  << std::endl;
        const std::string log = batchtest::readFile(kit.bin + "KalvoBat.dbg").substr(before.size());
        EXPECT_NE(log.find("Levél küldése később: lista@example.com"), std::string::npos) << log;
        EXPECT_NE(log.find("A kimenő postafiókban 1 levél vár a következő futásra: lista@example.com"),
                  std::string::npos)
            << log;
        EXPECT_EQ(status(), "1") << "done once its mail is in the outbox";
        const std::vector<std::string> waiting = batchtest::outboxMails(kit.bin + "klvbatch");
        ASSERT_EQ(waiting.size(), 1u);
        EXPECT_NE(waiting[0].find("Address=lista@example.com\nState=owed\n"), std::string::npos) << waiting[0];
    }
    batchtest::SmtpTestServer up;
    options(up);
    runBatch();
    ASSERT_EQ(up.mailCount(), 1) << batchtest::readFile(kit.bin + "KalvoBat.dbg");
    EXPECT_EQ(workbookOf(up, 1), expectedWorkbook());
    EXPECT_TRUE(batchtest::outboxMails(kit.bin + "klvbatch").empty());
}

// A recipient that refuses the report for now (450) every time, a scheduler's runs on 2, 4 and 7
// April under a set clock: kept on the 2nd and the 4th; on the 7th, five days after it came, its
// next refusal gives it up, said in the text log and in the event log, and the workbook goes back
// to the site's lists, where nobody else would have it. Nothing is asked on the 8th.
TEST_F(JobsEndToEnd, AMailRefusedForNowIsGivenUpFiveDaysAfterItCameWithItsListGivenBack)
{
    ASSERT_TRUE(fs::exists(klv::testing::kFakeClockLibrary)) << "libfaketime is missing";
    batchtest::SmtpTestServer::Options deferring;
    deferring.defer = "lista";
    batchtest::SmtpTestServer server(deferring);
    options(server);
    const QProcessEnvironment plain = env;
    const std::string list = kit.site + "LST/" + joinedName(QDate(2024, 4, 2)) + ".xls";
    const std::string givenUp = "A levél kézbesítése 5 nap után feladva: lista@example.com";
    struct Run {
        const char* start;
        size_t asked;  // answers the server gave so far
        bool kept;
        int exitCode;  // 1 while a mail waits, and in the run that gives it up
    };
    const Run runs[] = {{"2024-04-02 10:00:57", 1, true, 1},
                        {"2024-04-04 10:00:57", 2, true, 1},
                        {"2024-04-07 11:00:57", 3, false, 1},
                        {"2024-04-08 10:00:57", 3, false, 0}};
    for (const Run& r : runs) {
        SCOPED_TRACE(r.start);
        env = klv::testing::withClockFrom(plain, r.start);
        runBatch(r.exitCode);
        EXPECT_EQ(server.recipientAnswers().size(), r.asked);
        EXPECT_EQ(batchtest::outboxMails(kit.bin + "klvbatch").size(), r.kept ? 1u : 0u);
        EXPECT_EQ(fs::exists(list), !r.kept) << "the workbook is the outbox's while the mail is kept";
    }
    EXPECT_EQ(server.mailCount(), 0);
    const std::string log = batchtest::readFile(kit.bin + "KalvoBat.dbg");
    EXPECT_NE(log.find(" > -  " + givenUp + " (a kimenő postafiókban 2024.04.02 10:01:"), std::string::npos) << log;
    EXPECT_NE(log.find("A(z) 1. feladat listái elkészültek, levelük nem ment el."), std::string::npos) << log;
    EXPECT_EQ(kit.one(kit.shared, R"(SELECT COUNT(*) FROM "log.db" WHERE EVT LIKE :text || '%')", {{"text", givenUp}}),
              "1");
    EXPECT_EQ(status(), "1") << "the job is not made again";
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
