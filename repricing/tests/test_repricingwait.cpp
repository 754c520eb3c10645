// The wait of an import beside its site's re-pricing, told once per re-pricing: what the site
// folder keeps of it ("klvimport.wait") is written in the program's own words, never a lock file's
// text, and never through a link laid under its name.
#include "repricing/repricingwait.h"

#include "platform/fs/fswords.h"
#include "platform/fs/sitelock.h"
#include "testsupport/files.h"
#include "testsupport/tempfolder.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

class RepricingWait : public ::testing::Test {
protected:
    klv::testing::TempFolder tmp;
    std::string site = tmp.sub("site");
    std::string waitFile = site + "klvimport.wait";
    std::string secret = tmp.path() + "secret";

    RepricingWait()
    {
        klv::testing::writeFile(secret, "the owner's secret");
        fs::permissions(secret, fs::perms::owner_read | fs::perms::owner_write);
    }
};

TEST_F(RepricingWait, EachHoldingIsToldOnceByItsNote)
{
    std::string firstNote;
    {
        const auto live = klv::SiteLock::acquire(site, klv::SiteLockKind::Repricing);
        ASSERT_TRUE(live);
        firstNote = live->note();
        const klv::SiteLockState lock = klv::repricingLockState(site);
        EXPECT_TRUE(lock.held);
        EXPECT_EQ(lock.note, live->note());
        EXPECT_TRUE(klv::firstRepricingWait(site, lock));
        EXPECT_FALSE(klv::firstRepricingWait(site, klv::repricingLockState(site)));
        EXPECT_EQ(klv::testing::readFile(waitFile), live->note());
    }
    const auto next = klv::SiteLock::acquire(site, klv::SiteLockKind::Repricing);
    ASSERT_TRUE(next);
    EXPECT_NE(next->note(), firstNote);
    EXPECT_TRUE(klv::firstRepricingWait(site, klv::repricingLockState(site))) << "another re-pricing, told again";
}

TEST_F(RepricingWait, ABrokenLockIsToldWithWhatIsWrongAndNothingOfItsText)
{
    fs::create_symlink(secret, site + "klvrecalc.lck");
    const klv::SiteLockState lock = klv::repricingLockState(site);
    EXPECT_FALSE(lock.held);
    EXPECT_NE(lock.problem.find(klv::fsText("@cIsLink")), std::string::npos) << lock.problem;
    EXPECT_TRUE(klv::firstRepricingWait(site, lock));
    EXPECT_FALSE(klv::firstRepricingWait(site, klv::repricingLockState(site)));
    const std::string told = klv::testing::readFile(waitFile);
    EXPECT_EQ(told.find("secret"), std::string::npos) << told;
    EXPECT_NE(told.find(lock.problem), std::string::npos) << told;

    // A lock file of other text than a note: nothing of it is kept.
    fs::remove(site + "klvrecalc.lck");
    klv::testing::writeFile(site + "klvrecalc.lck", "the owner's secret");
    EXPECT_TRUE(klv::firstRepricingWait(site, klv::repricingLockState(site)));
    EXPECT_EQ(klv::testing::readFile(waitFile), "");
}

// A link laid under the wait file's name is replaced, not written through; a pipe is not waited
// for.
TEST_F(RepricingWait, TheWaitFileIsWrittenInTheSiteFolderOnly)
{
    const auto live = klv::SiteLock::acquire(site, klv::SiteLockKind::Repricing);
    ASSERT_TRUE(live);
    fs::create_symlink(secret, waitFile);
    EXPECT_TRUE(klv::firstRepricingWait(site, klv::repricingLockState(site)));
    EXPECT_EQ(klv::testing::readFile(secret), "the owner's secret");
    EXPECT_FALSE(fs::is_symlink(waitFile));
    EXPECT_EQ(klv::testing::readFile(waitFile), live->note());

    fs::remove(waitFile);
    ASSERT_EQ(::mkfifo(waitFile.c_str(), 0666), 0);
    EXPECT_TRUE(klv::firstRepricingWait(site, klv::repricingLockState(site)));
    EXPECT_EQ(klv::testing::readFile(waitFile), live->note());
}

}  // namespace
