// The save dialogs of the list windows as a person uses them: the format chosen in the dialog's
// type list, a name typed and Enter. A typed name gets the chosen format's ending; a name with a
// double quote or one longer than the file system allows is refused with a message that says
// why, and the dialog stays open for a better one.
#include "main/ui/lists/listfiledialogs.h"

#include "platform/fs/filecontent.h"
#include "platform/gui/savefiledialog.h"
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

// The rule every save dialog of the programs follows, case by case: the chosen format gives the
// ending after what was typed; a format without an ending of its own ("all files") gives the
// fallback only to a name without any; a folder that does not exist is refused with its name; an
// existing file is taken only after Yes to the question (No keeps the dialog open).
TEST_F(SaveDialogs, OneRuleForEveryDialog)
{
    const std::string dir = tmp.path();
    klv::testing::TempFolder other;
    klv::writeFileAtomic(dir + "van.csv", "old");
    const QStringList formats{"Excel (*.xls)", "Tagolt szöveg (*.csv)", "Minden fájl (*)"};
    const struct {
        int typeRow;
        std::vector<QString> typed;  // "" gives up
        std::vector<klv::MsgButton> answers;
        std::optional<std::string> file;  // nullopt: given up
        int filterIndex;
        std::vector<std::string> told;  // the beginnings of the messages, in order
    } cases[] = {
        {1, {"fontos.v1"}, {}, dir + "fontos.v1.csv", 2, {}},
        {0, {"fontos.csv"}, {}, dir + "fontos.csv.xls", 1, {}},
        {2, {"hivott"}, {}, dir + "hivott.csv", 3, {}},
        {2, {"hivott.txt"}, {}, dir + "hivott.txt", 3, {}},
        {1, {"nincs/ilyen", ""}, {klv::MsgButton::Ok}, std::nullopt, 0, {"A mappa nem létezik: " + dir + "nincs"}},
        {1, {QString::fromStdString(other.path() + "masik")}, {}, other.path() + "masik.csv", 2, {}},
        {1, {"van", ""}, {klv::MsgButton::No}, std::nullopt, 0, {dir + "van.csv már létezik."}},
        {1, {"van"}, {klv::MsgButton::Yes}, dir + "van.csv", 2, {dir + "van.csv már létezik."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.front().toStdString());
        notifier.clear();
        for (klv::MsgButton b : c.answers)
            notifier.queueButton(b);
        answer(c.typeRow, c.typed);
        klv::SaveRequest request;
        request.folder = QString::fromStdString(dir);
        request.filters = formats;
        request.fallbackEnding = "csv";
        const std::optional<klv::SaveChoice> chosen = klv::askSaveChoice(nullptr, request);
        EXPECT_EQ(chosen.has_value(), c.file.has_value());
        if (chosen && c.file) {
            EXPECT_EQ(chosen->file, *c.file);
            EXPECT_EQ(chosen->filterIndex, c.filterIndex);
        }
        ASSERT_EQ(notifier.texts().size(), c.told.size()) << ::testing::PrintToString(notifier.texts());
        for (size_t i = 0; i < c.told.size(); ++i)
            EXPECT_EQ(notifier.texts()[i].rfind(c.told[i], 0), 0u) << notifier.texts()[i];
    }
    EXPECT_EQ(klv::readFileBytes(dir + "van.csv").bytes, "old") << "the dialog only chooses; the window writes";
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
