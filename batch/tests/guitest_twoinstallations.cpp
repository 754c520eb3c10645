// Two program folders that serve one data folder (the README allows it), their "klvbatch
// /closeafter" started together: the data folder's due jobs and its day's cost-alarm check are
// done once between them, whichever gets to them first; every job's lists are mailed once, the
// alarm report once, and neither run meets the other's work files.
#include "batch/core/batchstate.h"
#include "batch/tests/batchtestkit.h"
#include "platform/ini/inifile.h"
#include "testsupport/programenvironment.h"

#include <QCoreApplication>
#include <QDate>
#include <QProcess>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace {

namespace fs = std::filesystem;

constexpr int kJobs = 6;

class TwoInstallations : public ::testing::Test {
protected:
    batchtest::JobKit kit;
    QProcessEnvironment env = batchtest::installBatchProgram(kit);
    std::string otherBin = kit.temp.sub("other/bin");
    batchtest::SmtpTestServer server;

    TwoInstallations()
    {
        fs::copy_file(kit.bin + "klvbatch", otherBin + "klvbatch");
        for (const std::string& bin : {kit.bin, otherBin}) {
            klv::IniFile(bin + "Kalvora.ini").writeString("MAIN", "Path2DB", kit.shared);
            server.configure(bin);
            klv::IniFile options(bin + "klvbatch.ini");
            options.writeBool("ALARM", "Remote", true);
            options.writeBool("ALARM", "toAdmin", true);
            options.writeString("ADMIN", "Addr", "admin@example.com;");
        }
        // A cost centre whose day had no call, below its daily minimum: an alarm every day.
        kit.exec(kit.site, R"(INSERT INTO "csoport.dbf" (Kod, Parent, Nev, N_lim_min, N_lim_max)
                              VALUES ('K1', '------', 'Beszerzés', 100, 500))");
        for (int day = 1; day <= 31; ++day) {
            batchtest::CallSpec c;
            c.date = {2024, 3, day};
            kit.addCall(c);
        }
        // A call of yesterday that no check has seen: a check is owed.
        batchtest::CallSpec yesterday;
        const QDate y = QDate::currentDate().addDays(-1);
        yesterday.date = {y.year(), y.month(), y.day()};
        yesterday.extclass = "K2";
        kit.addCall(yesterday);
        for (int id = 1; id <= kJobs; ++id) {
            batchtest::JobSetup job;
            job.id = id;
            job.units = {"201"};
            job.exportType = 1;
            job.description = "Lista " + std::to_string(id);
            job.mails = {"lista" + std::to_string(id) + "@example.com"};
            kit.addJob(job);
        }
    }

    void startIn(QProcess& p, const std::string& bin)
    {
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(QString::fromStdString(kit.temp.path()));
        p.start(QString::fromStdString(bin + "klvbatch"), {"/closeafter"});
        ASSERT_TRUE(p.waitForStarted(30000));
    }

    // Each recipient and how many mails it got.
    std::map<std::string, int> mailsByRecipient() const
    {
        std::map<std::string, int> got;
        for (int n = 1; n <= server.mailCount(); ++n) {
            const std::string info = server.mailInfo(n);
            const size_t to = info.find("\"to\": [\"");
            if (to != std::string::npos)
                ++got[info.substr(to + 8, info.find('"', to + 8) - to - 8)];
        }
        return got;
    }
};

TEST_F(TwoInstallations, StartedTogetherTheyMailEachListAndTheAlarmsOnce)
{
    constexpr int kRounds = 4;
    for (int round = 1; round <= kRounds; ++round) {
        SCOPED_TRACE(round);
        QProcess first, second;
        startIn(first, kit.bin);
        startIn(second, otherBin);
        for (QProcess* p : {&first, &second}) {
            ASSERT_TRUE(p->waitForFinished(300000)) << "a run did not end";
            EXPECT_EQ(p->exitCode(), 0) << batchtest::readFile(kit.bin + "KalvoBat.dbg")
                                        << batchtest::readFile(otherBin + "KalvoBat.dbg");
        }
        const std::map<std::string, int> got = mailsByRecipient();
        for (int id = 1; id <= kJobs; ++id) {
            const auto it = got.find("lista" + std::to_string(id) + "@example.com");
            EXPECT_EQ(it == got.end() ? 0 : it->second, round) << "job " << id;
        }
        const auto admin = got.find("admin@example.com");
        EXPECT_EQ(admin == got.end() ? 0 : admin->second, round) << "the alarm report";
        for (const std::string& bin : {kit.bin, otherBin})
            EXPECT_EQ(batchtest::readFile(bin + "KalvoBat.dbg").find("nem létezik"), std::string::npos);
        // The next round: every job open again, the day not checked.
        kit.exec(kit.shared, R"(UPDATE "BATMAIN.DB" SET "STATUS" = 0)");
        fs::remove(klv::batch::sharedStateFilePath(kit.shared));
    }
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
