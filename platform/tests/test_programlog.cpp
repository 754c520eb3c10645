/*
 * Tests a line-append helper that locks the file and the program log built on top of it. The
 * append tests check four things: the first call creates the file and later calls add to it, a
 * missing folder gives an error naming the path and the system reason, lines from several forked
 * writers arrive whole and in each writer's order, and an append waits for another process's
 * exclusive flock but not for a plain open. The ProgramLog fixture sets a log file and a fixed
 * clock in each test and clears both in TearDown, so neither the global log target nor a frozen
 * time leaks into the next test.
 */
#include "platform/log/lockedappend.h"
#include "platform/log/programlog.h"

#include "common/clock.h"
#include "testsupport/childprocess.h"
#include "testsupport/files.h"
#include "testsupport/tempfolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

namespace {

using klv::testing::readFile;

// A missing file makes the stream fail at the first getline, so the result is then an empty
// vector.
std::vector<std::string> readLines(const std::string& path)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST(AppendLineLocked, CreatesThenAppends)
{
    klv::testing::TempFolder dir;
    const std::string path = dir.path() + "klvcalc.log";
    // The second call must add to the file, not truncate it; the expected text shows each line
    // gets exactly one newline and non-ASCII bytes stay as written.
    ASSERT_TRUE(klv::appendLineLocked(path, "(Kodkereso-CalcTZons) first"));
    ASSERT_TRUE(klv::appendLineLocked(path, "második sor"));
    EXPECT_EQ(readFile(path), "(Kodkereso-CalcTZons) first\nmásodik sor\n");
}

TEST(AppendLineLocked, ReportsAFileThatCannotBeOpened)
{
    klv::testing::TempFolder dir;
    // The folder "missing" is never created, so the open fails with ENOENT, and the error must
    // carry both the path and the system's wording.
    const std::string path = dir.path() + "missing/klvcalc.log";
    std::string error;
    EXPECT_FALSE(klv::appendLineLocked(path, "x", &error));
    EXPECT_NE(error.find(path), std::string::npos);
    EXPECT_NE(error.find("No such file"), std::string::npos) << error;
}

// Several processes append at once: every line arrives whole, none is lost.
TEST(AppendLineLocked, LinesOfSeveralProcessesStayWhole)
{
    klv::testing::TempFolder dir;
    const std::string path = dir.path() + "shared.log";
    constexpr int kWriters = 4;
    constexpr int kLines = 300;
    const std::string pad(2000, 'x');  // long lines, to give interleaving a chance

    std::vector<pid_t> children;
    for (int w = 0; w < kWriters; ++w) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            bool ok = true;
            for (int i = 0; i < kLines; ++i)
                ok = klv::appendLineLocked(path, std::to_string(w) + ":" + std::to_string(i) + ":" + pad) && ok;
            // _exit skips the test framework and static destructors copied from the parent, so the
            // child reports nothing twice.
            _exit(ok ? 0 : 1);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children)
        EXPECT_TRUE(klv::testing::childSucceeded(pid)) << "a writer failed or did not end within a minute";

    // Maps a writer's number to the index its next line must have; operator[] starts each one at
    // zero.
    std::map<int, int> next;  // each writer's lines arrive in its own order
    const auto lines = readLines(path);
    // With 4 writers of 300 lines, exactly 1200 lines must arrive; a lost or merged line changes
    // the count.
    ASSERT_EQ(lines.size(), size_t(kWriters * kLines));
    for (const auto& line : lines) {
        // Each line is "<writer>:<index>:<pad>", so a and b are its two colons, and a torn line
        // without a second colon fails the assert below.
        const auto a = line.find(':');
        const auto b = line.find(':', a + 1);
        ASSERT_NE(b, std::string::npos) << line.substr(0, 40);
        const int w = std::stoi(line.substr(0, a));
        const int i = std::stoi(line.substr(a + 1, b - a - 1));
        EXPECT_EQ(i, next[w]++);
        EXPECT_EQ(line.substr(b + 1), pad);
    }
}

// A writer holding the lock for a moment is waited for, not failed on; a reader merely having the
// file open does not matter. (A holder that keeps it past the bound: test_regularfile.)
TEST(AppendLineLocked, WaitsForTheHolderOfTheLock)
{
    klv::testing::TempFolder dir;
    const std::string path = dir.path() + "KalvoBat.dbg";
    // This descriptor is open without a lock for the whole test, to show a plain open does not
    // block the append.
    const int reader = ::open(path.c_str(), O_RDWR | O_CREAT, 0644);
    ASSERT_GE(reader, 0);

    // The pipe tells the parent the child already holds the lock; without it the parent could
    // append first and the expected order would flip.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND);
        // The watch is added after the reader's and the child's own opens, so the first IN_OPEN
        // event it reports is the parent's append opening the file.
        const int watch = inotify_init1(IN_CLOEXEC);
        if (fd < 0 || flock(fd, LOCK_EX) != 0 || watch < 0 || inotify_add_watch(watch, path.c_str(), IN_OPEN) < 0)
            _exit(1);
        if (write(ready[1], "r", 1) != 1)
            _exit(1);
        // Holds the lock until the writer has opened the file to wait for it.
        alignas(inotify_event) char event[sizeof(inotify_event) + 256];
        if (read(watch, event, sizeof event) <= 0)
            _exit(1);
        const char line[] = "holder\n";
        const bool ok = write(fd, line, sizeof line - 1) == ssize_t(sizeof line - 1);
        // Only this unlock lets the waiting append take the lock, which is why "holder" must come
        // before "waiter".
        flock(fd, LOCK_UN);
        _exit(ok ? 0 : 1);
    }
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    EXPECT_TRUE(klv::appendLineLocked(path, "waiter"));
    EXPECT_TRUE(klv::testing::childSucceeded(pid)) << "the holder failed or did not end within a minute";
    close(ready[0]);
    close(ready[1]);
    close(reader);
    EXPECT_EQ(readFile(path), "holder\nwaiter\n");
}

class ProgramLog : public ::testing::Test {
protected:
    void TearDown() override
    {
        // An empty path switches the log off, the state OffUntilAFileIsSet expects.
        klv::setProgramLogFile("");
        klv::Clock::setNow(std::nullopt);
    }
    klv::testing::TempFolder dir;
};

TEST_F(ProgramLog, OffUntilAFileIsSet)
{
    EXPECT_EQ(klv::programLogFile(), "");
    EXPECT_FALSE(klv::writeProgramLog("nowhere"));
}

TEST_F(ProgramLog, DefaultLinesCarryTheClockTimeAndKeepOneEntryOnOneLine)
{
    const std::string path = dir.path() + "KalvoBat.dbg";
    klv::setProgramLogFile(path);
    klv::Clock::setNow(klv::DateTime::fromIso("2024-03-05 07:08:09"));
    EXPECT_TRUE(klv::writeProgramLog("Import kész"));
    // 07:08:09 plus 61 seconds gives 07:09:10, the time of the second line.
    klv::Clock::advanceSeconds(61);
    // A run of line breaks, "\r\n" or "\n\n", collapses into one space, so the entry stays on one
    // line.
    EXPECT_TRUE(klv::writeProgramLog("first line\r\nsecond\n\nthird"));
    EXPECT_EQ(readFile(path),
              "2024-03-05 07:08:09 > Import kész\n"
              "2024-03-05 07:09:10 > first line second third\n");
}

TEST_F(ProgramLog, UsesTheProgramsOwnLineFormat)
{
    const std::string path = dir.path() + "own.log";
    // The formatter gets the clock's time and the text and returns no newline; the log adds it, as
    // the expected "[2023-12-31] x\n" shows.
    klv::setProgramLogFile(path, [](const klv::DateTime& when, std::string_view text) {
        return "[" + when.date.toIso() + "] " + std::string(text);
    });
    klv::Clock::setNow(klv::DateTime::fromIso("2023-12-31 23:59:59"));
    EXPECT_TRUE(klv::writeProgramLog("x"));
    EXPECT_EQ(readFile(path), "[2023-12-31] x\n");
}

TEST_F(ProgramLog, AFailedWriteIsReportedOnStandardError)
{
    // The folder does not exist, so the write fails, returns false, and must print both the path
    // and the lost text.
    klv::setProgramLogFile(dir.path() + "no/such/folder/x.log");
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(klv::writeProgramLog("lost entry"));
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("no/such/folder/x.log"), std::string::npos) << err;
    EXPECT_NE(err.find("lost entry"), std::string::npos) << err;
}

}  // namespace
