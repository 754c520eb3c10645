// The listing period window, the detailed-list window and the list commands of the main window.
#include "main/core/lists/filterprofiles.h"
#include "main/core/lists/listnames.h"
#include "main/tests/listwindowtesting.h"
#include "main/tests/shelltesting.h"
#include "main/ui/lists/listtablemodel.h"
#include "main/ui/lists/listviewer.h"
#include "main/ui/lists/periodwindow.h"
#include "main/ui/lists/reportwindow.h"

#include "platform/ini/inifile.h"
#include "testsupport/fixedclock.h"
#include "testsupport/rights.h"
#include "testsupport/smalldisk.h"
#include "testsupport/tablerows.h"

#include <QAction>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <algorithm>

namespace {

using klv::Date;
using liststest::Call;
using liststest::hms;
using liststest::waitFor;
using liststest::whenModal;

// Fixture for the klv::TKerdez tests; settings, session, checks, site, shared, bin, notifier,
// addCall and one come from ListWindowTest.
class PeriodWindow : public liststest::ListWindowTest {
protected:
    // Fills the period through the window's own controls; the month boxes take month minus one as
    // index, so March is index 2. An end hour of 23 gets minute index 59, any other end hour
    // minute 0. For example, choose(w, {2024, 3, 1}, 0, {2024, 3, 31}, 23) yields the end
    // "2024-03-31 23:59:00" checked below. On every call nkora and nkperc are set to index 0,
    // nbora to 23 and nbperc to 59.
    void choose(klv::TKerdez& w, Date start, int startHour, Date end, int endHour)
    {
        w.kezdoev->setValue(start.year);
        w.kezdoho->setCurrentIndex(start.month - 1);
        w.Kezdonap->setSelectedDate(QDate(start.year, start.month, start.day));
        w.kezdoora->setCurrentIndex(startHour);
        w.KezdoPerc->setCurrentIndex(0);
        w.vegev->setValue(end.year);
        w.vegho->setCurrentIndex(end.month - 1);
        w.vegnap->setSelectedDate(QDate(end.year, end.month, end.day));
        w.vegora->setCurrentIndex(endHour);
        w.vegperc->setCurrentIndex(endHour == 23 ? 59 : 0);
        w.nkora->setCurrentIndex(0);
        w.nkperc->setCurrentIndex(0);
        w.nbora->setCurrentIndex(23);
        w.nbperc->setCurrentIndex(59);
    }
};

// Collecting March with one March call and one April call accepts and hides the window. It stores
// the period end and sets bOut to "1", with no message shown.
TEST_F(PeriodWindow, CollectsThePeriodAndCloses)
{
    // Only this call lies in the March period chosen below; the April call is why the expected
    // count is 1 and not 2.
    addCall(Call("100", {2024, 3, 5}, hms(9, 0)).withValue(4));
    addCall(Call("100", {2024, 4, 5}, hms(9, 0)).withValue(4));
    // bDiscount is switched on in the ini before the window opens, yet cbDisc must stay off and
    // disabled.
    klv::IniFile(bin + "Kalvora.ini").writeBool("LISTIME", "bDiscount", true);
    klv::TKerdez w(settings, session, checks);
    w.show();
    // The controls are used only after cbProfil has entries, the sign that the window has loaded;
    // waitFor polls until then.
    ASSERT_TRUE(waitFor([&] { return w.cbProfil->count() > 0; }));
    EXPECT_FALSE(w.cbDisc->isEnabled()) << "no band discount is defined";
    EXPECT_FALSE(w.cbDisc->isChecked());
    choose(w, {2024, 3, 1}, 0, {2024, 3, 31}, 23);
    EXPECT_TRUE(w.btnQuery->isEnabled());
    w.btnQuery->click();
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(one(site, "SELECT COUNT(*) FROM \"gyujto.dbf\""), "1");
    EXPECT_EQ(one(site, "SELECT VI FROM \"gyujto.db\""), "2024-03-31 23:59:00");
    EXPECT_EQ(one(shared, "SELECT EVT FROM \"log.db\" ORDER BY rowid DESC LIMIT 1"), "Idötartam kigyüjtés'");
    EXPECT_EQ(klv::IniFile(bin + "Kalvora.ini").readString("LISTIME", "bOut"), "1");
    EXPECT_TRUE(notifier.texts().empty()) << "a period with calls is collected without a word";
}

// A new installation's profile holds the empty period now to now: the window proposes the last
// whole month, after a collection the collected period, and says when a period holds no calls.
TEST_F(PeriodWindow, AnEmptyProfileGetsTheLastMonthOrTheCollectedPeriodProposed)
{
    // With now fixed at 2024-04-10 09:30, the last whole month is March 2024, so the proposal is
    // 2024-03-01 00:00:00 to 2024-03-31 23:59:00.
    klv::testing::FixedClock clock(klv::DateTime{{2024, 4, 10}, klv::Time::fromHms(9, 30, 0)});
    // Writes the fixed now as both ends of the stored profile period, so the profile holds the
    // period now to now.
    const auto emptyPeriod = [&] {
        klv::Database(shared).exec(
            "UPDATE \"filter.db\" SET dtKezd = '2024-04-10 09:30:00', dtBef = '2024-04-10 09:30:00'");
    };
    const auto proposed = [](const klv::TKerdez& w) { return w.periodStart().toIso() + " - " + w.periodEnd().toIso(); };
    // No calls are added, so collecting the proposed March still accepts the window but shows the
    // no-calls message.
    emptyPeriod();
    {
        klv::TKerdez w(settings, session, checks);
        w.show();
        ASSERT_TRUE(waitFor([&] { return w.cbProfil->count() > 0; }));
        EXPECT_EQ(proposed(w), "2024-03-01 00:00:00 - 2024-03-31 23:59:00");
        w.btnQuery->click();
        EXPECT_EQ(w.result(), QDialog::Accepted);
        EXPECT_EQ(notifier.texts(), std::vector<std::string>{"A megadott időszakban nincs hívás."});
    }
    // KI and VI of gyujto.db are set as if February had been collected. The profile is emptied
    // again, so the next window must propose February instead of March.
    klv::Database(site).exec("UPDATE \"gyujto.db\" SET KI = '2024-02-01 00:00:00', VI = '2024-02-29 23:59:00'");
    emptyPeriod();
    klv::TKerdez w(settings, session, checks);
    w.show();
    ASSERT_TRUE(waitFor([&] { return w.cbProfil->count() > 0; }));
    EXPECT_EQ(proposed(w), "2024-02-01 00:00:00 - 2024-02-29 23:59:00");
    w.reject();
}

// The end hour 9 lies before the start hour 10 on the same day, so btnQuery stays off. A
// blank-only profile name keeps it off even for a valid period; a real name turns it on.
TEST_F(PeriodWindow, AnEndBeforeTheStartCannotBeCollected)
{
    klv::TKerdez w(settings, session, checks);
    w.show();
    ASSERT_TRUE(waitFor([&] { return w.cbProfil->count() > 0; }));
    choose(w, {2024, 3, 5}, 10, {2024, 3, 5}, 9);
    EXPECT_FALSE(w.btnQuery->isEnabled());
    w.cbProfil->setEditText("  ");
    choose(w, {2024, 3, 5}, 9, {2024, 3, 5}, 10);
    EXPECT_FALSE(w.btnQuery->isEnabled()) << "no profile name";
    w.cbProfil->setEditText("New");
    EXPECT_TRUE(w.btnQuery->isEnabled());
    w.reject();
}

// A day picked after the calendar's arrows moved it to another month: the year and month boxes
// follow the calendar, and the period is the day picked.
TEST_F(PeriodWindow, TheMonthBoxesFollowADayPickedInAnotherMonth)
{
    klv::TKerdez w(settings, session, checks);
    w.show();
    ASSERT_TRUE(waitFor([&] { return w.cbProfil->count() > 0; }));
    // The start is on 5 November 2024 and the end on 31 January 2025. One arrow step back takes
    // the start calendar to October and the end calendar to December.
    choose(w, {2024, 11, 5}, 0, {2025, 1, 31}, 23);
    // One month back with the arrow, then a click on a day of that month.
    const auto pickDayOfThePreviousMonth = [](QCalendarWidget* calendar, int day) {
        // qt_calendar_prevmonth and qt_calendar_calendarview are the object names of
        // QCalendarWidget's own arrow button and day table.
        QTest::mouseClick(calendar->findChild<QToolButton*>("qt_calendar_prevmonth"), Qt::LeftButton);
        auto* days = calendar->findChild<QTableView*>("qt_calendar_calendarview");
        for (int row = 0; row < days->model()->rowCount(); ++row)
            for (int column = 0; column < days->model()->columnCount(); ++column) {
                const QModelIndex cell = days->model()->index(row, column);
                if (cell.data().toString() == QString::number(day)) {
                    QTest::mouseClick(days->viewport(), Qt::LeftButton, {}, days->visualRect(cell).center());
                    return;
                }
            }
        ADD_FAILURE() << "no day " << day << " on the calendar's page";
    };
    pickDayOfThePreviousMonth(w.Kezdonap, 15);
    EXPECT_EQ(w.kezdoev->value(), 2024);
    // Index 9 is October because the index is month minus one, as in choose.
    EXPECT_EQ(w.kezdoho->currentIndex(), 9) << "October";
    pickDayOfThePreviousMonth(w.vegnap, 20);
    EXPECT_EQ(w.vegev->value(), 2024);
    EXPECT_EQ(w.vegho->currentIndex(), 11) << "December";
    // Only the days change; the end keeps the hour 23 and minute 59 set by choose.
    EXPECT_EQ(w.periodStart().toIso() + " - " + w.periodEnd().toIso(), "2024-10-15 00:00:00 - 2024-12-20 23:59:00");
    EXPECT_TRUE(w.btnQuery->isEnabled());
    w.reject();
}

// A close request during a collection is first confirmed, then the collection stops and the window
// closes as Rejected. The earlier collection, the row for 900 and the KI/VI period, stays as it
// was.
TEST_F(PeriodWindow, ClosingDuringACollectionCancelsItFirst)
{
    for (int m = 1; m <= 6; ++m)
        addCall(Call("100", {2024, m, 5}, hms(9, 0)));
    klv::Database(site).exec("INSERT INTO \"gyujto.dbf\" (EXT, DDATE, START) VALUES ('900', '2023-12-01', 0)");
    // KI and VI are joined with a blank so the last check can compare them to the values after the
    // cancelled run.
    const std::string before = one(site, "SELECT KI || ' ' || VI FROM \"gyujto.db\"");
    klv::TKerdez w(settings, session, checks);
    w.show();
    ASSERT_TRUE(waitFor([&] { return w.cbProfil->count() > 0; }));
    choose(w, {2024, 1, 1}, 0, {2024, 6, 30}, 23);
    // This Ok answers the confirmation question that the close request raises.
    notifier.queueButton(klv::MsgButton::Ok);
    // The close request arrives while the collection processes its messages.
    QTimer::singleShot(0, &w, [&] {
        EXPECT_TRUE(w.busy());
        w.reject();
        EXPECT_TRUE(w.isVisible()) << "the window stays while its collection runs";
    });
    w.btnQuery->click();
    EXPECT_EQ(notifier.messages().back().text, "Valóban megszakítja a kigyűjtést ?'");
    EXPECT_FALSE(w.busy());
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.result(), QDialog::Rejected);
    EXPECT_EQ(one(site, "SELECT group_concat(EXT) FROM \"gyujto.dbf\""), "900") << "the previous collection stays";
    EXPECT_EQ(one(site, "SELECT KI || ' ' || VI FROM \"gyujto.db\""), before);
}

// Fixture: extensions 100, 200 and 300, valid until 3000-01-01 with node -1, and one call each.
// 200 is on 03-05 with START 100 and N_VAL 2.5; 300 is on 03-06 with START 200 and 3.5; 100 is on
// 03-06 with START 300 and 9. The expected list rows below come from these numbers.
class ReportWindow : public liststest::ListWindowTest {
protected:
    ReportWindow()
    {
        klv::Database db(site);
        for (const char* ext : {"100", "200", "300"})
            db.execute("INSERT INTO \"mellek.dbf\" (Mellek, Nev, Valid, Nod) VALUES (:m, :n, '3000-01-01', -1)",
                       {{"m", ext}, {"n", std::string("Name ") + ext}});
        db.execute("INSERT INTO \"gyujto.dbf\" (EXT, DDATE, START, DUR, N_VAL, DK, OFFICIAL, OO) VALUES "
                   "('200', '2024-03-05', 100, 60, 2.5, 'H1', 'I', 'I'), "
                   "('300', '2024-03-06', 200, 60, 3.5, 'H1', 'I', 'I'), "
                   "('100', '2024-03-06', 300, 60, 9, 'H1', 'I', 'I')");
    }

    // Sets the kind first, empties the unit objects, then adds every unit siteUnits gives for that
    // kind with its code, name and node.
    void fill(klv::TReportForm& w, klv::lists::UnitKind kind)
    {
        w.setKind(kind);
        w.FreeUnitObjects();
        klv::Database db(site);
        for (const auto& u : klv::lists::siteUnits(db, kind))
            w.AddUnitNod(u.code, u.name, u.node);
    }
};

TEST_F(ReportWindow, AnExtensionListShownInTheViewer)
{
    klv::TReportForm w(settings, session, checks, nullptr, reporterCount, klvtest::granted<klv::rights::LstDel>());
    fill(w, klv::lists::UnitKind::Extension);
    w.show();
    ASSERT_TRUE(waitFor([&] { return w.SrcList->count() == 3; }));
    // Two units moved by the right-arrow key go in reverse order to the end.
    w.SrcList->item(1)->setSelected(true);
    w.SrcList->item(2)->setSelected(true);
    QTest::keyClick(w.SrcList, Qt::Key_Right);
    ASSERT_EQ(w.chosenUnits().size(), 2u);
    EXPECT_EQ(w.chosenUnits()[0].code, "300");
    EXPECT_EQ(w.chosenUnits()[1].code, "200");
    EXPECT_EQ(w.sourceUnits().size(), 1u);

    // The installation's profile saves its lists to files; this one shows them.
    w.cbProfil->setEditText("Mine");
    // The installation's profile starts with chkAutoSave checked, so this click turns it off and
    // the list goes to the viewer instead of to files.
    w.chkAutoSave->click();
    ASSERT_FALSE(w.chkAutoSave->isChecked());
    // edErth gets 0, a value limit that is a number; a value that is no number stops the run, as a
    // later test shows.
    w.findChild<QLineEdit*>("edErth")->setText("0");
    std::vector<std::string> shown;
    // The hook gets the viewer once it is shown, records EXT|START for each row and closes it.
    w.onViewerShown = [&](klv::TReporter2& viewer) {
        for (int r = 0; r < viewer.model()->rowCount(); ++r)
            shown.push_back(viewer.model()->rows()->text(r, "EXT") + "|" + viewer.model()->rows()->text(r, "START"));
        viewer.close();
    };
    w.OkBtn->click();
    // The call rows follow the chosen order, 300 then 200. Two rows with empty EXT and START -1
    // and -2 come after them.
    EXPECT_EQ(shown, (std::vector<std::string>{"300|200", "200|100", "|-1", "|-2"}));
    EXPECT_TRUE(w.isVisible()) << "the window stays for the next list";
    EXPECT_TRUE(w.OkBtn->isEnabled());
    klv::Database sh(shared);
    // Saving under Mine made profile id 1 and stored a column view for it.
    const auto p = klv::lists::findProfile(sh, "Mine");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->id, 1);
    EXPECT_TRUE(klv::lists::readColumnView(sh, 1));
    EXPECT_EQ(one(shared, "SELECT EVT FROM \"log.db\" ORDER BY rowid DESC LIMIT 1"), "Mellék listázás");
    w.reject();
}

// The profile is found by its name as stored: "Mine " typed after "Mine" saves into that
// profile instead of making a second one of the same name.
TEST_F(ReportWindow, AProfileNameTypedWithATrailingBlankIsTheSameProfile)
{
    klv::TReportForm w(settings, session, checks, nullptr, reporterCount, klvtest::granted<klv::rights::LstDel>());
    fill(w, klv::lists::UnitKind::Extension);
    w.show();
    ASSERT_TRUE(waitFor([&] { return w.SrcList->count() == 3; }));
    QTest::mouseClick(w.IncAllBtn, Qt::LeftButton);
    w.onViewerShown = [](klv::TReporter2& viewer) { viewer.close(); };
    w.chkAutoSave->click();
    w.findChild<QLineEdit*>("edErth")->setText("0");
    // Each pass must leave exactly one profile matching Mine, with id 1, so the blank-padded names
    // reuse it.
    for (const char* typed : {"Mine", "Mine ", " Mine"}) {
        w.cbProfil->setEditText(typed);
        QTest::mouseClick(w.OkBtn, Qt::LeftButton);
        // group_concat lists every profile whose name contains Mine; a second profile would add a
        // second name|id part.
        EXPECT_EQ(one(shared, R"(SELECT group_concat("Profile" || '|' || "Prof_ID", ',') FROM "filter.db"
                                 WHERE "Profile" LIKE '%Mine%')"),
                  "Mine|1")
            << '"' << typed << '"';
    }
    w.reject();
}

TEST_F(ReportWindow, AUnitIsChosenOnceWhateverIsClicked)
{
    klv::TReportForm w(settings, session, checks, nullptr, reporterCount, klvtest::granted<klv::rights::LstDel>());
    fill(w, klv::lists::UnitKind::Extension);
    // 100 is now in the pool twice, yet the offer below still shows three items.
    w.AddUnitNod("100", "Name 100", -1);  // a code the pool holds twice is offered once
    w.show();
    ASSERT_TRUE(waitFor([&] { return w.SrcList->count() == 3; }));
    w.cbProfil->setEditText("Mine");
    w.chkAutoSave->click();
    w.findChild<QLineEdit*>("edErth")->setText("0");
    std::vector<std::string> listed;
    w.onViewerShown = [&](klv::TReporter2& viewer) {
        listed.clear();
        for (int r = 0; r < viewer.model()->rowCount(); ++r)
            listed.push_back(viewer.model()->rows()->text(r, "EXT") + "|"
                             + viewer.model()->displayText(r, viewer.model()->fieldColumn("N_VAL")));
        viewer.close();
    };
    const auto codes = [](const std::vector<klv::lists::ReportUnit>& units) {
        std::vector<std::string> out;
        for (const auto& u : units)
            out.push_back(u.code);
        std::sort(out.begin(), out.end());
        return out;
    };
    const std::vector<std::string> all{"100", "200", "300"};

    QTest::mouseClick(w.IncAllBtn, Qt::LeftButton);
    QTest::mouseClick(w.OkBtn, Qt::LeftButton);
    // Five rows: the three calls plus two rows with empty EXT.
    ASSERT_EQ(listed.size(), 5u);
    // Back from the list the offer is filled again, but without the units chosen.
    EXPECT_EQ(codes(w.chosenUnits()), all);
    EXPECT_TRUE(w.sourceUnits().empty());
    EXPECT_FALSE(w.IncAllBtn->isEnabled());

    // One unit given back and every unit taken again: each is chosen once.
    w.DstList->clearSelection();
    // Giving back item 1 puts one unit on offer; IncAllBtn takes it again, and the chosen codes
    // are still exactly the three.
    w.DstList->item(1)->setSelected(true);
    QTest::mouseClick(w.ExcludeBtn, Qt::LeftButton);
    EXPECT_EQ(w.sourceUnits().size(), 1u);
    QTest::mouseClick(w.IncAllBtn, Qt::LeftButton);
    EXPECT_EQ(codes(w.chosenUnits()), all);
    // A site chosen in the filter offers only what is not chosen.
    input::pickFromList(w.cbSystem, 0);
    EXPECT_TRUE(w.sourceUnits().empty());

    input::pickFromList(w.cbProfil, w.cbProfil->findText("Mine"));
    QTest::mouseClick(w.OkBtn, Qt::LeftButton);
    // Each call once: 9 + 3.5 + 2.5 = 15.
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::string>{"100|9.00", "200|2.50", "300|3.50", "|0.00", "|15.00"}));
    w.reject();
}

// A double click moves a unit across, OK without a chosen unit says so, and OK that saves the
// lists says where they went.
TEST_F(ReportWindow, DoubleClicksChooseAndOkSaysWhatItDid)
{
    klv::TReportForm w(settings, session, checks, nullptr, reporterCount, klvtest::granted<klv::rights::LstDel>());
    fill(w, klv::lists::UnitKind::Extension);
    w.show();
    ASSERT_TRUE(waitFor([&] { return w.SrcList->count() == 3; }));
    w.findChild<QLineEdit*>("edErth")->setText("0");
    ASSERT_TRUE(w.chkAutoSave->isChecked()) << "the installation's profile saves its lists";

    // OK with no chosen unit shows the message and puts the focus on SrcList.
    QTest::mouseClick(w.OkBtn, Qt::LeftButton);
    ASSERT_FALSE(notifier.texts().empty());
    EXPECT_EQ(notifier.texts().back(), "Nincs kiválasztott egység. Válassza ki a listázandó egységeket!");
    EXPECT_EQ(w.focusWidget(), w.SrcList);

    // Gives the model index of the item whose text is exactly the code, or an invalid index when
    // there is none.
    const auto rowOf = [](QListWidget* list, const char* code) {
        const QList<QListWidgetItem*> found = list->findItems(code, Qt::MatchExactly);
        return found.isEmpty() ? QModelIndex() : list->model()->index(list->row(found[0]), 0);
    };
    // 200 goes across, comes back by a double click on the first chosen row, then goes across
    // again, leaving one chosen unit.
    input::doubleClickCell(w.SrcList, rowOf(w.SrcList, "200"));
    ASSERT_EQ(w.chosenUnits().size(), 1u);
    EXPECT_EQ(w.chosenUnits()[0].code, "200");
    EXPECT_EQ(w.sourceUnits().size(), 2u);
    input::doubleClickCell(w.DstList, w.DstList->model()->index(0, 0));
    EXPECT_TRUE(w.chosenUnits().empty());
    input::doubleClickCell(w.SrcList, rowOf(w.SrcList, "200"));
    ASSERT_EQ(w.chosenUnits().size(), 1u);

    notifier.clear();
    // chkAutoSave is on, so OK saves instead of showing. The single message starts with the folder
    // text and lst, and its last line is the saved list's name.
    QTest::mouseClick(w.OkBtn, Qt::LeftButton);
    ASSERT_EQ(notifier.texts().size(), 1u);
    const std::string said = notifier.texts()[0];
    EXPECT_EQ(said.rfind("A listák ebbe a mappába kerültek:\n" + lst + "\n\n", 0), 0u) << said;
    // The name is everything after the last newline.
    const std::string name = said.substr(said.rfind('\n') + 1);
    EXPECT_TRUE(klv::lists::savedList(lst, name)) << said;
    w.reject();
}

// A list folder that fills up while a list per unit is saved: the window says why, which lists
// were saved and which units got none.
TEST_F(ReportWindow, AFullDiskSaysWhichListsWereSaved)
{
    klv::TReportForm w(settings, session, checks, nullptr, reporterCount, klvtest::granted<klv::rights::LstDel>());
    fill(w, klv::lists::UnitKind::Extension);
    w.show();
    ASSERT_TRUE(waitFor([&] { return w.SrcList->count() == 3; }));
    w.findChild<QLineEdit*>("edErth")->setText("0");
    ASSERT_TRUE(w.chkAutoSave->isChecked()) << "the installation's profile saves its lists";
    // rbFiles is the mode that saves one list per unit, the case the heading above describes.
    w.findChild<QRadioButton*>("rbFiles")->click();
    QTest::mouseClick(w.IncAllBtn, Qt::LeftButton);
    ASSERT_EQ(w.chosenUnits().size(), 3u);

    // SmallDisk limits lst to 64m. When the platform cannot do that, unavailable() holds the
    // reason and the test is skipped.
    klv::testing::SmallDisk disk(lst, "64m");
    if (!disk.unavailable().empty())
        GTEST_SKIP() << "the full-disk case is skipped: " << disk.unavailable();
    // The programs' own files of the folder (the names' index) there first; then room for the
    // staging folder and its lock, the names' index's journal files, one list's store and units
    // file, and the next list's claim and store: its units file finds the disk full.
    klv::lists::ListNames(lst).find("none");
    // The count follows the steps in the comment above; a different number moves the point where
    // the disk runs full, and the expected message with it.
    ASSERT_TRUE(disk.limitFiles(2 + 2 + 2 + 2));
    notifier.clear();
    QTest::mouseClick(w.OkBtn, Qt::LeftButton);
    ASSERT_EQ(notifier.texts().size(), 1u);
    const std::string said = notifier.texts()[0];
    // The message starts with the system error text, then the folder and the list saved for 100. A
    // later part names 200 and 300 as units without a list.
    EXPECT_NE(said.find("No space left on device\n\nA listák ebbe a mappába kerültek:\n" + lst + "\n\n[100]_Name_100_"),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("\n\nEzek az egységek nem kaptak listát:\n\n[200] Name 200\n[300] Name 300"), std::string::npos)
        << said;
    EXPECT_TRUE(w.OkBtn->isEnabled());
    w.reject();
}

TEST_F(ReportWindow, TheFormatGridShowsNamesAsTheSwitchesSay)
{
    {
        klv::Database db(site);
        // Gives 200's call PIN 1234 with a name in pinkod.dbf.
        db.execute("INSERT INTO \"pinkod.dbf\" (Kod, Nev, Valid) VALUES ('1234', 'Kiss Pál', '3000-01-01')");
        db.execute("UPDATE \"gyujto.dbf\" SET PIN = '1234' WHERE EXT = '200'");
    }
    klv::TReportForm w(settings, session, checks, nullptr, reporterCount, klvtest::granted<klv::rights::LstDel>());
    fill(w, klv::lists::UnitKind::Extension);
    w.show();
    ASSERT_TRUE(waitFor([&] { return w.SrcList->count() == 3; }));
    // DBGrid1's model must be a ListTableModel. The loop looks for 200's row, and ASSERT_LT fails
    // when it is missing.
    const auto* grid = qobject_cast<const klv::ListTableModel*>(w.DBGrid1->model());
    ASSERT_NE(grid, nullptr);
    int row = 0;
    while (row < grid->rowCount() && grid->rows()->text(row, "EXT") != "200")
        ++row;
    ASSERT_LT(row, grid->rowCount());
    const auto shown = [&](const char* field) { return grid->displayText(row, grid->fieldColumn(field)); };

    ASSERT_TRUE(w.chkExtn->isChecked() && w.chkPinn->isChecked() && w.chkPins->isChecked());
    EXPECT_EQ(shown("EXT"), "[200] Name 200");
    EXPECT_EQ(shown("PIN"), "[1234] Kiss Pál");
    // Page 3 is made current so the boxes are shown when they are clicked at x 6, the indicator's
    // side.
    w.PageControl1->setCurrentIndex(3);
    for (QCheckBox* box : {w.chkExtn, w.chkPins})
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    // With chkExtn off EXT shows only the code. With chkPins off PIN drops the code, leaving a
    // blank and the name, because chkPinn is still on.
    EXPECT_EQ(shown("EXT"), "200");
    EXPECT_EQ(shown("PIN"), " Kiss Pál");
    w.reject();
}

// The unit lists draw the name at a column of its own: a name longer than the list is wide can
// be scrolled to its end.
TEST_F(ReportWindow, ALongUnitNameCanBeScrolledToItsEnd)
{
    // A name longer than its column, as an older site may hold one.
    klv::testing::execAsOlderSite(site, "mellek.dbf",
                                  "UPDATE \"mellek.dbf\" SET Nev = 'Nagyon hosszú nevű tárgyaló a harmadik emeleten, "
                                  "az udvar felől' WHERE Mellek = '300'");
    klv::TReportForm w(settings, session, checks, nullptr, reporterCount, klvtest::granted<klv::rights::LstDel>());
    fill(w, klv::lists::UnitKind::Extension);
    w.show();
    ASSERT_TRUE(waitFor([&] { return w.SrcList->count() == 3; }));
    ASSERT_TRUE(w.cbDispSzam->isChecked() && w.cbDispNev->isChecked());
    // drawnEnd is the width of a twelve-digit code in brackets plus the name. The scroll range
    // plus the viewport width must reach it; processEvents first lets the scroll bar take its
    // range after show.
    const QFontMetrics metrics(w.SrcList->font());
    const int drawnEnd = metrics.horizontalAdvance("[999999999999]")
        + metrics.horizontalAdvance("Nagyon hosszú nevű tárgyaló a harmadik emeleten, az udvar felől");
    QScrollBar* bar = w.SrcList->horizontalScrollBar();
    QApplication::processEvents();
    EXPECT_GE(bar->maximum() + w.SrcList->viewport()->width(), drawnEnd);
    w.reject();
}

TEST_F(ReportWindow, AValueLimitThatIsNoNumberStopsTheRun)
{
    klv::TReportForm w(settings, session, checks, nullptr, reporterCount, klvtest::granted<klv::rights::LstDel>());
    fill(w, klv::lists::UnitKind::Extension);
    w.show();
    ASSERT_TRUE(waitFor([&] { return w.SrcList->count() == 3; }));
    w.IncAllBtn->click();
    // A value limit that is not a number shows an error and leaves OkBtn enabled for another try.
    w.findChild<QLineEdit*>("edErth")->setText("sok");
    w.OkBtn->click();
    EXPECT_EQ(notifier.texts().back(), "Hibás értékhatár !");
    EXPECT_TRUE(w.OkBtn->isEnabled());
    w.reject();
}

// With PinMask set, the code is shown as asterisks of the same length: six digits give six stars.
// With cbDispNev off only the masked code remains.
TEST_F(ReportWindow, MaskedPinCodesInTheUnitLists)
{
    settings.PinMask = true;
    klv::TReportForm w(settings, session, checks, nullptr, reporterCount, klvtest::granted<klv::rights::LstDel>());
    w.setKind(klv::lists::UnitKind::Pin);
    w.AddUnitNod("123456", "Kis Béla", -1);
    EXPECT_EQ(w.unitListText({"123456", "Kis Béla"}), "[******] Kis Béla");
    w.cbDispNev->setChecked(false);
    EXPECT_EQ(w.unitListText({"123456", "Kis Béla"}), "[******]");
}

// Fixture that opens the main window of a set-up installation.
class MainWindowLists : public shelltest::ShellTest {
protected:
    // A set-up installation (its first site made, the first-start windows answered), then the
    // main window anew with every right.
    MainWindowLists()
    {
        // Order matters: first-site setup, then close the first windows and clear their messages
        // so they don't count, then build the main window anew with full access and show it.
        startAtFirstSite();
        closeWindows();
        notifier.clear();
        createWindows();
        mainForm->session().AccessLevel = klv::kFullAccess;
        showAndActivate();
    }
};

// Each list command opens its modal window. The whenModal handler records it and closes it, and
// the checks right after trigger expect the handler to have run by then.
TEST_F(MainWindowLists, TheCommandsOpenTheirWindows)
{
    klv::TMainForm& main = *mainForm;
    for (const char* name : {"mnuCalendar", "mnuExtRep", "mnuBrowse", "mnuLstDel", "btnOutGo"})
        EXPECT_TRUE(main.action(name)->isEnabled()) << name;

    std::string seen;
    whenModal("Kerdez", [&](QWidget* w) {
        seen = "Kerdez";
        // While the period window is open btnCalendar is disabled; once it closes, the next check
        // needs it enabled again.
        EXPECT_FALSE(main.action("btnCalendar")->isEnabled()) << "no second period window";
        w->close();
    });
    main.action("mnuCalendar")->trigger();
    EXPECT_EQ(seen, "Kerdez");
    EXPECT_TRUE(main.action("btnCalendar")->isEnabled());

    whenModal("ReportForm", [&](QWidget* w) {
        // The SrcList count is recorded, but only the prefix is checked.
        seen = "ReportForm:" + std::to_string(w->findChild<QListWidget*>("SrcList")->count());
        w->close();
    });
    main.action("mnuCoRep")->trigger();
    EXPECT_EQ(seen.rfind("ReportForm:", 0), 0u);

    whenModal("TalloDel", [&](QWidget* w) {
        seen = "TalloDel";
        w->close();
    });
    main.action("mnuLstDel")->trigger();
    EXPECT_EQ(seen, "TalloDel");

    // The browse command's viewer asks for a list at once; cancelled, it closes itself.
    whenModal("frmBrowser", [&](QWidget* w) {
        seen = "frmBrowser";
        static_cast<QDialog*>(w)->reject();
    });
    main.action("mnuBrowse")->trigger();
    // The viewer closes itself after the browser is rejected, so the test waits until
    // ReporterCount drops to 0.
    ASSERT_TRUE(waitFor([&] { return seen == "frmBrowser" && main.ReporterCount == 0; }))
        << "the viewer went with the browser";
}

}  // namespace

LISTS_GUI_MAIN()
