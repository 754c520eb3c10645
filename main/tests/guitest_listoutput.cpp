// A saved list leaving the program: exported through the export library loaded by name, printed
// as a graphic report (to PDF, read back with pdftotext), and printed in character mode to a
// file destination (against a golden page) or shown in the text preview; the print window's
// list filter, view styles, sorting, font, column widths, margin, page setup and the printer
// without raw printing.
#include "main/core/lists/exporttable.h"
#include "main/core/lists/filterprofiles.h"
#include "main/core/lists/listcolumns.h"
#include "main/core/lists/listgeneration.h"
#include "main/core/lists/reportunits.h"
#include "main/tests/listwindowtesting.h"
#include "main/tests/printtesting.h"
#include "main/ui/lists/charpreviewwindow.h"
#include "main/ui/lists/listexportcommand.h"
#include "main/ui/lists/listfileoutput.h"
#include "main/ui/lists/listtablemodel.h"
#include "main/ui/lists/listviewer.h"
#include "main/ui/lists/printpreviewwindow.h"
#include "main/ui/lists/printwindow.h"

#include "platform/fs/filecontent.h"
#include "platform/ini/inifile.h"
#include "platform/print/rawprintjob.h"
#include "testsupport/fixedclock.h"
#include "testsupport/gui/cuttexts.h"
#include "testsupport/gui/widgetinput.h"
#include "testsupport/python.h"
#include "testsupport/rights.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QTableView>
#include <QTreeWidget>

#include <filesystem>
#include <fstream>

namespace {

using klv::Date;
using klv::DateTime;
using klv::TfrmPrintRep;
using klv::TReporter2;
using liststest::Call;
using liststest::waitFor;

klv::lists::ListInfo info(const char* lt, double ne, double elof = 0)
{
    klv::lists::ListInfo i = liststest::marchListInfo(lt, "[100] Anna", ne, 2);
    i.elof = elof;
    return i;
}

std::string fileText(const std::string& path) { return klv::readFileBytes(path).bytes; }

class ListOutput : public liststest::ListWindowTest {
protected:
    const Date day{2024, 3, 5};
    klv::testing::FixedClock clock{DateTime{Date{2024, 4, 2}, klv::Time::fromHms(8, 30, 0)}};

    ListOutput()
    {
        {
            klv::Database db(site);
            db.exec("INSERT INTO \"MELLEK.DBF\" (MELLEK, NEV, VALID) VALUES ('100', 'Őrző Anna', '3000-01-01')");
        }
        savedList(
            "anna",
            {Call("100", day, liststest::hms(9, 5, 30)).withDur(125).withCalled("0612345678").withValue(12.5),
             Call("100", Date{2024, 3, 6}, liststest::hms(14, 0)).withDur(90000).withCalled("1234").withValue(987.5),
             Call("100", Date{}, -1).withDur(60).withValue(0.25),
             Call("100", Date{}, -2).withDur(90185).withValue(1000.25)},
            info("E", 1000, 200));
    }
    void showList(const std::string& name, const std::function<void(TReporter2&)>& whileShown)
    {
        TReporter2 viewer(settings, session, nullptr, reporterCount, klvtest::granted<klv::rights::LstDel>());
        viewer.ListPath = lst + klv::lists::listStoreFile(name);
        QTimer::singleShot(0, &viewer, [&] {
            whileShown(viewer);
            viewer.close();
        });
        ASSERT_TRUE(viewer.hotelshow());
    }

    // The print window on a saved list, with the checks run while it is shown.
    void showPrint(const std::string& name, const std::function<void(TfrmPrintRep&)>& whileShown)
    {
        TfrmPrintRep window(settings, nullptr, klvtest::granted<klv::rights::LstDel>());
        window.ListFolder = lst;
        window.ListName = klv::lists::listStoreFile(name);
        QTimer::singleShot(0, &window, [&] {
            whileShown(window);
            window.close();
        });
        window.exec();
    }
};

TEST_F(ListOutput, ExportGoesThroughTheLibraryAndLeavesNoTemporaryTable)
{
    showList("anna", [&](TReporter2& v) {
        EXPECT_TRUE(v.action("mnuExport")->isEnabled() == false) << "no export before the program offers one";
        klv::ListExportCommand command(settings);
        command.library = std::string(KLV_BIN_DIR) + "/libklvexport.so";
        std::string target = tmp.path() + "anna.csv";
        int index = 2;
        std::string proposed;
        command.chooseFile = [&](TReporter2&, const std::string& p) {
            proposed = p;
            return std::optional<klv::ExportChoice>(klv::ExportChoice{index, target});
        };
        command.run(v);
        EXPECT_EQ(proposed, "anna");
        // The net total counts the calls and the below-limit line, not the grand total.
        EXPECT_EQ(klv::testing::runPython(R"(
import csv, sys
with open(sys.argv[1], newline='', encoding='utf-8-sig') as f:
    rows = list(csv.reader(f, delimiter=';'))
print(rows[0][:4])
print(rows[1][:4])
print([r for r in rows if r and r[0].startswith('Nettó')])
)",
                                          {target})
                      .output,
                  "['Mellék', 'Dátum', 'Start', 'Tartam']\n"
                  "['[100] Őrző Anna', '2024.03.05', '9:05:30', '0:02:05']\n"
                  "[['Nettó: ', '1000.25', '']]\n");
        klv::Database siteDb(site);
        EXPECT_FALSE(siteDb.tableExists(klv::lists::kExportTable));

        // The HTML export takes the header text.
        index = 4;
        target = tmp.path() + "anna.html";
        command.run(v);
        EXPECT_NE(fileText(target).find("Részletezett egység: [100] Anna"), std::string::npos);
        EXPECT_NE(fileText(target).find("Listázás ideje: 2024.04.02 08:30:00"), std::string::npos);

        // Without the library: its message and no dialog.
        command.library = tmp.path() + "nowhere/libklvexport.so";
        bool asked = false;
        command.chooseFile = [&](TReporter2&, const std::string&) {
            asked = true;
            return std::optional<klv::ExportChoice>();
        };
        command.run(v);
        EXPECT_FALSE(asked);
        EXPECT_EQ(notifier.texts().back(), "klvexport.dll missing");
    });
}

TEST_F(ListOutput, ListsTooLongForTheSpreadsheetFormatsAskFirst)
{
    std::vector<Call> calls(65536, Call("100", day, 1).withValue(1));
    savedList("long", calls, info("E", 65536));
    showList("long", [&](TReporter2& v) {
        klv::ListExportCommand command(settings);
        command.library = std::string(KLV_BIN_DIR) + "/libklvexport.so";
        const std::string target = tmp.path() + "long.xls";
        command.chooseFile = [&](TReporter2&, const std::string&) {
            return std::optional<klv::ExportChoice>(klv::ExportChoice{1, target});
        };
        notifier.queueButton(klv::MsgButton::No);
        command.run(v);
        ASSERT_FALSE(notifier.messages().empty());
        EXPECT_EQ(notifier.messages().back().caption, "Figyelem !");
        EXPECT_EQ(notifier.texts().back(),
                  "Rekordok száma több mint amennyi egy Excel táblában elfér !\nMégis kéri? (65536/65535)");
        EXPECT_FALSE(std::filesystem::exists(target));
    });
}

TEST_F(ListOutput, GraphicReportPrintsToPdfWithTotalsAndRows)
{
    const std::string pdf = tmp.path() + "anna.pdf";
    {
        // The list's profile shows six columns.
        klv::Database sharedDb(shared);
        const int profile = klv::lists::createDefaultProfile(sharedDb, "hat oszlop");
        klv::lists::ColumnView view = klv::lists::ColumnView::natural();
        for (int k = 0; k < klv::lists::kListColumnCount; ++k)
            view.visible[static_cast<size_t>(k)] = k <= 4 || k == 12;
        klv::lists::writeColumnView(sharedDb, profile, view);
        listStore("anna").execute("UPDATE \"list.db\" SET PROF_ID = :p", {{"p", profile}});
    }
    int dialogs = 0;
    showPrint("anna", [&](TfrmPrintRep& w) {
        EXPECT_EQ(w.currentTable(), "anna.lst.sqlite");
        EXPECT_EQ(w.shownFields(), (std::vector<std::string>{"EXT", "DDATE", "START", "DUR", "CALLED", "N_VAL"}));
        w.printDialog = [&](QPrinter& p) {
            ++dialogs;
            p.setOutputFormat(QPrinter::PdfFormat);
            p.setOutputFileName(QString::fromStdString(pdf));
            return true;
        };
        w.action("btnPrint")->trigger();
    });
    EXPECT_EQ(dialogs, 1);
    const std::vector<std::string> lines = printtest::pdfLines(pdf);
    std::string all;
    for (const std::string& l : lines)
        all += l + "\n";
    // NE 1000, subscription 200, VAT 27 per cent.
    for (const char* expected : {"Lista állomány:", "Site one:anna", "Mellék", "Nettó érték:", "1000.00 Ft",
                                 "270.00 Ft", "0.00 Ft", "1270.00 Ft", "200.00 Ft", "54.00 Ft", "254.00 Ft",
                                 "[100] Anna", "Oldal: 1", "0612345678", "1 000.25", "987.50", "25:00:00"})
        EXPECT_NE(all.find(expected), std::string::npos) << expected << "\n" << all;
}

// Every column of a call list on portrait A4, as the settings start: each caption and each long
// value whole, in a readable font, nothing printed over anything else. What does not fit beside
// the rest continues on the following page, behind the first column again.
TEST_F(ListOutput, EveryColumnOfACallListIsReadableOnPortraitA4)
{
    std::vector<Call> calls;
    for (int i = 0; i < 70; ++i)
        calls.push_back(Call("100", Date{2024, 3, 1 + i % 28}, liststest::hms(13, 33, i % 60))
                            .withDur(3600 + i)
                            .withCalled("0036301234567")
                            .withCo("T01")
                            .withValue(1234567.89)
                            .withDk("M30")
                            .withPin("123456")
                            .withAcc("PROJEKT7")
                            .withExtclass("K10")
                            .withNod("12"));
    // An extension list of many units: the units box beside the subscription block.
    savedList("hosszu", calls, info("E", 1234567.89 * 70, 4500),
              "[100] Őrző Anna\r\n[101] Béla\r\n[102] Cili\r\n[103] Dénes\r\n[104] Elek\r\n[105] Feri\r\n");
    {
        klv::Database db = listStore("hosszu");
        db.exec("UPDATE \"list.dbf\" SET AREA = 'Mobilhívás Magyarország', IMP = 123, TRF = '109', OUT = 'K'");
    }
    const std::string pdf = tmp.path() + "hosszu.pdf";
    showPrint("hosszu", [&](TfrmPrintRep& w) {
        EXPECT_EQ(w.shownFields().size(), 17u);
        w.printDialog = [&](QPrinter& p) {
            p.setOutputFormat(QPrinter::PdfFormat);
            p.setOutputFileName(QString::fromStdString(pdf));
            p.setPageSize(QPageSize(QPageSize::A4));
            return true;
        };
        w.action("btnPrint")->trigger();
        EXPECT_EQ(w.printer().pageLayout().orientation(), QPageLayout::Portrait);
    });
    const std::vector<printtest::PdfWord> words = printtest::pdfWords(pdf);
    ASSERT_FALSE(words.empty());
    EXPECT_EQ(printtest::overlappingWords(words), std::vector<std::string>{});
    const std::string all = printtest::pdfText(pdf);
    for (const char* whole : {"Mellék",
                              "Dátum",
                              "Időpont",
                              "Tartam",
                              "Hívott szám",
                              "Fővonal",
                              "Impulzus",
                              "Átadás",
                              "Pinkód",
                              "Témakód",
                              "Hívás körzet",
                              "Típus",
                              "Nettó érték",
                              "Ktg.hely",
                              "Irány",
                              "Nod",
                              "DK",
                              "2024.03.05",
                              "13:33:04",
                              "1:00:04",
                              "0036301234567",
                              "Mobilhívás Magyarország",
                              "1 234 567.89",
                              "PROJEKT7",
                              "123456",
                              "M30"})
        EXPECT_NE(all.find(whole), std::string::npos) << whole << "\n" << all;
    // Every word at 7 points or more (a box of a 7-point font is about 8 points high).
    double smallest = 1e9;
    for (const printtest::PdfWord& w : words)
        smallest = std::min(smallest, w.yMax - w.yMin);
    EXPECT_GE(smallest, 7.0);
    // 70 rows take two pages down; the columns beyond the first page's continue on the next.
    EXPECT_EQ(printtest::pdfPages(pdf) % 2, 0) << printtest::pdfPages(pdf);
}

// Every unit of a list in the title's units box, however many: the box goes on below the blocks
// beside it and, when the page is full, on the next page, and the table follows it. Nothing nearer
// the paper's edge than a printer prints.
TEST_F(ListOutput, EveryUnitOfTheListIsInItsBox)
{
    std::vector<int> pages;
    for (const int units : {10, 90}) {
        std::string unitLines;
        for (int u = 0; u < units; ++u)
            unitLines += "[" + std::to_string(100 + u) + "] Vendégszoba " + std::to_string(u + 3) + "\r\n";
        const std::string name = "egysegek" + std::to_string(units);
        savedList(name, {Call("100", day, liststest::hms(9, 5, 30)).withDur(125).withCalled("0612345678")},
                  info("E", 12.5), unitLines);
        const std::string pdf = tmp.path() + name + ".pdf";
        showPrint(name, [&](TfrmPrintRep& w) {
            w.printDialog = [&](QPrinter& p) {
                p.setOutputFormat(QPrinter::PdfFormat);
                p.setOutputFileName(QString::fromStdString(pdf));
                p.setPageSize(QPageSize(QPageSize::A4));
                p.setPageOrientation(QPageLayout::Portrait);
                return true;
            };
            w.action("btnPrint")->trigger();
        });
        const std::string all = printtest::pdfText(pdf);
        for (int u = 0; u < units; ++u) {
            const std::string unit = "[" + std::to_string(100 + u) + "] Vendégszoba " + std::to_string(u + 3);
            EXPECT_NE(all.find(unit), std::string::npos) << units << " units: " << unit << " missing\n" << all;
        }
        EXPECT_NE(all.find("0612345678"), std::string::npos) << "the table after the units";
        const std::vector<printtest::PdfWord> words = printtest::pdfWords(pdf);
        EXPECT_EQ(printtest::overlappingWords(words), std::vector<std::string>{});
        EXPECT_EQ(printtest::wordsNearTheEdge(words, 595.3, 841.9), std::vector<std::string>{});
        pages.push_back(printtest::pdfPages(pdf));
    }
    // Ten units beside the amounts; ninety fill the first page and the table starts on the next.
    EXPECT_EQ(pages[1], pages[0] + 1);
}

// The title block of an extension list whose extension has a name of 30 characters, on a site
// of a 20-character name: each field stays in its column (the list's name does not run under
// "Egységek:"), and the units box grows to show its line whole, on portrait A4 as on landscape.
TEST_F(ListOutput, TheTitleBlocksFieldsKeepToTheirWidths)
{
    settings.CurSysName = "Dunakeszi telephelye";
    const klv::lists::ReportUnit unit("1001", "Kovácsné Szabó Erzsébet Annamá");
    const std::string unitLine = klv::lists::unitText(unit, klv::lists::UnitKind::Extension, false, false);
    const std::string name =
        klv::lists::listFileName(unit, klv::lists::UnitKind::Extension, false, klv::lists::listTimestamp());
    savedList(name, {Call("1001", day, liststest::hms(9, 5, 30)).withDur(125).withCalled("0612345678")},
              info("E", 12.5, 4500), unitLine + "\r\n");
    for (const auto orientation : {QPageLayout::Portrait, QPageLayout::Landscape}) {
        const std::string pdf = tmp.path() + "title" + std::to_string(orientation) + ".pdf";
        showPrint(name, [&](TfrmPrintRep& w) {
            w.printDialog = [&](QPrinter& p) {
                p.setOutputFormat(QPrinter::PdfFormat);
                p.setOutputFileName(QString::fromStdString(pdf));
                p.setPageSize(QPageSize(QPageSize::A4));
                p.setPageOrientation(orientation);
                return true;
            };
            w.action("btnPrint")->trigger();
        });
        const std::vector<printtest::PdfWord> words = printtest::pdfWords(pdf);
        EXPECT_EQ(printtest::overlappingWords(words), std::vector<std::string>{}) << orientation;
        const auto word = [&](const char* text) {
            const auto at = std::find_if(words.begin(), words.end(),
                                         [&](const printtest::PdfWord& w) { return w.page == 1 && w.text == text; });
            return at == words.end() ? printtest::PdfWord{} : *at;
        };
        const printtest::PdfWord file = word("állomány:"), type = word("típusa:"), units = word("Egységek:"),
                                 limit = word("határ:");
        ASSERT_GT(units.xMin, 0) << orientation;
        // The list's name between its label and the units box, on the lines down to the next
        // label; the unit's words in the box below "Egységek:", in the order they are read.
        std::vector<printtest::PdfWord> byLines = words;
        std::stable_sort(byLines.begin(), byLines.end(), [](const auto& a, const auto& b) {
            return std::tie(a.page, a.yMin, a.xMin) < std::tie(b.page, b.yMin, b.xMin);
        });
        std::string listWords, unitWords;
        for (const printtest::PdfWord& w : byLines) {
            if (w.page != 1)
                continue;
            if (w.xMin > file.xMax && w.xMin < units.xMin - 0.5 && w.yMin > file.yMin - 1 && w.yMin < type.yMin - 1) {
                EXPECT_LT(w.xMax, units.xMin) << w.text << " runs into the units box";
                listWords += w.text;
            }
            if (w.xMin > units.xMin - 0.5 && w.yMin > units.yMax - 1 && w.yMin < limit.yMax)
                unitWords += (unitWords.empty() ? "" : " ") + w.text;
        }
        std::string listText = settings.CurSysName + ":" + name;
        std::erase(listText, ' ');
        EXPECT_EQ(listWords, listText) << orientation;
        EXPECT_EQ(unitWords, unitLine) << orientation;
        EXPECT_EQ(printtest::pdfText(pdf).find("…"), std::string::npos) << orientation;
    }
}

TEST_F(ListOutput, CharacterPrintGoesToTheFileDestinationAsTheGoldenPage)
{
    const std::string prn = tmp.path() + "lpt1.prn";
    showPrint("anna", [&](TfrmPrintRep& w) {
        w.action("mnuCharPrint")->trigger();
        w.printDialog = [&](QPrinter& p) {
            p.setPageOrientation(QPageLayout::Portrait);
            return true;
        };
        w.rawJob = [&](const QPrinter&) { return klv::fileRawPrintJob(prn); };
        w.action("mnuPrint")->trigger();
        EXPECT_EQ(w.lineWidth(), 78);  // A4 portrait, 210 mm
    });
    const std::string bytes = fileText(prn);
    std::ifstream golden(std::string(KLV_SOURCE_DIR) + "/main/tests/golden/charprint_anna.prn", std::ios::binary);
    const std::string expected((std::istreambuf_iterator<char>(golden)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes, expected);

    // The mode is kept for the next time.
    klv::IniFile ini(bin + "Kalvora.ini");
    EXPECT_FALSE(ini.readBool("REPORT", "PrintGraph", true));
}

TEST_F(ListOutput, CharacterPreviewShowsTheLinesAndPrintsThemInOem)
{
    const std::string prn = tmp.path() + "preview.prn";
    showPrint("anna", [&](TfrmPrintRep& w) {
        w.setCharMode(true);
        w.rawJob = [&](const QPrinter&) { return klv::fileRawPrintJob(prn); };
        bool shown = false;
        w.showCharPreview = [&](klv::TfrmCharPrev& preview) {
            shown = true;
            const std::string text = preview.text();
            EXPECT_NE(text.find("  |Mellék|"), std::string::npos);
            EXPECT_NE(text.find("  Oldal:1 Nyomtatás ideje: 2024.04.02"), std::string::npos);
            EXPECT_GT(preview.height(), preview.width()) << "portrait: 1.4 times as high as wide";
            preview.btnPrint->click();
        };
        w.action("mnuPrew")->trigger();
        EXPECT_TRUE(shown);
    });
    EXPECT_NE(fileText(prn).find("  |Mell\x82k|"), std::string::npos) << "the preview prints in OEM 852";
}

// The print dialog's printing to a file writes PDF: character mode refuses it, by name, and
// writes nothing, from the print command and from the preview alike.
TEST_F(ListOutput, PrintingToAPdfFileIsRefusedInCharacterMode)
{
    const std::string pdf = tmp.path() + "karakteres.pdf";
    const std::string refused = "Ez a nyomtató ("
        + QCoreApplication::translate("QPrintDialog", "Print to File (PDF)").toStdString()
        + ") nem támogatja a közvetlen karakteres nyomtatást.";
    showPrint("anna", [&](TfrmPrintRep& w) {
        w.setCharMode(true);
        w.printDialog = [&](QPrinter& p) {
            p.setOutputFormat(QPrinter::PdfFormat);
            p.setOutputFileName(QString::fromStdString(pdf));
            return true;
        };
        w.action("mnuPrint")->trigger();
        ASSERT_FALSE(notifier.messages().empty());
        EXPECT_EQ(notifier.texts().back(), refused);
        EXPECT_EQ(notifier.messages().back().type, klv::MsgType::Error);

        bool shown = false;
        w.showCharPreview = [&](klv::TfrmCharPrev& preview) {
            shown = true;
            EXPECT_EQ(preview.text(), "") << "the preview opens empty";
        };
        w.action("mnuPrew")->trigger();
        EXPECT_TRUE(shown);
        EXPECT_EQ(notifier.messages().size(), 2u);
    });
    EXPECT_FALSE(std::filesystem::exists(pdf));
}

TEST_F(ListOutput, ValueFilterMarginAndOrientationAreKept)
{
    savedList("cheap", {Call("100", day, 1).withValue(5)}, info("D", 5));
    showPrint("anna", [&](TfrmPrintRep& w) {
        EXPECT_EQ(w.lvLists->topLevelItemCount(), 2);
        w.cbValue->setChecked(true);
        QTest::keyClicks(w.edValue, "00");  // "1" becomes "100"
        EXPECT_EQ(w.lvLists->topLevelItemCount(), 2) << "the list waits for the typing to stop";
        EXPECT_TRUE(waitFor([&] { return w.lvLists->topLevelItemCount() == 1; }));

        notifier.queueText("12a");
        notifier.queueText(" 15 ");
        input::chooseMenuItem(w.findChild<QMenuBar*>("MainMenu1"), w.action("mnuMargin"));
        EXPECT_EQ(notifier.texts().back(), "12a nem egész szám !!!");

        w.pageSetupDialog = [](QPrinter& p) {
            p.setPageOrientation(QPageLayout::Landscape);
            return true;
        };
        w.action("mnuPrintSet")->trigger();
        EXPECT_EQ(w.lineWidth(), 135);
    });
    klv::IniFile ini(bin + "Kalvora.ini");
    EXPECT_EQ(ini.readInteger("REPORT", "RMargin"), 15);
    EXPECT_EQ(ini.readString("REPORT", "RPaperOrient"), "L");
    EXPECT_EQ(ini.readInteger("REPORT", "FilterLimit"), 100);
}

// The names of the lists in the order the details view shows them, and the icons' order.
std::vector<std::string> detailsOrder(const TfrmPrintRep& w)
{
    std::vector<std::string> names;
    for (int i = 0; i < w.lvLists->topLevelItemCount(); ++i)
        names.push_back(w.lvLists->topLevelItem(i)->text(0).toStdString());
    return names;
}
std::vector<std::string> iconsOrder(const TfrmPrintRep& w)
{
    std::vector<std::string> names;
    for (int i = 0; i < w.lvIcons->count(); ++i)
        names.push_back(w.lvIcons->item(i)->text().toStdString());
    return names;
}

void clickHeader(TfrmPrintRep& w, int column)
{
    QHeaderView* header = w.lvLists->header();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
}

TEST_F(ListOutput, ViewStylesShowTheListsAsIconsOrAList)
{
    savedList("cheap", {Call("100", day, 1).withValue(5)}, info("D", 5));
    struct Style {
        int key;  // pressed on the view combo
        int index;
        bool icons;
        QListView::ViewMode mode;
        QListView::Flow flow;  // rows, or columns for the list
        int iconSize;
    };
    const std::vector<Style> styles{
        {Qt::Key_Home, 0, true, QListView::IconMode, QListView::LeftToRight, 32},
        {Qt::Key_Down, 1, true, QListView::ListMode, QListView::LeftToRight, 16},
        {Qt::Key_Down, 2, true, QListView::ListMode, QListView::TopToBottom, 16},
        {Qt::Key_Down, 3, false, QListView::ListMode, QListView::TopToBottom, 16},
    };
    showPrint("anna", [&](TfrmPrintRep& w) {
        EXPECT_TRUE(w.lvLists->isVisible()) << "details at first";
        for (const Style& s : styles) {
            SCOPED_TRACE(s.index);
            QTest::keyClick(w.cbView, static_cast<Qt::Key>(s.key));
            EXPECT_EQ(w.cbView->currentIndex(), s.index);
            EXPECT_EQ(w.lvIcons->isVisible(), s.icons);
            EXPECT_EQ(w.lvLists->isVisible(), !s.icons);
            if (s.icons) {
                EXPECT_EQ(w.lvIcons->viewMode(), s.mode);
                EXPECT_EQ(w.lvIcons->flow(), s.flow);
                EXPECT_EQ(w.lvIcons->iconSize().width(), s.iconSize);
                EXPECT_EQ(iconsOrder(w), (std::vector<std::string>{"anna", "cheap"}));
            }
        }
        // Large icons again; a click on an icon opens that list as a click on its row does.
        QTest::keyClick(w.cbView, Qt::Key_Home);
        QListWidgetItem* cheap = w.lvIcons->item(1);
        QTest::mouseClick(w.lvIcons->viewport(), Qt::LeftButton, {}, w.lvIcons->visualItemRect(cheap).center());
        EXPECT_EQ(w.currentTable(), "cheap.lst.sqlite");
        EXPECT_TRUE(w.lvLists->topLevelItem(1)->isSelected()) << "both views hold the same selection";
        EXPECT_TRUE(w.action("btnPrint")->isEnabled());
    });
    EXPECT_EQ(klv::IniFile(bin + "Kalvora.ini").readInteger("REPORT", "iView"), 0);
    // The next window starts with the style kept.
    showPrint("anna", [&](TfrmPrintRep& w) {
        EXPECT_EQ(w.cbView->currentIndex(), 0);
        EXPECT_TRUE(w.lvIcons->isVisible());
    });
}

TEST_F(ListOutput, HeaderClicksSortTheListsOneDirectionForEveryColumn)
{
    savedList("[300] Cecil", {Call("100", day, 1).withValue(5)}, info("D", 5));
    savedList("[100] Zoltan", {Call("100", day, 1).withValue(20)}, info("D", 20));
    savedList("[200] Anna", {Call("100", day, 1).withValue(1000.5)}, info("D", 1000.5));
    // Clicks in a row: the column clicked, the order shown and the captions.
    struct Click {
        int column;
        bool nameSort;  // "Sorrend név alapján" checked before the click
        std::vector<std::string> order;
        const char* nameCaption;
        const char* totalCaption;
    };
    const std::vector<Click> clicks{
        // Totals as amounts ("5.00 Ft" before "20.00 Ft"), not as plain text.
        {3, false, {"[300] Cecil", "[100] Zoltan", "anna", "[200] Anna"}, "Név", "Végösszeg (a-z)"},
        {3, false, {"[200] Anna", "anna", "[100] Zoltan", "[300] Cecil"}, "Név", "Végösszeg (z-a)"},
        {0, false, {"[100] Zoltan", "[200] Anna", "[300] Cecil", "anna"}, "Név (a-z)", "Végösszeg"},
        // By the name after the code: Anna, Cecil, Zoltan, and "anna" without a code.
        {0, true, {"anna", "[100] Zoltan", "[300] Cecil", "[200] Anna"}, "Név (z-a)", "Végösszeg"},
    };
    showPrint("anna", [&](TfrmPrintRep& w) {
        for (const Click& c : clicks) {
            SCOPED_TRACE(c.nameCaption + std::string(" ") + c.totalCaption);
            if (c.nameSort != w.action("mnuNameSort")->isChecked())
                w.action("mnuNameSort")->trigger();
            clickHeader(w, c.column);
            EXPECT_EQ(detailsOrder(w), c.order);
            EXPECT_EQ(iconsOrder(w), c.order) << "the icons follow";
            EXPECT_EQ(w.lvLists->headerItem()->text(0).toStdString(), c.nameCaption);
            EXPECT_EQ(w.lvLists->headerItem()->text(3).toStdString(), c.totalCaption);
        }
        // A refill shows the lists by name again (after the code, as "Sorrend név alapján" is still
        // checked), and no caption claims the order of the last click.
        struct Refill {
            const char* how;
            std::function<void()> act;
            std::vector<std::string> order;
        };
        const std::vector<Refill> refills{
            {"value box",
             [&] { QTest::mouseClick(w.cbValue, Qt::LeftButton); },
             {"[200] Anna", "[300] Cecil", "[100] Zoltan", "anna"}},
            {"type filter \"Költséghely\"",
             [&] { QTest::keyClicks(w.cbFilter, "K"); },
             {"[200] Anna", "[300] Cecil", "[100] Zoltan"}},
        };
        for (const Refill& r : refills) {
            SCOPED_TRACE(r.how);
            clickHeader(w, 3);
            ASSERT_NE(w.lvLists->headerItem()->text(3), "Végösszeg");
            r.act();
            EXPECT_EQ(detailsOrder(w), r.order);
            EXPECT_EQ(w.lvLists->headerItem()->text(0).toStdString(), "Név");
            EXPECT_EQ(w.lvLists->headerItem()->text(3).toStdString(), "Végösszeg");
        }
    });
    EXPECT_EQ(klv::IniFile(bin + "Kalvora.ini").readInteger("REPORT", "NameSort"), 1);
}

TEST_F(ListOutput, ChosenFontGoesToTheGridAndTheReport)
{
    const std::string pdf = tmp.path() + "font.pdf";
    // Answers the font dialog when it comes up: a font, or a cancel.
    const auto answerFont = [](std::optional<QFont> font) {
        liststest::whenModal("FontDialog1", [font](QWidget* modal) {
            auto* dialog = qobject_cast<QFontDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            if (!font) {
                dialog->reject();
                return;
            }
            dialog->setCurrentFont(*font);
            dialog->accept();
        });
    };
    showPrint("anna", [&](TfrmPrintRep& w) {
        // A family and a style as a person picks them in the dialog's lists: the bold of the
        // titles has to come from the same style.
        QFont chosen("DejaVu Serif", 11);
        chosen.setStyleName("Condensed Italic");
        answerFont(chosen);
        w.action("btnFont")->trigger();
        EXPECT_EQ(w.DBGrid1->font().family(), "DejaVu Serif");
        EXPECT_EQ(w.DBGrid1->font().pointSize(), 11);
        EXPECT_FALSE(w.DBGrid1->font().bold());
        EXPECT_EQ(w.DBGrid1->horizontalHeader()->font().family(), "DejaVu Serif");
        EXPECT_TRUE(w.DBGrid1->horizontalHeader()->font().bold()) << "the column titles are bold";
        EXPECT_EQ(QFontInfo(w.DBGrid1->horizontalHeader()->font()).style(), QFont::StyleItalic);
        EXPECT_TRUE(QFontInfo(w.DBGrid1->horizontalHeader()->font()).bold())
            << "a bold face is found, not only asked for";

        answerFont(std::nullopt);
        w.action("mnuFont")->trigger();
        EXPECT_EQ(w.DBGrid1->font().family(), "DejaVu Serif") << "a cancelled dialog changes nothing";

        // Printed from the preview, into a PDF file.
        w.printDialog = [&](QPrinter& p) {
            p.setOutputFormat(QPrinter::PdfFormat);
            p.setOutputFileName(QString::fromStdString(pdf));
            return true;
        };
        w.showGraphicPreview = [&](klv::TPrevForm& preview) {
            preview.show();
            preview.PrintBtn->click();
        };
        w.action("btnPrew")->trigger();
    });
    // The report's rows in the font, its captions in a bold face of the family.
    const std::vector<std::string> fonts = printtest::pdfFonts(pdf);
    const auto has = [&](const std::function<bool(const std::string&)>& match) {
        return std::any_of(fonts.begin(), fonts.end(), match);
    };
    EXPECT_TRUE(has([](const std::string& f) { return f == "DejaVuSerifCondensed-Italic"; }))
        << ::testing::PrintToString(fonts);
    EXPECT_TRUE(has([](const std::string& f) {
        return f.rfind("DejaVuSerif", 0) == 0 && f.find("Bold") != std::string::npos;
    })) << ::testing::PrintToString(fonts);
    klv::IniFile ini(bin + "Kalvora.ini");
    EXPECT_EQ(ini.readString("REPORT", "RFontName"), "DejaVu Serif");
    EXPECT_EQ(ini.readInteger("REPORT", "RFontSize"), 11);
}

// The grid's column of the caption given.
int gridColumn(const TfrmPrintRep& w, const char* caption)
{
    for (int c = 0; c < w.DBGrid1->model()->columnCount(); ++c)
        if (w.DBGrid1->model()->headerData(c, Qt::Horizontal).toString() == caption)
            return c;
    ADD_FAILURE() << caption;
    return 0;
}

// Each shown column at least as wide as its header needs for the whole caption, but for the
// captions named.
void expectCaptionsFit(const TfrmPrintRep& w, const std::vector<std::string>& except)
{
    const QHeaderView* header = w.DBGrid1->horizontalHeader();
    for (int c = 0; c < w.DBGrid1->model()->columnCount(); ++c) {
        const std::string caption = w.DBGrid1->model()->headerData(c, Qt::Horizontal).toString().toStdString();
        if (!w.DBGrid1->isColumnHidden(c) && std::find(except.begin(), except.end(), caption) == except.end()) {
            EXPECT_GE(w.DBGrid1->columnWidth(c), header->sectionSizeHint(c)) << caption;
        }
    }
}

TEST_F(ListOutput, GridColumnsFitTheirCaptionsTakeTheKeptWidthsAndWidenNameColumns)
{
    {
        // A larger font than the default, so that captions are wider than the amounts below them.
        klv::IniFile ini(bin + "Kalvora.ini");
        ini.writeString("REPORT", "RFontName", "DejaVu Sans");
        ini.writeInteger("REPORT", "RFontSize", 12);
    }
    // No widths kept: no caption is cut ("Nettó érték" is wider than its amounts).
    showPrint("anna", [&](TfrmPrintRep& w) { expectCaptionsFit(w, {}); });
    {
        // The list's profile shows extension names.
        klv::Database sharedDb(shared);
        const int profile = klv::lists::createDefaultProfile(sharedDb, "nevek");
        klv::lists::ColumnView view = klv::lists::ColumnView::natural();
        view.extn = true;
        klv::lists::writeColumnView(sharedDb, profile, view);
        listStore("anna").execute("UPDATE \"list.db\" SET PROF_ID = :p", {{"p", profile}});
        klv::IniFile widths(site + "Repcolw.ini");
        widths.writeInteger("PRINTWIDTH", "DUR", 123);
        widths.writeInteger("PRINTWIDTH", "EXT", 20);
        widths.writeInteger("PRINTWIDTH", "N_VAL", 50);
        widths.writeInteger("WIDTH", "DUR", 321);  // the viewer's
    }
    showPrint("anna", [&](TfrmPrintRep& w) {
        EXPECT_EQ(w.DBGrid1->columnWidth(gridColumn(w, "Tartam")), 123) << "the width kept for the field";
        EXPECT_EQ(w.DBGrid1->columnWidth(gridColumn(w, "Nettó érték")),
                  w.DBGrid1->horizontalHeader()->sectionSizeHint(gridColumn(w, "Nettó érték")))
            << "a kept width narrower than the caption gives way to the caption";
        EXPECT_GT(w.DBGrid1->columnWidth(gridColumn(w, "Mellék")),
                  QFontMetrics(w.DBGrid1->font()).horizontalAdvance("[100] Őrző Anna"))
            << "as wide as the longest name, wider than the width kept";
        expectCaptionsFit(w, {});
    });
}

// The print window's grid draws in the report's font, smaller than the screen's: after it was
// open, the viewer still shows every text and caption whole (it read the print window's widths
// once: "2024.0…", "[100] …").
TEST_F(ListOutput, ThePrintWindowsWidthsLeaveTheViewersTextsWhole)
{
    showPrint("anna", [](TfrmPrintRep& w) { EXPECT_EQ(w.DBGrid1->model()->rowCount(), 4); });
    ASSERT_TRUE(klv::IniFile(site + "Repcolw.ini").sectionExists("PRINTWIDTH")) << "the print window keeps its own";
    for (int shown = 1; shown <= 2; ++shown)  // with no widths of its own, then with those it kept
        showList("anna", [&](TReporter2& v) {
            EXPECT_EQ(input::cutCells(*v.NVSGrid), std::vector<std::string>{}) << "shown " << shown;
            EXPECT_EQ(input::cutCaptions(*v.NVSGrid->horizontalHeader()), std::vector<std::string>{})
                << "shown " << shown;
        });
}

// An empty list shown in the print window keeps no widths: fitted to the captions alone, they would
// cut the texts of the next list it shows.
TEST_F(ListOutput, AnEmptyListKeepsNoColumnWidths)
{
    savedList("empty", {}, info("E", 0));
    showPrint("empty", [](TfrmPrintRep& w) { EXPECT_EQ(w.DBGrid1->model()->rowCount(), 0); });
    EXPECT_FALSE(std::filesystem::exists(site + "Repcolw.ini"));

    showPrint("anna", [](TfrmPrintRep& w) { EXPECT_EQ(input::cutCells(*w.DBGrid1), std::vector<std::string>{}); });
}

TEST_F(ListOutput, ListFileKindGoesToTheListFolderWithTheShownColumns)
{
    CHKDB_GYUJTOK(site.c_str(), "gyujt2.dbf", true);
    klv::Database db(site);
    db.exec(
        "INSERT INTO \"gyujt2.dbf\" (EXT, DDATE, START, DUR, N_VAL) VALUES ('100', '2024-03-05', 32730, 125, 12.5)");
    klv::lists::ListRequest request;
    for (int k = 0; k < klv::lists::kListColumnCount; ++k) {
        const std::string field = klv::lists::kListColumns[static_cast<size_t>(k)];
        request.view.visible[static_cast<size_t>(k)] = field == "EXT" || field == "DUR" || field == "N_VAL";
    }
    const klv::lists::GeneratedList list{.db = db,
                                         .table = "gyujt2.dbf",
                                         .info = {},
                                         .unitLines = {},
                                         .baseName = "E_100",
                                         .fileKind = klv::lists::ListFileKind::Text,
                                         .request = request};
    const std::string path = klv::writeListFileKind(list, settings, nullptr, {});
    EXPECT_EQ(path, lst + "E_100.txt");
    EXPECT_EQ(fileText(path),
              "Mellék|Tartam  |               Nettó|\r\n"
              "=====================================\r\n"
              "[100] Őrző Anna| 0:02:05|               12.50|\r\n"
              "\r\n");
}

}  // namespace

LISTS_GUI_MAIN()
