// What the program takes from its command line and Kalvora.ini at start, and its text log.
#include "batch/core/batchstart.h"
#include "batch/core/batlog.h"
#include "batch/tests/batchtestkit.h"
#include "common/clock.h"
#include "platform/ini/inifile.h"
#include "platform/log/programlog.h"
#include "platform/notify/notifier.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <sys/stat.h>

namespace {

using batchtest::readFile;

TEST(StartSettings, CloseAfterInAnyCase)
{
    EXPECT_TRUE(klv::batch::hasCloseAfter({"/CloseAfter"}));
    EXPECT_TRUE(klv::batch::hasCloseAfter({"-x", "/closeafter"}));
    EXPECT_FALSE(klv::batch::hasCloseAfter({"closeafter", "/close"}));
    EXPECT_FALSE(klv::batch::hasCloseAfter({}));
}

TEST(StartSettings, AMissingIniGivesTheInstallRootsDataFolderAndNoTextList)
{
    klv::testing::TempFolder temp;
    const std::string bin = temp.sub("Kalvora/BIN");
    const auto s = klv::batch::readStartSettings(bin + "klvbatch", {"/closeafter"});
    EXPECT_EQ(s.programFolder, bin);
    EXPECT_EQ(s.programPath, bin + "klvbatch");
    EXPECT_EQ(s.sharedDataPath, temp.path() + "Kalvora/_data/");
    EXPECT_EQ(s.textListPrefix, "");
    EXPECT_EQ(s.textListDay, 1);
    EXPECT_TRUE(s.closeAfter);
}

// An options file that is there but cannot be read (a pipe, a link, a second name of another file)
// is said with its name, and the program does not run on the defaults, which would switch the
// import off and run the jobs over calls not imported yet. A missing one gives the defaults.
TEST(StartSettings, AnOptionsFileThatCannotBeReadIsSaid)
{
    klv::testing::TempFolder temp;
    const std::string bin = temp.sub("bin");
    EXPECT_EQ(klv::batch::readStartSettings(bin + "klvbatch", {}).optionsError, "");
    ASSERT_EQ(::mkfifo((bin + "klvbatch.ini").c_str(), 0600), 0);
    const std::string said = klv::batch::readStartSettings(bin + "klvbatch", {}).optionsError;
    EXPECT_NE(said.find(bin + "klvbatch.ini"), std::string::npos) << said;
    EXPECT_NE(said.find("FIFO"), std::string::npos) << said;
}

TEST(StartSettings, MainKeysAndTheTextListDay)
{
    klv::testing::TempFolder temp;
    const std::string bin = temp.sub("bin");
    klv::IniFile ini(bin + "KALVORA.INI");  // found in any case
    ini.writeString("MAIN", "Path2db", "/srv/kalvora/data");
    ini.writeString("MAIN", "ToTxt", "/srv/lists/HAVI");
    const std::pair<const char*, int> days[] = {{"0", 1}, {"32", 1}, {"255", 1}, {"15", 15}, {"31", 31}, {"x", 1}};
    for (const auto& [text, day] : days) {
        ini.writeString("MAIN", "ToTxtDay", text);
        const auto s = klv::batch::readStartSettings(bin + "klvbatch", {});
        EXPECT_EQ(s.textListDay, day) << text;
        EXPECT_EQ(s.sharedDataPath, "/srv/kalvora/data/");
        EXPECT_EQ(s.textListPrefix, "/srv/lists/HAVI");
        EXPECT_FALSE(s.closeAfter);
    }
}

class BatchLogTest : public ::testing::Test {
protected:
    klv::ScriptedNotifier notifier;
    klv::testing::TempFolder temp;
    klv::batch::BatchLog log{temp.path()};
    ~BatchLogTest() override
    {
        klv::Clock::setNow(std::nullopt);
        klv::setProgramLogFile({});
    }
};

TEST_F(BatchLogTest, LinesAreAppendedWithDateAndTime)
{
    klv::Clock::setNow(klv::DateTime{klv::Date{2024, 3, 5}, klv::Time::fromHms(7, 8, 9)});
    log.BatLog("első sor");
    klv::Clock::advanceSeconds(61);
    log.BatLog("second");
    EXPECT_EQ(readFile(temp.path() + "KalvoBat.dbg"),
              "2024.03.05 07:08:09 > első sor\r\n2024.03.05 07:09:10 > second\r\n");

    // Messages of the libraries land in the same file in the same form.
    klv::batch::installBatchProgramLog(temp.path());
    klv::writeProgramLog("a library's message");
    EXPECT_EQ(readFile(temp.path() + "KalvoBat.dbg"),
              "2024.03.05 07:08:09 > első sor\r\n2024.03.05 07:09:10 > second\r\n"
              "2024.03.05 07:09:10 > a library's message\r\n");
}

TEST_F(BatchLogTest, ShowAddsAMessageOnlyWhereSomeoneWatches)
{
    log.BatLog("import error", true);
    ASSERT_EQ(notifier.texts().size(), 1u);
    EXPECT_NE(notifier.texts()[0].find(" > import error"), std::string::npos);
    klv::setUnattended(true);
    log.BatLog("another", true);
    klv::setUnattended(false);
    EXPECT_EQ(notifier.texts().size(), 1u);
}

TEST_F(BatchLogTest, ALogThatCannotBeWrittenIsReported)
{
    // A folder where the file should be: not even root can append to it.
    std::filesystem::create_directory(temp.path() + "KalvoBat.dbg");
    log.BatLog("lost line");
    ASSERT_EQ(notifier.texts().size(), 1u);
    EXPECT_TRUE(notifier.texts()[0].starts_with("Fatális hiba: Naplóba irás nem lehetséges! Oka: "));
}

}  // namespace
