// The save dialogs of the list windows as a person uses them: the format chosen in the dialog's
// type list, a name typed and Enter. A typed name gets the chosen format's ending; a name with a
// double quote or one longer than the file system allows is refused with a message that says
// why, and the dialog stays open for a better one.
#include "main/ui/lists/listfiledialogs.h"

#include "platform/notify/scriptednotifier.h"
#include "testsupport/gui/filedialog.h"
#include "testsupport/gui/screenshot.h"
#include "testsupport/gui/widgetinput.h"
#include "testsupport/tempfolder.h"

#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace {

class SaveDialogs : public ::testing::Test {
protected:
    klv::testing::TempFolder tmp;
    klv::ScriptedNotifier notifier;
    input::ModalScript dialogs;

    // In the dialog that is open: the type list's row chosen with the keys (-1: left as it is),
    // then each name typed over the name field and Enter, one after the other while the dialog
    // stays open; an empty name is Escape.
    void answer(int typeRow, std::vector<QString> names)
    {
        dialogs.then([=](QDialog* d) {
            EXPECT_EQ(d->objectName(), "SaveDialog1");
            input::answerSaveDialog(d, typeRow, names);
        });
    }

    std::optional<klv::ExportChoice> exportTo(int typeRow, std::vector<QString> names)
    {
        answer(typeRow, std::move(names));
        return klv::askExportFile(nullptr, {}, 0);
    }
};

TEST_F(SaveDialogs, ATypedNameTakesTheEndingOfTheChosenFormat)
{
    QDir::setCurrent(QString::fromStdString(tmp.path()));
    struct Case {
        int typeRow;  // the format's row in the type list; -1 the first, as the dialog opens
        QString typed;
        int filterIndex;
        std::string file;
    };
    const Case cases[] = {
        {-1, "vx", 1, "vx.xls"},          {1, "vx", 2, "vx.csv"},
        {0, "vx.txt", 1, "vx.txt.xls"},  // the name follows the format, not the other way round
        {3, "oldal.htm", 4, "oldal.htm"}, {3, "oldal", 4, "oldal.html"},
        {4, "VX.XML", 5, "VX.XML"},
    };
    for (const Case& c : cases) {
        const auto chosen = exportTo(c.typeRow, {c.typed});
        ASSERT_TRUE(chosen) << c.typed.toStdString();
        EXPECT_EQ(chosen->filterIndex, c.filterIndex) << c.typed.toStdString();
        EXPECT_EQ(chosen->fileName, tmp.path() + c.file) << c.typed.toStdString();
    }
    EXPECT_TRUE(notifier.texts().empty());
    EXPECT_EQ(dialogs.pending(), 0u);
}

TEST_F(SaveDialogs, NamesTheDialogCannotTakeAsOneFileAreRefusedWithTheReason)
{
    // The saved list's name with quotes: the message, and the dialog takes the name without them.
    answer(-1, {"it's \"q\" 100%", "it's q 100%"});
    const auto saved = klv::askSavedListFile(nullptr, "Mentés", tmp.path());
    ASSERT_TRUE(saved);
    EXPECT_EQ(*saved, tmp.path() + "it's q 100%.dbf");
    ASSERT_EQ(notifier.texts().size(), 1u);
    EXPECT_EQ(notifier.messages()[0].type, klv::MsgType::Warning);
    EXPECT_NE(notifier.texts()[0].find("nem tartalmazhat idézőjelet"), std::string::npos) << notifier.texts()[0];

    // 300 characters, and 200 accented ones (400 bytes): each is refused, the person gives up.
    notifier.clear();
    QDir::setCurrent(QString::fromStdString(tmp.path()));
    EXPECT_FALSE(exportTo(1, {QString(300, 'a'), QString(200, QChar(0x151)), QString()}));
    ASSERT_EQ(notifier.texts().size(), 2u);
    EXPECT_NE(notifier.texts()[0].find("túl hosszú: 304 bájt"), std::string::npos) << notifier.texts()[0];
    EXPECT_NE(notifier.texts()[1].find("túl hosszú: 404 bájt"), std::string::npos) << notifier.texts()[1];
    EXPECT_EQ(dialogs.pending(), 0u);
}

TEST_F(SaveDialogs, DISABLED_ScreenshotExportDialog)
{
    KLV_SCREENSHOTS_ONLY();
    QDir::setCurrent(QString::fromStdString(tmp.path()));
    dialogs.then([](QDialog* d) {
        input::chooseRow(d->findChild<QComboBox*>("fileTypeCombo"), 1);
        auto* name = d->findChild<QLineEdit*>("fileNameEdit");
        name->setText("it's \"q\" 100%");
        klv::testing::saveScreenshot(*d, "list_export_dialog.png");
        d->reject();
    });
    klv::askExportFile(nullptr, "anna", 0);
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
