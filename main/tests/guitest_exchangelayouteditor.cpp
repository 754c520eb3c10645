// The exchange record layout editor: choosing, creating, renaming, saving and deleting layouts,
// numeric edits, the record monitor's column and length, and the editor opened from the site
// settings with the raw records of the collection folder. scripts/screenshots.sh saves the window
// as a picture.
#include "shelltesting.h"

#include "main/core/masterdata/exchangelayoutstore.h"
#include "main/core/masterdata/recordmonitor.h"
#include "main/ui/masterdata/exchangelayouteditor.h"
#include "main/ui/sites/sitesettingsdialog.h"

#include "platform/fs/filecontent.h"
#include "testsupport/gui/screenshot.h"
#include "testsupport/rights.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QTextBlock>

#include <cstdlib>

namespace {

using klv::ExchangeLayoutStore;
using klv::TfrmKpLeir;
using shelltest::ShellTest;

class LayoutEditor : public ShellTest {
protected:
    LayoutEditor()
    {
        startAtFirstSite();
        notifier.clear();
        klv::LayoutValues a4200 = klv::emptyLayoutValues();
        a4200["EXTP"] = "1";
        a4200["EXTL"] = "4";
        a4200["CALLP"] = "27";
        a4200["CALLL"] = "16";
        a4200["DAP"] = "6";
        a4200["MOP"] = "9";
        a4200["YYP"] = "12";
        a4200["Dur"] = "1";
        a4200["Start"] = "1";
        store().insert(klvtest::granted<klv::rights::Sites>(), "A4200", a4200);
        store().insert(klvtest::granted<klv::rights::Sites>(), "MC6500", klv::emptyLayoutValues());
        mainForm->settings().SysTipus = "A4200";
    }

    ExchangeLayoutStore store() { return ExchangeLayoutStore(data); }

    // The window as it opens: shown, activated.
    std::unique_ptr<TfrmKpLeir> open()
    {
        auto w =
            std::make_unique<TfrmKpLeir>(mainForm->settings(), klvtest::granted<klv::rights::Sites>(), mainForm.get());
        input::showActive(*w);
        return w;
    }

    // Drags the mouse over length characters of a line of the record monitor from the column
    // given (0 the first).
    static void selectWithMouse(TfrmKpLeir& w, int line, int column, int length)
    {
        const auto at = [&](int col) {
            QTextCursor c(w.Memo1->document()->findBlockByNumber(line));
            c.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, col);
            const QRect r = w.Memo1->cursorRect(c);
            return QPoint(r.left() + 1, r.center().y());
        };
        w.Memo1->ensureCursorVisible();
        QWidget* view = w.Memo1->viewport();
        QTest::mousePress(view, Qt::LeftButton, {}, at(column));
        QTest::mouseMove(view, at(column + length));
        QTest::mouseRelease(view, Qt::LeftButton, {}, at(column + length));
    }

    // Edits the layout name as a person does: into the name, to its end, rubOut characters
    // rubbed out (-1: the whole name selected to be typed over), the text typed; then Tab leaves
    // the combo. Every name typed on the way that is a layout shows it, as it does for the person.
    static void editName(TfrmKpLeir& w, int rubOut, const QString& typed)
    {
        QLineEdit* name = w.cbKozpont->lineEdit();
        w.cbKozpont->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(name, Qt::Key_End);
        if (rubOut < 0)
            name->selectAll();
        for (int i = 0; i < rubOut; ++i)
            QTest::keyClick(name, Qt::Key_Backspace);
        input::typeText(name, typed);
        QTest::keyClick(name, Qt::Key_Tab);
        QApplication::processEvents();
        EXPECT_FALSE(w.cbKozpont->hasFocus());
    }
};

TEST_F(LayoutEditor, OpensOnTheSitesLayoutAndSaves)
{
    auto w = open();
    EXPECT_EQ(w->cbKozpont->count(), 2);
    EXPECT_EQ(w->cbKozpont->currentText(), "A4200");
    EXPECT_EQ(w->numberEdit("CALLP")->text(), "27");
    EXPECT_EQ(w->numberEdit("COP")->text(), "0");
    EXPECT_TRUE(w->chkStart->isChecked());
    EXPECT_EQ(w->rgDur->checkedId(), 1);
    EXPECT_FALSE(w->btnModify->isEnabled());
    EXPECT_TRUE(w->btnDelete->isEnabled());

    w->numberEdit("COP")->setText("33");
    w->chkCSV->click();
    EXPECT_TRUE(w->btnModify->isEnabled());
    w->btnModify->click();
    EXPECT_FALSE(w->btnModify->isEnabled());
    EXPECT_EQ(store().load("A4200")->at("COP"), "33");
    EXPECT_EQ(store().load("A4200")->at("CSV"), "1");

    // Another layout chosen shows its values.
    w->cbKozpont->setCurrentText("MC6500");
    EXPECT_EQ(w->numberEdit("CALLP")->text(), "0");
    EXPECT_EQ(w->currentName(), "MC6500");
}

TEST_F(LayoutEditor, ANewNameCreatesRenamesOrGoesBack)
{
    auto w = open();
    w->numberEdit("PINP")->setText("50");
    // Yes: a new layout from the values shown.
    notifier.queueButton(klv::MsgButton::Yes);
    editName(*w, 0, " új");
    ASSERT_EQ(notifier.messages().size(), 1u);
    EXPECT_EQ(notifier.messages()[0].caption, "Leíró név változás");
    const auto copy = store().load("A4200 új");
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->at("CALLP"), "27");
    EXPECT_EQ(copy->at("PINP"), "50");
    EXPECT_EQ(store().load("A4200")->at("PINP"), "0");
    EXPECT_EQ(w->currentName(), "A4200 új");

    // No: the current layout is renamed.
    notifier.queueButton(klv::MsgButton::No);
    editName(*w, 2, "B");
    EXPECT_FALSE(store().load("A4200 új"));
    EXPECT_TRUE(store().load("A4200 B"));
    EXPECT_EQ(w->cbKozpont->findText("A4200 új"), -1);
    EXPECT_GE(w->cbKozpont->findText("A4200 B"), 0);

    // Cancel: back to the current name.
    notifier.queueButton(klv::MsgButton::Cancel);
    editName(*w, -1, "Valami");
    EXPECT_EQ(w->cbKozpont->currentText(), "A4200 B");
    EXPECT_EQ(store().names().size(), 3u);

    // A known name asks nothing.
    const size_t asked = notifier.messages().size();
    editName(*w, -1, "MC6500");
    EXPECT_EQ(notifier.messages().size(), asked);

    notifier.queueButton(klv::MsgButton::Yes);
    w->btnDelete->click();
    EXPECT_FALSE(store().load("MC6500"));
    EXPECT_EQ(notifier.messages().back().text, "Törli a leírót?");
}

TEST_F(LayoutEditor, TypingANewNameAndLeavingTheNameBoxAsksAndCreates)
{
    auto w = open();
    w->show();
    QApplication::setActiveWindow(w.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get())) << "the editor was never activated";

    // Into the name box by mouse, a new name typed, out by a click on another field.
    QTest::mouseClick(w->cbKozpont->lineEdit(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->cbKozpont->hasFocus(); }, 5000)) << "the name box got no focus";
    w->cbKozpont->lineEdit()->selectAll();
    QTest::keyClicks(w->cbKozpont->lineEdit(), "A4200 copy");
    notifier.queueButton(klv::MsgButton::Yes);
    QTest::mouseClick(w->numberEdit("COP"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !notifier.messages().empty(); }, 5000))
        << "leaving the name box asked nothing";
    EXPECT_EQ(notifier.messages()[0].caption, "Leíró név változás");
    EXPECT_TRUE(store().load("A4200 copy"));
    EXPECT_EQ(w->currentName(), "A4200 copy");
}

TEST_F(LayoutEditor, NumericEditsAndClosing)
{
    auto w = open();
    QLineEdit* ext = w->numberEdit("EXTP");
    input::typeAndLeave(ext, "");
    QApplication::processEvents();
    ASSERT_FALSE(notifier.texts().empty()) << "an emptied number was taken";
    EXPECT_EQ(notifier.texts().back(), "Hiba ! Nem numerikus érték: \"\"");
    const size_t said = notifier.texts().size();
    input::typeAndLeave(ext, "12");
    QApplication::processEvents();
    EXPECT_EQ(notifier.texts().size(), said) << notifier.texts().back();

    // Unsaved changes are offered once; No closes without saving.
    w->show();
    notifier.queueButton(klv::MsgButton::No);
    w->accept();
    EXPECT_EQ(notifier.messages().back().text, "Menti a változásokat?");
    EXPECT_EQ(notifier.messages().back().caption, "Kilépés.");
    EXPECT_EQ(store().load("A4200")->at("EXTP"), "1");
}

TEST_F(LayoutEditor, MonitorShowsColumnAndLength)
{
    auto w = open();
    w->Memo1->setPlainText("1234567890\nAáBCDEFGHIJ\n");
    // Four characters of the second line selected with the mouse.
    selectWithMouse(*w, 1, 4, 4);
    EXPECT_EQ(w->lblSelS->text(), "5");
    EXPECT_EQ(w->lblSelL->text(), "4");
    EXPECT_EQ(w->Memo1->textCursor().selectedText(), "DEFG");
}

TEST_F(LayoutEditor, FromTheSiteSettingsWithTheCollectedRecords)
{
    klv::TMainForm& main = *mainForm;
    // The collection folder of the site: its route and folder name.
    const std::string route = tmp.sub("route");
    const std::string telefile = route + "tele.dat";
    ASSERT_TRUE(klv::writeFileAtomic(telefile,
                                     "0101 12.03.24 08:15:02 00:02:31 0612345678        001\r\n"
                                     "0102 12.03.24 08:17:40 00:00:12 0036301234567     002\r\n")
                    .ok());
    klv::TSysName settings(main.settings(), klvtest::granted<klv::rights::Sites>(), &main);
    settings.setModal(false);  // driven by the test
    settings.show();
    settings.edtRoute->setText(QString::fromStdString(route));
    settings.edtDir->clear();
    shelltest::ModalScript modals;
    QString shown;
    modals.then([&shown](QDialog* d) {
        shown = static_cast<TfrmKpLeir*>(d)->Memo1->toPlainText();
        d->accept();
    });
    settings.btnRecDef->click();
    EXPECT_EQ(modals.seen(), std::vector<std::string>{"frmKpLeir"});
    EXPECT_TRUE(shown.startsWith(QString::fromStdString(klv::monitorRulers())));
    EXPECT_TRUE(shown.contains("0102 12.03.24 08:17:40")) << shown.toStdString();

    // A folder without tele.dat: the message, and the monitor names the file.
    settings.edtRoute->setText(QString::fromStdString(tmp.sub("empty")));
    modals.then([&shown](QDialog* d) {
        shown = static_cast<TfrmKpLeir*>(d)->Memo1->toPlainText();
        d->accept();
    });
    settings.btnRecDef->click();
    EXPECT_EQ(modals.seen().size(), 2u);
    EXPECT_TRUE(shown.endsWith("tele.dat file megnyitási hiba !")) << shown.toStdString();
    EXPECT_NE(notifier.texts().back().find("tele.dat )"), std::string::npos);
}

// A picture for a person to look at, not a test: scripts/screenshots.sh runs it.
TEST_F(LayoutEditor, DISABLED_Screenshot)
{
    KLV_SCREENSHOTS_ONLY();
    auto w = open();
    std::string sample = klv::monitorRulers();
    sample += "0101 12.03.24 08:15:02 00:02:31 0612345678        001 02\n"
              "0102 12.03.24 08:17:40 00:00:12 0036301234567     002 02\n"
              "0134 12.03.24 08:21:09 00:11:05 0614567890        001 02\n";
    w->Memo1->setPlainText(QString::fromStdString(sample));
    selectWithMouse(*w, 3, 32, 10);
    QApplication::processEvents();
    w->Memo1->horizontalScrollBar()->setValue(0);
    QApplication::processEvents();
    klv::testing::saveScreenshot(*w, "kpleiro.png");

    // The collector's file taken over by the import: the monitor says so and names the file shown.
    const std::string site = tmp.sub("site");
    ASSERT_TRUE(klv::writeFileAtomic(site + "tele.bak",
                                     "0101 12.03.24 08:15:02 00:02:31 0612345678        001 02\r\n"
                                     "0102 12.03.24 08:17:40 00:00:12 0036301234567     002 02\r\n")
                    .ok());
    const klv::MonitorSample taken = klv::monitorSample(tmp.sub("collection"), site, " file megnyitási hiba !");
    w->Memo1->setPlainText(QString::fromStdString(taken.text));
    QApplication::processEvents();
    w->Memo1->horizontalScrollBar()->setValue(0);
    klv::testing::saveScreenshot(*w, "kpleiro-bak.png");
}

}  // namespace

SHELLTEST_MAIN()
