// Settings of a call, the text log klvcalc.log and the event-log rows of log.db.

#include "calc/tests/calcfixture.h"

#include "calc/calclog.h"
#include "common/clock.h"
#include "platform/fs/filecontent.h"
#include "platform/fs/fswords.h"
#include "platform/ini/inifile.h"
#include "testsupport/childprocess.h"
#include "testsupport/files.h"
#include "testsupport/lockholder.h"

#include <gmock/gmock.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>

using namespace calctest;
using klv::calc::LoadCalcSettings;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// These values come from the ini file and tables that the fixture writes.
TEST_F(CalcFixture, SettingsOfTheIniAndTheTables)
{
    klv::calc::CalcSettings s = settings();
    EXPECT_THAT(messages(), IsEmpty());
    EXPECT_EQ(s.dbFolder, shared);
    EXPECT_EQ(s.siteFolder, site);
    EXPECT_EQ(s.maxLogSize, 10000);
    EXPECT_TRUE(s.monitor);
    EXPECT_FALSE(s.chkDups);
    EXPECT_EQ(s.currency, " Ft");
    EXPECT_FALSE(s.cilMap);
    EXPECT_EQ(s.op.name, "Üzemeltető Kft");
    EXPECT_EQ(s.op.afa, 27);
    EXPECT_EQ(s.site.sysName, "Központ");
    EXPECT_EQ(s.site.defSzolg, 1);
    EXPECT_DOUBLE_EQ(s.site.v24, 1.5);
    EXPECT_TRUE(s.textCollection);

    ini("MAIN", "CILMap", "i");
    ini("MAIN", "Varkonda", "I");
    ini("MAIN", "Currency", "  EUR ");
    ini("MAIN", "Language", "1");
    ini("CALC", "ChkDups", "1");
    s = settings();
    EXPECT_FALSE(s.cilMap) << "only a capital I switches it on";
    EXPECT_TRUE(s.varkonda);
    // "  EUR " is trimmed and given a single leading blank, like the default " Ft".
    EXPECT_EQ(s.currency, " EUR");
    EXPECT_EQ(s.language, 1);
    EXPECT_TRUE(s.chkDups);

    exec(shared, "UPDATE \"user.db\" SET OneSys = 1");
    EXPECT_EQ(settings().siteFolder, shared) << "a single-site installation keeps its tables in the shared folder";
}

TEST_F(CalcFixture, DatabaseFolderDefaultsBesideTheProgramFolder)
{
    std::filesystem::remove(bin + "Kalvora.ini");
    const auto s = LoadCalcSettings(bin, 1);
    // With Kalvora.ini removed, the database folder is derived from the temporary root with
    // "_data/" appended.
    EXPECT_EQ(s.dbFolder, temp.path() + "_data/");
    EXPECT_EQ(s.site.sysName, "Központ");

    ini("MAIN", "Path2DB", "C:");
    EXPECT_EQ(LoadCalcSettings(bin, 1).dbFolder, "C:") << "a drive alone gets no separator";
    EXPECT_EQ(messages().size(), 1u) << "the missing folder is reported and the call goes on";
}

TEST_F(CalcFixture, SiteFolderStaysInsideTheSharedFolder)
{
    std::filesystem::create_directories(shared + "a/b");
    // Both a path that climbs out of the shared folder and an existing subfolder of it are
    // rejected: the site folder falls back to shared and one message names the reason.
    for (const char* dir : {"../../etc", "a/b"}) {
        SCOPED_TRACE(dir);
        // The notifier is cleared for each case, so the message count covers only that case.
        notifier.clear();
        siteField("Dir", dir);
        const auto s = settings();
        EXPECT_EQ(s.siteFolder, shared);
        ASSERT_EQ(messages().size(), 1u);
        EXPECT_THAT(messages()[0], HasSubstr("Hibás telephelymappa"));
        EXPECT_FALSE(s.folderError.empty());
    }
}

TEST_F(CalcFixture, SwitchesAreWrittenBackOnlyWhenChanged)
{
    const auto s = settings();
    // Comparing the write time shows that unchanged switches leave the file untouched.
    const auto before = std::filesystem::last_write_time(bin + "Kalvora.ini");
    klv::calc::SaveCalcSwitches(s, s.monitor, s.chkDups);
    EXPECT_EQ(std::filesystem::last_write_time(bin + "Kalvora.ini"), before);
    klv::calc::SaveCalcSwitches(s, false, true);
    klv::IniFile ini(bin + "Kalvora.ini");
    EXPECT_EQ(ini.readString("CALC", "Monitor"), "0");
    EXPECT_EQ(ini.readString("CALC", "ChkDups"), "1");
}

TEST_F(CalcFixture, EventLogIsTrimmedToItsSize)
{
    // Six events, with the clock advanced after each one except event 1, so events 1 and 2 share a
    // time. Keeping the newest three plus those at the cut-off time leaves five rows and drops
    // event 0.
    for (int i = 0; i < 6; ++i) {
        klv::calc::AddLogEntry(shared, 3, "klvbatch", "event " + std::to_string(i));
        if (i != 1)  // events 1 and 2 share their time
            klv::Clock::advanceSeconds(1);
    }
    EXPECT_THAT(rows(shared, "SELECT USR, EVT FROM \"log.db\" ORDER BY DT, EVT"),
                ElementsAre(ElementsAre("klvbatch", "event 1"), ElementsAre("klvbatch", "event 2"),
                            ElementsAre("klvbatch", "event 3"), ElementsAre("klvbatch", "event 4"),
                            ElementsAre("klvbatch", "event 5")))
        << "the newest three, and the two at the cut-off time";

    // With a size of 2 and events 6 and 7 at the same time, the log ends up with 3 rows.
    klv::calc::AddLogEntry(shared, 2, "x", "event 6");
    klv::calc::AddLogEntry(shared, 2, "x", "event 7");  // same time as event 6
    EXPECT_EQ(one(shared, "SELECT COUNT(*) FROM \"log.db\""), "3");
    EXPECT_THAT(calcLog(), IsEmpty());
}

TEST_F(CalcFixture, EventLogFailureIsNotedInTheTextLog)
{
    // With log.db gone, AddLogEntry fails. The failure goes to klvcalc.log and does not reach the
    // user's messages.
    exec(shared, "DROP TABLE \"log.db\"");
    klv::calc::AddLogEntry(shared, 10, "x", "event");
    ASSERT_EQ(calcLog().size(), 1u);
    EXPECT_THAT(calcLog()[0], HasSubstr("(AddLogEntry) no such table"));
    EXPECT_THAT(messages(), IsEmpty());
}

TEST_F(CalcFixture, TextLogIsSharedByTwoPrograms)
{
    // Another program has the log open for writing: it is appended to all the same.
    const int held = ::open((shared + "klvcalc.log").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    ASSERT_GE(held, 0);
    constexpr int kLines = 300;
    // Two forked children each write 300 lines of more than 200 characters. Every line must match
    // the whole pattern, so a line that was interleaved or torn fails the test.
    pid_t children[2];
    for (int c = 0; c < 2; ++c) {
        children[c] = ::fork();
        ASSERT_GE(children[c], 0);
        // _exit skips the atexit handlers and static destructors that the child shares with the
        // parent's copy of the test process.
        if (children[c] == 0) {
            for (int i = 0; i < kLines; ++i)
                klv::calc::WriteCalcLog(shared,
                                        "(ProcMell) writer " + std::to_string(c) + " line " + std::to_string(i)
                                            + std::string(200, 'x'));
            ::_exit(0);
        }
    }
    for (pid_t child : children)
        EXPECT_TRUE(klv::testing::childSucceeded(child)) << "a writer failed or did not end within a minute";
    ::close(held);
    const auto lines = calcLog();
    ASSERT_EQ(lines.size(), 2u * kLines);
    for (const std::string& line : lines)
        EXPECT_THAT(line, ::testing::MatchesRegex("\\(ProcMell\\) writer [01] line [0-9]+x{200}"));
    EXPECT_THAT(messages(), IsEmpty());
}

// klvcalc.log laid as a folder or a pipe, or held locked by a user who may only read it: the
// pricing goes on, each line goes to the event log, and the user is told once. The lines are
// written in a child with a deadline, so that a write that waits for ever fails the test.
TEST_F(CalcFixture, ALogThatCannotTakeItsLinesSendsThemToTheEventLog)
{
    const std::string log = shared + "klvcalc.log";
    const std::string told = temp.path() + "told";
    struct Case {
        const char* name;
        std::function<void()> lay;
        std::string reason;
    } cases[] = {
        {"a folder", [&] { std::filesystem::create_directory(log); }, std::strerror(EISDIR)},
        {"a pipe", [&] { ASSERT_EQ(::mkfifo(log.c_str(), 0666), 0); }, klv::fsText("@cIsFifo")},
        {"held", [&] { klv::testing::writeFile(log, ""); }, klv::fsText("@cLockHeld")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec(shared, "DELETE FROM \"log.db\"");
        std::filesystem::remove_all(log);
        c.lay();
        std::optional<klv::testing::LockHolder> holder;
        // For the "held" case the lock is taken in the parent and kept until the optional goes out
        // of scope at the end of the iteration.
        if (std::string(c.name) == "held")
            holder.emplace(log);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child writes the two lines and saves its messages to a file, because the parent
        // cannot see the child's notifier.
        if (child == 0) {
            klv::calc::WriteCalcLog(shared, "(ProcPin) a");
            klv::calc::WriteCalcLog(shared, "(ProcPin) b");
            const auto texts = messages();
            // Any count other than one is written as a count, so the StartsWith check below fails
            // with the number shown.
            klv::testing::writeFile(told, texts.size() == 1 ? texts[0] : std::to_string(texts.size()) + " messages");
            ::_exit(0);
        }
        ASSERT_TRUE(klv::testing::childSucceeded(child)) << "a log line waited";
        const std::string message = klv::testing::readFile(told);
        EXPECT_THAT(message, ::testing::StartsWith("Log irás hiba: "));
        EXPECT_THAT(message, HasSubstr(log));
        EXPECT_THAT(message, HasSubstr(c.reason));
        const auto events = rows(shared, "SELECT EVT FROM \"log.db\" ORDER BY rowid");
        // Expects three rows: the reason once, then each of the two lines in order.
        ASSERT_EQ(events.size(), 3u);
        EXPECT_THAT(events[0][0], HasSubstr(c.reason)) << "said once, where the lines went";
        EXPECT_EQ(events[1][0], "(ProcPin) a");
        EXPECT_EQ(events[2][0], "(ProcPin) b");
    }
}
