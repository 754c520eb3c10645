// The mobile windows as their users work them: both bill imports with their file and year
// questions and an error, the device register's edits, and the mobile list with its totals,
// export, print and deletion of the shown device's period.

#include "main/tests/mobile/mobilewindowtesting.h"
#include "main/tests/printtesting.h"

#include "testsupport/gui/cuttexts.h"
#include "testsupport/gui/screenshot.h"
#include "testsupport/gui/widgetinput.h"

#include "main/ui/mobile/deviceregisterwindow.h"
#include "main/ui/mobile/mobilelistwindow.h"
#include "main/ui/mobile/pannonimportwindow.h"
#include "main/ui/mobile/tmobilimportwindow.h"
#include "testsupport/fixedclock.h"
#include "testsupport/python.h"
#include "testsupport/rights.h"
#include "testsupport/tablerows.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPdfWriter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTableWidget>
#include <QTest>

#include <filesystem>

using namespace klv;
using mobiletest::at;

namespace {

// An empty fixture that names these tests; `settings`, `notifier`, `site`, `tmp`, `bills`,
// `writeBill`, `runImport`, `filed`, `devices` and the `extension`, `pin`, `device` and `item`
// helpers used below all come from the `mobiletest::MobileWindowTest` base.
class MobileWindows : public mobiletest::MobileWindowTest {};

// Builds one tab-separated bill line of 23 fields, ending in CRLF. The device goes in field 2, the
// time without a year in field 5 (as "11. 02. 10:00:00"), and the net amount with a decimal comma
// in field 22. Fields 4, 8, 9, 11 and 21 get fixed texts and every other field stays empty.
std::string tmLine(const std::string& device, const std::string& time, const std::string& net)
{
    std::vector<std::string> c(23);
    c[2] = device;
    c[4] = "Hang";
    c[5] = time;
    c[8] = "1:00";
    c[9] = "p:mp";
    c[11] = "06301234567";
    c[21] = "Hívás";
    c[22] = net;
    std::string line;
    // The separator goes before every field but the first, so 23 fields give 22 tabs.
    for (size_t i = 0; i < c.size(); ++i)
        line += (i ? "\t" : "") + c[i];
    return line + "\r\n";
}

}  // namespace

// The bill times carry no year, so the window asks for one. It proposes the clock's year and files
// both lines with the answered year.
TEST_F(MobileWindows, TheFirstOperatorsBillIsImportedInTheYearGiven)
{
    // The prompt's default "2026" checked below comes from this fixed clock, not from the bill.
    klv::testing::FixedClock clock(at(2026, 12, 14, 10, 0));
    const std::string path = writeBill(
        "bill.txt", tmLine("30 111 1111", "11. 02. 10:00:00", "12,5") + tmLine("30 111 1111", "11. 03. 10:00:00", "1"));
    TfrmTMobilImp window(settings, klvtest::granted<klv::rights::Imp>());
    QString startFolder;
    window.chooseFile = [&](const QString& folder) {
        startFolder = folder;
        return QString::fromStdString(path);
    };
    // The queued text answers the year prompt in place of a dialog, so "2025" overrides the
    // proposed "2026".
    notifier.queueText("2025");
    EXPECT_EQ(runImport(window), QDialog::Accepted);
    EXPECT_EQ(startFolder.toStdString(), tmp.path());  // the program folder without its "bin"
    ASSERT_EQ(notifier.prompts().size(), 1u);
    EXPECT_EQ(notifier.prompts()[0].caption, "Évszám");
    EXPECT_EQ(notifier.prompts()[0].defaultValue, "2026");
    EXPECT_EQ(window.result().inserted, 2);
    EXPECT_EQ(window.lblFile->text(), "bill.txt");
    EXPECT_EQ(window.lblDevice->text(), "30 111 1111");
    // The date label shows the last line read: "11. 03. 10:00:00" with the year 2025, cut to the
    // hour.
    EXPECT_EQ(window.lblDate->text(), "2025.11.03 10");
    EXPECT_EQ(window.ProgressBar->value(), 100);
    EXPECT_EQ(window.lblResult->text(), "2 tétel felvéve, 0 már megvolt, 0 sor elutasítva, 0 szöveg rövidítve.");
    // With no refused or cut lines, the result list stays hidden.
    EXPECT_FALSE(window.lbResult->isVisibleTo(&window));
    ASSERT_EQ(filed().size(), 2u);
    // The first line "11. 02. 10:00:00" plus the answered year gives 2025-11-02 10:00.
    EXPECT_EQ(filed()[0].time, at(2025, 11, 2, 10, 0));

    // No file chosen: nothing happens.
    TfrmTMobilImp none(settings, klvtest::granted<klv::rights::Imp>());
    // An empty path stands for a cancelled file choice, which rejects the dialog before any
    // prompt.
    none.chooseFile = [](const QString&) { return QString(); };
    EXPECT_EQ(runImport(none), QDialog::Rejected);
    EXPECT_TRUE(notifier.pendingTexts() == 0);
}

// The second operator's lines carry a full date (20240301), so no year is asked. A second import
// that fails partway reports the error and removes its `_pgsm` work files from the bills folder.
TEST_F(MobileWindows, TheSecondOperatorsBillShowsAnErrorAndLeavesNoWorkFiles)
{
    const std::string path = writeBill("p.txt",
                                       "VINI##\r\n[UOM]\r\nS=mp\r\nVEND##\r\n"
                                       "301,20240301,080000,2,1,1,HU,x,1,P,S\r\n");
    TfrmPGSMImp window(settings, klvtest::granted<klv::rights::Imp>());
    window.chooseFile = [&](const QString&) { return QString::fromStdString(path); };
    EXPECT_EQ(runImport(window), QDialog::Accepted);
    EXPECT_TRUE(notifier.prompts().empty());  // no year asked
    ASSERT_EQ(filed().size(), 1u);
    EXPECT_EQ(filed()[0].quantity, "0:02");

    // Dropping this table makes the next import fail after it has started, which is the case that
    // must still clean up.
    Database(site).exec("DROP TABLE \"TESZKOZ.DB\"");
    // The same name is written again, so `path` still points at the new content.
    writeBill("p.txt", "VINI##\r\nVEND##\r\n302,20240301,080000,2,1,1,HU,x,1,P,S\r\n");
    TfrmPGSMImp failing(settings, klvtest::granted<klv::rights::Imp>());
    failing.chooseFile = [&](const QString&) { return QString::fromStdString(path); };
    EXPECT_EQ(runImport(failing), QDialog::Accepted);
    ASSERT_EQ(notifier.texts().size(), 1u);
    EXPECT_NE(notifier.texts()[0].find("TESZKOZ.DB"), std::string::npos) << notifier.texts()[0];
    EXPECT_FALSE(std::filesystem::exists(bills + "_pgsm.ini"));
    EXPECT_FALSE(std::filesystem::exists(bills + "_pgsm.txt"));
}

// At its end the import window says what it did: items filed, items there already, the lines
// refused with why and the texts cut; it stays until "Bezárás".
TEST_F(MobileWindows, TheImportSaysAtItsEndWhatItFiledAndWhichLinesItRefused)
{
    const std::string header = "VINI##\r\n[PRODUCTS]\r\n" + std::string(60, 'P') + "=102\r\nVEND##\r\n";
    const std::string first = "36205550202,20261201,080000,60,0612345678,42.50,HU,x,101,P,S\r\n";
    const std::string path = writeBill("p.txt", header + first);
    TfrmPGSMImp once(settings, klvtest::granted<klv::rights::Imp>());
    once.chooseFile = [&](const QString&) { return QString::fromStdString(path); };
    runImport(once);

    writeBill("p.txt",
              header + first + "36205550202,20261201,080004,60\r\n"
                  + "36205550202,20261201,080008,60,0612345678,12,5,HU,x,101,P,S\r\n"
                  + "36205550202,20261201,080012,60,0612345678,1 234.50,HU,x,102,P,S\r\n");
    TfrmPGSMImp window(settings, klvtest::granted<klv::rights::Imp>());
    window.chooseFile = [&](const QString&) { return QString::fromStdString(path); };
    QStringList shown;
    QString button;
    // The callback runs while the finished window is still open, so it can read the button caption
    // and the refused-line list before "Bezárás" closes it.
    EXPECT_EQ(runImport(window,
                        [&] {
                            button = window.btnCancel->text();
                            for (int i = 0; i < window.lbResult->count(); ++i)
                                shown << window.lbResult->item(i)->text();
                        }),
              QDialog::Accepted);
    EXPECT_EQ(button, "Bezárás");
    EXPECT_EQ(window.lblResult->text(), "1 tétel felvéve, 1 már megvolt, 2 sor elutasítva, 1 szöveg rövidítve.");
    EXPECT_EQ(shown,
              (QStringList{"6. sor elutasítva: hiányos sor: 4 mező a 11 helyett",
                           "7. sor elutasítva: több mező (12), mint a számla formátumában (11)",
                           "8. sor: szolgáltatás 50 karakterre rövidítve (…)"}));
    EXPECT_TRUE(notifier.texts().empty());
    ASSERT_EQ(filed().size(), 2u);
    EXPECT_EQ(filed()[1].service, std::string(49, 'P') + "…");
}

// An import that can file nothing says why under its counts, in lines the window has room for.
TEST_F(MobileWindows, TheImportSaysWhyItFiledNothing)
{
    // A single line without a year; the answer "abc" below leaves no year, so nothing can be dated
    // or filed.
    const std::string path = writeBill("bill.txt", tmLine("30 111 1111", "11. 02. 10:00:00", "12,5"));
    TfrmTMobilImp window(settings, klvtest::granted<klv::rights::Imp>());
    window.chooseFile = [&](const QString&) { return QString::fromStdString(path); };
    notifier.queueText("abc");
    // Read while the window is open: the label's height must be at least what its text needs at
    // its width, or the second sentence would be clipped.
    int room = 0, needed = 0;
    EXPECT_EQ(runImport(window,
                        [&] {
                            room = window.lblResult->height();
                            needed = window.lblResult->heightForWidth(window.lblResult->width());
                        }),
              QDialog::Accepted);
    EXPECT_GE(room, needed);
    EXPECT_EQ(window.lblResult->text(),
              "0 tétel felvéve, 0 már megvolt, 0 sor elutasítva, 0 szöveg rövidítve. "
              "Hibás évszám: \"abc\", a tételek dátuma nem állapítható meg.");
    EXPECT_TRUE(filed().empty());
}

// Sets up one device owned by extension 100 and one owned by a deleted PIN. A third number appears
// only on a bill, so the register starts with 2 devices and gains the billed one on refresh.
TEST_F(MobileWindows, TheDeviceRegisterAssignsOwnersAndRegistersTheBillsDevices)
{
    extension("100", "Kiss Anna");
    pin("9001", "Projekt");
    device("30 111 1111", "100");
    device("30 222 2222", "9999", true);  // a PIN code deleted since
    item("30 333 3333", at(2026, 5, 2, 10, 0), "1", 1);

    TfrmMobEszkoz window(settings, klvtest::granted<klv::rights::MobEszk>());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_EQ(window.lbEszkoz->count(), 2);
    // With no device chosen, neither "new" nor "modify" is offered.
    EXPECT_FALSE(window.btnNew->isEnabled());
    EXPECT_FALSE(window.btnModif->isEnabled());

    // Row 1 is "30 222 2222", whose PIN owner 9999 no longer exists.
    input::clickRow(window.lbEszkoz, 1);
    EXPECT_TRUE(window.rbPin->isChecked());
    EXPECT_EQ(window.cbTulaj->currentIndex(), 0);  // the owner is gone: "--- Nincs ---"
    EXPECT_EQ(window.edHivoszam->text(), "30 222 2222");
    EXPECT_TRUE(window.btnDelete->isEnabled());
    // The arrow keys choose a device as a click does.
    QTest::keyClick(window.lbEszkoz, Qt::Key_Up);
    EXPECT_EQ(window.edHivoszam->text(), "30 111 1111");
    EXPECT_TRUE(window.rbExtension->isChecked());
    QTest::keyClick(window.lbEszkoz, Qt::Key_Down);
    EXPECT_EQ(window.edHivoszam->text(), "30 222 2222");
    EXPECT_TRUE(window.rbPin->isChecked());

    // Switching the owner kind clears the owner; the change stores an empty owner.
    window.rbExtension->click();
    EXPECT_EQ(window.cbTulaj->currentIndex(), -1);
    window.chkSzamlaz->setChecked(false);
    window.btnModif->click();
    // A device row reads number, owner, "M" and the invoicing flag. The unchecked box stores an
    // empty flag, and the checked one at the new device stores "I".
    EXPECT_EQ(devices()[1], (std::vector<std::string>{"30 222 2222", "", "M", ""}));

    // A new number: "Új" is available only while the number is not in the list.
    window.edHivoszam->setText(" 30 111 1111 ");
    EXPECT_FALSE(window.btnNew->isEnabled());
    window.edHivoszam->setText("30 444 4444");
    ASSERT_TRUE(window.btnNew->isEnabled());
    // Index 1 is the first real owner after "--- Nincs ---", here extension "100".
    window.cbTulaj->setCurrentIndex(1);
    window.chkSzamlaz->setChecked(true);
    window.btnNew->click();
    EXPECT_EQ(devices().back(), (std::vector<std::string>{"30 444 4444", "100", "M", "I"}));

    // Deleting row 0 removes "30 111 1111" and leaves 2 of the 3 devices.
    input::clickRow(window.lbEszkoz, 0);
    window.btnDelete->click();
    EXPECT_EQ(window.lbEszkoz->count(), 2);
    EXPECT_EQ(devices().size(), 2u);

    // Refresh registers the billed "30 333 3333" with the "--- Nincs ---" owner and the "I" flag.
    // Sorted by number, it lands between the other two.
    window.mnuRefresh->trigger();
    EXPECT_EQ(window.lbEszkoz->count(), 3);
    EXPECT_EQ(devices().back(), (std::vector<std::string>{"30 444 4444", "100", "M", "I"}));
    EXPECT_EQ(devices()[1], (std::vector<std::string>{"30 333 3333", "--- Nincs ---", "M", "I"}));
}

// The clock on 2026-05-20 proposes the whole of May. The first device's two items give 2 rows and
// 10.5 + 20 = 30.50.
TEST_F(MobileWindows, TheMobileListShowsExportsPrintsAndDeletesTheShownDevicesPeriod)
{
    extension("100", "Kiss Anna");
    device("30 111 1111", "100");
    device("30 222 2222", "");
    item("30 111 1111", at(2026, 5, 2, 10, 0), "06301234567", 10.5);
    item("30 111 1111", at(2026, 5, 3, 10, 0), "06301234567", 20, "Adat & net");
    item("30 222 2222", at(2026, 5, 3, 10, 0), "06301234567", 7);
    klv::testing::FixedClock clock(at(2026, 5, 20, 10, 0));

    TfrmMobList window(settings, klvtest::granted<klv::rights::Outgo>());
    window.show();
    ASSERT_EQ(window.cbMobils->count(), 2);
    EXPECT_EQ(window.cbMobils->itemData(0, Qt::UserRole).toString(), "Kiss Anna");
    EXPECT_EQ(window.edStart->text(), "2026.05.01 00:00");
    EXPECT_EQ(window.edEnd->text(), "2026.05.31 23:59");
    EXPECT_EQ(window.grdMobList->rowCount(), 2);
    EXPECT_EQ(window.lblCount->text(), "Darabszám: 2");
    EXPECT_EQ(window.lblSum->text(), "Mindösszesen: 30.50 Ft");

    // Tab 6 groups the items by service, so the 2 items with different services still give 2 rows,
    // with 3 order choices.
    window.tcMobList->setCurrentIndex(6);
    EXPECT_EQ(window.grdMobList->rowCount(), 2);
    EXPECT_EQ(window.cbOrder->count(), 3);
    // Ordered by the net amount (the third choice, picked with the arrow keys), then descending.
    input::chooseRow(window.cbOrder, 2);
    EXPECT_EQ(window.grdMobList->item(0, 0)->text(), "Hívás");
    window.rbDescending->click();
    EXPECT_EQ(window.grdMobList->item(0, 0)->text(), "Adat & net");

    std::string proposed;
    // The export callback records the proposed file name, built from the device, the tab's subject
    // and the period as yyyyMMddhhmmss. It answers with a path without an extension, and the
    // choice 2 here leads to the `.csv` file checked below.
    window.chooseExportFile = [&](const QString& name) {
        proposed = name.toStdString();
        return std::pair<QString, int>(QString::fromStdString(bills + "lista"), 2);
    };
    window.mnuExport->trigger();
    EXPECT_EQ(proposed, "30 111 1111 Szolgáltatások_20260501000000_20260531235900");
    // Semicolon separated with CRLF lines, texts quoted, numbers with a decimal point, in the
    // descending order chosen above.
    EXPECT_EQ(klv::testing::readFile(bills + "lista.csv"),
              "Szolgáltatás;Darab;Nettó összeg\r\n\"Adat & net\";1;20\r\n"
              "\"Hívás\";1;10.5\r\n");

    const std::string pdf = bills + "lista.pdf";
    // The print goes to a PDF file, and its text is read back through Python running `pdftotext`.
    window.choosePrinter = [&] { return std::make_unique<QPdfWriter>(QString::fromStdString(pdf)); };
    window.Nyomtats1->trigger();
    const auto text = klv::testing::runPython("import subprocess, sys\n"
                                              "print(subprocess.run(['pdftotext', sys.argv[1], '-'], "
                                              "capture_output=True, text=True).stdout)\n",
                                              {pdf});
    EXPECT_NE(text.output.find("Kalvora mobil riport"), std::string::npos) << text.output;
    EXPECT_NE(text.output.find("Adat & net"), std::string::npos) << text.output;

    // Deleting while a device is shown: asked first, and only that device's items go.
    notifier.queueButton(MsgButton::Cancel);
    window.mnuDelCalls->trigger();
    EXPECT_EQ(filed().size(), 3u);
    notifier.queueButton(MsgButton::Ok);
    window.mnuDelCalls->trigger();
    ASSERT_EQ(filed().size(), 1u);
    EXPECT_EQ(filed()[0].device, "30 222 2222");
    EXPECT_NE(notifier.texts().back().find("30 111 1111"), std::string::npos);
    EXPECT_EQ(window.lblCount->text(), "Darabszám: 0");

    // A period that does not read.
    window.edStart->setText("2026.13.01 00:00");
    window.btnExecute->click();
    EXPECT_EQ(notifier.texts().back(), "Hibás időpont: 2026.13.01 00:00");
}

// The list, the status bar and the print page take one period, read back against SQL: the
// proposed period holds the month's last minute whole (23:59:00 and 23:59:30 of the last day),
// and a period run anew moves the totals with the list.
TEST_F(MobileWindows, TheListItsTotalsAndItsPrintShareOnePeriod)
{
    // Items sit at May 2, at 23:59:00 and 23:59:30 on May 31, and on June 1. An end shown as
    // "23:59" must take the whole last minute: 3 items and 5811.10 + 100 + 0.45 = 5911.55. The
    // June item stays out.
    device("30 111 1111", "");
    const double nets[] = {5811.10, 100, 0.45, 7};
    item("30 111 1111", at(2026, 5, 2, 10, 0), "06301234567", nets[0]);
    item("30 111 1111", at(2026, 5, 31, 23, 59), "06301234567", nets[1]);
    item("30 111 1111", at(2026, 5, 31, 23, 59, 30), "06301234567", nets[2]);
    item("30 111 1111", at(2026, 6, 1, 0, 0), "06301234567", nets[3]);
    klv::testing::FixedClock clock(at(2026, 5, 20, 10, 0));
    // Counts and sums the items in the half-open span from May 1 00:00 up to, but not including,
    // `after`, as "count/sum" with two decimals.
    const auto fromSql = [this](const DateTime& after) {
        return klv::testing::one(site,
                                 "SELECT COUNT(*) || '/' || printf('%.2f', SUM(NETTO_DIJ)) FROM \"TMOBIL.DBF\" "
                                 "WHERE IDOPONT >= :s AND IDOPONT < :a",
                                 {{"s", at(2026, 5, 1, 0, 0).dayNumber()}, {"a", after.dayNumber()}});
    };
    const std::string pdf = bills + "lista.pdf";
    // Gives "rows count/sum count/sum": the grid's row count, then the status bar's figures, then
    // those read from the printed PDF.
    const auto shown = [&](TfrmMobList& w) {
        w.choosePrinter = [&] { return std::make_unique<QPdfWriter>(QString::fromStdString(pdf)); };
        w.Nyomtats1->trigger();
        const auto text = klv::testing::runPython(
            "import re, subprocess, sys\n"
            "t = subprocess.run(['pdftotext', sys.argv[1], '-'], capture_output=True, text=True).stdout\n"
            "n = re.search(r'Számlázott tételek száma:\\s*(\\d+)', t).group(1)\n"
            "s = re.search(r'Nettó végösszeg:\\s*([0-9.]+)', t).group(1)\n"
            "print(n + '/' + s, end='')\n",
            {pdf});
        const std::string list = std::to_string(w.grdMobList->rowCount());
        // Strips the label prefixes and the 3 trailing characters " Ft" so the sum compares with
        // the SQL text.
        const std::string bar = w.lblCount->text().mid(QString("Darabszám: ").size()).toStdString() + "/"
            + w.lblSum->text().mid(QString("Mindösszesen: ").size()).chopped(3).toStdString();
        return list + " " + bar + " " + text.output;
    };

    TfrmMobList window(settings, klvtest::granted<klv::rights::Outgo>());
    window.show();
    ASSERT_EQ(window.edEnd->text(), "2026.05.31 23:59");
    const std::string month = fromSql(at(2026, 6, 1, 0, 0));
    ASSERT_EQ(month, "3/5911.55");
    EXPECT_EQ(shown(window), "3 " + month + " " + month) << "list, status bar and printout";

    // An end of 23:58 still holds that whole minute, so only items before 23:59 count: 1 item,
    // 5811.10.
    window.edEnd->setText("2026.05.31 23:58");
    window.btnExecute->click();
    const std::string shorter = fromSql(at(2026, 5, 31, 23, 59));
    ASSERT_EQ(shorter, "1/5811.10");
    EXPECT_EQ(shown(window), "1 " + shorter + " " + shorter);
}

// The printed items keep their columns apart: the time of a call and its billed quantity
// ("08:41:10" and "1:00") stand further apart than the date and time within one cell.
TEST_F(MobileWindows, ThePrintedColumnsStandApart)
{
    device("30 111 1111", "");
    item("30 111 1111", at(2026, 5, 2, 8, 41, 10), "06301234567", 10.5);
    klv::testing::FixedClock clock(at(2026, 5, 20, 10, 0));
    TfrmMobList window(settings, klvtest::granted<klv::rights::Outgo>());
    window.show();
    const std::string pdf = bills + "tetelek.pdf";
    window.choosePrinter = [&] { return std::make_unique<QPdfWriter>(QString::fromStdString(pdf)); };
    window.Nyomtats1->trigger();
    const std::vector<printtest::PdfWord> words = printtest::pdfWords(pdf);
    // This lambda shadows `mobiletest::at` for the rest of the test and gives a default-built word
    // when the text is not on the page.
    const auto at = [&](const std::string& text) {
        const auto w = std::find_if(words.begin(), words.end(), [&](const auto& x) { return x.text == text; });
        return w == words.end() ? printtest::PdfWord{} : *w;
    };
    const printtest::PdfWord date = at("2026.05.02"), time = at("08:41:10"), quantity = at("1:00");
    // Stops the test, showing the page text, before the spacing is compared if the quantity does
    // not lie right of zero.
    ASSERT_GT(quantity.xMin, 0) << printtest::pdfText(pdf);
    // The gap between the time and the quantity must be at least twice the gap between the date
    // and the time within one cell.
    EXPECT_GE(quantity.xMin - time.xMax, 2 * (time.xMin - date.xMax)) << printtest::pdfText(pdf);
}

// Every tab's captions and texts stay on one line ("Hívott szám" and "+36 30 492" over "4803"
// wrapped once).
TEST_F(MobileWindows, TheMobileListsCaptionsAndTextsShowWhole)
{
    device("30 111 1111", "");
    item("30 111 1111", at(2026, 5, 2, 10, 0), "+36 30 492 4803", 10.5);
    klv::testing::FixedClock clock(at(2026, 5, 20, 10, 0));
    TfrmMobList window(settings, klvtest::granted<klv::rights::Outgo>());
    window.show();
    // Every tab must show the one item, with no header caption and no cell text cut. The number
    // "+36 30 492 4803" is the case that once wrapped.
    for (int tab = 0; tab < window.tcMobList->count(); ++tab) {
        window.tcMobList->setCurrentIndex(tab);
        ASSERT_EQ(window.grdMobList->rowCount(), 1) << "tab " << tab;
        EXPECT_EQ(input::cutCaptions(*window.grdMobList->horizontalHeader()), std::vector<std::string>{})
            << "tab " << tab;
        EXPECT_EQ(input::cutCells(*window.grdMobList), std::vector<std::string>{}) << "tab " << tab;
    }
}

// A picture of the list whose month holds an item in its last minute, with the totals under it.
TEST_F(MobileWindows, DISABLED_Screenshot)
{
    // The `DISABLED_` prefix keeps this test out of normal runs.
    KLV_SCREENSHOTS_ONLY();
    device("30 111 1111", "");
    item("30 111 1111", at(2026, 5, 2, 10, 0), "06301234567", 5811.10);
    item("30 111 1111", at(2026, 5, 31, 23, 59), "06301234567", 100);
    item("30 111 1111", at(2026, 5, 31, 23, 59, 30), "06301234567", 0.45);
    klv::testing::FixedClock clock(at(2026, 5, 20, 10, 0));
    TfrmMobList window(settings, klvtest::granted<klv::rights::Outgo>());
    // A fixed size keeps the picture the same from run to run.
    window.resize(1100, 420);
    window.show();
    klv::testing::saveScreenshot(window, "mobile_list_last_minute.png");
}

// The `QApplication` must exist before any test builds a widget. `InitGoogleTest` then takes its
// own flags from the arguments.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
