// The staging folders of a site: the one of a live process stays however often the site is
// cleaned, the one of a killed process goes with the room it held; a process number alone proves
// nothing once the folder is past the moment of its making.
#include "platform/fs/stagingfolder.h"
#include "testsupport/childprocess.h"
#include "testsupport/files.h"
#include "testsupport/tempfolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>

#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr uint64_t kMB = 1024 * 1024;

// A process that makes its staging folder in site, writes 2 MB into it and stops itself there.
pid_t stagingChild(const std::string& site)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        klv::StagingFolder staging(site);
        klv::testing::writeFile(staging.folder() + "rows", std::string(2 * kMB, 'x'));
        ::raise(SIGSTOP);
        ::_exit(0);
    }
    return pid;
}

std::string stagingOf(const std::string& site, pid_t pid) { return site + ".klvstaging-" + std::to_string(pid) + "-1"; }

void makeOld(const std::string& folder)
{
    const timeval old[2] = {{::time(nullptr) - 120, 0}, {::time(nullptr) - 120, 0}};
    ASSERT_EQ(::utimes(folder.c_str(), old), 0);
}

TEST(StagingFolder, AKilledProcessesFolderGoesALiveOnesStays)
{
    klv::testing::TempFolder tmp;
    const std::string site = tmp.path();
    const pid_t child = stagingChild(site);
    ASSERT_TRUE(klv::testing::waitForChildStop(child));
    const std::string staging = stagingOf(site, child);
    ASSERT_TRUE(fs::is_directory(staging));
    makeOld(staging);  // its lock alone keeps it

    klv::StagingCleanup cleanup = klv::removeAbandonedStagings(site);
    EXPECT_TRUE(cleanup.removed.empty());
    EXPECT_TRUE(cleanup.errors.empty());
    EXPECT_TRUE(fs::exists(staging + "/rows")) << "a live process's staging stays";

    ::kill(child, SIGKILL);
    ASSERT_TRUE(klv::testing::waitForChild(child));
    cleanup = klv::removeAbandonedStagings(site);
    EXPECT_EQ(cleanup.removed, std::vector<std::string>{staging});
    EXPECT_GE(cleanup.bytes, 2 * kMB);
    EXPECT_TRUE(cleanup.errors.empty());
    EXPECT_FALSE(fs::exists(staging));
}

// Folders nobody holds the lock of: the process number in the name spares one only while the
// folder is young enough to be in the making.
TEST(StagingFolder, AProcessNumberSparesAFolderOnlyWhileItIsMade)
{
    klv::testing::TempFolder tmp;
    const std::string site = tmp.path();
    // A live process that holds no staging lock, and the number of one that ended.
    const pid_t live = ::fork();
    if (live == 0) {
        ::raise(SIGSTOP);
        ::_exit(0);
    }
    ASSERT_TRUE(klv::testing::waitForChildStop(live));
    const pid_t dead = ::fork();
    if (dead == 0)
        ::_exit(0);
    ASSERT_TRUE(klv::testing::childSucceeded(dead));

    struct Case {
        const char* what;
        std::string name;
        bool old;
        bool stays;
    } cases[] = {
        {"a live process's number, young", ".klvstaging-" + std::to_string(live) + "-1", false, true},
        {"a live process's number, old", ".klvstaging-" + std::to_string(live) + "-2", true, false},
        {"an ended process's number, young", ".klvstaging-" + std::to_string(dead) + "-1", false, false},
        {"no number", ".klvstaging-x", true, false},
    };
    for (const Case& c : cases) {
        fs::create_directory(site + c.name);
        klv::testing::writeFile(site + c.name + "/rows", "x");
        if (c.old)
            makeOld(site + c.name);
    }
    klv::testing::writeFile(site + ".klvstaging-1-1", "a file of that name is no staging folder");
    const klv::StagingCleanup cleanup = klv::removeAbandonedStagings(site);
    EXPECT_TRUE(cleanup.errors.empty());
    for (const Case& c : cases)
        EXPECT_EQ(fs::exists(site + c.name), c.stays) << c.what;
    EXPECT_TRUE(fs::exists(site + ".klvstaging-1-1"));
    ::kill(live, SIGKILL);
    klv::testing::waitForChild(live);
}

}  // namespace
