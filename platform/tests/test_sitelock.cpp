// The locks of a site folder: one holder at a time, a lock taken only on the file its name leads
// to (a lock file deleted by hand while a program waits for it), and the holder's note that tells
// one holding from another.
#include "platform/fs/filelock.h"
#include "platform/fs/sitelock.h"
#include "testsupport/tempfolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <thread>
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

}  // namespace
