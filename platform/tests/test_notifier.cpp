// The notifier in a host without a QApplication (a library in an outside program, the tests).
#include "platform/notify/notifier.h"
#include "platform/notify/scriptednotifier.h"

#include "common/clock.h"
#include "platform/log/programlog.h"
#include "testsupport/files.h"
#include "testsupport/tempfolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <thread>

namespace {

using klv::MsgButton;
using klv::MsgType;

using klv::testing::readFile;

class Notifier : public ::testing::Test {
protected:
    void SetUp() override { klv::Clock::setNow(klv::DateTime::fromIso("2024-01-02 03:04:05")); }
    void TearDown() override
    {
        klv::setUnattended(false);
        klv::setProgramLogFile("");
        klv::Clock::setNow(std::nullopt);
    }
    std::string logPath() const { return dir.path() + "prog.log"; }
    klv::testing::TempFolder dir;
};

struct DefaultCase {
    klv::MsgButtons buttons;
    MsgButton given;
    MsgButton expected;
};

TEST(EffectiveDefault, TakesTheGivenButtonOnlyWhenOffered)
{
    const DefaultCase cases[] = {
        {MsgButton::Yes | MsgButton::No, MsgButton::No, MsgButton::No},
        {MsgButton::Yes | MsgButton::No, MsgButton::None, MsgButton::Yes},
        {MsgButton::Yes | MsgButton::No, MsgButton::Ok, MsgButton::Yes},
        {MsgButton::Ok | MsgButton::Cancel, MsgButton::None, MsgButton::Ok},
        {MsgButton::Retry | MsgButton::Cancel, MsgButton::None, MsgButton::Retry},
        {MsgButton::Abort | MsgButton::Retry | MsgButton::Ignore, MsgButton::Ignore, MsgButton::Ignore},
        {MsgButton::No | MsgButton::Cancel, MsgButton::None, MsgButton::No},
        {klv::MsgButtons{}, MsgButton::None, MsgButton::Ok},
    };
    for (const auto& c : cases)
        EXPECT_EQ(klv::effectiveDefault(c.buttons, c.given), c.expected)
            << c.buttons.bits() << " " << klv::buttonName(c.given);
}

TEST_F(Notifier, WithoutAWindowTheTextGoesToStderrAndTheLogAndTheDefaultAnswers)
{
    klv::setProgramLogFile(logPath());
    ::testing::internal::CaptureStderr();
    const auto answer = klv::notify("Mellek.dbf: disk full", MsgType::Error, MsgButton::Retry | MsgButton::Cancel,
                                    MsgButton::Cancel, "Kalvora");
    const bool yes = klv::askYesNo("Törli?", true);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(answer, MsgButton::Cancel);
    EXPECT_TRUE(yes);
    EXPECT_EQ(err, "Error: Kalvora: Mellek.dbf: disk full\nQuestion: Törli?\n");
    EXPECT_EQ(readFile(logPath()),
              "2024-01-02 03:04:05 > Mellek.dbf: disk full\n"
              "2024-01-02 03:04:05 > Törli?\n");
}

TEST_F(Notifier, UnattendedWritesTheLogOnlyButNeverLosesAMessage)
{
    klv::setUnattended(true);
    klv::setProgramLogFile(logPath());
    const unsigned long long errors = klv::errorsReported();
    ::testing::internal::CaptureStderr();
    klv::showWarning("to the log");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(readFile(logPath()), "2024-01-02 03:04:05 > to the log\n");
    EXPECT_EQ(klv::errorsReported(), errors) << "a warning is no error";

    klv::setProgramLogFile("");
    ::testing::internal::CaptureStderr();
    klv::showError("no log set");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Error: no log set\n");
    // The program can tell afterwards that its run met an error.
    EXPECT_EQ(klv::errorsReported(), errors + 1);
}

TEST_F(Notifier, PromptsWithoutAWindowTakeTheDefaultAndNeverLogAPassword)
{
    klv::setProgramLogFile(logPath());
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(klv::askText("Import", "Field separator:", ";"), std::optional<std::string>(";"));
    EXPECT_EQ(klv::askPassword("Login", "Password:"), std::nullopt);
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(readFile(logPath()),
              "2024-01-02 03:04:05 > Field separator: [;]\n"
              "2024-01-02 03:04:05 > Password:\n");
}

TEST_F(Notifier, ScriptRecordsAndAnswersInOrderThenByDefault)
{
    klv::setProgramLogFile(logPath());
    klv::ScriptedNotifier script;
    script.queueButton(MsgButton::No);
    script.queueText("typed");
    script.queueText(std::nullopt);
    script.queueText("secret");

    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(klv::askYesNo("Delete?", true, "Sites"));
    EXPECT_TRUE(klv::askYesNo("Again?", true));  // queue empty: the default
    klv::showError("Bad");
    EXPECT_EQ(klv::askText("c", "p", "d"), std::optional<std::string>("typed"));
    EXPECT_EQ(klv::askText("c", "p", "d"), std::nullopt);  // cancelled
    EXPECT_EQ(klv::askPassword("Login", "Password:"), std::optional<std::string>("secret"));
    EXPECT_EQ(klv::askText("c", "p2", "d2"), std::optional<std::string>("d2"));
    EXPECT_EQ(klv::askPassword("Login", "Password:"), std::nullopt);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(readFile(logPath()), "");

    const auto msgs = script.messages();
    ASSERT_EQ(msgs.size(), 3u);
    EXPECT_EQ(msgs[0].text, "Delete?");
    EXPECT_EQ(msgs[0].caption, "Sites");
    EXPECT_EQ(msgs[0].type, MsgType::Confirmation);
    EXPECT_EQ(msgs[0].buttons, MsgButton::Yes | MsgButton::No);
    EXPECT_EQ(msgs[0].answer, MsgButton::No);
    EXPECT_EQ(msgs[1].answer, MsgButton::Yes);
    EXPECT_EQ(msgs[2].type, MsgType::Error);
    EXPECT_EQ(msgs[2].answer, MsgButton::Ok);

    const auto prompts = script.prompts();
    ASSERT_EQ(prompts.size(), 5u);
    EXPECT_EQ(prompts[0].defaultValue, "d");
    EXPECT_EQ(prompts[0].answer, std::optional<std::string>("typed"));
    EXPECT_TRUE(prompts[2].password);
    EXPECT_EQ(prompts[2].answer, std::nullopt);  // a password is not kept
    EXPECT_EQ(script.pendingButtons(), 0u);
    EXPECT_EQ(script.pendingTexts(), 0u);
}

TEST_F(Notifier, WorkRunShowingErrorsTellsItsFailureAndGoesOn)
{
    klv::ScriptedNotifier script;
    int done = 0;
    klv::runShowingErrors([&] { ++done; });
    klv::runShowingErrors([] { throw std::runtime_error("Disk full"); });
    const std::function<void()> wrapped = klv::showingErrors([&] {
        ++done;
        throw std::invalid_argument("Bad date");
    });
    wrapped();
    EXPECT_EQ(done, 2);
    const auto msgs = script.messages();
    ASSERT_EQ(msgs.size(), 2u);
    EXPECT_EQ(msgs[0].text, "Disk full");
    EXPECT_EQ(msgs[0].type, MsgType::Error);
    EXPECT_EQ(msgs[1].text, "Bad date");
}

TEST_F(Notifier, ScriptsNestAndRecordMessagesOfOtherThreads)
{
    klv::ScriptedNotifier outer;
    {
        klv::ScriptedNotifier inner;
        std::thread worker([] {
            for (int i = 0; i < 100; ++i)
                klv::showMessage("from worker " + std::to_string(i));
        });
        for (int i = 0; i < 100; ++i)
            klv::showMessage("from test");
        worker.join();
        EXPECT_EQ(inner.messages().size(), 200u);
    }
    klv::showMessage("after");
    EXPECT_EQ(outer.texts(), std::vector<std::string>{"after"});
}

}  // namespace
