// The list viewer and the windows around it: marks and the register, the filter dialog, the most
// expensive calls, column views, Save as, the saved-list browser, list deletion, the field
// chooser and the profile manager.
#include "main/core/lists/filterprofiles.h"
#include "main/core/lists/recordfilter.h"
#include "main/tests/listwindowtesting.h"
#include "main/tests/menurightstesting.h"
#include "main/tests/oldlisttesting.h"
#include "main/ui/lists/fieldchooser.h"
#include "main/ui/lists/listbrowser.h"
#include "main/ui/lists/listdeletionwindow.h"
#include "main/ui/lists/listfilterdialog.h"
#include "main/ui/lists/listtablemodel.h"
#include "main/ui/lists/listviewer.h"
#include "main/ui/lists/oldlistsmove.h"
#include "main/ui/lists/profilemanager.h"
#include "main/ui/lists/viewercommands.h"
#include "main/ui/masterdata/customerregisterwindow.h"
#include "main/ui/tables/tabletransfer.h"
#include "platform/fs/filecontent.h"

#include "platform/fs/paths.h"
#include "platform/gui/messagewindows.h"
#include "testsupport/gui/cuttexts.h"
#include "testsupport/gui/screenshot.h"
#include "testsupport/rights.h"

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>

namespace {

using klv::Date;
using klv::DateTime;
using klv::TReporter2;
using liststest::Call;
using liststest::waitFor;

klv::lists::ListInfo info(const char* lt, double ne, int rs, int profile = 0)
{
    klv::lists::ListInfo i = liststest::marchListInfo(lt, "[100] Anna", ne, rs);
    i.profId = profile;
    return i;
}

// Every test here works on the site, shared and list folders that the base fixture sets up.
// showList and forbidBrowsing add the two steps that several tests repeat.
class Viewer : public liststest::ListWindowTest {
protected:
    // All calls share this one date, so only their START number tells rows apart, as in the UPDATE
    // ... WHERE START = 1 statements below.
    const Date day{2024, 3, 5};

    // Opens the saved list in a viewer and runs the checks while it is shown.
    void showList(const std::string& name, const std::function<void(TReporter2&)>& whileShown)
    {
        // The viewer gets the list-deletion right. Tests that need a viewer without rights build
        // their own instead of calling this.
        TReporter2 viewer(settings, session, nullptr, reporterCount, klvtest::granted<klv::rights::LstDel>());
        viewer.ListPath = lst + klv::lists::listStoreFile(name);
        bool ran = false;
        // The zero-delay timer fires only once hotelshow runs its event loop, so the checks see
        // the window shown. Closing it from inside the callback is what makes hotelshow return.
        QTimer::singleShot(0, &viewer, [&] {
            whileShown(viewer);
            ran = true;
            viewer.close();
        });
        // ran proves the checks ran at all: if hotelshow returned before the timer fired, no
        // EXPECT inside would have failed and the test would pass empty.
        ASSERT_TRUE(viewer.hotelshow());
        EXPECT_TRUE(ran);
    }

    // A level-3 user whose menu.db row forbids the browse command.
    void forbidBrowsing()
    {
        menutest::forbidEntry(shared, "mnuBrowse");
        // Set this before the viewer or browser is built, since each is handed the session at
        // construction.
        session.AccessLevel = 3;
    }
};

TEST_F(Viewer, MarksAndTheRegister)
{
    // T1 has area code "1" and T2 none. A call on T1 to 2345 therefore enters the register as
    // 12345, while 0612345 on T2 goes in as dialled.
    addTrunk("T1", 4, "1");
    addTrunk("T2", 5, "");
    // 062233 starts in the register, so the third call's mark is one the register already holds.
    addCustomer("062233", true);
    savedList("marks",
              {Call("100", day, 1).withCalled("2345").withCo("T1").withOfficial("H"),
               Call("100", day, 2).withCalled("0612345").withCo("T2").withOfficial("M"),
               Call("100", day, 3).withCalled("062233").withCo("T2").withOfficial("H"),
               Call("100", day, 4).withCalled("9").withCo("T2").withOfficial("X")},
              info("E", 0, 4));
    {
        // The store is a separate database; the block closes it before the viewer opens the list.
        klv::Database db = listStore("marks");
        db.exec("UPDATE \"list.dbf\" SET OO = 'M' WHERE START = 1");
        db.exec("UPDATE \"list.dbf\" SET OO = 'I' WHERE START = 2");
    }
    showList("marks", [&](TReporter2& v) {
        EXPECT_EQ(v.windowTitle().toStdString(), "Tallozás: marks @ Site one");
        EXPECT_EQ(v.statusPanel(0)->text().toStdString(), "#: 4");
        klv::ListTableModel& m = *v.model();
        // Columns are found by field name because their position depends on the profile's column
        // view.
        const int official = m.fieldColumn("OFFICIAL");
        EXPECT_TRUE(m.marked(0));
        EXPECT_TRUE(m.marked(1));
        EXPECT_FALSE(m.marked(2));
        // A valid BackgroundRole value means the model set a colour; an invalid one leaves the
        // view's default.
        EXPECT_TRUE(m.data(m.index(0, official), Qt::BackgroundRole).isValid()) << "a mark not yet registered is red";
        // The colour covers more than the OFFICIAL cell: the EXT cell of the same row is coloured
        // too.
        EXPECT_TRUE(m.data(m.index(0, m.fieldColumn("EXT")), Qt::BackgroundRole).isValid());
        EXPECT_FALSE(m.data(m.index(2, official), Qt::BackgroundRole).isValid());

        // F9 on the first three: registered official with the trunk's area code, registered
        // private without a prefix, and a mark already held goes out of the register.
        v.NVSGrid->selectionModel()->clearSelection();
        // Only rows 0 to 2 are selected; row 3 with its "X" mark stays out of F9, so its OO stays
        // X.
        for (int row : {0, 1, 2})
            v.NVSGrid->selectionModel()->select(m.index(row, 0),
                                                QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QTest::keyClick(v.NVSGrid, Qt::Key_F9);
        // TIP 1 for the official "H" call, and 2345 is stored with T1's "1" in front. TIP 0 for
        // the private "M" call, with no prefix from T2.
        EXPECT_EQ(one(site, "SELECT TIP FROM \"UGYFEL.DBF\" WHERE TELSZAM = '12345'"), "1");
        EXPECT_EQ(one(site, "SELECT TIP FROM \"UGYFEL.DBF\" WHERE TELSZAM = '0612345'"), "0");
        EXPECT_EQ(one(site, "SELECT COUNT(*) FROM \"UGYFEL.DBF\" WHERE TELSZAM = '062233'"), "0");
        EXPECT_EQ(inList("marks", "SELECT group_concat(OO, ',') FROM \"list.dbf\""), "H,M,I,X");
        EXPECT_FALSE(m.marked(0));
        EXPECT_FALSE(m.marked(1));

        // The popup's "&Ismeretlen" marks the selection; a double click cycles, "X" stays.
        v.action("mnuIsm")->trigger();
        // The three selected rows all become I; row 3's X is not touched by the command.
        EXPECT_EQ(inList("marks", "SELECT group_concat(OFFICIAL, ',') FROM \"list.dbf\""), "I,I,I,X");
        v.cycleMark(0);
        v.cycleMark(3);
        EXPECT_EQ(inList("marks", "SELECT group_concat(OFFICIAL, ',') FROM \"list.dbf\""), "H,I,I,X");
    });
    // Once the viewer has closed, the count handed to it is back at zero.
    EXPECT_EQ(reporterCount, 0);
}

TEST_F(Viewer, F9ShowsTheRegisterOnTheLastNumberToBeNamed)
{
    // The register's categories table must exist before the register window can open on F9.
    CHKDB_TELSZCSOP(site.c_str());  // the register's categories
    addCustomer("0600", true);
    savedList("named",
              {Call("100", day, 1).withCalled("0611").withOfficial("H"),
               Call("100", day, 2).withCalled("0622").withOfficial("M")},
              info("E", 0, 2));
    // OO = 'I' on both rows makes both marked, since one is H and the other M.
    listStore("named").exec("UPDATE \"list.dbf\" SET OO = 'I'");
    klv::TableTransfer transfer(settings, nullptr);
    TReporter2 viewer(settings, session, nullptr, reporterCount, klvtest::granted<klv::rights::LstDel>());
    // The viewer's commands are wired with the transfer object and the deletion right, as in the
    // program.
    offerListCommands(viewer, settings, nullptr, klvtest::granted<klv::rights::LstDel>(), &transfer);
    viewer.ListPath = lst + klv::lists::listStoreFile("named");
    std::string shownNumber;
    QTimer::singleShot(0, &viewer, [&] {
        viewer.NVSGrid->selectAll();
        // The handler is registered before F9 because the register opens modally and F9 does not
        // return until it closes.
        liststest::whenModal("UgyfelParamSet", [&](QWidget* w) {
            auto* reg = static_cast<klv::TUgyfelParamSet*>(w);
            shownNumber = reg->ed_szam->text().toStdString();
            // The person names the number and closes the register.
            QTest::keyClicks(reg->ed_nev, "Nagy Bela");
            QTest::mouseClick(reg->btnOk, Qt::LeftButton);
            QTest::mouseClick(reg->btnClose, Qt::LeftButton);
        });
        QTest::keyClick(viewer.NVSGrid, Qt::Key_F9);
        // Rows 0611 and 0622 are written in order, so the register opens on 0622, the last one.
        EXPECT_EQ(shownNumber, "0622") << "the register stands on the last number written";
        // 0600 keeps TIP 1; 0611 comes in as official (H, TIP 1) with no name; 0622 comes in as
        // private (M, TIP 0) with the name typed in the register.
        EXPECT_EQ(one(site,
                      "SELECT group_concat(TELSZAM || ':' || TIP || ':' || IFNULL(NEV, ''), ',') FROM "
                      "(SELECT * FROM \"UGYFEL.DBF\" ORDER BY TELSZAM)"),
                  "0600:1:,0611:1:,0622:0:Nagy Bela");
        // The viewer's look-up follows the register: the called party by its new name.
        viewer.action("mnuInfo")->setChecked(true);
        klv::ListTableModel& m = *viewer.model();
        // Row 1 is the 0622 call; its AREA cell shows the register's name with "; " after it.
        EXPECT_EQ(m.displayText(1, m.fieldColumn("AREA")), "Nagy Bela; ");
        viewer.close();
    });
    ASSERT_TRUE(viewer.hotelshow());
    // Once the viewer has closed, both rows' OO in the store equal their OFFICIAL values.
    EXPECT_EQ(inList("named", "SELECT group_concat(OO, ',') FROM \"list.dbf\""), "H,M");
}

// The register's right guards what F9 writes, not only the window it shows after: a level without
// it changes neither the register nor the list's marks, is told why, and sees no register.
TEST_F(Viewer, F9WithoutTheRegisterRightWritesNothing)
{
    // Only the register's menu entry is forbidden at level 3; browsing stays allowed.
    menutest::forbidEntry(shared, "mnuNumbers");
    session.AccessLevel = 3;
    addCustomer("0600", true);
    savedList("kept",
              {Call("100", day, 1).withCalled("0600").withOfficial("H"),
               Call("100", day, 2).withCalled("0622").withOfficial("M")},
              info("E", 0, 2));
    // With OO = 'H' on both rows, only row 1 (OFFICIAL M) is marked, so F9 would have something to
    // write.
    listStore("kept").exec("UPDATE \"list.dbf\" SET OO = 'H'");
    // A snapshot of the register to compare with after F9; it must come out identical.
    const std::string registerBefore = one(site, "SELECT group_concat(TELSZAM || ':' || TIP, ',') FROM \"UGYFEL.DBF\"");
    klv::TableTransfer transfer(settings, nullptr);
    // No rights at all are granted, matching the level under test.
    TReporter2 viewer(settings, session, nullptr, reporterCount, std::nullopt);
    offerListCommands(viewer, settings, nullptr, std::nullopt, &transfer);
    viewer.ListPath = lst + klv::lists::listStoreFile("kept");
    bool registerShown = false;
    QTimer::singleShot(0, &viewer, [&] {
        viewer.NVSGrid->selectAll();
        // A register that opens is noted and closed; the watch ends with F9, so that it never
        // outlives this test.
        QTimer watch;
        // The timer polls every 10 ms. If a register did open, F9 would block in its modal loop;
        // the timer is what notices it and rejects it, so the test can go on.
        watch.setInterval(10);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal && modal->objectName() == "UgyfelParamSet") {
                registerShown = true;
                static_cast<QDialog*>(modal)->reject();
            }
        });
        watch.start();
        // Clearing first leaves only the messages F9 itself gives.
        notifier.clear();
        QTest::keyClick(viewer.NVSGrid, Qt::Key_F9);
        watch.stop();
        EXPECT_EQ(notifier.texts(),
                  std::vector<std::string>{"A jogosultsági szintje ezt nem engedi meg: Ügyfél számok"});
        viewer.close();
    });
    ASSERT_TRUE(viewer.hotelshow());
    EXPECT_FALSE(registerShown);
    EXPECT_EQ(one(site, "SELECT group_concat(TELSZAM || ':' || TIP, ',') FROM \"UGYFEL.DBF\""), registerBefore);
    // Both rows keep OO = 'H': no mark was written to the list.
    EXPECT_EQ(inList("kept", "SELECT group_concat(OO, ',') FROM \"list.dbf\""), "H,H");
}

TEST_F(Viewer, FilterAndMostExpensiveCalls)
{
    std::vector<Call> calls;
    for (int p = 1; p <= 100; ++p)
        calls.push_back(Call("100", day, p).withValue(p).withDur(p).withCalled(p == 7 ? "O'Brien" : "1"));
    // The summary rows: their totals are no calls' prices.
    calls.push_back(Call("", Date{}, -1).withValue(0.5));
    // These START -1 and -2 rows stand at the end of the list. 5050.5 equals 1 + ... + 100 = 5050
    // plus the other row's 0.5.
    calls.push_back(Call("", Date{}, -2).withValue(5050.5));
    savedList("prices", calls, info("E", 5050.5, 100));
    showList("prices", [&](TReporter2& v) {
        reporterCount = 1;  // the only viewer
        v.action("mnuTop")->trigger();
        // The top view keeps prices 100 down to 42: 100 - 42 + 1 = 59 rows. Neither summary row is
        // among them.
        ASSERT_EQ(v.model()->rowCount(), 59) << "from the 59th largest price up";
        EXPECT_EQ(v.model()->rows()->text(0, "N_VAL"), "100") << "dearest first";
        EXPECT_EQ(v.model()->rows()->text(58, "N_VAL"), "42");
        EXPECT_TRUE(v.action("mnuList")->isEnabled());
        v.action("mnuList")->trigger();
        // Back to the whole list: 100 calls and the 2 summary rows.
        EXPECT_EQ(v.model()->rowCount(), 102);

        // The dialog's conditions: a quote stays one value, seconds as numbers.
        klv::TSetRepFilt& f = *v.filterDialog();
        f.findChild<QLineEdit*>("CallEdit")->setText("O'Brien");
        // 00:01:30 is converted to seconds: 1 × 60 + 30 = 90, as the DUR<90 term below shows.
        f.findChild<QLineEdit*>("DurEdit")->setText("00:01:30");
        f.findChild<QComboBox*>("DurEditOp")->setCurrentIndex(2);
        f.findChild<QComboBox*>("TypComboOp")->setCurrentIndex(1);
        f.findChild<QComboBox*>("TypCombo")->setCurrentIndex(3);
        // Each combo has its own operator list: index 2 is ">" here, yet DurEditOp's index 2 gives
        // "<".
        EXPECT_EQ(f.findChild<QComboBox*>("DKEditOp")->itemText(2).toStdString(), ">");
        f.buildFilter();
        // The quote in O'Brien is doubled inside the literal, so the name stays a single value.
        EXPECT_EQ(f.FilterText(), "DUR<90 AND CALLED='O''Brien' AND OFFICIAL<>'M'");
        v.applyFilter(f);
        // Only call 7 passes: its 7 seconds are under 90 and it is the one O'Brien call.
        EXPECT_EQ(v.model()->rowCount(), 1);
        // Panel 2 shows the filtered row count and the filter action is checked while a filter
        // holds.
        EXPECT_EQ(v.statusPanel(2)->text().toStdString(), "Filt: 1");
        EXPECT_TRUE(v.action("mnuFilter")->isChecked());

        f.findChild<QPushButton*>("btnReset")->click();
        f.buildFilter();
        // After the reset no field has a value, so no condition is built; applying it shows all
        // 102 rows and blanks panel 2.
        EXPECT_EQ(f.FilterText(), "") << "with no value entered every row shows";
        v.applyFilter(f);
        EXPECT_EQ(v.model()->rowCount(), 102);
        EXPECT_TRUE(v.statusPanel(2)->text().isEmpty());
    });
}

TEST_F(Viewer, AFilterCountsCallsAndSumsThemWithoutTheGrandTotal)
{
    savedList("sums",
              {Call("1", day, 1).withValue(10), Call("1", day, 2).withValue(20), Call("1", day, 3).withValue(30),
               Call("2", day, 4).withValue(40), Call("", Date{}, -2).withValue(100)},
              info("E", 100, 4));
    showList("sums", [&](TReporter2& v) {
        // The lambda builds the filter in place and hands the dialog over by reference.
        v.applyFilter([&] {
            klv::TSetRepFilt& f = *v.filterDialog();
            f.findChild<QLineEdit*>("ValEdit")->setText("35");
            f.findChild<QComboBox*>("ValEditOp")->setCurrentIndex(2);  // <
            f.buildFilter();
            return std::ref(f);
        }());
        // Prices under 35 are 10, 20 and 30: three rows. The summary row worth 100 is neither
        // counted nor summed, so panel 3 starts with 60.00 Ft, not 160.00.
        EXPECT_EQ(v.model()->rowCount(), 3);
        EXPECT_EQ(v.statusPanel(2)->text().toStdString(), "Filt: 3");
        EXPECT_EQ(v.statusPanel(3)->text().toStdString(), "60.00 Ft ( 76.20 Ft )");
    });
}

TEST_F(Viewer, AProfileViewIsKeptWithTheSavedList)
{
    klv::Database sh(shared);
    // Moving the existing filter and view rows to profile 2 leaves the next profile created to
    // come out as id 3, as the assertion checks.
    sh.exec("UPDATE \"filter.db\" SET Prof_ID = 2");
    sh.exec("UPDATE \"view.db\" SET PROF_ID = 2");
    const int three = klv::lists::createDefaultProfile(sh, "Three");
    ASSERT_EQ(three, 3);
    klv::lists::ColumnView view = klv::lists::ColumnView::natural();
    // Index 1 is the date field, which the check below confirms by finding no DDATE.
    view.visible[1] = false;  // no date
    // Swapping positions 0 and 4 puts the field at index 4 first; the check below finds CALLED
    // there.
    std::swap(view.position[0], view.position[4]);
    klv::lists::writeColumnView(sh, three, view);
    // The list is saved with profile 2, so the viewer opens on it.
    savedList("kept", {Call("1", day, 1).withCalled("555")}, info("E", 0, 1, 2));
    showList("kept", [&](TReporter2& v) {
        // Profile 2, holding the moved rows, is named Default.
        EXPECT_EQ(v.cbProfil->currentText().toStdString(), "Default");
        v.cbProfil->setCurrentIndex(v.cbProfil->findText("Three"));
        // Changing the index alone is not relied on; the viewer's change handler is called
        // directly so it applies the view and records the profile on the list.
        v.cbProfilChange(v.cbProfil->currentIndex());
        const std::vector<std::string> shown = v.visibleFields();
        ASSERT_GE(shown.size(), 3u);
        EXPECT_EQ(shown[0], "CALLED");
        EXPECT_EQ(std::count(shown.begin(), shown.end(), "DDATE"), 0);
    });
    // Read once the viewer has closed: the saved list now carries profile 3.
    EXPECT_EQ(inList("kept", "SELECT PROF_ID FROM \"list.db\""), "3") << "the list remembers the profile";
}

TEST_F(Viewer, ADamagedListBringsTheMessageAndThePreviousListBack)
{
    savedList("good", {Call("1", day, 1)}, info("E", 0, 1));
    // A store whose list table is no list's, and a file that is no store at all.
    klv::Database::openFile(lst + "broken.lst.sqlite", true).exec("CREATE TABLE \"list.dbf\" (x INTEGER)");
    // 4096 bytes of 'x': a file that cannot be opened as a database at all.
    klv::writeFileAtomic(lst + "garbage.lst.sqlite", std::string(4096, 'x'));
    showList("good", [&](TReporter2& v) {
        for (const std::string damaged : {"broken.lst.sqlite", "garbage.lst.sqlite", "missing.lst.sqlite"}) {
            SCOPED_TRACE(damaged);
            // Replacing the chooser stands in for the open dialog and hands the viewer the damaged
            // path directly.
            v.chooseList = [&](const std::string&, const std::string&) {
                return std::optional(std::pair{lst + damaged, lst + damaged});
            };
            v.action("mnuOpen")->trigger();
            // After each failed open the message is given and the viewer still shows and holds the
            // good list.
            EXPECT_EQ(notifier.texts().back(), "Sérült állomány !");
            EXPECT_EQ(v.listTable(), "good.lst.sqlite");
            EXPECT_TRUE(v.listOpen());
        }
    });
    // The failed open of the missing file left no file behind.
    EXPECT_FALSE(klv::paths::fileExists(lst + "missing.lst.sqlite")) << "opening a list never makes one";
}

TEST_F(Viewer, SaveAsStaysInsideTheListFolder)
{
    // The report's work list in the site folder holds EXT 7, while the list shown holds EXT 1;
    // Save as must take the latter.
    CHKDB_GYUJTOK(site.c_str(), "gyujt2.dbf", true);
    klv::Database(site).exec("INSERT INTO \"gyujt2.dbf\" (EXT, START) VALUES ('7', 1)");
    savedList("shown", {Call("1", day, 1)}, info("E", 0, 1));
    showList("shown", [&](TReporter2& v) {
        // Refused names: one leading out of the list folder, one path into the site folder, and
        // SQLite's own schema table name.
        for (const std::string& bad : {std::string("../mellek"), site + "mellek.dbf", std::string("sqlite_master")}) {
            v.saveAs(bad);
            // The refusal text is checked as a prefix (position 0), since more follows it.
            EXPECT_EQ(notifier.texts().back().find("A lista neve nem megfelelő"), 0u) << bad;
        }
        // A full path inside the list folder with a .dbf ending is accepted and saved under the
        // name april.
        v.saveAs(lst + "april.dbf");
        EXPECT_TRUE(v.listOpen());
    });
    EXPECT_EQ(inList("april", "SELECT EXT FROM \"list.dbf\""), "1") << "the list shown, not the report's work list";
    // None of the refused names left a table with list fields in the site database.
    EXPECT_EQ(one(site, "SELECT COUNT(*) FROM sqlite_schema WHERE name LIKE 'mellek%' AND sql LIKE '%EXT%'"), "0");
}

// Save as on an open saved list saves that list whole: its rows, its information row and its
// units file. A list of the name given is replaced only after the user agreed to it, and the list
// shown saved as itself stays as it is.
TEST_F(Viewer, SaveAsSavesTheListShownWholeAndAsksBeforeReplacing)
{
    CHKDB_GYUJTOK(site.c_str(), "gyujt2.dbf", true);
    klv::Database(site).exec("INSERT INTO \"gyujt2.dbf\" (EXT, START) VALUES ('7', 1)");
    savedList("shown", {Call("1", day, 1).withValue(1), Call("2", day, 2).withValue(2), Call("3", day, 3).withValue(3)},
              info("E", 6, 3), "[1] Egy\r\n[2] Kettő\r\n");
    savedList("other", {Call("9", day, 1)}, info("C", 1, 1), "[9] Fővonal\r\n");
    // Sums a list up in one string: its rows in rowid order, its information row and its units
    // file's bytes, so one compare covers all three.
    const auto list = [&](const std::string& name) {
        return inList(name,
                      "SELECT group_concat(EXT || '/' || N_VAL, ' ') FROM (SELECT * FROM \"list.dbf\" ORDER BY "
                      "rowid)")
            + " | " + inList(name, "SELECT LT || ' ' || RS || ' ' || NE FROM \"list.db\"") + " | "
            + klv::readFileBytes(lst + name + ".txt").bytes;
    };
    const std::string shown = list("shown"), other = list("other");
    // Three rows of prices 1, 2 and 3: type E, 3 rows, total 6.
    ASSERT_EQ(shown, "1/1 2/2 3/3 | E 3 6 | [1] Egy\r\n[2] Kettő\r\n");
    const std::string question = "Már van „other” nevű mentett lista.\nLecseréli?";
    showList("shown", [&](TReporter2& v) {
        notifier.clear();
        v.saveAs("copy");
        EXPECT_TRUE(notifier.texts().empty()) << "a new name asks nothing";
        // The answer is queued before the call because the question is modal and saveAs waits on
        // it.
        notifier.queueButton(klv::MsgButton::No);
        v.saveAs("other");
        EXPECT_EQ(notifier.texts(), std::vector<std::string>{question});
        EXPECT_EQ(list("other"), other) << "No keeps the list there";
        notifier.queueButton(klv::MsgButton::Yes);
        // A full path with .dbf names the same list, other; after Yes it is replaced.
        v.saveAs(lst + "other.dbf");
        v.saveAs("shown");
        // Only two questions in all: the No and the Yes. Saving shown as shown asked nothing.
        EXPECT_EQ(notifier.texts(), (std::vector<std::string>{question, question})) << "saved as itself: no question";
        EXPECT_TRUE(v.listOpen());
        EXPECT_EQ(v.listTable(), "shown.lst.sqlite");
    });
    EXPECT_EQ(list("copy"), shown);
    EXPECT_EQ(list("other"), shown);
    EXPECT_EQ(list("shown"), shown);
}

TEST_F(Viewer, TheBrowserListsOnlyWholeLists)
{
    savedList("A", {Call("1", day, 1)}, info("E", 12.5, 1));
    // The empty units text leaves this list with no units file; the browser still lists it.
    savedList("H", {Call("1", day, 1)}, info("H", 2000, 1), "");
    savedList("B", {Call("1", day, 1)}, info("E", 1, 1));
    // Without the K_DIJ column B no longer counts as a whole list and is left out.
    listStore("B").exec("ALTER TABLE \"list.dbf\" DROP COLUMN K_DIJ");
    {
        // An information table without its list.
        klv::Database c = klv::Database::openFile(lst + "C.lst.sqlite", true);
        // C.lst.sqlite holds only an information table, with no list table beside it.
        klv::lists::writeListInfo(c, klv::lists::kListInfoTable, info("E", 1, 1));
    }
    // The browser gets no rights; the delete below depends on that.
    klv::TfrmBrowser browser(site, 0, session, std::nullopt);
    browser.show();
    ASSERT_TRUE(waitFor([&] { return browser.lvLists->topLevelItemCount() > 0; }));
    std::vector<std::string> names;
    for (int i = 0; i < browser.lvLists->topLevelItemCount(); ++i)
        names.push_back(browser.lvLists->topLevelItem(i)->text(0).toStdString());
    EXPECT_EQ(names, (std::vector<std::string>{"A", "H"}));
    EXPECT_EQ(browser.lvLists->topLevelItem(0)->text(3).toStdString(), "12.50 Ft");
    // Filter 7 leaves H alone of the two lists.
    browser.fillList(7);
    ASSERT_EQ(browser.lvLists->topLevelItemCount(), 1);
    EXPECT_EQ(browser.lvLists->topLevelItem(0)->text(0).toStdString(), "H");

    browser.fillList(0);
    // A first click sorts the total ascending: A's 12.50 before H's 2000. A second click reverses
    // it and the caption's sort mark follows.
    browser.headerClick(3);
    EXPECT_EQ(browser.lvLists->headerItem()->text(3).toStdString(), "Végösszeg (a-z)");
    EXPECT_EQ(browser.lvLists->topLevelItem(0)->text(0).toStdString(), "A");
    browser.headerClick(3);
    EXPECT_EQ(browser.lvLists->headerItem()->text(3).toStdString(), "Végösszeg (z-a)");
    EXPECT_EQ(browser.lvLists->topLevelItem(0)->text(0).toStdString(), "H");

    // A list without its units file shows the nine information lines and the error lines.
    browser.lvLists->setCurrentItem(browser.lvLists->topLevelItem(0));
    // 12 lines: the nine information lines and three lines for the units file that failed to open.
    ASSERT_EQ(browser.lbProp->count(), 12);
    EXPECT_EQ(browser.lbProp->item(0)->text().toStdString(), "Riport tipusa: Hotelszoba listája");
    EXPECT_EQ(browser.lbProp->item(9)->text().toStdString(), "Error opening file:");
    EXPECT_TRUE(browser.OKBtn->isEnabled());
    // Choosing a list sets the path the browser hands back when OK is pressed.
    EXPECT_EQ(browser.ListPath, lst + "H.lst.sqlite");

    // Without the right to delete, nothing goes.
    browser.sbDel->click();
    EXPECT_EQ(notifier.texts().back(), "Nincs joga listát törölni!");
    EXPECT_EQ(inList("H", "SELECT COUNT(*) FROM \"list.dbf\""), "1");
    browser.close();
}

// The browser shows its captions whole with no lists ("Kezdő -" once), and its lists' texts and
// a caption with its sort mark whole.
// The lists an earlier version left in the LST store move as the site opens, the move shown as
// it goes; the browser then lists them, a list moved under another name told by name.
TEST_F(Viewer, AnEarlierVersionsListsMoveWithTheirProgressShown)
{
    {
        // The store is closed at the end of the block, before the move opens it.
        klv::Database store(lst);
        for (const char* name : {"február", "március"})
            liststest::writeOldList(store, lst, name, "100", 2);
        // The slash in a/b cannot stand in a file name; this list is moved under another name, and
        // it has no units text.
        liststest::writeOldList(store, lst, "a/b", "101", 1, "");
    }
    QStringList seen;
    // The move is one blocking call; the zero-interval timer records the progress dialog's title
    // and label each time the event loop gets to run during it.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<QProgressDialog*>(w); p && p->objectName() == "frmListMove" && p->isVisible())
                seen << p->windowTitle() + ": " + p->labelText();
    });
    watch.start(0);
    klv::moveOldSavedLists(site, 0, nullptr);
    watch.stop();
    ASSERT_FALSE(seen.isEmpty()) << "the move is shown";
    // 1 / 3 is the first of the three old lists.
    EXPECT_TRUE(
        seen.contains("Mentett listák áthelyezése: A korábbi változat mentett listái saját tárolóba kerülnek: 1 / 3"))
        << seen.join("\n").toStdString();
    // After the move the user is told which lists got another name: a/b became a_b.
    EXPECT_EQ(notifier.texts().back(), "Más néven áthelyezett listák:\na/b -> a_b");

    klv::TfrmBrowser browser(site, 0, session, std::nullopt);
    browser.show();
    ASSERT_TRUE(waitFor([&] { return browser.lvLists->topLevelItemCount() == 3; }));
    std::vector<std::string> names;
    for (int i = 0; i < 3; ++i)
        names.push_back(browser.lvLists->topLevelItem(i)->text(0).toStdString());
    // The browser lists all three in name order, the renamed one first.
    EXPECT_EQ(names, (std::vector<std::string>{"a_b", "február", "március"}));
    browser.close();
}

TEST_F(Viewer, TheBrowserShowsItsCaptionsAndTextsWhole)
{
    klv::TfrmBrowser browser(site, 0, session, std::nullopt);
    browser.show();
    const QHeaderView& header = *browser.lvLists->header();
    EXPECT_EQ(browser.lvLists->topLevelItemCount(), 0);
    // An empty result means no caption is cut off.
    EXPECT_EQ(input::cutCaptions(header), std::vector<std::string>{}) << "no lists";

    savedList("Márciusi hívások", {Call("1", day, 1)}, info("H", 1234567.5, 1));
    // The list was saved after the browser opened, so it has to be read in again by hand before it
    // can show.
    browser.readLists();  // the lists are read when the browser opens
    browser.fillList(0);
    ASSERT_EQ(browser.lvLists->topLevelItemCount(), 1);
    EXPECT_EQ(input::cutCells(*browser.lvLists), std::vector<std::string>{});
    EXPECT_EQ(input::cutCaptions(header), std::vector<std::string>{});
    // Each column is sorted in turn, since a sort mark lengthens its caption and must still fit.
    for (int c = 0; c < 4; ++c) {
        browser.headerClick(c);
        EXPECT_EQ(input::cutCaptions(header), std::vector<std::string>{}) << "sorted by column " << c;
    }
    browser.close();
}

TEST_F(Viewer, TheBrowserDeletesAListAfterTheQuestion)
{
    savedList("A", {Call("1", day, 1)}, info("E", 1, 1));
    klv::TfrmBrowser browser(site, 0, session, klvtest::granted<klv::rights::LstDel>());
    browser.show();
    ASSERT_TRUE(waitFor([&] { return browser.lvLists->topLevelItemCount() == 1; }));
    browser.lvLists->setCurrentItem(browser.lvLists->topLevelItem(0));
    // No keeps the list and its file. The answer is queued before the click because the question
    // is modal.
    notifier.queueButton(klv::MsgButton::No);
    browser.sbDel->click();
    EXPECT_EQ(notifier.messages().back().text, "1 lista törlése. Biztosan törli?");
    EXPECT_TRUE(klv::paths::fileExists(lst + "A.lst.sqlite"));
    notifier.queueButton(klv::MsgButton::Yes);
    browser.sbDel->click();
    // Yes removes the store and its units file, empties the view and disables delete, as there is
    // nothing left to delete.
    EXPECT_FALSE(klv::paths::fileExists(lst + "A.lst.sqlite"));
    EXPECT_FALSE(klv::paths::fileExists(lst + "A.txt"));
    EXPECT_EQ(browser.lvLists->topLevelItemCount(), 0);
    EXPECT_FALSE(browser.sbDel->isEnabled());
}

TEST_F(Viewer, TheDeletionWindow)
{
    savedList("X", {Call("1", day, 1)}, info("E", 3, 1));
    savedList("NoUnits", {Call("1", day, 1)}, info("E", 3, 1), "");
    // An old-style table put into the list folder's own database, for the all-files mode to offer.
    klv::Database(lst).exec("CREATE TABLE \"kept.dbf\" (x INTEGER)");
    klv::TTalloDel window(site, shared, 0, session, klvtest::granted<klv::rights::LstDel>());
    window.show();
    ASSERT_TRUE(waitFor([&] { return window.lbFiles->count() > 0; }));
    // Both lists show, in name order, NoUnits first.
    ASSERT_EQ(window.lbFiles->count(), 2) << "a list without its units file is offered too, to be deleted";
    EXPECT_EQ(window.lbFiles->item(0)->text().toStdString(), "NoUnits.lst.sqlite");
    EXPECT_EQ(window.lbFiles->item(1)->text().toStdString(), "X.lst.sqlite");
    window.lbFiles->setCurrentRow(1);
    // Picking X shows its total, 3 from the information row as 3.00 Ft, and the last entry in the
    // shared log is the deletion window's.
    window.lbFilesClick();
    EXPECT_EQ(window.edTotal->text().toStdString(), "3.00 Ft");
    EXPECT_EQ(one(shared, "SELECT EVT FROM \"log.db\" ORDER BY rowid DESC LIMIT 1"), "Lst. állomány törlés");

    // In all-files mode the units files and old tables appear beside the stores, but the folder's
    // own database does not.
    window.rbAll->setChecked(true);
    QStringList all;
    for (int i = 0; i < window.lbFiles->count(); ++i)
        all << window.lbFiles->item(i)->text();
    EXPECT_TRUE(all.contains("NoUnits.lst.sqlite"));
    EXPECT_TRUE(all.contains("X.txt"));
    EXPECT_TRUE(all.contains("kept.dbf")) << "a table an earlier version's store still holds";
    EXPECT_FALSE(all.contains("kalvora.sqlite")) << "the folder's own store is never offered";

    // Back in lists mode, item 1 is X again.
    window.rbLists->setChecked(true);
    window.lbFiles->item(1)->setSelected(true);
    notifier.queueButton(klv::MsgButton::Yes);
    window.btnDelete->click();
    EXPECT_EQ(notifier.messages().back().text, "1 állomány törlése. Biztosan törli?");
    // Deleting a list removes its store and its units file; the other list and the old table stay.
    EXPECT_FALSE(klv::paths::fileExists(lst + "X.lst.sqlite"));
    EXPECT_FALSE(klv::paths::fileExists(lst + "X.txt"));
    EXPECT_TRUE(klv::paths::fileExists(lst + "NoUnits.lst.sqlite"));
    EXPECT_TRUE(klv::Database(lst).tableExists("kept.dbf"));

    ASSERT_EQ(window.lbFiles->count(), 1);
    window.lbFiles->item(0)->setSelected(true);
    notifier.queueButton(klv::MsgButton::Yes);
    window.btnDelete->click();
    // With no units file, the deletion still removes the store alone.
    EXPECT_FALSE(klv::paths::fileExists(lst + "NoUnits.lst.sqlite")) << "the list without its units file goes too";
    EXPECT_EQ(window.lbFiles->count(), 0);
    window.close();
}

TEST_F(Viewer, TheDeletionWindowRefusesWithoutTheRight)
{
    savedList("X", {Call("1", day, 1)}, info("E", 3, 1));
    // No rights are given; the message and the kept file below follow from that.
    klv::TTalloDel window(site, shared, 0, session, std::nullopt);
    window.show();
    ASSERT_TRUE(waitFor([&] { return window.lbFiles->count() == 1; }));
    window.lbFiles->item(0)->setSelected(true);
    window.btnDelete->click();
    EXPECT_EQ(notifier.texts().back(), "Nincs joga listát törölni!");
    EXPECT_TRUE(klv::paths::fileExists(lst + "X.lst.sqlite"));
    window.close();
}

// A level without the browse right sees a list that another command hands the viewer (a list of
// units just made, a hotel stay list), but chooses no other there: the open command is greyed,
// and used all the same (a control left enabled by mistake, its key) it tells the refusal, opens
// no browser and keeps the list; the browser itself refuses to open for that level.
TEST_F(Viewer, WithoutTheBrowseRightTheListStaysAndNoOtherIsChosen)
{
    forbidBrowsing();
    savedList("shown", {Call("100", day, 1)}, info("E", 5, 1));
    const std::string refusal = "A jogosultsági szintje ezt nem engedi meg: Listák tallózása";
    showList("shown", [&](TReporter2& v) {
        int browsed = 0;
        // The chooser only counts calls. It must stay at 0: no browser is shown by any of the
        // three uses.
        v.chooseList = [&](const std::string&, const std::string&) {
            ++browsed;
            return std::optional<std::pair<std::string, std::string>>();
        };
        EXPECT_FALSE(v.action("mnuOpen")->isEnabled());
        EXPECT_FALSE(v.action("btnOpen")->isEnabled());
        // Enabled by hand to use a command that is greyed.
        v.action("mnuOpen")->setEnabled(true);
        for (const auto& use : std::vector<std::function<void()>>{[&] { v.action("mnuOpen")->trigger(); },
                                                                  [&] { v.action("btnOpen")->trigger(); },
                                                                  [&] {
                                                                      // The shortcut goes to the active window, so the
                                                                      // viewer is made active first.
                                                                      QApplication::setActiveWindow(&v);
                                                                      QTest::keySequence(&v, QKeySequence("Ctrl+O"));
                                                                  }}) {
            notifier.clear();
            use();
            EXPECT_EQ(notifier.texts(), std::vector<std::string>{refusal});
            EXPECT_TRUE(v.isVisible());
            EXPECT_TRUE(v.listOpen());
            EXPECT_EQ(v.listTable(), "shown.lst.sqlite");
        }
        EXPECT_EQ(browsed, 0);
    });
    notifier.clear();
    // The deletion right is granted, yet the level without the browse right still keeps the
    // browser from opening.
    klv::TfrmBrowser browser(site, 0, session, klvtest::granted<klv::rights::LstDel>());
    EXPECT_EQ(browser.exec(), QDialog::Rejected);
    EXPECT_EQ(notifier.texts(), std::vector<std::string>{refusal});
}

// Pictures: the move of an earlier version's lists as it goes and what it tells of a list moved
// under another name, then the browser and the deletion window (both modes) on the lists moved.
TEST_F(Viewer, DISABLED_ScreenshotOfTheMoveOfEarlierLists)
{
    KLV_SCREENSHOTS_ONLY();
    klv::installMessageWindows();
    // Messages go to real windows here, so the rename notice shows as a dialog to picture.
    notifier.passToWindows(true);
    {
        klv::Database store(lst);
        // 400 lists keep the progress dialog up long enough to picture it once past 100.
        for (int i = 0; i < 400; ++i)
            liststest::writeOldList(store, lst, "[" + std::to_string(100 + i) + "]_Havi_2024-03-31_060000",
                                    std::to_string(100 + i), 3);
        // The slash makes this list move under another name, so the rename notice follows the
        // move.
        liststest::writeOldList(store, lst, "2024/03", "101", 1, "");
        // A table that is no list, left in the old store beside the lists.
        store.exec("CREATE TABLE \"export.dbf\" (x INTEGER)");
    }
    bool shown = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* p = qobject_cast<QProgressDialog*>(w);
            if (!shown && p && p->objectName() == "frmListMove" && p->isVisible() && p->value() > 100) {
                klv::testing::saveScreenshot(*p, "oldlists_move.png");
                shown = true;
            }
            // p is null for anything that is not a progress dialog, so only the modal notice is
            // pictured and accepted, which lets the move go on.
            if (auto* box = qobject_cast<QDialog*>(w); box && box->isVisible() && box->isModal() && !p) {
                klv::testing::saveScreenshot(*box, "oldlists_renamed.png");
                box->accept();
            }
        }
    });
    watch.start(0);
    klv::moveOldSavedLists(site, 0, nullptr);
    watch.stop();
    notifier.passToWindows(false);

    klv::TfrmBrowser browser(site, 0, session, klvtest::granted<klv::rights::LstDel>());
    browser.show();
    browser.lvLists->setCurrentItem(browser.lvLists->topLevelItem(0));
    browser.sbProp->setChecked(true);
    klv::testing::saveScreenshot(browser, "oldlists_browser.png");
    browser.close();
    klv::TTalloDel window(site, shared, 0, session, klvtest::granted<klv::rights::LstDel>());
    window.show();
    window.lbFiles->setCurrentRow(0);
    window.lbFilesClick();
    klv::testing::saveScreenshot(window, "oldlists_deletion_lists.png");
    window.rbAll->setChecked(true);
    klv::testing::saveScreenshot(window, "oldlists_deletion_allfiles.png");
    window.close();
}

// Pictures: the viewer of a level without the browse right, its file menu open with the open
// command greyed, and the refusal the command tells when it is used all the same.
// The deletion window offering a list whose units file is gone beside one that has its own, and a
// list whose name differs from another's only in case.
TEST_F(Viewer, DISABLED_ScreenshotOfTheDeletionWindowWithAStoreAlone)
{
    KLV_SCREENSHOTS_ONLY();
    savedList("Lista", {Call("1", day, 1)}, info("E", 3, 1));
    savedList("LISTA_2", {Call("2", day, 1)}, info("E", 7, 1), "");
    // Renaming LISTA_2's store to LISTA gives a list whose name differs from Lista only in case,
    // with no units file of its own.
    std::filesystem::rename(lst + "LISTA_2.lst.sqlite", lst + "LISTA.lst.sqlite");
    savedList("NoUnits", {Call("1", day, 1)}, info("E", 5, 1), "");
    klv::TTalloDel window(site, shared, 0, session, klvtest::granted<klv::rights::LstDel>());
    window.show();
    // Three entries: Lista, LISTA and NoUnits.
    ASSERT_TRUE(waitFor([&] { return window.lbFiles->count() == 3; }));
    window.lbFiles->setCurrentRow(1);
    window.lbFilesClick();
    klv::testing::saveScreenshot(window, "deletion_window_store_alone.png");
    window.close();
}

TEST_F(Viewer, DISABLED_ScreenshotWithoutTheBrowseRight)
{
    KLV_SCREENSHOTS_ONLY();
    forbidBrowsing();
    klv::installMessageWindows();
    notifier.passToWindows(true);
    savedList("shown", {Call("100", day, 1), Call("101", day, 2)}, info("E", 5, 2));
    showList("shown", [&](TReporter2& v) {
        QMenu* file = v.findChild<QMenu*>("mnuFile");
        file->popup(v.mapToGlobal(QPoint(10, 30)));
        klv::testing::saveScreenshot(v, "viewer_without_browse_right.png");
        klv::testing::saveScreenshot(*file, "viewer_without_browse_right_menu.png");
        file->hide();
        // The timer is set before the command because the refusal box is modal and trigger does
        // not return until it closes; the callback pictures the box and rejects it.
        QTimer::singleShot(200, &v, [] {
            if (auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                klv::testing::saveScreenshot(*box, "viewer_browse_refused.png");
                box->reject();
            }
        });
        v.action("mnuOpen")->setEnabled(true);
        v.action("mnuOpen")->trigger();
    });
}

TEST(FieldChooser, OrderVisibilityAndKeys)
{
    klv::TfrmSetField chooser(0);
    // Three fields; the date starts unchecked.
    chooser.FillList("Mellék", "EXT", true);
    chooser.FillList("Dátum", "DDATE", false);
    chooser.FillList("Start", "START", true);
    std::string field = "unchanged";
    // Rows -1 and 3 lie outside the three rows: both calls return false and leave field as it was.
    EXPECT_FALSE(chooser.GetChkList(-1, field));
    EXPECT_FALSE(chooser.GetChkList(3, field));
    EXPECT_EQ(field, "unchanged");
    auto* list = chooser.findChild<QListWidget*>("lbFields");
    list->setCurrentRow(2);
    // START moves from row 2 to row 0 in two steps; the order becomes START, EXT, DDATE.
    chooser.moveUp();
    chooser.moveUp();
    std::vector<std::string> order;
    for (int i = 0; i < 3; ++i) {
        chooser.GetChkList(i, field);
        order.push_back(field);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"START", "EXT", "DDATE"}));
    EXPECT_FALSE(chooser.findChild<QPushButton*>("btnUp")->isEnabled()) << "at the top";

    // Row 2 now holds DDATE, still unchecked.
    list->setCurrentRow(2);
    QTest::keyClick(list, Qt::Key_Space, Qt::ShiftModifier);
    EXPECT_FALSE(chooser.GetChkList(2, field)) << "Shift+Space does not toggle";
    QTest::keyClick(list, Qt::Key_Space);
    EXPECT_TRUE(chooser.GetChkList(2, field));
    // Unchecking all leaves row 0, START, unchecked too.
    chooser.showAll(false);
    EXPECT_FALSE(chooser.GetChkList(0, field));
}

TEST_F(Viewer, TheProfileManager)
{
    klv::Database sh(shared);
    // The one existing profile is now id 7, so the next one made gets 8.
    sh.exec("UPDATE \"filter.db\" SET Prof_ID = 7");
    sh.exec("UPDATE \"view.db\" SET PROF_ID = 7");
    klv::TfrmProfile manager(shared, 0);
    ASSERT_EQ(manager.lbProfiles->count(), 1);
    // An existing name enables Columns and disables New default; a new name reverses both, and New
    // clone is enabled with it.
    manager.edName->setText("Default");
    manager.edNameChange();
    EXPECT_TRUE(manager.btnColumns->isEnabled());
    EXPECT_FALSE(manager.btnNewDefault->isEnabled());
    manager.edName->setText("Monthly");
    manager.edNameChange();
    EXPECT_FALSE(manager.btnColumns->isEnabled());
    EXPECT_TRUE(manager.btnNewDefault->isEnabled());
    EXPECT_TRUE(manager.btnNewClone->isEnabled());
    manager.btnNewDefault->click();
    ASSERT_EQ(manager.lbProfiles->count(), 2);
    const auto made = klv::lists::findProfile(sh, "Monthly");
    ASSERT_TRUE(made);
    EXPECT_EQ(made->id, 8);
    const auto view = klv::lists::readColumnView(sh, 8);
    ASSERT_TRUE(view);
    // The new default profile's view is the natural one: field 16 is at position 16 and visible.
    EXPECT_EQ(view->position[16], 16);
    EXPECT_TRUE(view->visible[16]);

    manager.lbProfiles->setCurrentRow(1);
    // Selecting the new profile enables delete; deleting it leaves one profile and removes it from
    // the shared database.
    manager.lbProfilesClick();
    EXPECT_TRUE(manager.btnDelete->isEnabled());
    manager.btnDelete->click();
    EXPECT_EQ(manager.lbProfiles->count(), 1);
    EXPECT_FALSE(klv::lists::findProfile(sh, "Monthly"));
}

}  // namespace

LISTS_GUI_MAIN()
