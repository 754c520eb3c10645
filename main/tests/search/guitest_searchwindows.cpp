// The windows of the global search, the called-number statistics and the hotel rooms, driven as a
// user would: the list saved into any folder but never over a system table, stopping a search from its Cancel button,
// marking a number and removing it from the register only when confirmed, the export's overwrite
// question, and a stay's room kept until its deletion is confirmed. scripts/screenshots.sh saves
// the windows as pictures.
#include "main/tests/listwindowtesting.h"
#include "main/tests/printtesting.h"
#include "testsupport/gui/filedialog.h"
#include "testsupport/gui/screenshot.h"
#include "testsupport/gui/widgetinput.h"

#include "common/clock.h"
#include "main/core/lists/savedlists.h"
#include "main/ui/calledstats/calledwindow.h"
#include "main/ui/calledstats/trunkexclusiondialog.h"
#include "main/ui/hotel/hotelwindow.h"
#include "main/ui/search/globalsearchwindow.h"
#include "main/ui/statistics/listtransfer.h"
#include "platform/fs/filecontent.h"
#include "platform/gui/messagewindows.h"
#include "platform/gui/uilanguage.h"
#include "platform/ini/inifile.h"
#include "platform/words/language.h"
#include "testsupport/rights.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <tuple>

namespace {

using klv::Date;
using klv::MsgButton;
using liststest::Call;
using liststest::hms;

// Looks up a named child widget of the given type. A missing one records a failure that carries
// the name, but null is still returned, so the caller's next call through it ends the test instead
// of passing quietly.
template <class T>
T* child(QWidget& w, const char* name)
{
    T* c = w.findChild<T*>(name);
    EXPECT_NE(c, nullptr) << name;
    return c;
}

// The constructor adds one site row to SYS.DBF of the shared folder (Sys_ID 1, folder SITE1). Its
// name "Site one" is what the progress label shows later during a search.
class SearchWindows : public liststest::ListWindowTest {
protected:
    SearchWindows()
    {
        klv::Database db(shared);
        db.execute("INSERT INTO \"SYS.DBF\" (SysName, Dir, Sys_ID) VALUES ('Site one', 'SITE1', 1)");
    }

    // Sets the whole search period, from 00:00 of the first day to 23:59 of the last. Months and
    // times are combo indexes: the month goes in as month - 1, and index 23/59 is taken as the
    // hour/minute itself. For example, an end of 23:59 is kept as 23 * 60 + 59 = 1439 minutes, as
    // the first test reads back from Kalvora.ini.
    void period(klv::TGlobalForm& w, Date from, Date to)
    {
        child<QSpinBox>(w, "seStartYear")->setValue(from.year);
        child<QComboBox>(w, "cbStartMonth")->setCurrentIndex(from.month - 1);
        child<QSpinBox>(w, "seStartDay")->setValue(from.day);
        child<QComboBox>(w, "cbStartHour")->setCurrentIndex(0);
        child<QComboBox>(w, "cbStartMinute")->setCurrentIndex(0);
        child<QSpinBox>(w, "seEndYear")->setValue(to.year);
        child<QComboBox>(w, "cbEndMonth")->setCurrentIndex(to.month - 1);
        child<QSpinBox>(w, "seEndDay")->setValue(to.day);
        child<QComboBox>(w, "cbEndHour")->setCurrentIndex(23);
        child<QComboBox>(w, "cbEndMinute")->setCurrentIndex(59);
    }

    // Types one called number and presses the add button. Each call adds one entry to the list of
    // searched numbers.
    void number(klv::TGlobalForm& w, const char* text)
    {
        child<QLineEdit>(w, "edCalled")->setText(text);
        child<QPushButton>(w, "btnAddCalled")->click();
    }
};

TEST_F(SearchWindows, GlobalSearchSavesIntoAnyFolderButNotOverASystemTable)
{
    // Only the first call's number begins with 0630, so every saved list below has one row with a
    // net value of 12.
    addCall(Call("100", {2005, 3, 10}, hms(9, 0)).withCalled("06301234").withValue(12));
    addCall(Call("100", {2005, 3, 11}, hms(9, 0)).withCalled("0612").withValue(3));
    klv::TGlobalForm w(settings);
    w.show();
    period(w, {2005, 3, 1}, {2005, 3, 31});
    // Ok before any number is entered searches nothing and only gives the notice that no called
    // number was given.
    child<QPushButton>(w, "btnOk")->click();
    EXPECT_EQ(notifier.texts().back(), "Nincs \"hívott szám\" megadva.");
    number(w, "0630");

    // A system table of the shared folder is no target.
    w.chooseSaveName = [&] { return std::optional<std::string>(shared + "filter.db"); };
    // The chosen name is filter.db in the shared folder. The refusal is shown as a notice, and the
    // table keeps its own columns: it gains no EXT column from a list.
    child<QPushButton>(w, "btnOk")->click();
    EXPECT_EQ(notifier.texts().back(), "Ezen a néven nem menthető lista: " + shared + "filter.db");
    EXPECT_FALSE(klv::Database(shared).hasColumn("filter.db", "EXT"));
    EXPECT_TRUE(klv::lists::savedLists(lst).empty());

    // Another folder takes the list; it is not one of the site's saved lists.
    const std::string other = tmp.sub("exports");
    w.chooseSaveName = [&] { return std::optional<std::string>(other + "kint.dbf"); };
    child<QPushButton>(w, "btnOk")->click();
    // A folder outside the site gets its own saved list, which the site's LST folder does not
    // show.
    ASSERT_EQ(klv::lists::savedLists(other).size(), 1u);
    EXPECT_EQ(klv::lists::savedLists(other)[0].info.rs, 1);
    EXPECT_TRUE(klv::lists::savedLists(lst).empty());

    // Saving into the site's own list folder makes the list one of the site's saved lists, named
    // by the file's base name.
    w.chooseSaveName = [&] { return std::optional<std::string>(lst + "found.dbf"); };
    child<QPushButton>(w, "btnOk")->click();
    const auto saved = klv::lists::savedLists(lst);
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].name, "found");
    EXPECT_EQ(saved[0].info.rs, 1);
    EXPECT_DOUBLE_EQ(saved[0].info.ne, 12);
    // The period of the search is written to the program folder's Kalvora.ini. tmEnd is 1439
    // minutes for 23:59, and dtStart is the day number of the first day.
    klv::IniFile ini(bin + "Kalvora.ini");
    EXPECT_EQ(ini.readInteger("GLOBSRCH", "tmEnd"), 1439);
    EXPECT_EQ(ini.readInteger("GLOBSRCH", "dtStart"), (Date{2005, 3, 1}.dayNumber()));
    EXPECT_TRUE(w.isVisible());  // another search may follow
}

// A saved list of the folder (an extension list here) is replaced by a search only once the user
// agreed to it; No keeps it whole and searches nothing.
TEST_F(SearchWindows, GlobalSearchAsksBeforeReplacingASavedList)
{
    addCall(Call("100", {2005, 3, 10}, hms(9, 0)).withCalled("06301234").withValue(12));
    savedList("extlist", {Call("101", {2005, 3, 1}, 1), Call("101", {2005, 3, 2}, 1), Call("102", {2005, 3, 3}, 1)},
              liststest::marchListInfo("E", "[101] Anna", 30, 3));
    // Fingerprint of the saved list: the row count of list.dbf, its LT from list.db and the bytes
    // of its .txt, joined by spaces. Equal fingerprints before and after mean that No changed
    // nothing.
    const auto list = [&] {
        return inList("extlist", "SELECT COUNT(*) FROM \"list.dbf\"") + " "
            + inList("extlist", "SELECT LT FROM \"list.db\"") + " " + klv::readFileBytes(lst + "extlist.txt").bytes;
    };
    const std::string extensionList = list();
    klv::TGlobalForm w(settings);
    w.show();
    period(w, {2005, 3, 1}, {2005, 3, 31});
    number(w, "0630");
    w.chooseSaveName = [&] { return std::optional<std::string>(lst + "extlist.dbf"); };
    // Clearing first leaves only this attempt's messages in texts(). The queued No answers the
    // replace question.
    notifier.clear();
    notifier.queueButton(MsgButton::No);
    child<QPushButton>(w, "btnOk")->click();
    // Exactly one message: the question, with no further notice after No.
    EXPECT_EQ(notifier.texts(), std::vector<std::string>{"Már van „extlist” nevű mentett lista.\nLecseréli?"});
    EXPECT_EQ(list(), extensionList) << "the extension list stays whole";

    // After Yes, the list holds only the one dated row of extension 100. Its type becomes G, the
    // type global search lists carry.
    notifier.queueButton(MsgButton::Yes);
    child<QPushButton>(w, "btnOk")->click();
    EXPECT_EQ(inList("extlist", "SELECT COUNT(*) || ' ' || MAX(EXT) FROM \"list.dbf\" WHERE DDATE IS NOT NULL"),
              "1 100");
    EXPECT_EQ(inList("extlist", "SELECT LT FROM \"list.db\""), "G");
}

TEST_F(SearchWindows, CancelStopsARunningSearchAndCloses)
{
    // Only March has a table, so the January to March period searches one month table.
    addCall(Call("100", {2005, 3, 10}, hms(9, 0)).withCalled("06301234").withValue(12));
    klv::TGlobalForm w(settings);
    w.show();
    period(w, {2005, 1, 1}, {2005, 3, 31});
    number(w, "0630");
    // A list name is set so that cancelling, not a missing name, is what leaves the list unsaved.
    w.chooseSaveName = [&] { return std::optional<std::string>(lst + "found.dbf"); };
    // Cancel is pressed while the search handles its messages, the first time while it makes the
    // index of the month's numbers; the question is answered Yes.
    notifier.queueButton(MsgButton::Yes);
    QString shown;
    // A zero timer runs only once the event loop handles messages, which happens inside the search
    // that the click below starts. The label is read first, then Cancel is pressed there.
    QTimer::singleShot(0, &w, [&] {
        shown = child<QLabel>(w, "lblProgress")->text();
        child<QPushButton>(w, "btnCancel")->click();
    });
    // The click returns only after the search has stopped.
    child<QPushButton>(w, "btnOk")->click();
    EXPECT_EQ(shown, "Site one : TO050300.dbf (1/1)");
    // After a confirmed cancel the window is idle and closed as rejected, no list is saved, and
    // the confirm question was the last message.
    EXPECT_FALSE(w.busy());
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.result(), QDialog::Rejected);
    EXPECT_TRUE(klv::lists::savedLists(lst).empty());
    EXPECT_EQ(notifier.texts().back(), "Valóban megszakítja a gyűjtést ?");
    EXPECT_FALSE(klv::Database(site + "DAT/").indexExists("TO050300.dbf", "called"))
        << "stopped before the index was made";
}

TEST_F(SearchWindows, CalledNumbersMarkingAndExport)
{
    // One trunk, P1, which every call below uses, so the exclusion dialog has one port to move.
    addTrunk("P1", 2, "1");
    {
        klv::Database db(site);
        // Two calls go to one number, so the grid has two rows and the repeated number comes
        // first.
        for (const char* called : {"2345678", "2345678", "0630111"})
            db.execute("INSERT INTO \"gyujto.dbf\" (EXT, DDATE, START, DUR, CALLED, CO, N_VAL, OFFICIAL) VALUES "
                       "('100', '2005-03-10', 100, 60, :c, 'P1', 10, 'I')",
                       {{"c", std::string(called)}});
    }
    klv::Tfrm_called w(settings, klvtest::granted<klv::rights::Called>());
    w.show();
    ASSERT_EQ(w.rows().size(), 2u);
    EXPECT_EQ(w.rows()[0].called, "2345678");  // by count, descending
    auto* grid = child<QTableView>(w, "DBGrid1");
    // Column 0 is shown while the statistics are grouped. It is hidden once grouping is switched
    // off further down.
    EXPECT_FALSE(grid->isColumnHidden(0));

    // The first row is selected and the queued text answers the name prompt. Hiv then writes the
    // register entry: the register keeps the number as 12345678, with type 1 after the name.
    grid->selectRow(0);
    const std::string name = "Pizzéria és Kávéház a Sarkon K";  // as long as a register name gets
    notifier.queueText(name);
    child<QAction>(w, "Hiv")->trigger();
    EXPECT_EQ(one(site, "SELECT NEV || TIP FROM \"UGYFEL.DBF\" WHERE TELSZAM = '12345678'"), name + "1");
    // The current row still points at the marked number after the list is refreshed.
    EXPECT_EQ(w.rows()[static_cast<size_t>(w.currentRow())].called, "2345678");

    // Printed on portrait A4, its longest line whole on the paper.
    const std::string pdf = tmp.path() + "called.pdf";
    // Replaces the print dialog: the output is a PDF file on portrait A4, and returning true lets
    // printing go on.
    w.setUpPrinter = [&](QPrinter& p) {
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(QString::fromStdString(pdf));
        p.setPageSize(QPageSize(QPageSize::A4));
        p.setPageOrientation(QPageLayout::Portrait);
        return true;
    };
    child<QAction>(w, "mnuPrint")->trigger();
    const auto printed = printtest::pdfLines(pdf);
    // Some printed line must carry the number, its count "2 db" and the whole register name
    // together.
    EXPECT_TRUE(std::any_of(printed.begin(), printed.end(), [&](const std::string& l) {
        return l.find("2345678") != std::string::npos && l.find("2 db") != std::string::npos
            && l.find(name) != std::string::npos;
    })) << ::testing::PrintToString(printed);
    // A4 is 595.3 points wide, so every word must end at least 20 points before the right edge.
    for (const printtest::PdfWord& word : printtest::pdfWords(pdf))
        EXPECT_LE(word.xMax, 595.3 - 20) << word.text << " runs into the margin";

    // Taking the number out of the register is asked first.
    notifier.queueButton(MsgButton::No);
    child<QAction>(w, "Ism")->trigger();
    EXPECT_EQ(one(site, "SELECT COUNT(*) FROM \"UGYFEL.DBF\""), "1");
    notifier.queueButton(MsgButton::Yes);
    child<QAction>(w, "Ism")->trigger();
    EXPECT_EQ(one(site, "SELECT COUNT(*) FROM \"UGYFEL.DBF\""), "0");
    EXPECT_EQ(one(site, "SELECT group_concat(DISTINCT OFFICIAL) FROM \"gyujto.dbf\" WHERE CALLED = '2345678'"), "I");

    // Excluding every trunk leaves out every call; taking them back brings the calls back.
    const auto exclusion = [&](const char* button) {
        // The exclusion dialog is modal, so its handler is registered before the action opens it.
        // The handler presses the given button and then OK.
        liststest::whenModal("frm_callcofilt", [button](QWidget* d) {
            d->findChild<QPushButton*>(button)->click();
            d->findChild<QPushButton*>("btnOK")->click();
        });
        child<QAction>(w, "mnuCoFilt")->trigger();
    };
    // Excluding all trunks removes every row. btnExcAll takes them all back, and both rows return.
    exclusion("btnAddAll");
    EXPECT_TRUE(w.rows().empty());
    exclusion("btnExcAll");
    EXPECT_EQ(w.rows().size(), 2u);

    // Without grouping the unit columns go.
    child<QAction>(w, "mnuGroup")->trigger();
    // Switching grouping off hides column 0 and clears the grouped flag of the query.
    EXPECT_TRUE(grid->isColumnHidden(0));
    EXPECT_FALSE(w.query().grouped);

    // Export onto an existing file: the save dialog asks in the window's words; No leaves the
    // file alone and the dialog open (the person then gives up), Yes replaces it.
    const std::string path = tmp.path() + "called.csv";
    // An existing file with known content, so an overwrite is visible as a change in its bytes.
    std::ofstream(path) << "keep";
    // The scripted handlers answer the modal dialogs in the order they were queued.
    input::ModalScript dialogs;
    // The second, empty entry answers the save dialog that stays open after No, which ends the
    // export without writing.
    dialogs.then([&](QDialog* d) { input::answerSaveDialog(d, -1, {QString::fromStdString(path), QString()}); });
    notifier.queueButton(MsgButton::No);
    child<QAction>(w, "mnuExp")->trigger();
    EXPECT_EQ(notifier.texts().back(), " A file már létezik! Felülírja?");
    std::stringstream kept;
    kept << std::ifstream(path).rdbuf();
    EXPECT_EQ(kept.str(), "keep");
    dialogs.then([&](QDialog* d) { input::answerSaveDialog(d, -1, {QString::fromStdString(path)}); });
    notifier.queueButton(MsgButton::Yes);
    child<QAction>(w, "mnuExp")->trigger();
    // Both scripted answers were used, so no dialog waited for an answer that never came.
    EXPECT_EQ(dialogs.pending(), 0u);
    std::stringstream written;
    written << std::ifstream(path).rdbuf();
    // rfind(..., 0) == 0 is a prefix test. The file begins with the header line, CRLF, and then
    // the first row: the number marked T:, 0:02:00 for two 60-second calls, and 2 db.
    EXPECT_EQ(written.str().rfind("Szám;Tartam;Darab;Érték;Típus;Név\r\nT:2345678;0:02:00;2 db;", 0), 0u)
        << written.str();
}

TEST_F(SearchWindows, TheTrunkExclusionKeepsBothListsSorted)
{
    // The ports are added out of order (P3, P1, P2, P4), each followed by 45 and its own name. The
    // source list still shows them sorted.
    for (const char* port : {"P3", "P1", "P2", "P4"})
        addTrunk(port, 2, "1", 1, 0, std::string("45") + port);
    klv::Tfrm_called w(settings, klvtest::granted<klv::rights::Called>());
    w.show();
    klv::Tfrm_callcofilt& d = w.exclusionDialog();
    d.show();
    QListWidget* lines = d.lists().source();
    QListWidget* excluded = d.lists().chosen();
    const auto texts = [](const QListWidget* l) {
        QStringList out;
        for (int i = 0; i < l->count(); ++i)
            out << l->item(i)->text();
        return out;
    };
    EXPECT_EQ(texts(lines), (QStringList{"P1 | 45P1", "P2 | 45P2", "P3 | 45P3", "P4 | 45P4"}));
    // Moved one by one in another order, the excluded ports stand sorted; so do those taken back.
    for (int row : {3, 0, 1}) {
        lines->clearSelection();
        lines->item(row)->setSelected(true);
        QTest::mouseClick(child<QPushButton>(d, "btnAdd"), Qt::LeftButton);
    }
    EXPECT_EQ(texts(excluded), (QStringList{"P1 | 45P1", "P3 | 45P3", "P4 | 45P4"}));
    // Taking back excluded row 0 returns P1, and the source list becomes P1, P2.
    excluded->clearSelection();
    excluded->item(0)->setSelected(true);
    QTest::mouseClick(child<QPushButton>(d, "btnExc"), Qt::LeftButton);
    EXPECT_EQ(texts(lines), (QStringList{"P1 | 45P1", "P2 | 45P2"}));
    // excluded() gives the port codes only, without the text after the bar.
    EXPECT_EQ(d.excluded(), (std::vector<std::string>{"P3", "P4"}));
    // Rejecting closes the dialog without applying the exclusion.
    d.reject();
}

TEST_F(SearchWindows, HotelRoomsAndTheirStayList)
{
    CHKDB_HOTEL(site.c_str());
    {
        klv::Database db(site);
        // Extension 201 named Room, with 12 in its SAP field and valid far into the future. The
        // stay for room 12 below lists this extension's call.
        db.execute("INSERT INTO \"mellek.dbf\" (Mellek, Nev, SAP, Valid) VALUES ('201', 'Room', '12', '3000-01-01')");
    }
    addCall(Call("201", {2005, 3, 10}, hms(9, 0)).withCalled("0630").withValue(2));
    klv::THotelForm w(settings, klvtest::granted<klv::rights::Hotel>());
    w.show();
    child<QLineEdit>(w, "edRoom")->setText("12");
    EXPECT_TRUE(child<QPushButton>(w, "btnAddRoom")->isEnabled());
    child<QSpinBox>(w, "seInYear")->setValue(2005);
    child<QComboBox>(w, "cbInMonth")->setCurrentIndex(1);  // February: the day is kept within it
    child<QSpinBox>(w, "seInDay")->setValue(31);
    // Day 31 set while February 2005 is chosen is kept at 28.
    EXPECT_EQ(child<QSpinBox>(w, "seInDay")->value(), 28);
    // The stay runs from 9 to 11 March, so it covers the call of 10 March.
    child<QComboBox>(w, "cbInMonth")->setCurrentIndex(2);
    child<QSpinBox>(w, "seInDay")->setValue(9);
    child<QSpinBox>(w, "seOutYear")->setValue(2005);
    child<QComboBox>(w, "cbOutMonth")->setCurrentIndex(2);
    child<QSpinBox>(w, "seOutDay")->setValue(11);
    child<QPushButton>(w, "btnAddRoom")->click();
    ASSERT_EQ(w.stays().size(), 1u);
    EXPECT_EQ(one(site, "SELECT Szoba FROM \"hotel13.db\""), "12");

    // Deleting is asked first.
    EXPECT_TRUE(child<QPushButton>(w, "btnDelete")->isEnabled());
    // No to the delete question leaves the stay in hotel13.db.
    notifier.queueButton(MsgButton::No);
    child<QPushButton>(w, "btnDelete")->click();
    EXPECT_EQ(one(site, "SELECT COUNT(*) FROM \"hotel13.db\""), "1");

    // With the room chosen, the list button makes a list and closes the window. The file name
    // begins with the extension's name and the room, and the list holds the one call.
    input::clickRow(child<QListWidget>(w, "lbRooms"), 0);
    child<QPushButton>(w, "btnList")->click();
    EXPECT_TRUE(w.ListMade);
    EXPECT_EQ(w.ListFileName.substr(0, 8), "Room_12_");
    EXPECT_EQ(inList(*klv::lists::listOfStoreFile(w.ListFileName), "SELECT COUNT(*) FROM \"list.dbf\""), "1");
    EXPECT_FALSE(w.isVisible());
}

TEST_F(SearchWindows, TheArrowKeysChooseARoomAsAClickDoes)
{
    CHKDB_HOTEL(site.c_str());
    // Two stays. The second room checks in on the 15th, which the day field must show once the
    // arrow key reaches it.
    klv::Database(site).execute("INSERT INTO \"hotel13.db\" (Szoba, Check_In, Check_Out) VALUES "
                                "('101', '2005-03-08 14:00:00', '2005-03-12 10:00:00'), "
                                "('102', '2005-03-15 14:00:00', '2005-03-18 10:00:00')");
    klv::THotelForm w(settings, klvtest::granted<klv::rights::Hotel>());
    w.show();
    auto* rooms = child<QListWidget>(w, "lbRooms");
    input::clickRow(rooms, 0);
    EXPECT_EQ(child<QLineEdit>(w, "edRoom")->text(), "101");
    // Moving down with the key fills the room and check-in fields just as a click on the second
    // row does.
    QTest::keyClick(rooms, Qt::Key_Down);
    EXPECT_EQ(child<QLineEdit>(w, "edRoom")->text(), "102");
    EXPECT_EQ(child<QSpinBox>(w, "seInDay")->value(), 15);
}

// A stay's times read as a clock shows them: "18:09", the colon between the two fields.
TEST_F(SearchWindows, HotelTimesReadAsAClocksDo)
{
    CHKDB_HOTEL(site.c_str());
    klv::Database(site).execute("INSERT INTO \"hotel13.db\" (Szoba, Check_In, Check_Out) VALUES "
                                "('101', '2005-03-08 18:09:00', '2005-03-12 07:05:00')");
    klv::THotelForm w(settings, klvtest::granted<klv::rights::Hotel>());
    w.show();
    input::clickRow(child<QListWidget>(w, "lbRooms"), 0);
    // The hour and minute boxes of check-in and of check-out must each show two digits. The gap
    // between them may be at most the width of a colon plus 6 pixels.
    for (const auto& [prefix, hour, minute] : {std::tuple{"In", "18", "09"}, std::tuple{"Out", "07", "05"}}) {
        auto* h = child<QSpinBox>(w, (std::string("se") + prefix + "Hour").c_str());
        auto* m = child<QSpinBox>(w, (std::string("se") + prefix + "Minute").c_str());
        EXPECT_EQ(h->text().toStdString(), hour) << prefix;
        EXPECT_EQ(m->text().toStdString(), minute) << prefix;
        const int gap = m->geometry().left() - h->geometry().right();
        EXPECT_LE(gap, h->fontMetrics().horizontalAdvance(":") + 6) << prefix << ": the minute stands apart";
    }
}

// Pictures for a person to look at, not a test: scripts/screenshots.sh runs it.
TEST_F(SearchWindows, DISABLED_Screenshot)
{
    KLV_SCREENSHOTS_ONLY();
    // A fixed clock keeps the windows' dates the same on every run. It is released again at the
    // end.
    klv::Clock::setNow(klv::DateTime{{2005, 3, 10}, klv::Time::fromHms(12, 0, 0)});
    addTrunk("T01", 1, "1", 1, 0, "4561100");
    addTrunk("T02", 2, "", 1, 0, "4561200");
    CHKDB_HOTEL(site.c_str());
    {
        klv::Database db(site);
        db.execute("INSERT INTO \"CSOPORT.DBF\" (Kod, Nev, Parent) VALUES ('K1', 'Értékesítés', '------')");
        const char* names[] = {"Kovács Anna", "Nagy Péter", "Szabó Éva"};
        for (int i = 0; i < 3; ++i)
            db.execute("INSERT INTO \"mellek.dbf\" (Mellek, Nev, Valid, SAP) VALUES (:m, :n, '3000-01-01', :s)",
                       {{"m", std::to_string(201 + i)}, {"n", names[i]}, {"s", std::to_string(101 + i)}});
        const char* numbers[] = {"2345678", "06301234567", "0612345678", "3456789", "0049301234"};
        // Forty calls cycle over three extensions (201 + n % 3) and five numbers (n % 5) and
        // alternate between two trunks. Durations are 30 + 17n seconds and values 12.5 + n.
        for (int n = 0; n < 40; ++n)
            db.execute("INSERT INTO \"gyujto.dbf\" (EXT, DDATE, START, DUR, CALLED, CO, N_VAL, EXTCLASS, OFFICIAL) "
                       "VALUES (:e, '2005-03-10', 100, :d, :c, :co, :v, 'K1', 'I')",
                       {{"e", std::to_string(201 + n % 3)},
                        {"d", 30 + n * 17},
                        {"c", std::string(numbers[n % 5])},
                        {"co", std::string(n % 2 ? "T01" : "T02")},
                        {"v", 12.5 + n}});
        db.execute("INSERT INTO \"UGYFEL.DBF\" (TELSZAM, NEV, TIP) VALUES ('06301234567', 'Mobil szolgáltató', 1)");
        db.execute("INSERT INTO \"hotel13.db\" (Szoba, Check_In, Check_Out) VALUES ('101', '2005-03-08 14:00:00', "
                   "'2005-03-12 10:00:00'), ('102', '2005-03-15 14:00:00', '2005-03-18 10:00:00'), ('103', "
                   "'2005-03-01 14:00:00', '2005-03-03 10:00:00')");
    }

    klv::TGlobalForm global(settings);
    global.show();
    for (const char* n : {"0630", "0612345"}) {
        global.findChild<QLineEdit*>("edCalled")->setText(n);
        global.findChild<QPushButton*>("btnAddCalled")->click();
    }
    // Index 1 and index 2 of the tab pages are photographed in turn.
    global.findChild<QTabWidget*>("PageControl1")->setCurrentIndex(1);
    klv::testing::saveScreenshot(global, "globalsearch-numbers.png");
    global.findChild<QTabWidget*>("PageControl1")->setCurrentIndex(2);
    klv::testing::saveScreenshot(global, "globalsearch-period.png");
    // The first search of the month makes the index of its numbers first.
    addCall(Call("201", {2005, 3, 10}, hms(9, 0)).withCalled("06301234567").withValue(12));
    global.chooseSaveName = [&] { return std::optional<std::string>(lst + "kereses.dbf"); };
    // The picture is taken from inside the search, while it makes the month's index.
    QTimer::singleShot(0, &global, [&] { klv::testing::saveScreenshot(global, "globalsearch-indexing.png"); });
    global.findChild<QPushButton*>("btnOk")->click();
    // Saved under that name again: the question before the list is replaced, answered No.
    klv::installMessageWindows();
    notifier.passToWindows(true);
    {
        input::ModalScript boxes;
        boxes.then([](QDialog* box) {
            klv::testing::saveScreenshot(*box, "globalsearch-replacelist.png");
            box->reject();
        });
        global.findChild<QPushButton*>("btnOk")->click();
    }
    // Messages go back to the notifier so that later windows do not open real dialogs.
    notifier.passToWindows(false);

    klv::Tfrm_called called(settings, klvtest::granted<klv::rights::Called>());
    called.show();
    klv::testing::saveScreenshot(called, "callednumbers.png");
    called.exclusionDialog().show();
    klv::testing::saveScreenshot(called.exclusionDialog(), "trunkexclusion.png");
    called.exclusionDialog().hide();

    klv::setUiLanguage(klv::kHungarian);  // the month names of the program's language
    klv::THotelForm hotel(settings, klvtest::granted<klv::rights::Hotel>());
    hotel.show();
    // Row 1 is chosen by a click, so the stay's fields are filled in the picture.
    input::clickRow(hotel.findChild<QListWidget*>("lbRooms"), 1);
    klv::testing::saveScreenshot(hotel, "hotel.png");
    klv::Clock::setNow(std::nullopt);
}

}  // namespace

LISTS_GUI_MAIN()
