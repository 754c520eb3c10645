// The locks of a site folder: one holder at a time, a lock taken only on the file its name leads
// to (a lock file deleted by hand while a program waits for it), the holder's note that tells
// one holding from another, and a lock file that cannot be one (a pipe, a link) told as such,
// never waited for, followed or copied.
#include "platform/fs/filelock.h"
#include "platform/fs/fsresult.h"
#include "platform/fs/fswords.h"
#include "platform/fs/sitelock.h"
#include "testsupport/files.h"
#include "testsupport/tempfolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using klv::FileLock;
using klv::SiteLock;
using klv::SiteLockKind;

// A waiter that opened the lock file before it was deleted by hand, and then a program that made a
// new file of that name and locked it: once the first holder lets go, the waiter must not take the
// lock of the file that lost its name beside the new holder.
TEST(FileLock, IsTakenOnlyOnTheFileItsNameLeadsTo)
{
    klv::testing::TempFolder tmp;
    const std::string path = tmp.path() + "site.lck";
    std::optional<FileLock> first = FileLock::acquire(path);
    ASSERT_TRUE(first);
    auto waiter = std::async(std::launch::async, [&] { return FileLock::acquire(path, 1500ms).has_value(); });
    std::this_thread::sleep_for(200ms);  // the waiter has opened the file and waits for it

    std::filesystem::remove(path);
    EXPECT_FALSE(first->stillNamed());
    const std::optional<FileLock> renewed = FileLock::acquire(path);
    ASSERT_TRUE(renewed) << "a new file of the name is free";
    EXPECT_TRUE(renewed->stillNamed());
    first.reset();
    EXPECT_FALSE(waiter.get()) << "the waiter waits for the holder of the file named now";
}

TEST(SiteLock, OneHolderOfEachKindTellsWhoHoldsIt)
{
    klv::testing::TempFolder tmp;
    const std::string site = tmp.path();
    EXPECT_FALSE(SiteLock::state(site, SiteLockKind::Repricing).held);
    std::string firstNote;
    {
        const auto repricing = SiteLock::acquire(site, SiteLockKind::Repricing);
        ASSERT_TRUE(repricing);
        EXPECT_FALSE(SiteLock::acquire(site, SiteLockKind::Repricing)) << "one holder at a time, also in one process";
        const auto import = SiteLock::acquire(site, SiteLockKind::Import);
        EXPECT_TRUE(import) << "the kinds are apart";
        EXPECT_TRUE(SiteLock::state(site, SiteLockKind::Repricing).held);
        EXPECT_EQ(SiteLock::state(site, SiteLockKind::Repricing).note, repricing->note());
        firstNote = repricing->note();
        EXPECT_EQ(repricing->note().rfind("pid " + std::to_string(::getpid()) + " since ", 0), 0u) << repricing->note();
        EXPECT_TRUE(std::filesystem::exists(site + "klvrecalc.lck"));
        EXPECT_TRUE(std::filesystem::exists(site + "klvimport.lck"));
    }
    EXPECT_FALSE(SiteLock::state(site, SiteLockKind::Repricing).held);
    const auto again = SiteLock::acquire(site, SiteLockKind::Repricing);
    ASSERT_TRUE(again);
    EXPECT_NE(again->note(), firstNote) << "each holding is told apart";
    EXPECT_EQ(SiteLock::state(site, SiteLockKind::Repricing).note, again->note());
}

TEST(SiteLock, ALockFileThatCannotBeOneIsToldWhatItIs)
{
    klv::testing::TempFolder tmp;
    const std::string site = tmp.path();
    const std::string lock = site + "klvrecalc.lck";
    const std::string secret = tmp.path() + "secret";
    klv::testing::writeFile(secret, "the owner's secret");
    std::filesystem::permissions(secret, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    const std::string fifo = klv::fsText("@cIsFifo");
    const std::string link = klv::fsText("@cIsLink");
    struct Case {
        const char* laid;
        std::function<void()> lay;
        std::string what;
    } cases[] = {
        {"a pipe", [&] { ASSERT_EQ(::mkfifo(lock.c_str(), 0666), 0); }, fifo},
        {"a link to a pipe",
         [&] {
             ASSERT_EQ(::mkfifo((tmp.path() + "fifo").c_str(), 0666), 0);
             std::filesystem::create_symlink(tmp.path() + "fifo", lock);
         },
         link},
        {"a link to a device", [&] { std::filesystem::create_symlink("/dev/zero", lock); }, link},
        {"a link to another's file", [&] { std::filesystem::create_symlink(secret, lock); }, link},
        {"a folder", [&] { std::filesystem::create_directory(lock); }, std::strerror(EISDIR)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.laid);
        std::filesystem::remove_all(lock);
        std::filesystem::remove(tmp.path() + "fifo");
        c.lay();
        try {
            SiteLock::acquire(site, SiteLockKind::Repricing);
            ADD_FAILURE() << "a lock was taken on " << c.laid;
        } catch (const klv::FileError& e) {
            EXPECT_NE(std::string(e.what()).find(lock + ": " + c.what), std::string::npos) << e.what();
        }
        const klv::SiteLockState state = SiteLock::state(site, SiteLockKind::Repricing);
        EXPECT_FALSE(state.held);
        EXPECT_TRUE(state.note.empty());
        EXPECT_NE(state.problem.find(lock + ": " + c.what), std::string::npos) << state.problem;
    }
}

// A note is taken over only as this system writes it: other text in the lock file is nobody's.
TEST(SiteLock, OnlyANoteOfItsOwnFormIsTakenOver)
{
    klv::testing::TempFolder tmp;
    const std::string site = tmp.path();
    struct Case {
        std::string text;
        bool taken;
    } cases[] = {
        {"pid 4711 since 2024-03-01 10:00:00 #12", true},
        {"", false},
        {"the owner's secret", false},
        {"pid 4711 since 2024-03-01 10:00:00 #12 and more", false},
        {"pid 4711 since yesterday #12", false},
        {"pid 4711 since 2024-03-01 10:00:00 #12\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        klv::testing::writeFile(site + "klvrecalc.lck", c.text);
        const klv::SiteLockState state = SiteLock::state(site, SiteLockKind::Repricing);
        EXPECT_TRUE(state.problem.empty()) << state.problem;
        EXPECT_EQ(state.note, c.taken ? c.text : "");
    }
}

}  // namespace
