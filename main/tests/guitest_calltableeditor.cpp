// The monthly call table editor: the table chosen as it opens, the call fields as shown and
// edited, deleting, finding, and printing with PINs masked.
#include "printtesting.h"
#include "shelltesting.h"

#include "main/core/tables/calltablecolumns.h"
#include "main/ui/tables/calltableeditor.h"
#include "main/ui/tables/gridprint.h"

#include "dbstru/klvdbstru.h"
#include "platform/grid/storetablemodel.h"
#include "platform/gui/messagewindows.h"
#include "platform/words/language.h"
#include "testsupport/gui/screenshot.h"
#include "testsupport/rights.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListWidget>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <QToolButton>

#include <sstream>

namespace {

using klv::Database;
using klv::TDBEditor;
using shelltest::ShellTest;

TEST(CallTableTexts, TimesAndPrices)
{
    // 90000 seconds is 25 hours, which wraps past 24 to 01. true asks for seconds and false leaves
    // them out, as the next line shows.
    EXPECT_EQ(klv::secondsAsTimeOfDay(90000, true), "01:00:00") << "25 hours show as a time of day";
    EXPECT_EQ(klv::secondsAsTimeOfDay(3725, false), "01:02");
    // 1*3600 + 2*60 + 5 = 3725.
    EXPECT_EQ(klv::timeOfDaySeconds("01:02:05"), 3725);
    // Seconds may be left out: 23*3600 + 59*60 = 86340.
    EXPECT_EQ(klv::timeOfDaySeconds("23:59"), 86340);
    // Hours over 23, minutes or seconds over 59, and text that is no time all give nullopt.
    EXPECT_EQ(klv::timeOfDaySeconds("25:00"), std::nullopt);
    EXPECT_EQ(klv::timeOfDaySeconds("12:60:00"), std::nullopt);
    EXPECT_EQ(klv::timeOfDaySeconds("abc"), std::nullopt);
    EXPECT_EQ(klv::priceText(0), "0.00");
    EXPECT_EQ(klv::priceText(0.5), "0.50");
    // Two decimals, rounded: 12.345 is expected as 12.35.
    EXPECT_EQ(klv::priceText(12.345), "12.35");
    EXPECT_EQ(klv::priceText(-0.25), "-0.25");
}

TEST(GridPrint, LinesAndPages)
{
    // Each cell is padded to its width plus one: "ab" to 4 and "c" to 2 give "ab  c ".
    EXPECT_EQ(klv::gridLine({"ab", "c"}, {3, 1}, 80), "ab  c ");
    EXPECT_EQ(klv::gridLine({"abcdef", "x"}, {3, 1}, 80), "abcdefx ") << "a long cell is not cut, nor padded";
    // The third argument cuts the line: "ab  cd  " is cut to its first 5 characters.
    EXPECT_EQ(klv::gridLine({"ab", "cd"}, {3, 3}, 5), "ab  c");

    QStandardItemModel model(200, 2);
    model.setHorizontalHeaderLabels({"Sor", "PIN"});
    for (int r = 0; r < 200; ++r) {
        model.setItem(r, 0, new QStandardItem(QString("row %1").arg(r + 1)));
        // Rows 1, 3, 5 and so on (counted from 1) hold PIN 1234; the rows between have an empty
        // PIN.
        model.setItem(r, 1, new QStandardItem(r % 2 ? "" : "1234"));
    }
    QTableView view;
    view.setModel(&model);
    klv::testing::TempFolder tmp;
    const std::string pdf = tmp.path() + "pages.pdf";
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(pdf));
    // The check of row 1 below shows that these arguments print the PINs masked.
    const int pages = klv::printGrid(printer, "Cím", klv::gridPrintData(view, false, true), false);
    // 200 rows need at least three pages.
    EXPECT_GE(pages, 3);
    EXPECT_EQ(printtest::pdfPages(pdf), pages);
    const auto lines = printtest::pdfLines(pdf);
    // Joins the words of a line with single spaces, dropping the padding, so padded columns
    // compare as plain text.
    const auto words = [](const std::string& line) {
        std::istringstream in(line);
        std::string word, out;
        while (in >> word)
            out += (out.empty() ? "" : " ") + word;
        return out;
    };
    // Each page but the first starts with the header again.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return words(l) == "Sor PIN"; }),
              pages);
    EXPECT_EQ(
        std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return words(l) == "row 1 ********"; }),
        1);
    // The columns as wide as their longest cell: a long cell does not push the next column along.
    const std::vector<printtest::PdfWord> placed = printtest::pdfWords(pdf);
    // Every masked PIN must start where the PIN caption starts, within half a point.
    const auto pin = std::find_if(placed.begin(), placed.end(), [](const auto& w) { return w.text == "PIN"; });
    ASSERT_NE(pin, placed.end());
    for (const printtest::PdfWord& w : placed) {
        if (w.text == "********") {
            EXPECT_NEAR(w.xMin, pin->xMin, 0.5);
        }
    }
    // Row 2's empty PIN leaves its line as the first cell alone, with no mask.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "row 2"), 1);
    // The last row ends the printout; no line follows it.
    EXPECT_EQ(lines.back(), "row 200");

    // A printer that cannot start (the folder of its file is missing) is said in the program's
    // language.
    printer.setOutputFileName(QString::fromStdString(tmp.path() + "missing/pages.pdf"));
    try {
        klv::printGrid(printer, "Cím", klv::gridPrintData(view, false, true), false);
        ADD_FAILURE() << "printed";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "A nyomtatás nem indítható.");
    }
}

// Each test gets a site whose month has two call tables, TO240300 and TI240300; only TO240300
// holds rows.
class DbEditorWindow : public ShellTest {
protected:
    std::string dat;

    DbEditorWindow()
    {
        startAtFirstSite();
        notifier.clear();
        dat = mainForm->settings().SiteDataPath + "DAT/";
        // Both tables must exist in DAT before the insert; the editor's month list is checked for
        // both later.
        CHKDB_MUNKA(dat.c_str(), "TO240300.dbf", false);
        CHKDB_MUNKA(dat.c_str(), "TI240300.dbf", false);
        Database db(dat);
        // Row 101 has START 3660 (01:01), DUR 90000 (25 hours), PIN 4321, value 0.5 and DT 1. Row
        // 102 has no PIN, value 12.345 and DUR 65. Row 103 starts at 36000 (10:00) with PIN 9999.
        db.execute(R"(INSERT INTO "TO240300.dbf" ("EXT", "DDATE", "START", "DUR", "CALLED", "PIN", "N_VAL", "DT", "NOD")
                      VALUES ('101', '2024-03-05', 3660, 90000, '0612345678', '4321', 0.5, 1, '00'),
                             ('102', '2024-03-06', 7200, 65, '0655555555', NULL, 12.345, 0, '00'),
                             ('103', '2024-03-07', 36000, 5, '0611111111', '9999', 3, 0, '00'))");
    }

    // The editor shown, its table chosen in the dialog it opens with.
    std::unique_ptr<TDBEditor> open(const QString& table = "TO240300.dbf")
    {
        // The editor is built with the call-data right granted, so the right itself does not
        // refuse it.
        auto editor = std::make_unique<TDBEditor>(mainForm->settings(), mainForm->tableTransfer(),
                                                  klvtest::granted<klv::rights::CallData>(), mainForm.get());
        // Each then() answers the next modal dialog in turn. The only one expected here is the
        // dialog that chooses the table.
        shelltest::ModalScript modals;
        modals.then([table](QDialog* d) {
            auto* list = d->findChild<QListWidget*>("lbTables");
            const auto items = list->findItems(table, Qt::MatchExactly);
            // Exactly one list item must match; otherwise the dialog is accepted with whatever
            // item is current.
            EXPECT_EQ(items.size(), 1);
            if (!items.isEmpty())
                list->setCurrentItem(items.first());
            d->accept();
        });
        editor->setModal(false);  // driven by the test, not by a modal loop
        editor->show();
        // Waits until every scripted dialog has been answered and no modal window is left.
        // processEvents then runs the events still queued before the model is read.
        shelltest::waitUntil([&] { return modals.pending() == 0 && !QApplication::activeModalWidget(); });
        QApplication::processEvents();
        EXPECT_EQ(modals.seen(), std::vector<std::string>{"OpenDialog"});
        return editor;
    }

    std::string stored(const std::string& sql) { return one(dat, sql); }
};

TEST_F(DbEditorWindow, ShowsTheCallsOfTheChosenTable)
{
    auto editor = open();
    klv::StoreTableModel* m = editor->model();
    ASSERT_EQ(m->rowCount(), 3);
    // 19 columns in all, whether or not they are checked below.
    ASSERT_EQ(m->columnCount(), 19);
    EXPECT_EQ(m->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "Mellék");
    // START shows without seconds; DUR shows with seconds and wraps past 24 hours, the two forms
    // of secondsAsTimeOfDay.
    EXPECT_EQ(m->displayText(0, m->columnIndex("START")), "01:01");
    EXPECT_EQ(m->displayText(0, m->columnIndex("DUR")), "01:00:00");
    EXPECT_EQ(m->displayText(0, m->columnIndex("N_VAL")), "0.50");
    EXPECT_EQ(m->displayText(1, m->columnIndex("N_VAL")), "12.35");
    // DT 1 shows as Igen and 0 as Nem.
    EXPECT_EQ(m->displayText(0, m->columnIndex("DT")), "Igen");
    EXPECT_EQ(m->displayText(1, m->columnIndex("DT")), "Nem");
    EXPECT_EQ(m->displayText(0, m->columnIndex("PIN")), "4321") << "no PIN mask set";
    EXPECT_EQ(m->displayText(0, m->columnIndex("DDATE")), "2024.03.05");
    // Both tables of the month are listed, TI before TO.
    EXPECT_EQ(editor->monthTables(), (std::vector<std::string>{"TI240300.dbf", "TO240300.dbf"}));
}

TEST_F(DbEditorWindow, EditingOnlyThroughTheNavigatorAndPostAsks)
{
    auto editor = open();
    klv::StoreTableModel* m = editor->model();
    QTableView* grid = editor->DBGrid1;
    const int start = m->columnIndex("START");
    const int dur = m->columnIndex("DUR");
    // Cells are not editable until the navigator's edit button puts a row in edit.
    EXPECT_FALSE(m->flags(m->index(0, start)) & Qt::ItemIsEditable) << "typing alone does not edit";
    grid->setCurrentIndex(m->index(1, start));
    editor->nbEdit->click();
    ASSERT_EQ(m->editRow(), 1);
    // A time of day that does not exist: the message, and 0 is stored.
    EXPECT_TRUE(m->setData(m->index(1, start), "25:00", Qt::EditRole));
    EXPECT_EQ(notifier.texts(), std::vector<std::string>{"Hibás idő megadás !!!"});
    // 00:01:30 is 90 seconds.
    EXPECT_TRUE(m->setData(m->index(1, dur), "00:01:30", Qt::EditRole));

    // No to the save question keeps the row in edit and the table untouched: DUR is still 65.
    notifier.queueButton(klv::MsgButton::No);
    editor->nbPost->click();
    EXPECT_EQ(m->editRow(), 1) << "No keeps the row in edit";
    EXPECT_EQ(stored(R"(SELECT "DUR" FROM "TO240300.dbf" WHERE "EXT" = '102')"), "65");

    // Leaving the changed row asks too; No brings the cursor back.
    notifier.queueButton(klv::MsgButton::No);
    // Moving to row 2 asks to save; the queued No puts the cursor back on row 1.
    grid->setCurrentIndex(m->index(2, 0));
    EXPECT_EQ(grid->currentIndex().row(), 1);
    EXPECT_EQ(m->editRow(), 1);

    notifier.queueButton(klv::MsgButton::Yes);
    editor->nbPost->click();
    EXPECT_EQ(m->editRow(), -1);
    // START is 0 from the refused time, and DUR is 90.
    EXPECT_EQ(stored(R"(SELECT "START" || '/' || "DUR" FROM "TO240300.dbf" WHERE "EXT" = '102')"), "0/90");
    EXPECT_EQ(m->displayText(1, dur), "00:01:30");
    // The last message is the save question that the Yes answered.
    EXPECT_EQ(notifier.messages().back().text, "Módosítás mentése");
}

// A typed value the grid refuses is told in the program's language, in each language.
TEST_F(DbEditorWindow, RefusedValuesAreToldInTheProgramsLanguage)
{
    struct Case {
        int language;
        std::vector<std::string> texts;
    };
    for (const Case& c : {Case{klv::kHungarian,
                               {"'12x' nem szám", "'1,5' nem egész szám",
                                "'0612345678901234567890123' hosszabb a mező 16 karakterénél"}},
                          Case{klv::kEnglish,
                               {"'12x' is not a number", "'1,5' is not a whole number",
                                "'0612345678901234567890123' is longer than the field's 16 characters"}}}) {
        // Both the current language and the settings' LanguageIndex are set each time. After the
        // loop both go back to Hungarian, so later tests start there.
        klv::setCurrentLanguage(c.language);
        mainForm->settings().LanguageIndex = c.language;
        notifier.clear();
        auto editor = open();
        klv::StoreTableModel* m = editor->model();
        editor->DBGrid1->setCurrentIndex(m->index(0, 0));
        editor->nbEdit->click();
        // 12x in a number field, 1,5 in a whole-number field, and 25 characters in CALLED (over
        // its 16): each setData returns false and adds one message.
        EXPECT_FALSE(m->setData(m->index(0, m->columnIndex("N_VAL")), "12x", Qt::EditRole));
        EXPECT_FALSE(m->setData(m->index(0, m->columnIndex("IMP")), "1,5", Qt::EditRole));
        EXPECT_FALSE(m->setData(m->index(0, m->columnIndex("CALLED")), "0612345678901234567890123", Qt::EditRole));
        EXPECT_EQ(notifier.texts(), c.texts) << "language " << c.language;
        // Ends the edit, leaving the row as stored before the next language opens its own editor.
        m->cancel();
    }
    klv::setCurrentLanguage(klv::kHungarian);
    mainForm->settings().LanguageIndex = klv::kHungarian;
}

// A picture of the grid's refusal as its box shows it over the editor.
TEST_F(DbEditorWindow, DISABLED_ScreenshotRefusal)
{
    KLV_SCREENSHOTS_ONLY();
    klv::installMessageWindows();
    notifier.passToWindows(true);
    auto editor = open();
    klv::StoreTableModel* m = editor->model();
    editor->DBGrid1->setCurrentIndex(m->index(0, 0));
    editor->nbEdit->click();
    // The timer fires while setData below waits in the refusal box; it saves the box's picture and
    // closes it.
    QTimer::singleShot(300, [] {
        if (QWidget* box = QApplication::activeModalWidget()) {
            klv::testing::saveScreenshot(*box, "calltable-refusal.png");
            box->close();
        }
    });
    m->setData(m->index(0, m->columnIndex("N_VAL")), "12x", Qt::EditRole);
    notifier.passToWindows(false);
    m->cancel();
}

TEST_F(DbEditorWindow, DeleteSelectedAndFind)
{
    auto editor = open();
    klv::StoreTableModel* m = editor->model();
    QTableView* grid = editor->DBGrid1;
    grid->clearSelection();
    // With nothing selected, the delete command asks nothing.
    editor->findChild<QAction*>("DeleteMenu")->trigger();
    EXPECT_TRUE(notifier.messages().empty()) << "nothing selected: nothing asked";

    // Find from the first row: the next cell holding the text, field by field.
    grid->setCurrentIndex(m->index(0, 0));
    // 5555 first appears in row 1's CALLED, 0655555555, so the search stops there.
    editor->FindDialog1Find("5555");
    EXPECT_EQ(grid->currentIndex().row(), 1);
    EXPECT_EQ(grid->currentIndex().column(), m->columnIndex("CALLED"));
    editor->FindDialog1Find("Igen");  // only the first row has it: nothing after the second
    EXPECT_EQ(notifier.texts(), std::vector<std::string>{"Nincs ilyen adat"});
    EXPECT_EQ(grid->currentIndex().row(), 1);

    grid->clearSelection();
    // Rows 0 and 2, that is EXT 101 and 103, are selected.
    grid->selectionModel()->select(m->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    grid->selectionModel()->select(m->index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // Cancel to the delete question leaves all three rows.
    notifier.queueButton(klv::MsgButton::Cancel);
    editor->findChild<QAction*>("DeleteMenu")->trigger();
    EXPECT_EQ(m->rowCount(), 3);
    notifier.queueButton(klv::MsgButton::Ok);
    editor->findChild<QAction*>("DeleteMenu")->trigger();
    // Ok deletes both selected rows; only EXT 102 is left.
    EXPECT_EQ(m->rowCount(), 1);
    EXPECT_EQ(stored(R"(SELECT group_concat("EXT") FROM "TO240300.dbf")"), "102");
}

TEST_F(DbEditorWindow, PrintMasksPinsAndContinuesColumnsOnTheNextPage)
{
    // The mask is set before open(), as the editor is built from the settings.
    mainForm->settings().PinMask = true;
    auto editor = open();
    klv::StoreTableModel* m = editor->model();
    EXPECT_EQ(m->displayText(0, m->columnIndex("PIN")), "********");
    // A masked PIN cannot be edited, so the mask cannot be typed over the real PIN.
    EXPECT_FALSE(m->flags(m->index(0, m->columnIndex("PIN"))) & Qt::ItemIsEditable);

    // Landscape: every column beside each other, each as wide as its caption and its texts.
    const std::string pdf = tmp.path() + "all.pdf";
    // The next print command writes to this file.
    printtest::printToPdf(mainForm->tableTransfer(), pdf);
    editor->findChild<QAction*>("Nyomtats1")->trigger();
    const auto lines = printtest::pdfLines(pdf);
    // Five lines: the title, the header and the three rows, all on one page.
    ASSERT_EQ(lines.size(), 5u);
    // The title names the table by its full path under DAT.
    EXPECT_EQ(lines[0], "Napi adatbázis:" + dat + "TO240300.dbf");
    EXPECT_EQ(lines[1].rfind("Mellék Dátum      Start Tartam   Hívott szám", 0), 0u) << lines[1];
    for (const char* caption : {"Pinkód", "Csengetés"})
        EXPECT_NE(lines[1].find(caption), std::string::npos) << lines[1];
    EXPECT_NE(lines[2].find("********"), std::string::npos) << lines[2];
    EXPECT_EQ(lines[2].find("4321"), std::string::npos);
    // Row 102's PIN is NULL, so it stays empty in print.
    EXPECT_EQ(lines[3].find("********"), std::string::npos) << "an empty PIN stays empty: " << lines[3];
    EXPECT_EQ(printtest::pdfPages(pdf), 1);

    // Portrait: the columns that do not fit continue on the next page behind the first; none
    // is left out.
    const std::string narrow = tmp.path() + "narrow.pdf";
    printtest::printToPdf(mainForm->tableTransfer(), narrow, false, QPageLayout::Portrait);
    editor->findChild<QAction*>("Nyomtats1")->trigger();
    EXPECT_EQ(printtest::pdfPages(narrow), 2);
    // 595.3 by 841.9 points is an A4 page; no word may sit near its edge.
    EXPECT_EQ(printtest::wordsNearTheEdge(printtest::pdfWords(narrow), 595.3, 841.9), std::vector<std::string>{});
    std::string headers;
    int masked = 0;
    for (const std::string& l : printtest::pdfLines(narrow)) {
        // Each page repeats a header starting with Mellék; all the headers are gathered so every
        // caption can be looked for on some page.
        if (l.rfind("Mellék", 0) == 0)
            headers += l + " ";
        masked += l.find("********") != std::string::npos ? 1 : 0;
    }
    for (const char* caption : {"Dátum", "Hívott szám", "Fővonal", "Pinkód", "Nettó érték", "Adat", "Csengetés"})
        EXPECT_NE(headers.find(caption), std::string::npos) << caption << " in " << headers;
    // Two rows have a PIN, and the PIN column is on one page only, so two lines carry the mask.
    EXPECT_EQ(masked, 2);

    // The selection alone, in the order it was made.
    QTableView* grid = editor->DBGrid1;
    grid->clearSelection();
    // 103 is selected before 101, and that order must hold in print.
    grid->selectionModel()->select(m->index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    grid->selectionModel()->select(m->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    const std::string selected = tmp.path() + "selected.pdf";
    printtest::printToPdf(mainForm->tableTransfer(), selected, true, QPageLayout::Portrait);
    editor->findChild<QAction*>("Nyomtats1")->trigger();
    const auto sel = printtest::pdfLines(selected);
    // Two pages of four lines each; the rows sit at indexes 2–3 and 6–7, after each page's title
    // and header.
    ASSERT_EQ(sel.size(), 8u);
    EXPECT_EQ(sel[2].rfind("103", 0), 0u) << sel[2];
    EXPECT_EQ(sel[3].rfind("101", 0), 0u) << sel[3];
    EXPECT_NE(sel[2].find("********"), std::string::npos);
    EXPECT_EQ(sel[6].rfind("103 ", 0), 0u) << "the next page's rows in the same order: " << sel[6];
    EXPECT_EQ(sel[7].rfind("101 ", 0), 0u) << sel[7];
}

// "Havi hívások" is the month's calls in every language, not the calls of a day.
TEST_F(DbEditorWindow, TitleNamesTheMonthsCallsInEveryLanguage)
{
    const std::pair<int, QString> cases[] = {
        {klv::kHungarian, "Havi hívások"}, {klv::kEnglish, "Monthly calls"}, {klv::kRomanian, "Apeluri lunare"}};
    for (const auto& [language, title] : cases) {
        mainForm->settings().LanguageIndex = language;
        // open() builds a new editor each time; the temporary is destroyed at the end of the
        // statement.
        EXPECT_EQ(open()->windowTitle().toStdString(), title.toStdString()) << "language " << language;
    }
}

TEST_F(DbEditorWindow, FromTheMainMenu)
{
    shelltest::ModalScript modals;
    // The editor asks for its table as it opens; closing both ends the command.
    modals.then([](QDialog* d) { d->reject(); });
    modals.then([](QDialog* d) { d->reject(); });
    mainForm->action("mnuCallData")->trigger();
    EXPECT_EQ(modals.seen(), (std::vector<std::string>{"OpenDialog", "DBEditor"}));
}

}  // namespace

SHELLTEST_MAIN()
