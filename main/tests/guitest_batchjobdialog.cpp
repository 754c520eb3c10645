// The batch-job editor: a new job's fields, saving open, closed or not at all, a closed job that
// no longer changes, deleting only after a confirmation, the units and columns of a job, and days
// a month lacks. scripts/screenshots.sh saves each page as a picture.
#include "main/app/dbstrubinding.h"
#include "main/core/jobs/batchjobstore.h"
#include "main/core/settings/mainsettings.h"
#include "main/ui/jobs/batchjobdialog.h"

#include "common/clock.h"
#include "dbstru/klvdbstru.h"
#include "platform/notify/scriptednotifier.h"
#include "platform/store/database.h"
#include "testsupport/gui/screenshot.h"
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

namespace {

using klv::Database;
using klv::DateTime;
using klv::MsgButton;
using klv::TBatchDlg;
using klv::Time;

class JobEditor : public ::testing::Test {
protected:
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
        klv::Clock::setNow(DateTime{{2024, 3, 15}, Time::fromHms(10, 15, 30)});
    }
    ~JobEditor() override { klv::Clock::setNow(std::nullopt); }

    std::string one(const std::string& sql)
    {
        Database db(shared);
        klv::Statement st = db.prepare(sql);
        return st.next() ? st.field(0).text() : std::string();
    }

    static void leave(QWidget* w)
    {
        QFocusEvent out(QEvent::FocusOut);
        QApplication::sendEvent(w, &out);
    }

    static void choose(QGroupBox* group, int index) { group->findChild<QButtonGroup*>()->button(index)->click(); }
};

TEST_F(JobEditor, ANewJobListsThePreviousMonthForTheCurrentSite)
{
    TBatchDlg w(settings, checks);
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
    w.sbInsert->click();
    EXPECT_EQ(w.currentJob(), 1);
    EXPECT_EQ(w.StatusBar[0]->text(), "Munka: 2/2");
}

TEST_F(JobEditor, CancelSavesNothingNoSavesOpenYesSavesClosed)
{
    TBatchDlg w(settings, checks);
    w.sbInsert->click();
    w.ed_Description->setText("Heti lista");
    choose(w.rgAlkalom, 2);
    choose(w.rgHet, 6);
    w.edEndOra->setText("12");

    notifier.queueButton(MsgButton::Cancel);
    w.sbPost->click();
    EXPECT_EQ(one(R"(SELECT COALESCE(DESCRIPTION, '') || '|' || TIMETYPE FROM "BATMAIN.DB")"), "|0");

    notifier.queueButton(MsgButton::No);
    w.sbPost->click();
    // The end keeps its seconds; a weekly job stores its weekday.
    EXPECT_EQ(
        one(R"(SELECT DESCRIPTION || '|' || TIMETYPE || '|' || REGULAR || '|' || DTE || '|' || CLOSED FROM "BATMAIN.DB")"),
        "Heti lista|2|6|2024-02-29 12:59:59|0");
    EXPECT_TRUE(w.BatchNotebook->widget(0)->isEnabled());

    notifier.queueButton(MsgButton::Yes);
    w.sbPost->click();
    EXPECT_EQ(one(R"(SELECT CLOSED FROM "BATMAIN.DB")"), "1");
    EXPECT_EQ(w.StatusBar[1]->text(), "Státusz: Uj (Lezárva)");
    EXPECT_FALSE(w.BatchNotebook->widget(0)->isEnabled());

    // A closed job no longer changes.
    w.ed_Description->setText("Más");
    notifier.queueButton(MsgButton::No);
    w.sbPost->click();
    EXPECT_EQ(one(R"(SELECT DESCRIPTION || '|' || CLOSED FROM "BATMAIN.DB")"), "Heti lista|1");
}

TEST_F(JobEditor, AMonthlyJobStartsFromTheMomentOfSaving)
{
    TBatchDlg w(settings, checks);
    w.sbInsert->click();
    klv::Clock::setNow(DateTime{{2024, 3, 20}, Time::fromHms(9, 0, 0)});
    choose(w.rgAlkalom, 1);
    EXPECT_FALSE(w.rgHonap->isHidden());
    EXPECT_TRUE(w.pnlStart->isHidden());
    choose(w.rgHonap, 4);
    notifier.queueButton(MsgButton::No);
    w.sbPost->click();
    EXPECT_EQ(one(R"(SELECT START || '|' || REGULAR FROM "BATMAIN.DB")"), "2024-03-20 09:00:00|4");
}

TEST_F(JobEditor, ADayTheMonthLacksStepsDown)
{
    TBatchDlg w(settings, checks);
    w.sbInsert->click();
    w.cbEndHo->setCurrentIndex(3);
    w.edEndNap->setText("31");
    leave(w.edEndNap);
    EXPECT_EQ(w.edEndNap->text(), "30");
    EXPECT_EQ(klv::jobs::existingDay(2023, 2, 0), 28);
    EXPECT_EQ(klv::jobs::existingDay(2024, 2, 31), 29);
    // Hours stay in their range.
    w.edStartOra->setText("31");
    emit w.edStartOra->textEdited("31");
    EXPECT_EQ(w.edStartOra->text(), "23");
}

TEST_F(JobEditor, DeletingAsksFirstAndShowsTheJobBefore)
{
    TBatchDlg w(settings, checks);
    for (int i = 0; i < 3; ++i)
        w.sbInsert->click();
    Database(shared).execute(R"(INSERT INTO "BATUNIT.DB" (ID, EGYSEG) VALUES (2, '201'))");
    ASSERT_EQ(w.currentJob(), 2);
    notifier.queueButton(MsgButton::No);
    w.sbDelete->click();
    EXPECT_EQ(one(R"(SELECT COUNT(*) FROM "BATMAIN.DB")"), "3");
    notifier.queueButton(MsgButton::Yes);
    w.sbDelete->click();
    EXPECT_EQ(one(R"(SELECT COUNT(*) FROM "BATMAIN.DB")"), "2");
    EXPECT_EQ(one(R"(SELECT COUNT(*) FROM "BATUNIT.DB")"), "0");
    EXPECT_EQ(w.currentJob(), 1);
    // "X" drops the edits without deleting.
    w.ed_Description->setText("eldobva");
    w.sbCancel->click();
    EXPECT_EQ(w.ed_Description->text(), "");
    EXPECT_EQ(one(R"(SELECT COUNT(*) FROM "BATMAIN.DB")"), "2");
}

TEST_F(JobEditor, UnitsRecipientsAndColumnsAreStoredWithTheJob)
{
    TBatchDlg w(settings, checks);
    w.sbInsert->click();
    ASSERT_EQ(w.SListBox->count(), 2);
    EXPECT_EQ(w.SListBox->item(0)->text(), "201 | Portás");
    choose(w.rgUnit, 1);
    ASSERT_EQ(w.SListBox->count(), 3);  // the root row and two cost centres
    w.SListBox->item(2)->setSelected(true);
    w.AddOneBtn->click();
    w.AddOneBtn->click();
    ASSERT_EQ(w.DListBox->count(), 1);
    EXPECT_EQ(w.DListBox->item(0)->text(), "K2 | Raktár");

    choose(w.rgFormat, 1);
    EXPECT_TRUE(w.gbMail->isEnabled());
    EXPECT_EQ(w.cb_mail->count(), 2);
    w.cb_mail->setEditText("k2@example.com");
    ASSERT_TRUE(w.btnAdd->isEnabled());
    w.btnAdd->click();
    EXPECT_FALSE(w.btnAdd->isEnabled());

    w.cbV[6]->setChecked(false);
    w.tblSorrend->horizontalHeader()->moveSection(16, 0);
    notifier.queueButton(MsgButton::No);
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

// A picture of each page for a person to look at, not a test: scripts/screenshots.sh runs it.
TEST_F(JobEditor, DISABLED_Screenshot)
{
    KLV_SCREENSHOTS_ONLY();
    TBatchDlg w(settings, checks);
    Database(shared).execute(
        R"(INSERT INTO "BATFILE.DB" (ID, FILE_NEV) VALUES (0, '201: ./LST/E_201_2024-03-01_060000.dbf'))");
    w.sbInsert->click();
    w.ed_Description->setText("Havi költséghely lista");
    w.show();
    for (int page = 0; page < w.BatchNotebook->count(); ++page) {
        w.BatchNotebook->setCurrentIndex(page);
        klv::testing::saveScreenshot(w, QStringLiteral("batchdlg-%1.png").arg(page));
    }
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
