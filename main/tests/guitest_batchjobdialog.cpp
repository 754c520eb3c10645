// The batch-job editor: a new job's fields, saving open or closed, a closed job that no longer
// changes, deleting only after a confirmation, the units and columns of a job, days a month lacks,
// and the date, time and limit edits as a person types into them. scripts/screenshots.sh saves each page as a picture.
#include "main/app/dbstrubinding.h"
#include "main/core/jobs/batchjobstore.h"
#include "main/core/settings/mainsettings.h"
#include "main/ui/jobs/batchjobdialog.h"

#include "common/clock.h"
#include "dbstru/klvdbstru.h"
#include "platform/gui/messagewindows.h"
#include "platform/notify/scriptednotifier.h"
#include "platform/store/database.h"
#include "testsupport/gui/screenshot.h"
#include "testsupport/gui/widgetinput.h"
#include "testsupport/rights.h"
#include "testsupport/tempfolder.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

namespace {

using klv::Database;
using klv::DateTime;
using klv::MsgButton;
using klv::TBatchDlg;
using klv::Time;

// Builds a shared folder with two systems and a site folder with two units and two cost centres.
// The clock is pinned so that new jobs get predictable file names and date ranges.
class JobEditor : public ::testing::Test {
protected:
    // Declared before shared and site, which are initialised from it in declaration order, so
    // their paths come from a folder that already exists.
    klv::testing::TempFolder temp;
    klv::ScriptedNotifier notifier;
    klv::DbstruTableChecks checks;
    klv::MainSettings settings;
    std::string shared = temp.sub("_data");
    std::string site = temp.sub("_data/site1");

    JobEditor()
    {
        settings.SharedDataPath = shared;
        settings.SiteDataPath = site;
        settings.CurSysName = "Központ";
        settings.LanguageIndex = 0;
        CHKDB_SYSDBF(shared.c_str());
        Database(shared).execute(R"(INSERT INTO "SYS.DBF" (Sys_ID, SysName, Dir) VALUES (1, 'Központ', 'site1'),
                                   (2, 'Telephely', 'site2'))");
        CHKDB_MELLEK(site.c_str());
        CHKDB_CSOPORT(site.c_str(), "Központ", 0);
        Database s(site);
        s.execute(R"(INSERT INTO "mellek.dbf" (Mellek, Nev, Valid) VALUES ('201', 'Portás', '3000-01-01'),
                     ('202', 'Titkárság', '3000-01-01'))");
        s.execute(
            R"(INSERT INTO "csoport.dbf" (Kod, Parent, Nev, eMail) VALUES ('K1', '------', 'Beszerzés', 'k1@example.com'),
                     ('K2', '------', 'Raktár', 'k2@example.com'))");
        // The destructor clears this fixed clock so that later tests see real time again.
        klv::Clock::setNow(DateTime{{2024, 3, 15}, Time::fromHms(10, 15, 30)});
    }
    ~JobEditor() override { klv::Clock::setNow(std::nullopt); }

    // Returns the first column of the first row as text, or an empty string when the query yields
    // no row.
    std::string one(const std::string& sql)
    {
        Database db(shared);
        klv::Statement st = db.prepare(sql);
        return st.next() ? st.field(0).text() : std::string();
    }

    // Sends FocusOut straight to the widget, without moving the focus, so the edit's leave
    // handling runs as if the user had left it.
    static void leave(QWidget* w)
    {
        QFocusEvent out(QEvent::FocusOut);
        QApplication::sendEvent(w, &out);
    }

    // click() emits the signals that a user's click would. The dialog shows and hides its panels
    // on those signals; setChecked alone might not trigger that.
    static void choose(QGroupBox* group, int index) { group->findChild<QButtonGroup*>()->button(index)->click(); }
};

// The clock's month is March of a leap year, so a new job covers February, from its first second
// to its 29th day at 23:59:59. The form shows end day 29 and zero-based month index 1. GFILE is
// GBat followed by the clock's digits.
TEST_F(JobEditor, ANewJobListsThePreviousMonthForTheCurrentSite)
{
    TBatchDlg w(settings, checks, klvtest::granted<klv::rights::BatchSet>());
    EXPECT_FALSE(w.currentJob());
    w.sbInsert->click();
    ASSERT_EQ(w.currentJob(), 0);
    EXPECT_EQ(
        one(R"(SELECT ID || '|' || SYSTEM || '|' || GFILE || '|' || DTS || '|' || DTE || '|' || NEND || '|' || CLOSED
                     || '|' || STATUS || '|' || V16 || '|' || I16 FROM "BATMAIN.DB")"),
        "0|Központ|GBat20240315101530|2024-02-01 00:00:00|2024-02-29 23:59:59|23:59:59|0|0|1|16");
    EXPECT_EQ(w.edEndNap->text(), "29");
    EXPECT_EQ(w.cbEndHo->currentIndex(), 1);
    EXPECT_EQ(w.StatusBar[0]->text(), "Munka: 1/1");
    EXPECT_EQ(w.StatusBar[1]->text(), "Státusz: Uj");
    EXPECT_EQ(w.cbLtipus->currentText(), "Normál");
    EXPECT_FALSE(w.pnlStart->isHidden());
    EXPECT_TRUE(w.rgHet->isHidden());
    // A second job gets id 1 and the status bar counts 2/2, so ids follow the job count from 0.
    w.sbInsert->click();
    EXPECT_EQ(w.currentJob(), 1);
    EXPECT_EQ(w.StatusBar[0]->text(), "Munka: 2/2");
}

TEST_F(JobEditor, CancelSavesOpenOkSavesClosed)
{
    TBatchDlg w(settings, checks, klvtest::granted<klv::rights::BatchSet>());
    w.sbInsert->click();
    w.ed_Description->setText("Heti lista");
    // Weekly timing (index 2) stores TIMETYPE 2 and weekday 6 in REGULAR. An end hour of 12
    // replaces only the hour of DTE, and the 59:59 stays.
    choose(w.rgAlkalom, 2);
    choose(w.rgHet, 6);
    w.edEndOra->setText("12");

    // The question's Cancel answer saves the job open, and the first page stays editable.
    notifier.queueButton(MsgButton::Cancel);
    w.sbPost->click();
    ASSERT_EQ(notifier.messages().size(), 1u);
    EXPECT_EQ(notifier.messages()[0].text, "Lezárjam a munkát ?");
    EXPECT_EQ(notifier.messages()[0].buttons, MsgButton::Ok | MsgButton::Cancel);
    // Saved open; the end keeps its seconds; a weekly job stores its weekday.
    EXPECT_EQ(
        one(R"(SELECT DESCRIPTION || '|' || TIMETYPE || '|' || REGULAR || '|' || DTE || '|' || CLOSED FROM "BATMAIN.DB")"),
        "Heti lista|2|6|2024-02-29 12:59:59|0");
    EXPECT_TRUE(w.BatchNotebook->widget(0)->isEnabled());

    // Ok saves the job closed: the status gains its closed mark and the first page is disabled.
    notifier.queueButton(MsgButton::Ok);
    w.sbPost->click();
    EXPECT_EQ(one(R"(SELECT CLOSED FROM "BATMAIN.DB")"), "1");
    EXPECT_EQ(w.StatusBar[1]->text(), "Státusz: Uj (Lezárva)");
    EXPECT_FALSE(w.BatchNotebook->widget(0)->isEnabled());

    // A closed job no longer changes.
    w.ed_Description->setText("Más");
    // A closed job ignores the new description on a later save.
    notifier.queueButton(MsgButton::Cancel);
    w.sbPost->click();
    EXPECT_EQ(one(R"(SELECT DESCRIPTION || '|' || CLOSED FROM "BATMAIN.DB")"), "Heti lista|1");
}

TEST_F(JobEditor, AMonthlyJobStartsFromTheMomentOfSaving)
{
    TBatchDlg w(settings, checks, klvtest::granted<klv::rights::BatchSet>());
    w.sbInsert->click();
    // The clock moves after the insert, so START holding the later moment proves it is taken at
    // saving, not at creation.
    klv::Clock::setNow(DateTime{{2024, 3, 20}, Time::fromHms(9, 0, 0)});
    choose(w.rgAlkalom, 1);
    EXPECT_FALSE(w.rgHonap->isHidden());
    EXPECT_TRUE(w.pnlStart->isHidden());
    choose(w.rgHonap, 4);
    notifier.queueButton(MsgButton::Cancel);
    w.sbPost->click();
    EXPECT_EQ(one(R"(SELECT START || '|' || REGULAR FROM "BATMAIN.DB")"), "2024-03-20 09:00:00|4");
}

TEST_F(JobEditor, ADayTheMonthLacksStepsDown)
{
    TBatchDlg w(settings, checks, klvtest::granted<klv::rights::BatchSet>());
    w.sbInsert->click();
    // Month index 3 has 30 days, so a typed 31 steps down to 30 when the edit is left. existingDay
    // maps both day 0 and an overlong day onto the month's last day: 28 in a common-year February,
    // 29 in a leap one.
    w.cbEndHo->setCurrentIndex(3);
    w.edEndNap->setText("31");
    leave(w.edEndNap);
    EXPECT_EQ(w.edEndNap->text(), "30");
    EXPECT_EQ(klv::jobs::existingDay(2023, 2, 0), 28);
    EXPECT_EQ(klv::jobs::existingDay(2024, 2, 31), 29);
    // Hours stay in their range.
    w.edStartOra->setText("31");
    // setText does not emit textEdited, so it is emitted by hand. The handler then clamps 31 to
    // the highest hour, 23.
    emit w.edStartOra->textEdited("31");
    EXPECT_EQ(w.edStartOra->text(), "23");
}

TEST_F(JobEditor, DeletingAsksFirstAndShowsTheJobBefore)
{
    TBatchDlg w(settings, checks, klvtest::granted<klv::rights::BatchSet>());
    // Three inserts give ids 0 to 2, with job 2 current. The unit row tied to id 2 checks that
    // deleting a job also removes its units.
    for (int i = 0; i < 3; ++i)
        w.sbInsert->click();
    Database(shared).execute(R"(INSERT INTO "BATUNIT.DB" (ID, EGYSEG) VALUES (2, '201'))");
    ASSERT_EQ(w.currentJob(), 2);
    notifier.queueButton(MsgButton::No);
    w.sbDelete->click();
    EXPECT_EQ(one(R"(SELECT COUNT(*) FROM "BATMAIN.DB")"), "3");
    // After Yes the job and its unit row are gone, and the job before it (id 1) becomes current.
    notifier.queueButton(MsgButton::Yes);
    w.sbDelete->click();
    EXPECT_EQ(one(R"(SELECT COUNT(*) FROM "BATMAIN.DB")"), "2");
    EXPECT_EQ(one(R"(SELECT COUNT(*) FROM "BATUNIT.DB")"), "0");
    EXPECT_EQ(w.currentJob(), 1);
    // "X" drops the edits without deleting.
    w.ed_Description->setText("eldobva");
    // The cancel button reloads the stored job, discarding the unsaved description without
    // deleting anything.
    w.sbCancel->click();
    EXPECT_EQ(w.ed_Description->text(), "");
    EXPECT_EQ(one(R"(SELECT COUNT(*) FROM "BATMAIN.DB")"), "2");
}

TEST_F(JobEditor, UnitsRecipientsAndColumnsAreStoredWithTheJob)
{
    TBatchDlg w(settings, checks, klvtest::granted<klv::rights::BatchSet>());
    w.sbInsert->click();
    ASSERT_EQ(w.SListBox->count(), 2);
    EXPECT_EQ(w.SListBox->item(0)->text(), "201 | Portás");
    // Unit kind 1 swaps the list to cost centres headed by a root row. Item 2 is the second
    // centre, and a second AddOneBtn click adds no duplicate.
    choose(w.rgUnit, 1);
    ASSERT_EQ(w.SListBox->count(), 3);  // the root row and two cost centres
    w.SListBox->item(2)->setSelected(true);
    w.AddOneBtn->click();
    w.AddOneBtn->click();
    ASSERT_EQ(w.DListBox->count(), 1);
    EXPECT_EQ(w.DListBox->item(0)->text(), "K2 | Raktár");

    // Format 1 enables the mail group, whose combo offers the two cost-centre addresses. After an
    // add, btnAdd is off again.
    choose(w.rgFormat, 1);
    EXPECT_TRUE(w.gbMail->isEnabled());
    EXPECT_EQ(w.cb_mail->count(), 2);
    w.cb_mail->setEditText("k2@example.com");
    ASSERT_TRUE(w.btnAdd->isEnabled());
    w.btnAdd->click();
    EXPECT_FALSE(w.btnAdd->isEnabled());

    // Unchecking column 6 stores V6 as 0. Moving logical column 16 to visual position 0 stores I16
    // = 0 and pushes column 0 to I0 = 1.
    w.cbV[6]->setChecked(false);
    w.tblSorrend->horizontalHeader()->moveSection(16, 0);
    notifier.queueButton(MsgButton::Cancel);
    w.sbPost->click();
    EXPECT_EQ(one(R"(SELECT TYPE || '|' || EXPORT_TYPE || '|' || V6 || '|' || I16 || '|' || I0 FROM "BATMAIN.DB")"),
              "1|1|0|0|1");
    EXPECT_EQ(one(R"(SELECT EGYSEG FROM "BATUNIT.DB" WHERE ID = 0)"), "K2");
    EXPECT_EQ(one(R"(SELECT MAIL_ADDR FROM "BATMAILS.DB" WHERE MAIL_ID = 0)"), "k2@example.com");
    // Shown again as stored.
    EXPECT_TRUE(w.tblSorrend->isColumnHidden(6));
    EXPECT_EQ(w.tblSorrend->horizontalHeader()->visualIndex(16), 0);
    EXPECT_EQ(w.lbMail->count(), 1);
}

// A click anywhere into a date or time edit, as a person clicks, types from its first character.
TEST_F(JobEditor, AClickIntoADateOrTimeEditTypesFromItsFirstCharacter)
{
    TBatchDlg w(settings, checks, klvtest::granted<klv::rights::BatchSet>());
    w.sbInsert->click();
    // The window must be shown and active for a mouse click to give an edit the focus.
    input::showActive(w);
    const struct {
        QLineEdit* edit;
        const char* keys;
    } cases[] = {{w.edStartOra, "12"}, {w.edEndNap, "15"}, {w.edStartEv, "2023"}, {w.edNapiEPerc, "30"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edit->objectName().toStdString());
        // Clicking 3 px from the right edge, where the cursor would land after the text, must
        // still start at position 0. The text must then equal just the typed keys, so the old
        // content is replaced.
        QTest::mouseClick(c.edit, Qt::LeftButton, {}, QPoint(c.edit->width() - 3, c.edit->height() / 2));
        ASSERT_TRUE(c.edit->hasFocus());
        EXPECT_EQ(c.edit->selectionStart(), 0);
        input::typeText(c.edit, c.keys);
        EXPECT_EQ(c.edit->text().toStdString(), c.keys);
    }
}

// A limit that is no number brings one error box and keeps the focus, however it is left: its
// page comes forward again, and a list that the click opened closes.
TEST_F(JobEditor, ALimitThatIsNoNumberKeepsTheFocus)
{
    // With the real message windows installed and the notifier passing to them, the box truly
    // takes the focus, as it would for a user.
    klv::installMessageWindows();
    notifier.passToWindows(true);
    TBatchDlg w(settings, checks, klvtest::granted<klv::rights::BatchSet>());
    w.setModal(false);  // the boxes are the modal windows the script answers
    w.sbInsert->click();
    input::showActive(w);
    const struct {
        const char* how;
        std::function<void()> leave;
    } ways[] = {
        {"Tab", [&] { QTest::keyClick(w.edMinLim, Qt::Key_Tab); }},
        {"a click on a time edit", [&] { QTest::mouseClick(w.edStartOra, Qt::LeftButton); }},
        {"a click on another page", [&] { input::clickTab(w.BatchNotebook->tabBar(), 1); }},
        {"a click on a combo box", [&] { QTest::mouseClick(w.SystemCombo, Qt::LeftButton); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        notifier.clear();
        input::ModalScript boxes;
        // Answered with OK; the window system then gives the window its activation back.
        boxes.then([&w](QDialog* box) {
            box->accept();
            w.activateWindow();
        });
        // Each round starts with the focus back in the limit edit and a value in it that is not a
        // number.
        w.edMinLim->setFocus(Qt::MouseFocusReason);
        input::retype(w.edMinLim, "1,2,3");
        way.leave();
        // The box and the refocus arrive through the event loop. qWaitFor polls for up to 5000 ms
        // while processing events, then a final processEvents checks that the focus stays put.
        EXPECT_TRUE(QTest::qWaitFor([&] { return w.edMinLim->hasFocus(); }, 5000));
        QApplication::processEvents();
        EXPECT_TRUE(w.edMinLim->hasFocus());
        // No popup is left open, so a combo list opened by the leaving click has closed. Exactly
        // one box and one message are seen per way.
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        EXPECT_EQ(boxes.seen().size(), 1u);
        EXPECT_EQ(notifier.texts(), std::vector<std::string>{"Nem numerikus érték!!!"});
    }
    // A decimal comma is accepted and reformatted: 12,5 becomes 12.50 with a point and two
    // decimals.
    input::retype(w.edMinLim, "12,5");
    QTest::keyClick(w.edMinLim, Qt::Key_Tab);
    EXPECT_EQ(w.edMinLim->text(), "12.50");
}

// A picture of each page for a person to look at, not a test: scripts/screenshots.sh runs it.
TEST_F(JobEditor, DISABLED_Screenshot)
{
    // The DISABLED_ prefix makes GoogleTest skip this test unless run with
    // --gtest_also_run_disabled_tests.
    KLV_SCREENSHOTS_ONLY();
    TBatchDlg w(settings, checks, klvtest::granted<klv::rights::BatchSet>());
    // A stored batch file row gives the file page something to show in its picture.
    Database(shared).execute(
        R"(INSERT INTO "BATFILE.DB" (ID, FILE_NEV) VALUES (0, '201: ./LST/E_201_2024-03-01_060000.lst.sqlite'))");
    w.sbInsert->click();
    w.ed_Description->setText("Havi költséghely lista");
    w.show();
    // Each notebook page is brought forward and saved as batchdlg-N.png, N being the page index.
    for (int page = 0; page < w.BatchNotebook->count(); ++page) {
        w.BatchNotebook->setCurrentIndex(page);
        klv::testing::saveScreenshot(w, QStringLiteral("batchdlg-%1.png").arg(page));
    }

    // The question of saving, with its two answers.
    klv::installMessageWindows();
    notifier.passToWindows(true);
    input::ModalScript boxes;
    // The box is rejected after its picture is taken, which ends the save question.
    boxes.then([](QDialog* box) {
        klv::testing::saveScreenshot(*box, "batchdlg-close.png");
        box->reject();
    });
    w.sbPost->click();
}

}  // namespace

int main(int argc, char** argv)
{
    // QApplication must exist before any widget is made, so it is built ahead of GoogleTest and
    // the tests.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
