// The notifier in a GUI host: windows on the GUI thread, none elsewhere or when unattended.
#include "platform/notify/notifier.h"

#include "platform/gui/messagewindows.h"
#include "platform/gui/uilanguage.h"

#include "common/clock.h"
#include "platform/log/programlog.h"
#include "platform/words/language.h"
#include "testsupport/files.h"
#include "testsupport/tempfolder.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <thread>
#include <vector>

namespace {

using klv::MsgButton;
using klv::MsgType;

// The modal window the pending call has opened.
QWidget* openDialog()
{
    // A dialog opened by a blocking call is normally the active modal widget; when none is
    // reported, a visible message box or input dialog among the top-level windows is taken
    // instead.
    if (QWidget* w = QApplication::activeModalWidget())
        return w;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && (qobject_cast<QMessageBox*>(w) || qobject_cast<QInputDialog*>(w)))
            return w;
    // No dialog found: onDialog's timer then does nothing, and the blocking call it was meant for
    // is left open.
    return nullptr;
}

// Runs act on the dialog that the next call opens, from inside the dialog's own event loop.
// Without a dialog nothing happens; with one, act must close it.
void onDialog(std::function<void(QWidget*)> act)
{
    // A zero-delay single shot runs at the next turn of an event loop, which is the loop the
    // following blocking call starts for its dialog, so act sees the dialog already shown.
    QTimer::singleShot(0, [act] {
        if (QWidget* w = openDialog())
            act(w);
    });
}

using klv::testing::readFile;

TEST(GuiNotifier, ShowsAMessageBoxAndReturnsTheButtonClicked)
{
    // Set only when the handler ran on a message box, so a call that opened no window fails here
    // and not silently.
    bool seen = false;
    onDialog([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        seen = true;
        EXPECT_EQ(box->text(), "Mellek.dbf: hiba");
        EXPECT_EQ(box->windowTitle(), "Kalvora");
        EXPECT_EQ(box->icon(), QMessageBox::Warning);
        EXPECT_EQ(box->standardButtons(), QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        // The default is No but Yes is clicked, so the returned Yes shows the answer is the
        // clicked button, not the default.
        EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::No));
        box->button(QMessageBox::Yes)->click();
    });
    EXPECT_EQ(klv::notify("Mellek.dbf: hiba", MsgType::Warning, MsgButton::Yes | MsgButton::No | MsgButton::Cancel,
                          MsgButton::No, "Kalvora"),
              MsgButton::Yes);
    EXPECT_TRUE(seen);
}

// The buttons read as the message's language says them: "[Igen] / [Nem] / [Mégsem]" in Hungarian.
TEST(GuiNotifier, ButtonsAndStandardDialogsSpeakTheWindowsLanguage)
{
    struct Case {
        int language;
        std::vector<QString> texts;  // Yes, No, Cancel
    };
    // Each case gives the Yes, No and Cancel texts with their "&" accelerator marks as Qt stores
    // them; the Cancel texts have none.
    for (const Case& c :
         {Case{klv::kHungarian, {"&Igen", "&Nem", "Mégsem"}}, Case{klv::kEnglish, {"&Yes", "&No", "Cancel"}},
          Case{klv::kRomanian, {"&Da", "&Nu", "Anulare"}}}) {
        klv::setCurrentLanguage(c.language);
        std::vector<QString> seen;
        onDialog([&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            ASSERT_NE(box, nullptr);
            for (auto b : {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel})
                seen.push_back(box->button(b)->text());
            box->button(QMessageBox::No)->click();
        });
        klv::notify("Menti?", MsgType::Confirmation, MsgButton::Yes | MsgButton::No | MsgButton::Cancel);
        EXPECT_EQ(seen, c.texts) << "language " << c.language;

        // A button box built directly, outside notify, checks that Qt's own standard buttons
        // follow the language as well.
        QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text(), c.texts[2]) << "language " << c.language;
    }
    // Puts back the Hungarian language main sets, so later tests see the same words.
    klv::setCurrentLanguage(klv::kHungarian);
}

// Escape never answers with the button that goes ahead.
TEST(GuiNotifier, EscapeAnswersAsTheDecliningButton)
{
    struct Case {
        klv::MsgButtons buttons;
        MsgButton def;
        MsgButton expected;
    };
    // Escape gives No for Yes/No and Cancel for Ok/Cancel even when the default goes ahead, Abort
    // for Abort/Retry/Ignore, and the only button where there is just one.
    const Case cases[] = {
        {MsgButton::Yes | MsgButton::No, MsgButton::Yes, MsgButton::No},
        {MsgButton::Ok | MsgButton::Cancel, MsgButton::Ok, MsgButton::Cancel},
        {MsgButton::Abort | MsgButton::Retry | MsgButton::Ignore, MsgButton::Retry, MsgButton::Abort},
        {MsgButton::Ok, MsgButton::Ok, MsgButton::Ok},
    };
    for (const auto& c : cases) {
        onDialog([](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); });
        // The buttons' bits name the failing case in the message.
        EXPECT_EQ(klv::notify("?", MsgType::Confirmation, c.buttons, c.def), c.expected) << c.buttons.bits();
    }
}

TEST(GuiNotifier, EmptyCaptionShowsTheApplicationName)
{
    QString title;
    onDialog([&](QWidget* w) {
        title = w->windowTitle();
        QTest::keyClick(w, Qt::Key_Escape);
    });
    klv::showMessage("x");
    // An empty caption falls back to the display name the application gives.
    EXPECT_EQ(title, QGuiApplication::applicationDisplayName());
}

TEST(GuiNotifier, AsksForTextAndHonoursCancel)
{
    onDialog([](QWidget* w) {
        auto* dlg = qobject_cast<QInputDialog*>(w);
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->labelText(), "Field separator:");
        EXPECT_EQ(dlg->textValue(), ";");
        EXPECT_EQ(dlg->textEchoMode(), QLineEdit::Normal);
        dlg->setTextValue("tab");
        dlg->accept();
    });
    // The answer comes back as typed: "tab" stays text, not a tab character.
    EXPECT_EQ(klv::askText("Import", "Field separator:", ";"), std::optional<std::string>("tab"));

    // Rejecting the dialog gives nullopt, not the preset ";".
    onDialog([](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); });
    EXPECT_EQ(klv::askText("Import", "Field separator:", ";"), std::nullopt);

    onDialog([](QWidget* w) {
        auto* dlg = qobject_cast<QInputDialog*>(w);
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->textEchoMode(), QLineEdit::Password);
        dlg->setTextValue("jelszó");
        dlg->accept();
    });
    EXPECT_EQ(klv::askPassword("Login", "Password:"), std::optional<std::string>("jelszó"));
}

class Quiet : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fixed clock makes each log line's timestamp known, so the log can be compared whole.
        klv::Clock::setNow(klv::DateTime::fromIso("2024-06-01 12:00:00"));
        klv::setProgramLogFile(log());
    }
    void TearDown() override
    {
        // Undoes every setting SetUp or a test made, so the next test starts attended, unlogged
        // and on the real clock.
        klv::setUnattended(false);
        klv::setProgramLogFile("");
        klv::Clock::setNow(std::nullopt);
    }
    std::string log() const { return dir.path() + "KalvoBat.dbg"; }

    // A dialog opened by mistake is closed again and remembered.
    void guard()
    {
        // Closing alone may not end a dialog's exec; reject makes the blocking call return, so a
        // wrongly shown dialog fails the test instead of hanging it.
        onDialog([this](QWidget* w) {
            shown = true;
            w->close();
            if (auto* d = qobject_cast<QDialog*>(w))
                d->reject();
        });
    }
    bool shown = false;
    klv::testing::TempFolder dir;
};

TEST_F(Quiet, UnattendedProgramShowsNothingOnTheGuiThread)
{
    klv::setUnattended(true);
    guard();
    ::testing::internal::CaptureStderr();
    // Unattended, each call returns its default (Cancel, "def") without a window, writes nothing
    // to stderr and logs the text, with the default answer in brackets for askText.
    EXPECT_EQ(klv::notify("Import error", MsgType::Error, MsgButton::Retry | MsgButton::Cancel, MsgButton::Cancel),
              MsgButton::Cancel);
    EXPECT_EQ(klv::askText("c", "Name:", "def"), std::optional<std::string>("def"));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    QCoreApplication::processEvents();  // let the guard fire if nothing consumed it
    EXPECT_FALSE(shown);
    EXPECT_EQ(readFile(log()), "2024-06-01 12:00:00 > Import error\n2024-06-01 12:00:00 > Name: [def]\n");
}

TEST_F(Quiet, AnotherThreadGetsTheDefaultWithoutAWindow)
{
    guard();
    MsgButton answer = MsgButton::None;
    ::testing::internal::CaptureStderr();
    // Off the GUI thread notify opens no window even when attended: it returns the default No and
    // writes the question to stderr and to the log.
    std::thread worker([&] {
        answer = klv::notify("from a worker", MsgType::Confirmation, MsgButton::Yes | MsgButton::No, MsgButton::No);
    });
    // Joined before the stderr capture ends and before answer is read, so both hold the worker's
    // result.
    worker.join();
    const std::string err = ::testing::internal::GetCapturedStderr();
    // Runs the guard's pending timer now; shown stays false only if no dialog was found open.
    QCoreApplication::processEvents();
    EXPECT_FALSE(shown);
    EXPECT_EQ(answer, MsgButton::No);
    EXPECT_EQ(err, "Question: from a worker\n");
    EXPECT_EQ(readFile(log()), "2024-06-01 12:00:00 > from a worker\n");
}

}  // namespace

int main(int argc, char** argv)
{
    // The application object must exist before any widget or timer; installMessageWindows routes
    // notify to windows, and the Hungarian UI language is the one the expected texts are written
    // in.
    QApplication app(argc, argv);
    klv::installMessageWindows();
    klv::setUiLanguage(klv::kHungarian);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
