// klvbatch as a real process under the offscreen platform: a data folder with one site (layout,
// small tariff, a "tele.dat" left by the collector and a hand-over left by a crashed run);
// "klvbatch /closeafter" clears the stale hand-over, takes the file over, imports and prices it,
// writes its log lines and ends by itself. A second copy of the installation started while one
// runs ends at once; the copy of another installation beside it runs its cycle.
#include "batch/tests/batchtestkit.h"
#include "calc/tests/calcfixture.h"
#include "dbstru/klvdbstru.h"
#include "platform/app/singleinstance.h"
#include "platform/fs/filecontent.h"
#include "platform/fs/filelock.h"
#include "platform/ini/inifile.h"
#include "testsupport/programenvironment.h"

#include <QCoreApplication>
#include <QDate>
#include <QDeadlineTimer>
#include <QProcess>
#include <QTcpServer>
#include <QThread>

#include <gtest/gtest.h>

#include <filesystem>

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

    // Handed over and imported: tele.wrk became the site's tele.bak; the collector may go on.
    EXPECT_FALSE(fs::exists(collection + "tele.dat"));
    EXPECT_FALSE(fs::exists(collection + "tele.wrk"));
    EXPECT_FALSE(fs::exists(collection + "stop"));
    EXPECT_EQ(read(collection + "klvcoll.ctr").substr(0, 1), std::string(1, '\0'));
    EXPECT_NE(read(site + "tele.bak").find("0662123456"), std::string::npos);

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
        EXPECT_EQ(second.exitCode(), 0);
        EXPECT_TRUE(second.readAllStandardError().isEmpty());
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

// A cost alarm whose mail could not go, because the mail server was down in the run that checked:
// the next run (of the same day, which checks nothing again) sends it, and no run after that. The
// mail goes to one administrator and is refused for good by the other: the run says so apart
// from the address that took it and ends with 1.
TEST_F(BatchEndToEnd, ACostAlarmWhoseMailCouldNotGoIsSentByALaterRunOnce)
{
    const QDate yesterday = QDate::currentDate().addDays(-1);
    ASSERT_TRUE(klv::writeFileAtomic(collection + "tele.dat",
                                     call("00100", "10:00", "0662123456", "12,50", yesterday) + "\r\n"));
    // Limits of a day that nobody's calls reach: listed below its lower limit.
    exec(site, R"(INSERT INTO "csoport.dbf" (Nev, Kod, Fizmod, KODTBL, N_lim_min, N_lim_max)
                  VALUES ('Beszerzés', 'KK9', 'K', '0', 100, 500))");
    const auto options = [&](int port) {
        klv::IniFile ini(bin + "klvbatch.ini");
        ini.writeBool("ALARM", "Remote", true);
        ini.writeString("ADMIN", "Addr", "admin@example.com;rossz@example.com");
        ini.writeString("SMTP", "Host", "127.0.0.1");
        ini.writeString("SMTP", "Port", std::to_string(port));
        ini.writeString("SMTP", "From", "kalvobat@example.com");
    };
    const auto count = [](const std::string& text, const std::string& what) {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++n;
        return n;
    };

    // The first run: no mail server. It imports, checks, fails to send and is ended before the
    // mail's next attempt, as a scheduler's time limit or a shutdown ends it.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    options(closed.serverPort());
    closed.close();
    {
        QProcess first;
        start(first, {"/closeafter"});
        const QDeadlineTimer deadline(180000);
        while (count(read(bin + "KalvoBat.dbg"), "Levél küldése később: admin@example.com, rossz@example.com") == 0
               && first.state() == QProcess::Running && !deadline.hasExpired())
            QThread::msleep(50);
        ASSERT_EQ(first.state(), QProcess::Running) << read(bin + "KalvoBat.dbg");
        ASSERT_FALSE(deadline.hasExpired()) << "no failed attempt within three minutes: " << read(bin + "KalvoBat.dbg");
        first.kill();
        ASSERT_TRUE(first.waitForFinished(30000));
    }
    EXPECT_FALSE(fs::exists(collection + "tele.wrk")) << "the calls are filed";

    batchtest::SmtpTestServer server(batchtest::SmtpTestServer::Options::refusing("rossz"));
    options(server.port());
    for (int run = 2; run <= 3; ++run) {
        SCOPED_TRACE(run);
        QProcess batch;
        start(batch, {"/closeafter"});
        ASSERT_TRUE(batch.waitForFinished(180000)) << "klvbatch did not close within three minutes";
        EXPECT_EQ(batch.exitCode(), run == 2 ? 1 : 0) << read(bin + "KalvoBat.dbg");
    }
    ASSERT_EQ(server.mailCount(), 1) << read(bin + "KalvoBat.dbg");
    EXPECT_NE(server.mailInfo(1).find(R"("to": ["admin@example.com"])"), std::string::npos);
    EXPECT_NE(server.mail(1).find(yesterday.toString("yyyy.MM.dd").toStdString()), std::string::npos)
        << "yesterday's alarm";
    EXPECT_EQ(server.recipientAnswers(), (std::vector<std::string>{"admin@example.com 250", "rossz@example.com 550"}))
        << "the third run asks nobody";
    const std::string log = read(bin + "KalvoBat.dbg");
    EXPECT_EQ(count(log, " > -  Levél feladása. A címzett: admin@example.com\r\n"), 1u) << log;
    EXPECT_EQ(count(log, " > -  Levél végleg elutasítva: rossz@example.com\r\n"), 1u) << log;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
