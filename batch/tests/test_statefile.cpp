// The batch program's state file: one grown larger than a state can be (by hand, by another
// program) is refused with its name at start and rebuilt from the values of its head that read as
// the program writes them, so that no later look reads it whole; a look within the run reads no
// more than the bound either.
#include "batch/core/batchprogram.h"
#include "batch/core/batchstate.h"
#include "batch/core/cyclestate.h"
#include "batch/tests/batchtestkit.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>

#include <sys/stat.h>

namespace {

using namespace klv::batch;

const std::string kState = "[ALARM]\n"
                           "LastCheck=2024-03-10\n"
                           "Begun=2024-03-10\n"
                           "Run.2024-03-10=gep:/opt/klv/klvbatch.state\n"
                           "[JOBS]\n"
                           "1=2024-03-01 10:00:00\n"
                           "7=tegnap\n"
                           "[JOBRUN]\n"
                           "1.20240301000000=gep:/opt/klv/klvbatch.state\n"
                           "1.tegnap=gep:/opt/klv/klvbatch.state\n"
                           "[CYCLE]\n"
                           "LastUpkeep=2024-03-10\n"
                           "TextListMonth=2024-02\n";

TEST(StateFile, OneLargerThanAStateCanBeIsRebuiltFromWhatReadsAsAState)
{
    batchtest::BatchKit kit;
    const std::string path = stateFilePath(kit.bin + "klvbatch");
    // What the program wrote, then a section of junk that runs past the bound.
    std::string grown = kState + "[JUNK]\n";
    while (grown.size() <= kStateLimit + 4096)
        grown += "key" + std::to_string(grown.size()) + "=" + std::string(100, 'x') + "\n";
    batchtest::writeFile(path, grown);

    EXPECT_NE(stateIni(path).readError(), "") << "a look within the run reads no more than the bound";
    EXPECT_EQ(readLastAlarmCheck(path), std::nullopt);

    batchtest::RecordingView view;
    BatchProgram program(kit.settings(), view, [](int) { return 0; });
    program.start();
    EXPECT_LT(std::filesystem::file_size(path), 4096u);
    EXPECT_EQ(readJobLastRun(path, 1), (klv::DateTime{{2024, 3, 1}, klv::Time::fromHms(10, 0, 0)}));
    EXPECT_EQ(readJobLastRun(path, 7), std::nullopt) << "a value the program never writes";
    EXPECT_EQ(readLastNightUpkeep(path), (klv::Date{2024, 3, 10}));
    EXPECT_EQ(readTextListMonth(path), 2024 * 12 + 2);
    EXPECT_EQ(readLastAlarmCheck(path), (klv::Date{2024, 3, 10}));
    EXPECT_EQ(readAlarmDayChecker(path, {2024, 3, 10}), "gep:/opt/klv/klvbatch.state") << "who checked the day";
    EXPECT_EQ(readJobPeriodRunner(path, 1, "20240301000000"), "gep:/opt/klv/klvbatch.state") << "who ran the period";
    EXPECT_EQ(stateIni(path).keys("JOBRUN"), std::vector<std::string>{"1.20240301000000"});
    EXPECT_EQ(stateIni(path).sections(), (std::vector<std::string>{"ALARM", "JOBS", "JOBRUN", "CYCLE"}));
    // Refused with its name, as an error of the run; its alarm days go over to the data folder's
    // state, which every installation shares.
    EXPECT_EQ(program.log().errorCount(), 1);
    const std::vector<std::string> log = kit.logTexts();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front().rfind(path + ": ", 0), 0u) << log.front();
    EXPECT_EQ(readLastAlarmCheck(sharedStateFilePath(kit.shared)), (klv::Date{2024, 3, 10}));

    // A state within its bound is left as it is.
    const std::string before = batchtest::readFile(path);
    EXPECT_EQ(rebuildOversizedState(path), std::nullopt);
    EXPECT_EQ(batchtest::readFile(path), before);
}

// A state file laid as a link to a file only its owner may read, as a second name of it or as a
// pipe is never read: the run's start names it and sets it aside, the state is made anew with
// nothing of it, kept to those who may write the folder, and the next start finds nothing to say.
TEST(StateFile, OneThatIsNotTheProgramsOwnFileIsNamedSetAsideAndMadeAnew)
{
    batchtest::BatchKit kit;
    // Folders others may read: a state made for readers would show in its mode.
    ::chmod(kit.bin.c_str(), 0755);
    ::chmod(kit.shared.c_str(), 0755);
    const std::string secret = kit.bin + "../secret.ini";
    batchtest::writeFile(secret, "[JOBS]\n1=2024-03-01 10:00:00\n[SECRET]\nPass=titok\n");
    ::chmod(secret.c_str(), 0600);
    struct Form {
        const char* what;
        std::function<void(const std::string&)> lay;
    } forms[] = {
        {"link", [&](const std::string& at) { std::filesystem::create_symlink(secret, at); }},
        {"second name", [&](const std::string& at) { std::filesystem::create_hard_link(secret, at); }},
        {"pipe", [](const std::string& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0666), 0); }},
    };
    for (const std::string& path : {stateFilePath(kit.bin + "klvbatch"), sharedStateFilePath(kit.shared)})
        for (const Form& form : forms) {
            SCOPED_TRACE(path + " as " + form.what);
            std::filesystem::remove(path);
            std::filesystem::remove(path + ".aside");
            form.lay(path);
            EXPECT_EQ(readJobLastRun(path, 1), std::nullopt) << "never read through";
            batchtest::RecordingView view;
            {
                BatchProgram program(kit.settings(), view, [](int) { return 0; });
                program.start();
                EXPECT_EQ(program.log().errorCount(), 1);
            }
            const std::vector<std::string> log = kit.logTexts();
            ASSERT_FALSE(log.empty());
            EXPECT_NE(log.back().find(path + ".aside"), std::string::npos) << log.back();
            writeJobLastRun(path, 2, klv::DateTime{{2024, 3, 2}, klv::Time::fromHms(10, 0, 0)});
            EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(path)));
            EXPECT_EQ(batchtest::readFile(path).find("titok"), std::string::npos);
            struct stat st {};
            ASSERT_EQ(::stat(path.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 077, 0u) << "kept to those who may write the folder";
            EXPECT_EQ(st.st_nlink, 1u);
            BatchProgram again(kit.settings(), view, [](int) { return 0; });
            again.start();
            EXPECT_EQ(again.log().errorCount(), 0);
        }
    EXPECT_EQ(batchtest::readFile(secret), "[JOBS]\n1=2024-03-01 10:00:00\n[SECRET]\nPass=titok\n");
}

// Who ran each period is kept for a job's last 40 periods, the newest always, each job's apart.
TEST(StateFile, TheRunnersOfAJobsLastPeriodsAreKept)
{
    batchtest::BatchKit kit;
    const std::string path = sharedStateFilePath(kit.shared);
    writeJobPeriodRunner(path, 2, "20230101000000", "b");
    klv::DateTime period{{2024, 1, 1}, {}};
    std::vector<std::string> periods;
    for (int n = 0; n < 45; ++n, period = klv::DateTime{period.date.addDays(1), {}}) {
        char text[16];
        std::snprintf(text, sizeof text, "%04d%02d%02d000000", period.date.year, period.date.month, period.date.day);
        periods.push_back(text);
        writeJobPeriodRunner(path, 1, text, "a" + std::to_string(n));
    }
    EXPECT_EQ(readJobPeriodRunner(path, 1, periods.back()), "a44");
    EXPECT_EQ(readJobPeriodRunner(path, 1, periods[5]), "a5");
    EXPECT_EQ(readJobPeriodRunner(path, 1, periods[4]), std::nullopt);
    EXPECT_EQ(readJobPeriodRunner(path, 2, "20230101000000"), "b");
}

}  // namespace
