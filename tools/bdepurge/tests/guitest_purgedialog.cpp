// The removal dialog: "Nem" leaves everything, "Igen" removes and closes.
#include "tools/bdepurge/enginepurge.h"
#include "tools/bdepurge/purgedialog.h"

#include "platform/fs/paths.h"
#include "platform/notify/scriptednotifier.h"
#include "platform/registry/registry.h"
#include "testsupport/gui/screenshot.h"
#include "testsupport/tempfolder.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using klv::registry::Root;

// Each test points the registry and the program folder at its own temporary folders and resets
// both in the destructor.
class PurgeDialog : public ::testing::Test {
protected:
    klv::ScriptedNotifier notifier;
    klv::testing::TempFolder tmp;
    // The engine folder ends in a separator: file names are appended to it directly, and the
    // registry value drops its last character.
    std::string engine = tmp.sub("bde");

    PurgeDialog()
    {
        klv::registry::setConfigFolder(tmp.sub("config"));
        klv::paths::setProgramFolder(tmp.sub("bin"));
        std::ofstream(engine + "idapi32.dll") << "x";
        // Stored without the trailing separator, so checkEngineFolder sees a plain folder path.
        klv::registry::writeString(Root::LocalMachine, klv::bdepurge::kEngineKey, "DLLPath",
                                   engine.substr(0, engine.size() - 1));
    }
    ~PurgeDialog() override
    {
        klv::paths::setProgramFolder(std::nullopt);
        klv::registry::setConfigFolder(std::nullopt);
    }
};

TEST_F(PurgeDialog, ShowsTheWarningAndHasNoCloseBox)
{
    klv::bdepurge::TForm1 dialog;
    EXPECT_EQ(dialog.windowTitle(), "BDE uninstall");
    // The close-box hint must be absent, so the dialog can end only through its buttons.
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowCloseButtonHint);
    auto* memo = dialog.findChild<QPlainTextEdit*>("Memo1");
    ASSERT_TRUE(memo);
    EXPECT_TRUE(memo->isReadOnly());
    EXPECT_TRUE(memo->toPlainText().startsWith("Figyelem!!! "));
    EXPECT_EQ(dialog.findChild<QLabel*>("Label1")->text(), "BDE (Borland adatmotor) eltávolítása a rendszerből?");
    EXPECT_TRUE(dialog.findChild<QPushButton*>("btnNo")->isDefault());
}

// The warning shows whole at the dialog's size: no line cut, nothing to scroll to.
TEST_F(PurgeDialog, TheWarningIsWholeAtTheDialogsSize)
{
    klv::bdepurge::TForm1 dialog;
    dialog.show();
    QApplication::processEvents();
    auto* memo = dialog.findChild<QPlainTextEdit*>("Memo1");
    // A scroll bar maximum of zero means the content fits, with nothing to scroll to.
    EXPECT_EQ(memo->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(memo->horizontalScrollBar()->maximum(), 0);
    const QFontMetrics metrics(memo->font());
    for (const QString& line : memo->toPlainText().split('\n'))
        EXPECT_LE(metrics.horizontalAdvance(line), memo->viewport()->width()) << line.toStdString();
    auto* question = dialog.findChild<QLabel*>("Label1");
    EXPECT_LE(question->fontMetrics().horizontalAdvance(question->text()), question->width());
}

TEST_F(PurgeDialog, DISABLED_Screenshot)
{
    // Disabled by default, and runs only where screenshots are enabled.
    KLV_SCREENSHOTS_ONLY();
    klv::bdepurge::TForm1 dialog;
    dialog.show();
    klv::testing::saveScreenshot(dialog, "bdepurge.png");
}

TEST_F(PurgeDialog, NoChangesNothingAndYesRemovesTheEngine)
{
    {
        klv::bdepurge::TForm1 dialog;
        dialog.show();
        // The No case sits in its own scope, so that dialog is destroyed before the second one is
        // built.
        QTest::mouseClick(dialog.findChild<QPushButton*>("btnNo"), Qt::LeftButton);
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_TRUE(fs::exists(engine + "idapi32.dll"));
        EXPECT_TRUE(klv::registry::keyExists(Root::LocalMachine, klv::bdepurge::kEngineKey));
    }
    klv::bdepurge::TForm1 dialog;
    dialog.show();
    // Queued before the click, so the confirmation asked inside purgeEngine is answered Yes.
    notifier.queueButton(klv::MsgButton::Yes);
    QTest::mouseClick(dialog.findChild<QPushButton*>("btnYes"), Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
    // The whole folder is gone, not only its library, since it held nothing else.
    EXPECT_FALSE(fs::exists(engine));
    EXPECT_FALSE(klv::registry::keyExists(Root::LocalMachine, klv::bdepurge::kEngineKey));
}

}  // namespace

int main(int argc, char** argv)
{
    // A QApplication must exist before any widget is built.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
