// The property dialogs, the relocation dialog and the bulk creation dialog as a user fills
// them in.

#include "deptfixture.h"

#include "plugins/dept/ui/coparamdialog.h"
#include "plugins/dept/ui/csopparamdialog.h"
#include "plugins/dept/ui/extparamdialog.h"
#include "plugins/dept/ui/filldialog.h"
#include "plugins/dept/ui/relocationdialog.h"

#include "common/clock.h"
#include "platform/gui/messagewindows.h"
#include "platform/gui/numedit.h"
#include "testsupport/gui/screenshot.h"
#include "testsupport/gui/widgetinput.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTest>
#include <QTimer>

#include <gmock/gmock.h>

using namespace klv::dept;
using ::testing::ElementsAre;

namespace {

class Dialogs : public depttest::DeptFixture {
protected:
    Dialogs()
    {
        // Pinning the clock makes today 2024.03.15, which the version tests expect as a new tab's
        // title and as the closing day written to the older row.
        klv::Clock::setNow(klv::DateTime{{2024, 3, 15}, klv::Time::fromHms(9, 0, 0)});
        // The three groups give codes for tests to file units under and names for the combo boxes,
        // which list groups by name: A "Sales" with A1 "North" under it, and B "Office" at the
        // top.
        addGroup("A", "", "Sales");
        addGroup("A1", "A", "North");
        addGroup("B", "", "Office");
    }
    // Clears the fixed time set in the constructor so it does not carry over past this fixture.
    ~Dialogs() override { klv::Clock::setNow(std::nullopt); }

    // A fresh context is built from the fixture's settings on each call; a test that must change a
    // flag, as the trunk group test does with costCentreMode, copies it first.
    UnitDialogContext context() { return unitDialogContext(settings()); }

    // findChild returns the first tab bar found, or nullptr, so each dialog here is taken to have
    // one.
    static QTabBar* tabBar(QDialog& d) { return d.findChild<QTabBar*>(); }

    // Collects the tab titles in their shown order, so a test can compare the whole list of
    // versions at once.
    static std::vector<std::string> tabs(QDialog& d)
    {
        std::vector<std::string> out;
        // The bar is dereferenced without a check, so this must only be called on a dialog that
        // has a tab bar.
        auto* bar = d.findChild<QTabBar*>();
        for (int i = 0; i < bar->count(); ++i)
            out.push_back(bar->tabText(i).toStdString());
        return out;
    }
};

// Extension 100 has one current version in group A; a group change made with the change button
// closes that version today and files the current one under the new group.
TEST_F(Dialogs, AChangeAddsTodaysTabAndIsNotOfferedAgainThatDay)
{
    addExtension("100", "A");
    // SAP is set on the only row so the test can see the value carried into both versions after
    // the split.
    klv::Database(site).exec(R"(UPDATE "mellek.dbf" SET "SAP" = '12')");
    TfrmExtParam d(context());
    d.setUnits({"100"}, false, false);
    d.show();
    // The same button is labelled "Változtat" on the current version and "Törlés" on an older one,
    // so its text is checked along with its state.
    auto* change = d.findChild<QPushButton*>("btnDelOld");
    EXPECT_EQ(change->text().toStdString(), "Változtat");
    ASSERT_TRUE(change->isEnabled());
    auto* group = d.findChild<QComboBox*>("cbCsop");
    // The group is chosen by its shown name; the row stores its code, which is why "Office" comes
    // back as B.
    group->setCurrentIndex(group->findText("Office"));
    change->click();
    // The new tab is titled with the pinned day in dotted form and follows the current version's
    // tab.
    EXPECT_THAT(tabs(d), ElementsAre("Aktuális", "2024.03.15"));
    // One change a day: once the dated version exists, the button is off on the current tab.
    EXPECT_FALSE(change->isEnabled());
    // Worked result: the old row now ends 2024-03-15 and keeps group A, the 3000-01-01 row now
    // holds B, and both keep SAP 12.
    EXPECT_EQ(one(site, R"(SELECT group_concat("Valid" || ':' || "Csoport" || ':' || "SAP") FROM "mellek.dbf")"),
              "2024-03-15:A:12,3000-01-01:B:12");

    // The older tab shows that version and offers to delete it.
    input::clickTab(tabBar(d), 1);
    // The older tab shows the group it had before the change, by name.
    EXPECT_EQ(group->currentText().toStdString(), "Sales");
    EXPECT_EQ(change->text().toStdString(), "Törlés");
    EXPECT_TRUE(change->isEnabled());
    // The unit number can't be edited on an older version.
    EXPECT_FALSE(d.findChild<QLineEdit*>("ed_unit")->isEnabled());
    input::clickTab(tabBar(d), 0);
    // Back on the current tab the change button stays off because today's version already exists.
    EXPECT_FALSE(change->isEnabled());
}

// The dialog opens with the focus in its first field that takes typing: the extension number of
// a new one, the name of an existing one; a space typed there stays text, never a click.
TEST_F(Dialogs, TypingGoesIntoTheFirstFieldOfTheExtensionDialog)
{
    // One extension, 100, named "Anna", so the existing-unit case has text for the typing to land
    // after.
    addExtension("100", "A", "3000-01-01", "Anna");
    struct Case {
        std::vector<std::string> keys;
        bool isNew;
        const char* field;
        const char* typed;  // the field's text afterwards
    };
    // New case: the key given is the group "A" and the number field ed_unit gets the focus;
    // existing case: the key is the unit "100" and the name field gets it.
    for (const Case& c : {Case{{"A"}, true, "ed_unit", "205 "}, Case{{"100"}, false, "ed_nev", "Anna205 "}}) {
        TfrmExtParam d(context());
        d.setUnits(c.keys, c.isNew, false);
        input::showActive(d);
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        EXPECT_EQ(focus->objectName().toStdString(), c.field);
        // End moves the cursor past any selected text, so the keys append; for 100 this gives
        // "Anna" + "205 " = "Anna205 ".
        QTest::keyClick(focus, Qt::Key_End);
        QTest::keyClicks(focus, "205 ");
        // Still visible after the space, which shows the space did not press a focused button and
        // close the dialog.
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(d.findChild<QLineEdit*>(c.field)->text().toStdString(), c.typed);
        // Closed so the next case opens a dialog of its own.
        d.reject();
    }
}

TEST_F(Dialogs, LeavingAnEditedVersionAsksWhetherToSaveIt)
{
    // A current version and one ending 2023-06-30 give the dialog two tabs to move between.
    addExtension("100", "A", "3000-01-01", "Old name");
    addExtension("100", "A", "2023-06-30", "Old name");
    TfrmExtParam d(context());
    d.setUnits({"100"}, false, false);
    d.show();
    // The name has the focus with its text selected; the person types after it.
    QTest::keyClick(d.findChild<QLineEdit*>("ed_nev"), Qt::Key_End);
    QTest::keyClicks(d.findChild<QLineEdit*>("ed_nev"), " changed");
    // The Yes is queued beforehand because the question comes up during the tab click, before the
    // click returns.
    notifier.queueButton(klv::MsgButton::Yes);
    input::clickTab(tabBar(d), 1);
    EXPECT_EQ(notifier.messages().back().text, "Mentés?");
    EXPECT_EQ(notifier.messages().back().caption, "Módosítás");
    // The typed change lands on the current 3000-01-01 row.
    EXPECT_EQ(one(site, R"(SELECT "Nev" FROM "mellek.dbf" WHERE "Valid" = '3000-01-01')"), "Old name changed");
    // After the save the field shows the older version's own name, which was never edited.
    EXPECT_EQ(d.findChild<QLineEdit*>("ed_nev")->text().toStdString(), "Old name");
}

// Leaving an edited version that another program changed meanwhile: the save asked for writes
// nothing and says so, and the dialog goes on; so does one whose name the rules refuse.
TEST_F(Dialogs, LeavingAVersionThatCannotBeSavedSaysWhyAndGoesOn)
{
    // Two versions of 100 give the dialog a second tab to leave for.
    addExtension("100", "A", "3000-01-01", "Old name");
    addExtension("100", "A", "2023-06-30", "Old name");
    const struct {
        const char* meanwhile;
        const char* typed;
        const char* said;
    } cases[] = {
        {R"(UPDATE "mellek.dbf" SET "Csoport" = 'B' WHERE "Valid" = '3000-01-01')", " changed",
         "Ez az egység vagy változata közben eltűnt a táblából"},
        {"", "\v", "A név vezérlőkaraktert"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        TfrmExtParam d(context());
        d.setUnits({"100"}, false, false);
        d.show();
        QTest::keyClick(d.findChild<QLineEdit*>("ed_nev"), Qt::Key_End);
        // insert puts the characters straight into the text, the control character included, where
        // typing keys might not.
        d.findChild<QLineEdit*>("ed_nev")->insert(QString::fromUtf8(c.typed));
        // An empty statement means this case has no outside change.
        if (*c.meanwhile)
            klv::Database(site).exec(c.meanwhile);
        notifier.queueButton(klv::MsgButton::Yes);
        input::clickTab(tabBar(d), 1);
        // Only part of the message is matched; the full text is printed if it fails.
        EXPECT_NE(notifier.texts().back().find(c.said), std::string::npos) << notifier.texts().back();
        // In both cases the stored name stays as it was.
        EXPECT_EQ(one(site, R"(SELECT "Nev" FROM "mellek.dbf" WHERE "Valid" = '3000-01-01')"), "Old name");
        // The version stays shown as typed.
        EXPECT_EQ(tabBar(d)->currentIndex(), 0);
        // The dialog still shows the text as typed so that nothing typed is lost.
        EXPECT_EQ(d.findChild<QLineEdit*>("ed_nev")->text(), "Old name" + QString::fromUtf8(c.typed));
        d.reject();
    }
}

// Ok on an extension another user's import removed meanwhile writes nothing, says so, and the
// dialog stays open with what was typed; so does one whose shown version another program changed.
TEST_F(Dialogs, OkOnAUnitRemovedOrChangedMeanwhileSaysSo)
{
    addExtension("105", "A", "3000-01-01", "Régi név");
    // Both outside changes, a group change on every row and a delete of every row, must give the
    // same answer.
    for (const char* meanwhile : {R"(UPDATE "mellek.dbf" SET "Csoport" = 'B')", R"(DELETE FROM "mellek.dbf")"}) {
        SCOPED_TRACE(meanwhile);
        TfrmExtParam d(context());
        d.setUnits({"105"}, false, false);
        d.show();
        // The change is made after show, so the dialog still holds the row as it read it.
        klv::Database(site).exec(meanwhile);
        d.findChild<QLineEdit*>("ed_nev")->setText("Új név");
        d.findChild<QPushButton*>("btnOk")->click();
        EXPECT_TRUE(d.isVisible());
        // The message names the unit's key, 105, at its end.
        EXPECT_EQ(
            notifier.texts().back(),
            "Ez az egység vagy változata közben eltűnt a táblából (egy másik program törölte vagy megváltoztatta), "
            "így nem változott: 105");
        // No row holds the new name in either case, so nothing was written.
        EXPECT_EQ(one(site, R"(SELECT COUNT(*) FROM "mellek.dbf" WHERE "Nev" = 'Új név')"), "0");
        d.reject();
    }
}

// The DISABLED_ prefix keeps googletest from running this unless disabled tests are asked for.
TEST_F(Dialogs, DISABLED_ScreenshotOfAnOkOnAUnitRemovedMeanwhile)
{
    KLV_SCREENSHOTS_ONLY();
    addExtension("105", "A", "3000-01-01", "Régi név");
    TfrmExtParam d(context());
    d.setUnits({"105"}, false, false);
    d.show();
    klv::Database(site).exec(R"(DELETE FROM "mellek.dbf")");
    d.findChild<QLineEdit*>("ed_nev")->setText("Új név");
    // Real message windows are installed and the notifier hands messages to them, so a real modal
    // box appears to be pictured.
    klv::installMessageWindows();
    notifier.passToWindows(true);
    // The single shot fires about 300 milliseconds later, inside the modal box's own event loop,
    // while click() has not yet returned; closing the box lets click() return.
    QTimer::singleShot(300, [] {
        if (QWidget* box = QApplication::activeModalWidget()) {
            klv::testing::saveScreenshot(*box, "dept-unit-gone.png");
            box->close();
        }
    });
    d.findChild<QPushButton*>("btnOk")->click();
    // Handing off is turned back off, so later code gets the notifier's queued answers again.
    notifier.passToWindows(false);
}

// Two boxes come up in turn: "Mentés?" and then the one saying why nothing was saved.
TEST_F(Dialogs, DISABLED_ScreenshotOfLeavingAVersionChangedMeanwhile)
{
    KLV_SCREENSHOTS_ONLY();
    addExtension("100", "A", "3000-01-01", "Old name");
    addExtension("100", "A", "2023-06-30", "Old name");
    TfrmExtParam d(context());
    d.setUnits({"100"}, false, false);
    d.show();
    QTest::keyClick(d.findChild<QLineEdit*>("ed_nev"), Qt::Key_End);
    QTest::keyClicks(d.findChild<QLineEdit*>("ed_nev"), " changed");
    // The outside change comes after the typing, so the dialog notices it only when it tries to
    // save.
    klv::Database(site).exec(R"(UPDATE "mellek.dbf" SET "Csoport" = 'B' WHERE "Valid" = '3000-01-01')");
    klv::installMessageWindows();
    notifier.passToWindows(true);
    // "Mentés?" answered Yes; the box that says why nothing was saved pictured and closed.
    QTimer answers;
    QObject::connect(&answers, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        if (box->text() == "Mentés?") {
            // The Y key is tried first; if the box is still up, its Yes button is clicked instead.
            QTest::keyClick(box, Qt::Key_Y);
            if (box->isVisible())
                box->button(QMessageBox::Yes)->click();
            return;
        }
        klv::testing::saveScreenshot(*box, "dept-leave-version-gone.png");
        box->close();
    });
    // Ticks every 300 milliseconds until stopped after the tab click returns.
    answers.start(300);
    input::clickTab(tabBar(d), 1);
    answers.stop();
    notifier.passToWindows(false);
    // Pictured once the boxes are gone, so the dialog shows the typed text kept and the current
    // tab still open.
    klv::testing::saveScreenshot(d, "dept-leave-version-gone-dialog.png");
}

TEST_F(Dialogs, RedatingAVersionToADayAnotherEndsOnOrToNoDateIsRefused)
{
    // Three versions: current in C, one ending 2023-06-30 in B and one ending 2022-12-31 in A; tab
    // 2 is the last.
    addExtension("100", "C");
    addExtension("100", "B", "2023-06-30");
    addExtension("100", "A", "2022-12-31");
    TfrmExtParam d(context());
    d.setUnits({"100"}, false, false);
    d.show();
    input::clickTab(tabBar(d), 2);
    // The queued text answers the date prompt that the right click on the shown tab opens.
    notifier.queueText("2023.06.30");
    input::clickTab(tabBar(d), d.shownTab(), Qt::RightButton);
    // 2023.06.30 is refused because the B version already ends that day.
    EXPECT_THAT(notifier.texts().back(), ::testing::StartsWith("Ezen a napon már végződik egy változat"));
    notifier.queueText("2023.13.01");
    input::clickTab(tabBar(d), d.shownTab(), Qt::RightButton);
    // 2023.13.01 has no thirteenth month and is refused as a date.
    EXPECT_THAT(notifier.texts().back(), ::testing::StartsWith("Nem érvényes dátum"));
    // After both refusals the titles are unchanged.
    EXPECT_THAT(tabs(d), ElementsAre("Aktuális", "2023.06.30", "2022.12.31"));
    notifier.queueText("2023.01.31");
    input::clickTab(tabBar(d), d.shownTab(), Qt::RightButton);
    // The prompt offers the tab's current date, 2022.12.31, as its default.
    EXPECT_EQ(notifier.prompts().back().caption, "Változás dátuma");
    EXPECT_EQ(notifier.prompts().back().defaultValue, "2022.12.31");
    // 2023.01.31 falls between no other version's end, so the tab is renamed to it and stays the
    // one shown.
    EXPECT_THAT(tabs(d), ElementsAre("Aktuális", "2023.06.30", "2023.01.31"));
    EXPECT_EQ(d.shownTab(), 2);
}

TEST_F(Dialogs, ANewTrunkLineStartsWithTheSiteDefaultsAndNoChange)
{
    TfrmCoParam d(context());
    // A new trunk line under group A, which is why the cost centre combo starts on "Sales".
    d.setUnits({"A"}, true, false);
    d.show();
    EXPECT_EQ(d.findChild<QLineEdit*>("ed_mint")->text().toStdString(), "0:00:20");
    EXPECT_EQ(d.findChild<QLineEdit*>("ed_maxt")->text().toStdString(), "1:00:00");
    EXPECT_TRUE(d.findChild<QRadioButton*>("rbMert")->isChecked());
    EXPECT_EQ(d.findChild<QComboBox*>("cbKtgh")->currentText().toStdString(), "Sales");
    EXPECT_FALSE(d.findChild<QPushButton*>("btnDelOld")->isEnabled());
    auto* ok = d.findChild<QPushButton*>("btnOk");
    // OK stays off until a port number is typed.
    EXPECT_FALSE(ok->isEnabled());
    QTest::keyClicks(d.findChild<QLineEdit*>("ed_port"), "010000000009");
    ASSERT_TRUE(ok->isEnabled());
    ok->click();
    // Worked result: group A, TMin 20 being the shown 0:00:20 in seconds, Imp 1 from the checked
    // radio button, GRP 0.
    EXPECT_EQ(one(site, R"(SELECT "Csop" || '/' || "TMin" || '/' || "Imp" || '/' || "GRP" FROM "pabx4.dbf")"),
              "A/20/1/0");
}

TEST_F(Dialogs, TheTrunkGroupWindowEditsSeveralLinesGroupsToo)
{
    klv::Database db(site);
    // Trunk group 3 "Mobile lines" under parent 0 is put in the group table for the combo to
    // offer.
    db.exec(R"(INSERT INTO "cogrp.db" ("id", "parent", "name") VALUES (3, 0, 'Mobile lines'))");
    db.exec(R"(INSERT INTO "pabx4.dbf" ("Port", "Telszam", "GRP", "Valid") VALUES ('01', 'x', 0, '3000-01-01'),
               ('02', 'y', 0, '3000-01-01'))");
    UnitDialogContext ctx = context();
    // Cost centre mode is turned off on a copy of the context, so the combo lists trunk groups
    // rather than cost centres.
    ctx.costCentreMode = false;
    TfrmCoParam d(ctx);
    d.setUnits({"01", "02"}, false, true);
    d.show();
    auto* groups = d.findChild<QComboBox*>("cbCsop");
    ASSERT_TRUE(groups->isEnabled());
    groups->setCurrentIndex(groups->findText("Mobile lines"));
    d.findChild<QPushButton*>("btnOk")->click();
    // Both lines now hold group 3.
    EXPECT_EQ(one(site, R"(SELECT group_concat("GRP" || ':' || "Telszam") FROM "pabx4.dbf")"), "3:x,3:y");
}

TEST_F(Dialogs, ANewGroupCodeMustBeFreeAndNeverTheRootMark)
{
    // A new group whose parent starts as A.
    TfrmCsopParam d(context(), 1, "A", true);
    auto* code = d.findChild<QLineEdit*>("ed_id");
    auto* ok = d.findChild<QPushButton*>("btnOk");
    EXPECT_FALSE(ok->isEnabled());
    // "------" is refused as a code; it is the value the default group holds as its parent.
    code->setText("------");
    EXPECT_FALSE(ok->isEnabled());
    code->setText("A1");
    // A1 is taken, so OK stays off and the label names the group that holds that code.
    EXPECT_FALSE(ok->isEnabled());
    EXPECT_EQ(d.findChild<QLabel*>("pnlKod")->text().toStdString(), "North");
    code->setText("A2");
    // A2 is free, so OK turns on.
    EXPECT_TRUE(ok->isEnabled());
    auto* parent = d.findChild<QComboBox*>("cbParent");
    EXPECT_EQ(parent->currentText().toStdString(), "Sales");
    parent->setCurrentIndex(parent->findText("Office"));
    d.findChild<QLineEdit*>("ed_nev")->setText("South");
    ok->click();
    // Worked result: the new group is filed under B, named South, with Aktiv 1 and KODTBL 1.
    EXPECT_EQ(one(site, R"(SELECT "Parent" || '/' || "Nev" || '/' || "Aktiv" || '/' || "KODTBL" FROM "csoport.dbf"
                           WHERE "Kod" = 'A2')"),
              "B/South/1/1");
}

// A cost centre is chosen by its name: the dialog stores none without a name or with another
// centre's (letter case aside), says why in its words and stays open; a centre keeps its own.
TEST_F(Dialogs, AGroupNeedsANameOfItsOwn)
{
    // Every group as code/name in rowid order, taken before and after each case to show that
    // nothing was written.
    const std::string groups = R"(SELECT group_concat(COALESCE("Kod", '') || '/' || "Nev", '|') FROM
                                  (SELECT "Kod", "Nev" FROM "csoport.dbf" ORDER BY rowid))";
    const std::string before = one(site, groups);
    const struct {
        const char* code;  // the group edited, nullptr for a new one coded "C"
        const char* name;
        const char* told;  // nullptr: stored
    } cases[] = {
        {nullptr, "", "Üres név !"},
        {nullptr, "  ", "Üres név !"},
        {nullptr, "office", "Ez a név már szerepel: office"},
        {"A", "North", "Ez a név már szerepel: North"},
        {"A", "", "Üres név !"},
        {"", "SALES", "Ez a név már szerepel: SALES"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.code ? c.code : "new") + " " + c.name);
        // Cleared so each case's message list holds only that case's message.
        notifier.clear();
        // A null code means a new group under A; otherwise the given group is edited.
        TfrmCsopParam d(context(), 1, c.code ? c.code : "A", c.code == nullptr);
        if (!c.code)
            d.findChild<QLineEdit*>("ed_id")->setText("C");
        d.findChild<QLineEdit*>("ed_nev")->setText(QString::fromUtf8(c.name));
        d.findChild<QPushButton*>("btnOk")->click();
        EXPECT_THAT(notifier.texts(), ElementsAre(c.told));
        // Not accepted means the dialog stayed open after OK.
        EXPECT_NE(d.result(), QDialog::Accepted);
        EXPECT_EQ(one(site, groups), before);
    }
    // A keeps its own name when only the letter case changes, so "SALES" is stored.
    TfrmCsopParam own(context(), 1, "A", false);
    own.findChild<QLineEdit*>("ed_nev")->setText("SALES");
    own.findChild<QPushButton*>("btnOk")->click();
    EXPECT_EQ(own.result(), QDialog::Accepted);
    EXPECT_EQ(one(site, R"(SELECT "Nev" FROM "csoport.dbf" WHERE "Kod" = 'A')"), "SALES");
}

TEST_F(Dialogs, DISABLED_Screenshot)
{
    KLV_SCREENSHOTS_ONLY();
    // A new group coded "C" and named "office" brings up the name-taken message to picture.
    TfrmCsopParam d(context(), 1, "A", true);
    d.show();
    d.findChild<QLineEdit*>("ed_id")->setText("C");
    d.findChild<QLineEdit*>("ed_nev")->setText("office");
    klv::installMessageWindows();
    notifier.passToWindows(true);
    // The dialog and the box are pictured while the box is modal; closing it lets the OK click
    // return.
    QTimer::singleShot(300, [&d] {
        if (QWidget* box = QApplication::activeModalWidget()) {
            klv::testing::saveScreenshot(d, "dept-group-name-taken-dialog.png");
            klv::testing::saveScreenshot(*box, "dept-group-name-taken.png");
            box->close();
        }
    });
    d.findChild<QPushButton*>("btnOk")->click();
    notifier.passToWindows(false);
}

// The daily and monthly limits are whole-number columns: a decimal typed or pasted is told at
// once and never stored rounded.
TEST_F(Dialogs, AGroupsLimitsTakeWholeNumbersOnly)
{
    TfrmCsopParam d(context(), 1, "A", false);
    d.show();
    auto* dayMin = d.findChild<klv::TNumEdit*>("ed_nlimmin");
    auto* monthMax = d.findChild<klv::TNumEdit*>("ed_hlimmax");
    // Both fields must be numeric edits for the test to go on.
    ASSERT_TRUE(dayMin && monthMax);
    dayMin->selectAll();
    // Typed key by key, so the refusal comes at the separator; the message shows the text up to
    // that point, starting "12".
    input::typeText(dayMin, "12.5");
    // setText stands for a paste; the whole text is refused at once and named in full.
    monthMax->setText("1000,4");  // pasted
    // Pending events run so the messages from both edits are in before they are checked.
    QApplication::processEvents();
    EXPECT_THAT(notifier.texts(),
                ElementsAre(::testing::StartsWith("Ez a mező csak egész számot fogad el: 12"),
                            "Ez a mező csak egész számot fogad el: 1000,4"));
    EXPECT_FALSE(dayMin->text().contains('.') || dayMin->text().contains(','));
    // The refused paste leaves the month limit at its earlier value, 0.
    EXPECT_EQ(monthMax->text().toStdString(), "0") << "the refused paste leaves the limit as it was";

    // The day field is set to a whole number by retyping it, and OK then stores both.
    input::retype(dayMin, "12");
    monthMax->setText("1000");
    d.findChild<QPushButton*>("btnOk")->click();
    // Worked result: N_lim_min 12 and H_lim_max 1000.
    EXPECT_EQ(one(site, R"(SELECT "N_lim_min" || '|' || "H_lim_max" FROM "csoport.dbf" WHERE "Kod" = 'A')"), "12|1000");
}

TEST_F(Dialogs, AGroupCannotBeFiledBelowItself)
{
    TfrmCsopParam d(context(), 1, "A", false);
    auto* parent = d.findChild<QComboBox*>("cbParent");
    // "---" is how a top group's parent shows.
    EXPECT_EQ(parent->currentText().toStdString(), "---");
    parent->setCurrentIndex(parent->findText("North"));
    // North is A's own child, so choosing it snaps back to "---" and counts as no change.
    EXPECT_EQ(parent->currentText().toStdString(), "---");
    EXPECT_FALSE(d.parentChanged());
    parent->setCurrentIndex(parent->findText("Office"));
    // Office is outside A's branch, so the move is taken.
    EXPECT_TRUE(d.parentChanged());
    d.findChild<QPushButton*>("btnOk")->click();
    EXPECT_EQ(one(site, R"(SELECT "Parent" FROM "csoport.dbf" WHERE "Kod" = 'A')"), "B");
}

TEST_F(Dialogs, ATopGroupSavedFromTheDialogMovesUnderTheDefaultGroup)
{
    // T is created with "------" as its parent, the value the default group stores.
    addGroup("T", "------", "Top");
    TfrmCsopParam d(context(), 1, "T", false);
    EXPECT_EQ(d.findChild<QComboBox*>("cbParent")->currentText().toStdString(), "---");
    d.findChild<QPushButton*>("btnOk")->click();
    // After OK, T's Parent column is NULL, which COALESCE shows as "blank".
    EXPECT_EQ(one(site, R"(SELECT COALESCE("Parent", 'blank') FROM "csoport.dbf" WHERE "Kod" = 'T')"), "blank");
}

TEST_F(Dialogs, AnEndBeforeTheStartKeepsTheRelocationDialogOpen)
{
    // Start 2024-02-10, end 2024-02-20, acting on the current unit.
    TfrmEgysegAtrak d(0, klv::Date{2024, 2, 10}, klv::Date{2024, 2, 20}, RelocationMode::CurrentUnit);
    d.show();
    auto* endDay = d.findChild<QComboBox*>("cbNapVeg");
    d.findChild<QComboBox*>("cbHoVeg")->setCurrentIndex(0);
    // Month index 0 gives 31 days.
    EXPECT_EQ(endDay->count(), 31);
    d.findChild<QComboBox*>("cbHoVeg")->setCurrentIndex(1);
    // Index 1 gives 29 days; the day keeps 20 because it exists in that month.
    EXPECT_EQ(endDay->count(), 29);  // February of a leap year
    EXPECT_EQ(endDay->currentText().toStdString(), "20");
    // Back to index 0 the end day lies before the 10 February start, so the dialog refuses it.
    d.findChild<QComboBox*>("cbHoVeg")->setCurrentIndex(0);
    d.findChild<QPushButton*>("btnatrak")->click();
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(notifier.texts().back(), " Végidő ne legyen kisebb mint a kezdő !!!");
    // Cancel hides the dialog; the same dialog is used again below.
    d.findChild<QPushButton*>("btncancel")->click();
    EXPECT_FALSE(d.isVisible());
    // Index 2 moves the end past the start, so the relocate button now accepts.
    d.findChild<QComboBox*>("cbHoVeg")->setCurrentIndex(2);
    d.findChild<QPushButton*>("btnatrak")->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    // The end day 20 is kept from the earlier choice.
    EXPECT_EQ(d.end(), (klv::Date{2024, 3, 20}));
    EXPECT_EQ(d.mode(), RelocationMode::CurrentUnit);
}

TEST_F(Dialogs, BulkCreationKeepsTheFocusOnABadBound)
{
    // A bulk creation of extensions for the fixture's site, writing into site.
    TfrmFill d(0, kSiteId, UnitKind::Extensions, site, shared);
    d.show();
    // The dialog is made the active window so the focus moves it makes can be seen through
    // hasFocus.
    QApplication::setActiveWindow(&d);
    d.findChild<QLineEdit*>("edFrom")->setText("abc");
    d.findChild<QPushButton*>("btnOK")->click();
    // A non-number start keeps the focus on the start field.
    EXPECT_TRUE(d.findChild<QLineEdit*>("edFrom")->hasFocus());
    d.findChild<QLineEdit*>("edFrom")->setText("5");
    d.findChild<QLineEdit*>("edTo")->setText("4");
    d.findChild<QPushButton*>("btnOK")->click();
    // An end of 4 below the start of 5 moves the focus to the end field, and nothing is written.
    EXPECT_TRUE(d.findChild<QLineEdit*>("edTo")->hasFocus());
    EXPECT_EQ(one(site, R"(SELECT COUNT(*) FROM "mellek.dbf")"), "0");
    d.findChild<QLineEdit*>("edTo")->setText("9");
    d.findChild<QLineEdit*>("edFormat")->setText("2");
    d.findChild<QPushButton*>("btnOK")->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    // Worked result: the range 5 to 9 with format "2" makes five rows, 25 to 29.
    EXPECT_EQ(d.made(), 5);
    EXPECT_EQ(one(site, R"(SELECT group_concat("Mellek") FROM "mellek.dbf")"), "25,26,27,28,29");
}

}  // namespace

int main(int argc, char** argv)
{
    // The QApplication must exist before any test builds a widget.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // googletest has taken its own flags out of argc and argv by the time the tests run.
    return RUN_ALL_TESTS();
}
