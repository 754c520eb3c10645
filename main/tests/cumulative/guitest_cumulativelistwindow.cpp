// The cumulative-list window over a small site: a cost-centre list computed from its menu and
// shown as a tree, the navigation, a saved list opened again, the cost-limit calculation and
// its questions before anything is emptied; character-mode printing to a raw file and its
// preview, the column chooser and font kept over a new window, the charts in the statistics
// window, the invoicing hand-over to its plug-in. The window's own dialogs open modally and are
// answered there, as a person answers them. scripts/screenshots.sh saves the window and its
// dialogs as pictures.

#include "cumulativetesting.h"

#include "main/tests/printtesting.h"

#include "testsupport/gui/cuttexts.h"
#include "testsupport/gui/filedialog.h"
#include "testsupport/gui/screenshot.h"
#include "testsupport/gui/widgetinput.h"

#include "main/core/cumulative/costlimittable.h"
#include "main/core/settings/mainsettings.h"
#include "main/ui/cumulative/cumulativefilterdialog.h"
#include "main/ui/cumulative/cumulativelistwindow.h"
#include "main/ui/cumulative/cumulativesetupdialog.h"
#include "main/ui/lists/charpreviewwindow.h"
#include "main/ui/lists/fieldchooser.h"
#include "main/ui/statistics/statisticswindow.h"
#include "platform/fs/paths.h"
#include "platform/ini/inifile.h"
#include "platform/notify/scriptednotifier.h"
#include "platform/print/rawprintjob.h"
#include "platform/words/language.h"
#include "testsupport/files.h"
#include "testsupport/python.h"
#include "testsupport/rights.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPrinter>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <cstdlib>
#include <filesystem>

using namespace klv;
using namespace klv::cumulative;
using cumulativetest::Call;
using klv::testing::readFile;

namespace {

class ListWindow : public cumulativetest::CumulativeSite {
protected:
    ScriptedNotifier notifier;
    MainSettings settings;

    ListWindow()
    {
        settings.ExeDir = tmp.path();
        settings.SharedDataPath = shared;
        settings.SiteDataPath = site;
        settings.VatPercent = 27;
        settings.CurSysName = "Központ";
        addCostCentre("K_1", "Kereskedelem", "------");
        addCostCentre("K_11", "Bolt", "K_1");
        addCostCentre("K_2", "Műszak", "------");
        addExtension("101", "Anna", "K_11", 0);
        addExtension("102", "Béla", "K_2", 0);
        addExtension("103", "Cili", "K_1", 0);
        addCall(Call("101", {2024, 3, 10}, 100).withDur(600));
        addCall(Call("101", {2024, 3, 11}, 50).withDk("M1").withDur(3700));
        addCall(Call("102", {2024, 3, 12}, 1200).withDk("N1").withDur(90000));
        addCall(Call("103", {2024, 3, 13}, 7.5).withDur(45));
        setPeriod({{2024, 3, 1}, {}}, {{2024, 3, 31}, Time::fromHms(23, 59, 59)});
        Database sharedDb(shared);
        sharedDb.execute("INSERT INTO \"sys.dbf\" (Sysname, Nod) VALUES ('Központ', '1')");
        // A profile made elsewhere without its site rows.
        sharedDb.execute("INSERT INTO \"filter.db\" (Profile, Prof_ID, Nemzetk, Mobil, Belfold, Helyi, Hiv, Mag, Ism, "
                         "Pin, Tema, Ertekh, TMOB) VALUES ('Havi', 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0)");
    }

    static QAction* action(QWidget* w, const char* name) { return w->findChild<QAction*>(name); }
    static QPushButton* button(QWidget* w, const char* name) { return w->findChild<QPushButton*>(name); }

    // The row filter's dialog answered as a person does: "Össz díj" greater than the amount, OK.
    static void filterTotalAbove(QDialog* d, const char* amount)
    {
        auto* f = qobject_cast<TSetGongyFilt*>(d);
        ASSERT_TRUE(f);
        input::chooseRow(f->operators.back(), f->operators.back()->findText(">"));
        f->values.back()->setFocus();
        input::typeText(f->values.back(), amount);
        QTest::mouseClick(button(f, "btnOk"), Qt::LeftButton);
    }

    // The month picker of the cost-limit calculation answered with March.
    static void pickMarch(QDialog* picker)
    {
        ASSERT_EQ(picker->objectName(), "HoSelForm");
        input::chooseRow(picker->findChild<QComboBox*>("HonapCB"), 2);
        button(picker, "btnOK")->click();
    }

    // A raw file's lines, decoded from the OEM code page by Python; fails unless every line
    // ends in CR LF.
    static std::vector<std::string> oemLines(const std::string& path)
    {
        const auto run = klv::testing::runPython("import sys\n"
                                                 "data = open(sys.argv[1], 'rb').read()\n"
                                                 "assert data.endswith(b'\\r\\n'), data[-20:]\n"
                                                 "for line in data.decode('cp852').split('\\r\\n')[:-1]:\n"
                                                 "    assert '\\n' not in line\n"
                                                 "    sys.stdout.buffer.write((line + '\\n').encode())\n",
                                                 {path});
        EXPECT_EQ(run.exitCode, 0) << run.output;
        std::vector<std::string> lines;
        std::string line;
        for (char c : run.output) {
            if (c == '\n') {
                lines.push_back(line);
                line.clear();
            } else {
                line += c;
            }
        }
        return lines;
    }

    static std::vector<std::string> column(QTableView* grid, int col)
    {
        std::vector<std::string> out;
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            out.push_back(grid->model()->index(r, col).data().toString().trimmed().toStdString());
        return out;
    }

    // The column of the grid with that caption.
    static int columnOf(QTableView* grid, const char* caption)
    {
        for (int c = 0; c < grid->model()->columnCount(); ++c)
            if (grid->model()->headerData(c, Qt::Horizontal).toString() == QString::fromUtf8(caption))
                return c;
        return -1;
    }
};

TEST_F(ListWindow, CostCentreListAsATreeAndItsNavigation)
{
    auto* w = new TfrmGongy(settings, klvtest::granted<klv::rights::TotalRep>());
    w->show();
    action(w, "mnuDeptExt")->trigger();
    EXPECT_TRUE(notifier.texts().empty()) << notifier.texts().front();
    auto* grid = w->findChild<QTableView*>("DBGrid1");
    ASSERT_TRUE(grid);
    // Top nodes by name: K_1 with K_11 and its unit and K_1's own unit, K_2 with its unit, the
    // default group ("Telephely"), the total.
    EXPECT_EQ(column(grid, 0), (std::vector<std::string>{"K_1", "K_11", "101", "103", "K_2", "102", "", "++++++++"}));
    const int total = grid->model()->rowCount() - 1;
    EXPECT_EQ(grid->model()->index(total, 1).data().toString().toStdString(), "Mind összesen");
    EXPECT_EQ(grid->model()->index(4, columnOf(grid, "Tartam")).data().toString().toStdString(),
              "25:00:00");  // K_2's duration
    EXPECT_TRUE(grid->model()->index(1, 1).data(Qt::FontRole).value<QFont>().bold());
    EXPECT_FALSE(grid->model()->index(2, 1).data(Qt::FontRole).value<QFont>().bold());
    EXPECT_TRUE(action(w, "mnuKKRT")->isEnabled());

    grid->setCurrentIndex(grid->model()->index(0, 0));  // K_1
    action(w, "mnuStepIn")->trigger();
    EXPECT_EQ(column(grid, 0), (std::vector<std::string>{"K_1", "K_11", "101", "103"}));
    action(w, "mnuLevelTop")->trigger();
    EXPECT_EQ(column(grid, 0), (std::vector<std::string>{"K_1", "K_11", "K_2", "", "++++++++"}));

    // Saved as ".gnl" and opened again: the same rows, the window names the file.
    const std::string gnl = tmp.path() + "marc.gnl";
    w->askFile = [&](const QString&, const QString&, bool) { return gnl; };
    action(w, "mnuSave")->trigger();
    action(w, "mnuExtractAll")->trigger();
    action(w, "mnuOpen")->trigger();
    EXPECT_EQ(w->listKind(), ListKind::Opened);
    EXPECT_EQ(column(grid, 0), (std::vector<std::string>{"K_1", "K_11", "K_2", "", "++++++++"}));
    EXPECT_FALSE(action(w, "mnuSave")->isEnabled());
    EXPECT_TRUE(w->windowTitle().contains("marc.gnl"));

    // A new computation shows the site's list again.
    action(w, "mnuExt")->trigger();
    EXPECT_EQ(w->listKind(), ListKind::Extensions);
    EXPECT_EQ(column(grid, 0), (std::vector<std::string>{"101", "102", "103", "++++++++"}));
    w->close();
    QApplication::processEvents();
}

TEST_F(ListWindow, CostLimitMonthsAndQuestionsBeforeEmptying)
{
    auto* w = new TfrmGongy(settings, klvtest::granted<klv::rights::TotalRep>());
    w->show();
    action(w, "mnuDeptExt")->trigger();
    input::ModalScript modals;
    modals.then([](QDialog* d) { button(d, "btnCancel")->click(); });
    action(w, "mnuKKRT")->trigger();  // cancelled: nothing recorded, the list stays
    EXPECT_FALSE(w->findChild<QTableView*>("DBGrid2")->isVisible());
    modals.then(pickMarch);
    action(w, "mnuKKRT")->trigger();
    EXPECT_EQ(modals.seen(), (std::vector<std::string>{"HoSelForm", "HoSelForm"}));
    auto* budget = w->findChild<QTableView*>("DBGrid2");
    ASSERT_TRUE(budget->isVisible());
    const int rows = budget->model()->rowCount();
    ASSERT_EQ(rows, 8);  // seven list rows and the total row
    EXPECT_EQ(budget->model()->index(rows - 1, 1).data().toString().toStdString(), "Mind összesen");
    // A budget typed into the grid: months above it turn red.
    ASSERT_TRUE(budget->model()->setData(budget->model()->index(3, 14), "100", Qt::EditRole));
    EXPECT_EQ(CostLimitTable(db).rows()[3].yearlyBudget, 100);

    // "Új táblázat" and the month resets ask first; No leaves the table as it was.
    notifier.queueButton(MsgButton::No);
    action(w, "mnukkrtNew")->trigger();
    notifier.queueButton(MsgButton::No);
    action(w, "mnukkrtReset")->trigger();
    EXPECT_EQ(notifier.messages().size(), 2u);
    EXPECT_EQ(budget->model()->rowCount(), rows);
    EXPECT_GT(CostLimitTable(db).rows()[3].sum(), 0);
    notifier.queueButton(MsgButton::Yes);
    action(w, "mnukkrtReset")->trigger();
    EXPECT_EQ(CostLimitTable(db).rows()[3].sum(), 0);
    notifier.queueButton(MsgButton::Yes);
    action(w, "mnukkrtNew")->trigger();
    EXPECT_EQ(budget->model()->rowCount(), 0);
    w->close();
    QApplication::processEvents();
}

TEST_F(ListWindow, FilterAndSettingsDialogs)
{
    auto* w = new TfrmGongy(settings, klvtest::granted<klv::rights::TotalRep>());
    w->show();
    action(w, "mnuDeptExt")->trigger();
    auto* grid = w->findChild<QTableView*>("DBGrid1");
    input::ModalScript modals;
    modals.then([](QDialog* d) {
        auto* f = qobject_cast<TSetGongyFilt*>(d);
        ASSERT_TRUE(f);
        QTest::keyClicks(f->values.back(), "1000");
        input::chooseRow(f->operators.back(), f->operators.back()->findText(">"));
        button(f, "btnOk")->click();
    });
    action(w, "mnuFilter")->trigger();
    EXPECT_TRUE(action(w, "mnuFilter")->isChecked());
    EXPECT_EQ(column(grid, 0), (std::vector<std::string>{"K_2", "102", "++++++++"}));
    modals.then([](QDialog* f) {
        button(f, "btnClear")->click();
        button(f, "btnOk")->click();
    });
    action(w, "mnuFilter")->trigger();
    EXPECT_FALSE(action(w, "mnuFilter")->isChecked());
    EXPECT_EQ(grid->model()->rowCount(), 8);

    // A new profile named in the settings: its row, its site rows; mobile calls left out.
    modals.then([](QDialog* d) {
        auto* s = qobject_cast<TGongySetup*>(d);
        ASSERT_TRUE(s);
        s->cbProfil->lineEdit()->selectAll();
        input::typeText(s->cbProfil->lineEdit(), "Csak vezetékes");
        ASSERT_TRUE(s->chkMob->isChecked());
        s->chkMob->click();
        button(s, "btnSysSelAll")->click();
        button(s, "btnOk")->click();
    });
    action(w, "mnuOptions")->trigger();
    EXPECT_EQ(modals.seen(), (std::vector<std::string>{"SetGongyFilt", "SetGongyFilt", "GongySetup"}));
    Database sharedDb(shared);
    const auto p = findCumulativeProfile(sharedDb, "Csak vezetékes");
    ASSERT_TRUE(p);
    EXPECT_FALSE(p->mobil);
    EXPECT_EQ(p->nodes, (std::vector<int>{1}));
    EXPECT_EQ(w->findChild<QComboBox*>("cbProfil")->currentText().toStdString(), "Csak vezetékes");
    action(w, "mnuExt")->trigger();
    EXPECT_EQ(grid->model()->index(0, columnOf(grid, "Tartam")).data().toString().toStdString(),
              "0:10:00");  // 101 without its mobile call
    w->close();
    QApplication::processEvents();
}

TEST_F(ListWindow, ANewListDropsTheRowFilter)
{
    auto* w = new TfrmGongy(settings, klvtest::granted<klv::rights::TotalRep>());
    input::showActive(*w);
    auto* bar = w->findChild<QMenuBar*>("gongyMenu");
    auto* grid = w->findChild<QTableView*>("DBGrid1");
    input::chooseMenuItem(bar, action(w, "mnuExt"));
    EXPECT_EQ(column(grid, 0), (std::vector<std::string>{"101", "102", "103", "++++++++"}));

    // "Össz díj:" > 1000 typed into the filter dialog: 102 (1200) and the total (1357.50).
    {
        input::ModalScript modals;
        modals.then([](QDialog* d) { filterTotalAbove(d, "1000"); });
        input::chooseMenuItem(bar, action(w, "mnuFilter"));
        EXPECT_EQ(modals.seen(), std::vector<std::string>{"SetGongyFilt"});
    }
    EXPECT_TRUE(action(w, "mnuFilter")->isChecked());
    EXPECT_EQ(column(grid, 0), (std::vector<std::string>{"102", "++++++++"}));

    // A new list shows every row it has, and the filter's item is no longer ticked.
    input::chooseMenuItem(bar, action(w, "mnuExt"));
    EXPECT_EQ(column(grid, 0), (std::vector<std::string>{"101", "102", "103", "++++++++"}));
    EXPECT_FALSE(action(w, "mnuFilter")->isChecked());
    w->close();
    QApplication::processEvents();
}

// Amounts, counts and times show whole: after a row filter ("Össz díj" > 2000), after a step into
// the tree, and in a larger font. A filter once gave the columns back widths nobody had kept
// ("2067.…", "11:42…").
TEST_F(ListWindow, NumbersAreNeverCut)
{
    addExtension("104", "Dávid", "K_2", 0);
    addCall(Call("104", {2024, 3, 14}, 2067.25).withDk("N2").withDur(42120));
    auto* w = new TfrmGongy(settings, klvtest::granted<klv::rights::TotalRep>());
    input::showActive(*w);
    auto* bar = w->findChild<QMenuBar*>("gongyMenu");
    auto* grid = w->findChild<QTableView*>("DBGrid1");
    const auto cutNumbers = [grid] {
        return input::cutCells(
            *grid, 1000, [](const QModelIndex& i) { return i.data(Qt::TextAlignmentRole).toInt() & Qt::AlignRight; });
    };
    input::chooseMenuItem(bar, action(w, "mnuDeptExt"));
    EXPECT_EQ(cutNumbers(), std::vector<std::string>{}) << "a new list";

    input::ModalScript modals;
    modals.then([](QDialog* d) { filterTotalAbove(d, "2000"); });
    input::chooseMenuItem(bar, action(w, "mnuFilter"));
    ASSERT_EQ(column(grid, 0), (std::vector<std::string>{"K_2", "104", "++++++++"}));
    EXPECT_EQ(cutNumbers(), std::vector<std::string>{}) << "filtered";

    grid->setCurrentIndex(grid->model()->index(0, 0));
    action(w, "mnuStepIn")->trigger();
    EXPECT_EQ(cutNumbers(), std::vector<std::string>{}) << "stepped into K_2";

    w->askFont = [](const QFont& f) {
        QFont larger = f;
        larger.setPointSize(16);
        return std::optional<QFont>(larger);
    };
    action(w, "mnuFont")->trigger();
    EXPECT_EQ(cutNumbers(), std::vector<std::string>{}) << "in 16 points";
    w->close();
    QApplication::processEvents();
}

TEST_F(ListWindow, ExportOffersTheLastFormatAndFolder)
{
    auto* w = new TfrmGongy(settings, klvtest::granted<klv::rights::TotalRep>());
    input::showActive(*w);
    auto* bar = w->findChild<QMenuBar*>("gongyMenu");
    input::chooseMenuItem(bar, action(w, "mnuExt"));
    const std::string out = tmp.sub("exports");

    // Nothing kept yet: the worksheet format in the site folder. The separated text is chosen
    // and a name typed without an ending.
    input::ModalScript modals;
    modals.then([&](QDialog* d) {
        auto* dialog = qobject_cast<QFileDialog*>(d);
        ASSERT_TRUE(dialog);
        const QStringList formats = dialog->nameFilters();
        ASSERT_EQ(formats.size(), 6);
        EXPECT_EQ(dialog->selectedNameFilter(), formats[0]);
        EXPECT_EQ(dialog->directory().absolutePath().toStdString() + "/", site);
        input::chooseRow(d->findChild<QComboBox*>("fileTypeCombo"), 1);
        input::answerFileDialog(d, out + "marcius");
    });
    input::chooseMenuItem(bar, action(w, "mnuExc"));
    ASSERT_EQ(modals.seen(), std::vector<std::string>{"GongySave"});
    ASSERT_TRUE(std::filesystem::exists(out + "marcius.csv"));
    EXPECT_EQ(readFile(out + "marcius.csv").rfind("\"Egység\";", 0), 0u);
    IniFile ini(settings.ExeDir + kIniFileName);
    EXPECT_EQ(ini.readInteger("EXPORT", "ExpIndex"), 2);
    EXPECT_EQ(ini.readString("EXPORT", "ExpPath"), out);

    // The next export offers both: a bare name lands there in that format.
    modals.then([&](QDialog* d) {
        auto* dialog = qobject_cast<QFileDialog*>(d);
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->selectedNameFilter(), dialog->nameFilters()[1]);
        EXPECT_EQ(dialog->directory().absolutePath().toStdString() + "/", out);
        input::answerFileDialog(d, out + "aprilis");
    });
    input::chooseMenuItem(bar, action(w, "mnuExc"));
    EXPECT_EQ(modals.seen().size(), 2u);
    EXPECT_TRUE(std::filesystem::exists(out + "aprilis.csv"));

    // Cancelled: nothing written, the kept choice stays.
    modals.then([](QDialog* d) { d->reject(); });
    IniFile(settings.ExeDir + kIniFileName).writeInteger("EXPORT", "ExpIndex", 4);
    input::chooseMenuItem(bar, action(w, "mnuExc"));
    EXPECT_EQ(IniFile(settings.ExeDir + kIniFileName).readInteger("EXPORT", "ExpIndex"), 4);
    w->close();
    QApplication::processEvents();
}

TEST_F(ListWindow, PrintedPerCostCentreToPdf)
{
    auto* w = new TfrmGongy(settings, klvtest::granted<klv::rights::TotalRep>());
    w->show();
    action(w, "mnuDeptExt")->trigger();
    action(w, "mnuSepar")->trigger();
    ASSERT_TRUE(action(w, "mnuSepar")->isChecked());
    const std::string pdf = tmp.path() + "list.pdf";
    // The printer dialog answered with printing into a PDF file.
    w->printDialog = [&](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(pdf));
        return true;
    };
    action(w, "mnuPrint")->trigger();
    const auto run = klv::testing::runPython("import subprocess, sys\n"
                                             "print(subprocess.run(['pdftotext', '-layout', sys.argv[1], '-'], "
                                             "capture_output=True, text=True).stdout)\n",
                                             {pdf});
    const std::string& text = run.output;
    // A new page at every change of the cost centre (K_1, K_11 with its unit, K_1's own unit,
    // K_2 with its unit, the default group with the total), each with the title. The 24 columns
    // in the grid's font take two pages across: the columns from "Össz nettó" on continue on the
    // page after each, behind the unit and its name.
    EXPECT_NE(text.find("Oldal: 10"), std::string::npos) << text;
    EXPECT_EQ(text.find("Oldal: 11"), std::string::npos) << text;
    const auto count = [&](const std::string& what) {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(count("Kalvora összesített lista"), 10u);
    EXPECT_EQ(count("Össz nettó"), 5u);
    EXPECT_EQ(count("Kereskedelem"), 2u) << "the structure row on both pages across";
    EXPECT_NE(text.find("Központ: Költséghely/Mellék összesítés"), std::string::npos);
    EXPECT_NE(text.find("2024.03.01 - 2024.03.31 23:59:59"), std::string::npos);
    EXPECT_NE(text.find("Mind összesen"), std::string::npos);
    EXPECT_NE(text.find("25:00:00"), std::string::npos);
    w->close();
    QApplication::processEvents();
}

// The extension list on landscape A4 as the settings start, every one of its 24 columns shown:
// each caption and each long amount whole, nothing printed over anything else (read back from
// the PDF by pdftotext).
TEST_F(ListWindow, EveryColumnIsReadableOnLandscapeA4)
{
    addCall(Call("101", {2024, 3, 14}, 1234567.89).withDk("N1").withDur(98765));
    auto* w = new TfrmGongy(settings, klvtest::granted<klv::rights::TotalRep>());
    w->show();
    action(w, "mnuExt")->trigger();
    const std::string pdf = tmp.path() + "every.pdf";
    w->printDialog = [&](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(pdf));
        printer.setPageSize(QPageSize(QPageSize::A4));
        return true;
    };
    action(w, "mnuPrint")->trigger();
    EXPECT_EQ(w->printer().pageLayout().orientation(), QPageLayout::Landscape);
    w->close();
    QApplication::processEvents();

    const std::vector<printtest::PdfWord> words = printtest::pdfWords(pdf);
    ASSERT_FALSE(words.empty());
    EXPECT_EQ(printtest::overlappingWords(words), std::vector<std::string>{});
    EXPECT_EQ(printtest::wordsNearTheEdge(words, 841.9, 595.3), std::vector<std::string>{});
    const std::string all = printtest::pdfText(pdf);
    for (const char* whole :
         {"Egység",     "Név",        "Mobil száma", "Mobil egyenleg", "Tartam",      "Helyi díj",   "Helyi idő",
          "Mobil díj",  "Mobil idő",  "Távols. díj", "Távols.idő",     "Nemzetk.díj", "Nemzetk.idő", "Darab",
          "Össz nettó", "Áfa",        "Bruttó",      "Elöfizetés",     "Magán",       "Hivatalos",   "Anna",
          "1234567.89", "1235767.89", "1568091.69",  "27:26:05"})
        EXPECT_NE(all.find(whole), std::string::npos) << whole << "\n" << all;
    double smallest = 1e9;
    for (const printtest::PdfWord& word : words)
        smallest = std::min(smallest, word.yMax - word.yMin);
    EXPECT_GE(smallest, 7.0);
}

TEST_F(ListWindow, CharacterModePrintsRawLinesAndPreviewsThem)
{
    IniFile(settings.ExeDir + kIniFileName).writeBool("REPORT", "PrintGraph", false);
    auto* w = new TfrmGongy(settings, klvtest::granted<klv::rights::TotalRep>());
    w->show();
    action(w, "mnuExt")->trigger();

    // The line width follows the page set-up: A4 portrait 78 characters, landscape 135.
    w->pageSetupDialog = [](QPrinter& p) {
        p.setPageSize(QPageSize(QPageSize::A4));
        p.setPageOrientation(QPageLayout::Portrait);
        return true;
    };
    action(w, "mnuPageSet")->trigger();
    EXPECT_EQ(w->lineWidth(), 78);
    w->pageSetupDialog = [](QPrinter& p) {
        p.setPageOrientation(QPageLayout::Landscape);
        return true;
    };
    action(w, "mnuPageSet")->trigger();
    EXPECT_EQ(w->lineWidth(), 135);

    const std::string raw = tmp.path() + "raw.prn";
    w->rawJob = [&](const QPrinter&) { return fileRawPrintJob(raw); };
    bool asked = false;
    w->printDialog = [&](QPrinter&) { return !(asked = true); };  // cancelled: nothing printed
    action(w, "mnuPrint")->trigger();
    EXPECT_TRUE(asked);
    EXPECT_FALSE(std::filesystem::exists(raw));
    w->printDialog = [](QPrinter&) { return true; };
    action(w, "mnuPrint")->trigger();
    EXPECT_TRUE(notifier.texts().empty()) << notifier.texts().front();
    std::vector<std::string> lines = oemLines(raw);
    ASSERT_EQ(lines.size(), 11u);  // the header block, three units and the total
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[2], "Összesitett lista. Idöszak: 2024.03.01 - 2024.03.31 23:59:59");
    EXPECT_EQ(lines[3], "Lista tipusa: Mellék");
    EXPECT_EQ(lines[4], "+" + std::string(134, '-'));  // the rule cut at the line width
    EXPECT_EQ(lines[5].rfind("|Egység      |Név                 |Mobil száma|Tartam    | Helyi| Helyi díj|", 0), 0u)
        << lines[5];
    EXPECT_EQ(lines[7].rfind("|101         |Anna                |          |1:11:40   |     1|    100.00|", 0), 0u)
        << lines[7];
    EXPECT_EQ(lines[10].rfind("|++++++++    |Mind összesen       |          |26:12:25  |     2|    107.50|", 0), 0u)
        << lines[10];

    // The preview shows the same lines after two blanks; its print sends what it shows.
    std::string shown;
    input::ModalScript modals;
    modals.then([&](QDialog* d) {
        auto* preview = qobject_cast<TfrmCharPrev*>(d);
        ASSERT_TRUE(preview);
        shown = preview->text();
        QTest::mouseClick(button(preview, "btnPrint"), Qt::LeftButton);
    });
    std::filesystem::remove(raw);
    action(w, "mnuPreview")->trigger();
    EXPECT_EQ(modals.seen(), std::vector<std::string>{"frmCharPrev"});
    EXPECT_EQ(shown.substr(0, shown.find('\n', shown.find("Idöszak"))),
              "  \n  \n  Összesitett lista. Idöszak: 2024.03.01 - 2024.03.31 23:59:59");
    const std::vector<std::string> previewed = oemLines(raw);
    ASSERT_EQ(previewed.size(), lines.size());
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(previewed[i], "  " + lines[i]);

    // The print dialog's PDF file takes no raw lines: the error box, nothing printed, by both
    // commands.
    std::filesystem::remove(raw);
    const std::string pdf = tmp.path() + "karakteres.pdf";
    w->rawJob = nullptr;
    w->printDialog = [&](QPrinter& p) {
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(QString::fromStdString(pdf));
        return true;
    };
    action(w, "mnuPrint")->trigger();
    action(w, "mnuPreview")->trigger();
    EXPECT_EQ(modals.seen().size(), 1u) << "no preview without raw printing";
    ASSERT_EQ(notifier.texts().size(), 2u);
    const std::string printToFile = QCoreApplication::translate("QPrintDialog", "Print to File (PDF)").toStdString();
    EXPECT_EQ(notifier.texts()[0], "Nyomtató hiba! " + printToFile + " Közvetlen karakteres nyomtatás nem támogatott.");
    EXPECT_EQ(notifier.texts()[1], notifier.texts()[0]);
    EXPECT_FALSE(std::filesystem::exists(raw));
    EXPECT_FALSE(std::filesystem::exists(pdf));
    w->close();
    QApplication::processEvents();
    // The orientation set up is kept for the next window.
    EXPECT_NE(readFile(site + "GONGY.INI").find("GPaperOrient=L"), std::string::npos);
}

TEST_F(ListWindow, ColumnsAndFontLastOverANewWindow)
{
    auto* w = new TfrmGongy(settings, klvtest::granted<klv::rights::TotalRep>());
    w->show();
    action(w, "mnuExt")->trigger();
    auto* grid = w->findChild<QTableView*>("DBGrid1");
    ASSERT_GE(columnOf(grid, "Név"), 0);
    // "Név" hidden with the space bar and "Darab" moved to the front with the Up button.
    input::ModalScript modals;
    modals.then([](QDialog* chooser) {
        auto* list = chooser->findChild<QListWidget*>("lbFields");
        input::clickRow(list, list->row(list->findItems("Név", Qt::MatchExactly).front()));
        QTest::keyClick(list, Qt::Key_Space);
        input::clickRow(list, list->row(list->findItems("Darab", Qt::MatchExactly).front()));
        for (int steps = list->count(); steps > 0 && list->currentRow() > 0; --steps)
            button(chooser, "btnUp")->click();
        button(chooser, "btnOk")->click();
    });
    action(w, "mnuColumns")->trigger();
    EXPECT_EQ(columnOf(grid, "Név"), -1);
    EXPECT_EQ(columnOf(grid, "Darab"), 0);
    modals.then([](QDialog* chooser) {
        button(chooser, "btnShowAll")->click();
        button(chooser, "btnCancel")->click();  // cancelled: nothing changes
    });
    action(w, "mnuColumns")->trigger();
    EXPECT_EQ(modals.seen(), (std::vector<std::string>{"frmSetField", "frmSetField"}));
    EXPECT_EQ(columnOf(grid, "Név"), -1);

    w->askFont = [](const QFont& preset) {
        EXPECT_EQ(preset.family().toStdString(), "MS Sans Serif");
        QFont f = preset;
        f.setFamily("DejaVu Sans Mono");
        f.setPointSize(14);
        return std::optional<QFont>(f);
    };
    action(w, "mnuFont")->trigger();
    EXPECT_EQ(grid->font().pointSize(), 14);
    grid->setColumnWidth(0, 91);
    w->close();
    QApplication::processEvents();

    auto* again = new TfrmGongy(settings, klvtest::granted<klv::rights::TotalRep>());
    auto* grid2 = again->findChild<QTableView*>("DBGrid1");
    EXPECT_EQ(columnOf(grid2, "Név"), -1);
    EXPECT_EQ(columnOf(grid2, "Darab"), 0);
    EXPECT_EQ(grid2->columnWidth(0), 91);
    EXPECT_EQ(grid2->font().family().toStdString(), "DejaVu Sans Mono");
    EXPECT_EQ(grid2->font().pointSize(), 14);
    again->close();
    QApplication::processEvents();
}

// The window opens before any list with columns nobody has sized: their whole titles show, in
// either language. A width the person gave stays (above).
TEST_F(ListWindow, ColumnTitlesFitAtTheDefaultWidths)
{
    for (int language : {klv::kHungarian, klv::kEnglish}) {
        klv::setCurrentLanguage(language);
        settings.LanguageIndex = language;
        auto* w = new TfrmGongy(settings, klvtest::granted<klv::rights::TotalRep>());
        w->show();
        auto* grid = w->findChild<QTableView*>("DBGrid1");
        ASSERT_GT(grid->model()->columnCount(), 20);
        for (int c = 0; c < grid->model()->columnCount(); ++c) {
            const QString title = grid->model()->headerData(c, Qt::Horizontal).toString();
            EXPECT_GE(grid->columnWidth(c), grid->horizontalHeader()->sectionSizeHint(c))
                << title.toStdString() << " is cut in language " << language;
        }
        w->close();
        QApplication::processEvents();
    }
    klv::setCurrentLanguage(klv::kHungarian);
}

TEST_F(ListWindow, ChartsOfTheCurrentRowAndOfEveryRow)
{
    auto* w = new TfrmGongy(settings, klvtest::granted<klv::rights::TotalRep>());
    w->show();
    action(w, "mnuExt")->trigger();
    auto* grid = w->findChild<QTableView*>("DBGrid1");
    grid->setCurrentIndex(grid->model()->index(0, 0));  // 101 Anna
    statistics::StatChart chart;
    input::ModalScript modals;
    // The statistics window opens with the chart; it is read and closed.
    const auto readChart = [&] {
        modals.then([&](QDialog* d) {
            auto* s = qobject_cast<TStatistic*>(d);
            ASSERT_TRUE(s);
            chart = s->chartData();
            s->close();
        });
    };
    auto values = [&](size_t series) {
        std::string out;
        for (double v : chart.series.at(series).values)
            out += QString::number(v).toStdString() + " ";
        return chart.series.at(series).legend + ": " + out;
    };

    readChart();
    action(w, "mnuVal1")->trigger();
    EXPECT_EQ(chart.heading, "Egység: Anna");
    EXPECT_EQ(chart.subTitle, "Hivásirányok értékeloszlása");
    EXPECT_EQ(chart.pointLabels,
              (std::vector<std::string>{"Helyi hívás", "Távolsági hívás", "Mobil hívás", "Nemzetközi hívás",
                                        "Mobil eszköz"}));
    ASSERT_EQ(chart.series.size(), 1u);
    EXPECT_EQ(values(0), "Anna: 100 0 50 0 0 ");

    // Every shown row, the total too; durations in seconds, without the devices' balance.
    readChart();
    action(w, "mnuDur2")->trigger();
    EXPECT_EQ(chart.heading, "");
    EXPECT_EQ(chart.subTitle, "Hivásirányok tartameloszlása");
    ASSERT_EQ(chart.series.size(), 4u);
    EXPECT_EQ(values(0), "Anna: 600 0 3700 0 ");
    EXPECT_EQ(values(1), "Béla: 0 0 0 90000 ");
    EXPECT_EQ(values(3), "Mind összesen: 645 0 3700 90000 ");
    readChart();
    action(w, "mnuDar2")->trigger();
    EXPECT_EQ(values(3), "Mind összesen: 2 0 1 1 ");
    EXPECT_EQ(modals.seen().size(), 3u);
    w->close();
    QApplication::processEvents();
}

TEST_F(ListWindow, OnlineInvoicingHandsEveryCostCentreToItsPlugIn)
{
    auto* w = new TfrmGongy(settings, klvtest::granted<klv::rights::TotalRep>());
    w->show();
    action(w, "mnuDeptExt")->trigger();
    // Without the plug-in nothing happens.
    action(w, "mnuInvoxa")->trigger();
    EXPECT_TRUE(notifier.texts().empty());
    EXPECT_FALSE(std::filesystem::exists(shared + "standin-calls.txt"));

    klv::paths::setProgramFolder(tmp.path());
    std::filesystem::copy_file(KLV_TEST_BIN_DIR "/standins/libBillink.so", tmp.path() + "libBillink.so");
    action(w, "mnuInvoxa")->trigger();
    klv::paths::setProgramFolder(std::nullopt);
    // Every structure row with a code in display order, with the collected period as day numbers.
    EXPECT_EQ(readFile(shared + "standin-calls.txt"),
              "ExpSzla K_1 4 0 45352.00000 45382.99999\nExpSzla K_11 4 0 45352.00000 45382.99999\n"
              "ExpSzla K_2 4 0 45352.00000 45382.99999\n");
    w->close();
    QApplication::processEvents();
}

// Pictures for a person to look at, not a test: scripts/screenshots.sh runs it.
TEST_F(ListWindow, DISABLED_Screenshot)
{
    KLV_SCREENSHOTS_ONLY();
    IniFile(settings.ExeDir + kIniFileName).writeBool("REPORT", "PrintGraph", false);
    auto* w = new TfrmGongy(settings, klvtest::granted<klv::rights::TotalRep>());
    w->resize(1100, 600);
    w->show();
    action(w, "mnuDeptExt")->trigger();
    klv::testing::saveScreenshot(*w, "cumulative-tree.png");
    input::ModalScript modals;
    modals.then(pickMarch);
    action(w, "mnuKKRT")->trigger();
    klv::testing::saveScreenshot(*w, "cumulative-budget.png");

    action(w, "mnuExt")->trigger();
    w->rawJob = [&](const QPrinter&) { return fileRawPrintJob(tmp.path() + "raw.prn"); };
    modals.then([&](QDialog* preview) {
        klv::testing::saveScreenshot(*preview, "cumulative-charpreview.png");
        preview->reject();
    });
    action(w, "mnuPreview")->trigger();
    auto* grid = w->findChild<QTableView*>("DBGrid1");
    grid->setCurrentIndex(grid->model()->index(0, 0));
    modals.then([&](QDialog* chart) {
        klv::testing::saveScreenshot(*chart, "cumulative-chart.png");
        chart->reject();
    });
    action(w, "mnuVal1")->trigger();
    EXPECT_EQ(modals.seen(), (std::vector<std::string>{"HoSelForm", "frmCharPrev", "Statistic"}));
    w->close();
    QApplication::processEvents();
}

// The list after a filter was set and a new list computed, and the export's save dialog.
TEST_F(ListWindow, DISABLED_ScreenshotNewListAfterFilter)
{
    KLV_SCREENSHOTS_ONLY();
    auto* w = new TfrmGongy(settings, klvtest::granted<klv::rights::TotalRep>());
    w->resize(1100, 600);
    input::showActive(*w);
    auto* bar = w->findChild<QMenuBar*>("gongyMenu");
    input::chooseMenuItem(bar, action(w, "mnuDeptExt"));
    {
        input::ModalScript modals;
        modals.then([](QDialog* d) {
            auto* f = qobject_cast<TSetGongyFilt*>(d);
            ASSERT_TRUE(f);
            input::chooseRow(f->operators.back(), f->operators.back()->findText(">"));
            f->values.back()->setFocus();
            input::typeText(f->values.back(), "1000");
            klv::testing::saveScreenshot(*f, "cumulative-filter.png");
            QTest::mouseClick(button(f, "btnOk"), Qt::LeftButton);
        });
        input::chooseMenuItem(bar, action(w, "mnuFilter"));
    }
    klv::testing::saveScreenshot(*w, "cumulative-filtered.png");
    input::chooseMenuItem(bar, action(w, "mnuDeptExt"));
    klv::testing::saveScreenshot(*w, "cumulative-newlist-after-filter.png");
    input::ModalScript modals;
    modals.then([](QDialog* d) {
        klv::testing::saveScreenshot(*d, "cumulative-export-dialog.png");
        d->reject();
    });
    input::chooseMenuItem(bar, action(w, "mnuExc"));
    EXPECT_EQ(modals.seen(), std::vector<std::string>{"GongySave"});
    w->close();
    QApplication::processEvents();
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
