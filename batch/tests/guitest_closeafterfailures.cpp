// "klvbatch /closeafter" as a scheduler starts it, as a real process with one due job: exit code
// 0 after a run that worked, 1 after a run that met a data folder it could not use (corrupt,
// locked by another program, read-only, on a full disk), with the reason in its log.
#include "batch/tests/batchtestkit.h"
#include "platform/store/dberror.h"

#include <QCoreApplication>
#include <QProcess>

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>

namespace {

namespace fs = std::filesystem;

// The same with no file of the program growing past 16 KiB, as on a full disk (the signal that
// would end it is ignored, so that the write fails as it does there).
constexpr const char* kDiskFull = "import os, resource, signal, sys\n"
                                  "signal.signal(signal.SIGXFSZ, signal.SIG_IGN)\n"
                                  "resource.setrlimit(resource.RLIMIT_FSIZE, (16384, 16384))\n"
                                  "os.execv(sys.argv[1], sys.argv[1:])\n";
// Holds the write lock of a database until its standard input closes.
constexpr const char* kHoldLock = "import sqlite3, sys\n"
                                  "c = sqlite3.connect(sys.argv[1], isolation_level=None)\n"
                                  "c.execute('BEGIN IMMEDIATE')\n"
                                  "print('LOCKED', flush=True)\n"
                                  "sys.stdin.read()\n";

// An installation with a month of calls and one due job that saves its lists (no mail).
struct Installation {
    batchtest::JobKit kit;
    QProcessEnvironment env = batchtest::installBatchProgram(kit);

    Installation()
    {
        for (int day = 1; day <= 31; ++day) {
            batchtest::CallSpec c;
            c.date = {2024, 3, day};
            kit.addCall(c);
        }
        batchtest::JobSetup job;
        job.units = {"201"};
        kit.addJob(job);
    }

    // One run to its end through wrapper (a Python script that starts the program; none: the
    // program itself); its exit code.
    int run(const char* wrapper = nullptr)
    {
        QProcess batch;
        batch.setProcessEnvironment(env);
        batch.setWorkingDirectory(QString::fromStdString(kit.temp.path()));
        const QString program = QString::fromStdString(kit.bin + "klvbatch");
        if (wrapper)
            batch.start("/usr/bin/python3", {"-c", wrapper, program, "/closeafter"});
        else
            batch.start(program, {"/closeafter"});
        EXPECT_TRUE(batch.waitForStarted(30000)) << "klvbatch did not start";
        // The first cycle comes with the next minute at the latest; a locked table answers
        // after the store's busy time.
        if (!batch.waitForFinished(300000)) {
            batch.kill();
            batch.waitForFinished(10000);
            ADD_FAILURE() << "klvbatch /closeafter did not end; its log:\n" << log();
            return -1;
        }
        EXPECT_EQ(batch.exitStatus(), QProcess::NormalExit) << batch.readAllStandardError().toStdString();
        return batch.exitCode();
    }

    std::string log() const
    {
        const std::string path = kit.bin + "KalvoBat.dbg";
        return fs::exists(path) ? batchtest::readFile(path) : std::string();
    }
    std::string status() const { return kit.one(kit.shared, R"(SELECT STATUS FROM "BATMAIN.DB" WHERE ID = 1)"); }

    // The files the program writes become the user nobody's; the data folder stays root's.
    void handOverToNobody()
    {
        fs::permissions(kit.temp.path(),
                        fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read
                            | fs::perms::others_exec);
        for (const std::string& folder :
             {kit.bin, kit.temp.path() + "tmp", kit.temp.path() + "config", kit.temp.path() + "runtime"})
            ASSERT_TRUE(batchtest::giveToNobody(folder)) << folder;
    }
};

TEST(CloseAfterExitCode, ZeroAfterARunThatWorked)
{
    Installation i;
    EXPECT_EQ(i.run(), 0) << i.log();
    EXPECT_EQ(i.status(), "1");
}

struct FailureCase {
    const char* what;
    std::function<void(Installation&)> prepare;
    const char* wrapper;
    const char* inLog;  // a text the log holds afterwards
};

TEST(CloseAfterExitCode, OneAfterARunThatMetADataFolderItCouldNotUse)
{
    const bool root = ::geteuid() == 0;
    const FailureCase cases[] = {
        {"corrupt",
         [](Installation& i) {
             batchtest::writeFile(i.kit.shared + "kalvora.sqlite", std::string(8192, 'x'));
             fs::remove(i.kit.shared + "kalvora.sqlite-wal");
             fs::remove(i.kit.shared + "kalvora.sqlite-shm");
         },
         nullptr, "file is not a database"},
        {"read-only",
         [root](Installation& i) {
             // Root may write anywhere: the program runs as another user then.
             if (root)
                 i.handOverToNobody();
             else
                 batchtest::setTreeWritable(i.kit.shared, false);
         },
         root ? batchtest::kAsNobody : nullptr, ""},
        {"disk full", [](Installation&) {}, kDiskFull, ""},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.what);
        Installation i;
        c.prepare(i);
        EXPECT_EQ(i.run(c.wrapper), 1) << i.log();
        EXPECT_NE(i.log().find(c.inLog), std::string::npos) << i.log();
        batchtest::setTreeWritable(i.kit.shared, true);
        if (std::string(c.what) != "corrupt") {
            EXPECT_EQ(i.status(), "0") << "the job runs again next time";
        }
    }
}

TEST(CloseAfterExitCode, OneWhenAnotherProgramHoldsTheDataFolderLocked)
{
    Installation i;
    QProcess holder;
    holder.start("/usr/bin/python3", {"-c", kHoldLock, QString::fromStdString(i.kit.shared + "kalvora.sqlite")});
    ASSERT_TRUE(holder.waitForReadyRead(30000)) << "the lock holder did not start";
    ASSERT_EQ(holder.readLine().trimmed(), "LOCKED");
    EXPECT_EQ(i.run(), 1) << i.log();
    // In the program's language, with the program that holds the store.
    EXPECT_NE(i.log().find(klv::storeLockedWords()), std::string::npos) << i.log();
    EXPECT_NE(i.log().find("(python3, " + std::to_string(holder.processId()) + ")"), std::string::npos) << i.log();
    holder.closeWriteChannel();
    ASSERT_TRUE(holder.waitForFinished(30000));
    EXPECT_EQ(i.status(), "0");
    // Once the other program has let go, the next run does the job.
    EXPECT_EQ(i.run(), 0) << i.log();
    EXPECT_EQ(i.status(), "1");
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
