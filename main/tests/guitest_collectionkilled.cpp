// A collection of the listing period killed mid-way, with the real programs on the sample
// installation whose site lies on a small disk: the staging folder the killed collection leaves
// holds its room until a program opens the site, and each program's start (klvbatch, klvnet,
// klvmain) gives it back; a collection that lives keeps its own.
#include "main/tests/copiedprograms.h"
#include "platform/ini/inifile.h"
#include "platform/store/database.h"
#include "testsupport/childprocess.h"
#include "testsupport/smalldisk.h"
#include "testsupport/tablerows.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <utility>

#include <spawn.h>
#include <sys/wait.h>

// Passed to posix_spawn, so the collection inherits this process's environment.
extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr uint64_t kMB = 1024 * 1024;

class CollectionKilled : public ::testing::Test, public maintest::CopiedPrograms {
protected:
    std::string site = data + "minta/";

    CollectionKilled()
        : CopiedPrograms({std::pair<std::string, std::string>(KLV_COLLECTION_CHILD, "collectionchild"),
                          std::pair<std::string, std::string>(std::string(KLV_BIN_DIR) + "/klvnet", "klvnet")})
    {
        // Points klvnet at the local address, port 0 and the test's data folder.
        klv::IniFile net(bin + "klvnet.ini");
        net.writeString("Config", "ServIP", "127.0.0.1");
        net.writeString("Config", "Port", "0");
        net.writeString("Config", "DataPath", data);
    }

    // A collection of the month, stopped by itself once its first month is in its staging
    // folder.
    pid_t startCollection(const std::string& month)
    {
        // Day 01 to day 28 of the month: 2024-03 gives 2024-03-01 to 2024-03-28.
        const std::string first = month + "-01";
        const std::string last = month + "-28";
        std::vector<std::string> args = {bin + "collectionchild", site, data, first, last};
        std::vector<char*> argv;
        // argv points into the strings of args, which outlive the spawn call.
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid = -1;
        // posix_spawn returns its error number rather than setting errno, hence strerror(rc).
        const int rc = ::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
        EXPECT_EQ(rc, 0) << std::strerror(rc);
        // pid stays -1 when the spawn failed.
        return pid;
    }

    // A program left running until the staging folder is gone, then ended; false when it did
    // not go.
    bool runUntilGone(const std::string& program, const std::string& staging)
    {
        QProcess p;
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(QString::fromStdString(temp.path()));
        p.start(QString::fromStdString(bin + program), {});
        // Waits up to 60 seconds for the staging folder to go. The program is ended either way.
        const bool gone = QTest::qWaitFor([&] { return !fs::exists(staging); }, 60'000);
        p.terminate();
        // Asked to end first. If it has not finished after 30 seconds it is killed and waited for
        // without limit, so no process outlives the test.
        if (!p.waitForFinished(30'000)) {
            p.kill();
            p.waitForFinished(-1);
        }
        return gone;
    }
};

TEST_F(CollectionKilled, EachProgramsStartGivesTheRoomBack)
{
    ASSERT_EQ(run("klvmain", {"--install-sample", KLV_SOURCE_DIR "/sample"}), 0) << output;
    ASSERT_EQ(run("klvbatch", {"/closeafter"}), 0) << output;
    const std::string table =
        klv::testing::one(site + "DAT/", "SELECT name FROM sqlite_schema WHERE name LIKE 'TO%' AND type = 'table'");
    // The table name gives the month: TO240300 yields 20 + "24" + "-" + "03", that is 2024-03.
    const std::string month = "20" + table.substr(2, 2) + "-" + table.substr(4, 2);
    // The month's calls many times over: a collection of it takes room.
    klv::testing::exec(site + "DAT/",
                       "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1300) "
                       "INSERT INTO "
                           + klv::quoteIdent(table) + " SELECT t.* FROM " + klv::quoteIdent(table) + " t, n");
    // The site is put on a 64 MB disk, so the free bytes change measurably with the collection's
    // copy.
    klv::testing::SmallDisk disk(site, "64m");
    if (!disk.unavailable().empty())
        GTEST_SKIP() << disk.unavailable();

    struct Case {
        const char* program;
        std::function<bool(const std::string& staging)> start;
    } cases[] = {
        {"klvbatch /closeafter", [&](const std::string&) { return run("klvbatch", {"/closeafter"}) == 0; }},
        {"klvnet", [&](const std::string& staging) { return runUntilGone("klvnet", staging); }},
        {"klvmain", [&](const std::string& staging) { return runUntilGone("klvmain", staging); }},
    };
    bool first = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        const uint64_t freeBefore = disk.freeBytes();
        const pid_t collection = startCollection(month);
        ASSERT_TRUE(klv::testing::waitForChildStop(collection)) << "the collection did not stop after its first month";
        // The staging folder is named from the site path, .klvstaging-, the collection's pid and
        // -1.
        const std::string staging = site + ".klvstaging-" + std::to_string(collection) + "-1";
        ASSERT_TRUE(fs::is_directory(staging));
        // The room the staging copy holds, measured while the collection is stopped.
        const uint64_t held = freeBefore - disk.freeBytes();
        EXPECT_GT(held, 4 * kMB) << "the first month's copy takes room";
        // std::exchange returns true only for the first case and sets first to false, so klvbatch
        // is run beside a live collection only once.
        if (std::exchange(first, false)) {
            EXPECT_EQ(run("klvbatch", {"/closeafter"}), 0) << output;
            EXPECT_TRUE(fs::is_directory(staging)) << "a collection that lives keeps its staging folder";
        }

        ::kill(collection, SIGKILL);
        const auto status = klv::testing::waitForChild(collection);
        // The collection must have ended by the signal, not by exiting on its own.
        ASSERT_TRUE(status && WIFSIGNALED(*status)) << "the collection was to be killed";
        ASSERT_TRUE(fs::is_directory(staging)) << "a killed collection leaves its staging folder";
        const uint64_t freeKilled = disk.freeBytes();

        EXPECT_TRUE(c.start(staging)) << output;
        EXPECT_FALSE(fs::exists(staging));
        const uint64_t freeAfter = disk.freeBytes();
        // Free space may come back up to 256 KiB short of where it began.
        EXPECT_GE(freeAfter + 256 * 1024, freeBefore) << "the room of the killed collection is given back";
        std::printf("%s: free %.1f MB before the collection, %.1f MB once it was killed, %.1f MB after the start\n",
                    c.program, static_cast<double>(freeBefore) / kMB, static_cast<double>(freeKilled) / kMB,
                    static_cast<double>(freeAfter) / kMB);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
