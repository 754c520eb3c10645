// The filter dialog and the filtered-list window: unit lists filled from the site, the moves
// between them, the condition of OK and the untouched one of Cancel; the window's totals, a
// filter applied, the saved list, the frequency table and chart, the incoming list, and the
// window closed while its filter dialog is up.
#include "main/tests/listwindowtesting.h"
#include "main/ui/filters/filterdialog.h"
#include "main/ui/filters/filteredlistwindow.h"
#include "main/ui/lists/listbrowser.h"
#include "main/ui/lists/listtablemodel.h"
#include "main/ui/statistics/statisticswindow.h"
#include "testsupport/files.h"
#include "testsupport/gui/screenshot.h"
#include "testsupport/rights.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>

#include <cstdlib>

namespace {

using klv::Date;
using klv::TFilterform;
using klv::TfrmFiltout;
using liststest::Call;
using liststest::hms;
using liststest::whenModal;

// Looks a child up by object name; a missing one records a non-fatal failure that names it and
// still returns null.
template <typename T>
T* child(QWidget* w, const char* name)
{
    T* c = w->findChild<T*>(name);
    EXPECT_NE(c, nullptr) << name;
    return c;
}

// The texts of the list's rows, in row order.
QStringList items(const QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

class Filtered : public liststest::ListWindowTest {
protected:
    const Date day{2026, 3, 2};

    // The three extensions are inserted out of code order, and one name holds an apostrophe, so
    // the tests can check that the dialog lists them sorted by code and shows the quote unchanged.
    Filtered()
    {
        klv::Database db(site);
        for (const auto& [ext, name] : {std::pair{"102", "Béla"}, std::pair{"101", "Anna"}, std::pair{"103", "O'Neil"}})
            db.execute("INSERT INTO \"MELLEK.DBF\" (MELLEK, NEV) VALUES (:m, :n)", {{"m", ext}, {"n", name}});
    }

    // CHKDB_GYUJTOK is run on the table before the inserts; the table name goes through quoteIdent
    // and every value is bound as a parameter.
    void collect(const std::vector<Call>& calls, const std::string& table = "gyujto.dbf")
    {
        CHKDB_GYUJTOK(site.c_str(), table.c_str(), true);
        klv::Database db(site);
        for (const Call& c : calls)
            db.execute("INSERT INTO " + klv::quoteIdent(table)
                           + " (EXT, DDATE, START, DUR, CALLED, N_VAL, OFFICIAL) VALUES (:e, :d, :s, :u, :c, :v, :o)",
                       {{"e", c.ext},
                        {"d", c.date},
                        {"s", c.start},
                        {"u", c.dur},
                        {"c", c.called},
                        {"v", c.value},
                        {"o", c.official}});
    }

    // The days a chart of the window shows, counted into days when it opens: the filled series of
    // the chart's 31.
    static void countChartDays(TfrmFiltout& window, int& days)
    {
        // days is captured by reference, so the caller's int must outlive the window's last chart;
        // it is reset on every chart, so it holds the count of the latest one.
        window.showChart = [&days](klv::TStatistic& stat) {
            const klv::statistics::StatChart& chart = stat.chartData();
            EXPECT_EQ(chart.series.size(), 31u);
            days = 0;
            for (const klv::statistics::StatSeries& s : chart.series)
                days += s.legend.empty() ? 0 : 1;
        };
    }

    // Runs the checks while the window is shown, then closes it.
    void showWindow(TfrmFiltout& window, const std::function<void()>& whileShown)
    {
        // ran turns a showModal that returned without ever running the zero timer into a test
        // failure; the close inside the timer ends the modal loop.
        bool ran = false;
        QTimer::singleShot(0, &window, [&] {
            whileShown();
            ran = true;
            window.close();
        });
        window.showModal();
        EXPECT_TRUE(ran);
    }
};

TEST_F(Filtered, DialogListsMovesAndCondition)
{
    TFilterform dialog(site, 0, false);
    dialog.show();
    const TFilterform::UnitPage& units = dialog.unitPage(0);
    // Cost centres are the default unit kind; rbExt fills unit page 0 with extensions, shown as
    // "code | name" and sorted by code.
    EXPECT_TRUE(child<QRadioButton>(&dialog, "rbCostCentre")->isChecked());
    child<QRadioButton>(&dialog, "rbExt")->click();
    EXPECT_EQ(items(units.available), (QStringList{"101 | Anna", "102 | Béla", "103 | O'Neil"}));
    // Remove stays disabled while the chosen list is empty.
    EXPECT_FALSE(units.remove->isEnabled());

    units.available->item(0)->setSelected(true);
    units.available->item(2)->setSelected(true);
    units.add->click();
    EXPECT_EQ(items(units.chosen), (QStringList{"101 | Anna", "103 | O'Neil"}));
    EXPECT_EQ(items(units.available), (QStringList{"102 | Béla"}));
    // After the move, the one row left in the available list becomes its current row, and Remove
    // is enabled.
    EXPECT_EQ(units.available->currentRow(), 0);
    EXPECT_TRUE(units.remove->isEnabled());
    // Two swaps in a row must leave the chosen list as it was.
    units.swap->click();
    units.swap->click();
    EXPECT_EQ(items(units.chosen), (QStringList{"101 | Anna", "103 | O'Neil"}));

    // The apostrophe in the called number comes back doubled in the text, and clearing the start
    // date and minimum duration and turning the value off leaves only the unit and called parts.
    child<QLineEdit>(&dialog, "edCalled")->setText("06'1");
    child<QPushButton>(&dialog, "btnCalledAdd")->click();
    child<QLineEdit>(&dialog, "edStartDate")->clear();
    child<QLineEdit>(&dialog, "edMinDur")->clear();
    dialog.setValueEnabled(false);
    child<QPushButton>(&dialog, "OKBtn")->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.ConditionText(), "(EXT='101' OR EXT='103') AND (CALLED='06''1')");

    // Cancel keeps the condition of the last OK.
    dialog.show();
    // The chosen list is emptied before Cancel, so an unchanged condition shows that Cancel does
    // not rebuild it from the edited lists.
    units.removeAll->click();
    child<QPushButton>(&dialog, "CancelBtn")->click();
    EXPECT_EQ(dialog.ConditionText(), "(EXT='101' OR EXT='103') AND (CALLED='06''1')");
    // The reset empties it and refills the lists.
    child<QPushButton>(&dialog, "btnReset")->click();
    EXPECT_EQ(dialog.ConditionText(), "");
    EXPECT_EQ(units.available->count(), 3);
    // The reset also puts the start date back to 1990.01.01.
    EXPECT_EQ(child<QLineEdit>(&dialog, "edStartDate")->text(), "1990.01.01");
}

TEST_F(Filtered, FilterSaveAndFrequency)
{
    // Totals of the three calls: 65 + 5 + 60 = 130 s is 0:02:10, and 10 + 2.5 + 1 = 13.50; keeping
    // extension 101 leaves 2 calls, 65 + 60 = 125 s (0:02:05) and a value of 11.0.
    collect({Call("101", day, hms(10, 7, 30)).withCalled("1").withDur(65).withValue(10).withOfficial("H"),
             Call("102", day, hms(11, 0)).withCalled("2").withDur(5).withValue(2.5),
             Call("101", day.addDays(1), hms(9, 0)).withCalled("3").withDur(60).withValue(1)});
    TfrmFiltout window(settings, nullptr, false);
    std::string table = tmp.sub("out") + "freq.csv";
    // These supply the list name and the table file that the window asks for when saving and when
    // writing a table.
    window.chooseSaveName = [] { return std::optional<std::string>("ext101"); };
    window.chooseTableFile = [&] { return std::optional<std::string>(table); };
    int series = -1;
    countChartDays(window, series);
    showWindow(window, [&] {
        EXPECT_EQ(window.windowTitle(), "Szűrt listák kimenő hívásokról");
        EXPECT_EQ(window.statusPanel(0)->text(), "Hívások száma:3");
        EXPECT_EQ(window.statusPanel(1)->text(), "Időtartam:0:02:10");
        // Only the start of the third panel is compared, up to the amount.
        EXPECT_TRUE(window.statusPanel(2)->text().startsWith("Végösszeg:13.50"));

        // Registered before the trigger, because the dialog is modal and the trigger returns only
        // after the handler clicks OK.
        whenModal("Filterform", [](QWidget* d) {
            auto* dialog = static_cast<TFilterform*>(d);
            child<QRadioButton>(dialog, "rbExt")->click();
            const TFilterform::UnitPage& units = dialog->unitPage(0);
            units.available->item(0)->setSelected(true);  // 101
            units.add->click();
            child<QPushButton>(dialog, "OKBtn")->click();
        });
        window.action("mnuFilt")->trigger();
        EXPECT_EQ(window.model()->rowCount(), 2);
        EXPECT_EQ(window.statusPanel(0)->text(), "Hívások száma:2");
        EXPECT_EQ(window.statusPanel(1)->text(), "Időtartam:0:02:05");

        window.action("mnuSave")->trigger();
        // The saved .txt holds the condition text as the dialog gives it; list.dbf holds the two
        // kept rows with their value total of 10 + 1.
        EXPECT_EQ(klv::testing::readFile(lst + "ext101.txt"), window.filterDialog()->ConditionText());
        EXPECT_EQ(inList("ext101", "SELECT COUNT(*) || '/' || TOTAL(N_VAL) FROM \"list.dbf\""), "2/11.0");
        // LT and RS read together: type F and a row count of 2.
        EXPECT_EQ(inList("ext101", "SELECT LT || RS FROM \"list.db\""), "F2");
        // The name again, once the list there is another: it is replaced only once the user agreed.
        listStore("ext101").exec("UPDATE \"list.db\" SET LT = 'E'");
        notifier.clear();
        // Answering No keeps the other list (LT still E); the Yes answer at the next save writes
        // the filtered list over it.
        notifier.queueButton(klv::MsgButton::No);
        window.action("mnuSave")->trigger();
        EXPECT_EQ(notifier.texts(), std::vector<std::string>{"Már van „ext101” nevű mentett lista.\nLecseréli?"});
        EXPECT_EQ(inList("ext101", "SELECT LT FROM \"list.db\""), "E");
        notifier.queueButton(klv::MsgButton::Yes);
        window.action("mnuSave")->trigger();
        EXPECT_EQ(inList("ext101", "SELECT LT FROM \"list.db\""), "F");

        // Hourly frequency table of the two kept calls: 10:07:30 on the first day counts in the
        // 10:00 row and 9:00 on the second day counts in the 09:00 row; the 11:00 call of 102 is
        // filtered out, so that row is 0;0.
        window.action("mnuFreqTable3600")->trigger();
        const std::string text = klv::testing::readFile(table);
        // The header line is compared up to the CR of its CR LF ending.
        EXPECT_EQ(text.substr(0, text.find('\r')), "----;2026.03.02;2026.03.03");
        EXPECT_NE(text.find("09:00;0;1\r\n10:00;1;0\r\n11:00;0;0\r\n"), std::string::npos);
        window.action("mnuBusyChart60")->trigger();
        // One filled series for each of the two days that have kept calls.
        EXPECT_EQ(series, 2);
    });
}

TEST_F(Filtered, IncomingListShowsRingingAndNoTotal)
{
    // The incoming list reads gyujti.dbf, and CHKDB_INFO is run on gyujti.db before the window
    // with true as its last argument is opened.
    collect({Call("101", day, hms(10, 0))}, "gyujti.dbf");
    CHKDB_INFO(site.c_str(), "gyujti.db");
    TfrmFiltout window(settings, nullptr, true);
    showWindow(window, [&] {
        EXPECT_EQ(window.windowTitle(), "Szűrt listák bejövő hívásokról");
        EXPECT_EQ(window.statusPanel(0)->text(), "Hívások száma:1");
        // The incoming list has no value total in the third panel, shows the RING column under its
        // own header and hides N_VAL.
        EXPECT_EQ(window.statusPanel(2)->text(), "");
        const int ring = window.model()->fieldColumn("RING");
        const int value = window.model()->fieldColumn("N_VAL");
        EXPECT_FALSE(window.DBGrid1->isColumnHidden(ring));
        EXPECT_TRUE(window.DBGrid1->isColumnHidden(value));
        EXPECT_EQ(window.model()->headerData(ring, Qt::Horizontal, Qt::DisplayRole).toString(), "Csengetési idő");
    });
}

// Both lists open with each text whole in its column, and Escape closes them as it closes a
// dialog.
TEST_F(Filtered, EscapeClosesEitherListWhoseColumnsShowTheirWholeTexts)
{
    // A long name with accented letters, checked against the width it takes in the grid's own
    // font.
    const QString place = QString::fromUtf8("Hódmezővásárhely");
    for (const bool incoming : {false, true}) {
        const std::string table = incoming ? "gyujti.dbf" : "gyujto.dbf";
        // Each pass fills its own table and opens its own window, the outgoing list first and then
        // the incoming one.
        collect({Call("101", day, hms(10, 0))}, table);
        klv::Database(site).execute("UPDATE " + klv::quoteIdent(table) + " SET AREA = :a",
                                    {{"a", place.toStdString()}});
        TfrmFiltout window(settings, nullptr, incoming);
        bool closed = false;
        showWindow(window, [&] {
            const int area = window.model()->fieldColumn("AREA");
            ASSERT_EQ(window.model()->index(0, area).data().toString(), place);
            EXPECT_GE(window.DBGrid1->columnWidth(area), window.DBGrid1->fontMetrics().horizontalAdvance(place));

            // The window has to be active before the key click; closed is read right after Escape,
            // before showWindow closes the window itself.
            window.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
            QTest::keyClick(window.DBGrid1, Qt::Key_Escape);
            closed = !window.isVisible();
        });
        EXPECT_TRUE(closed) << (incoming ? "incoming" : "outgoing");
    }
}

TEST_F(Filtered, EmptyResultAndClosingUnderTheDialog)
{
    collect({Call("101", day, hms(10, 0))});
    TfrmFiltout window(settings, nullptr, false);
    std::string table = tmp.sub("out") + "busy.csv";
    window.chooseTableFile = [&] { return std::optional<std::string>(table); };
    int series = -1;
    countChartDays(window, series);
    showWindow(window, [&] {
        // The window goes while its filter dialog is up; the dialog's Cancel then returns into it.
        whenModal("Filterform", [&](QWidget* d) {
            window.close();
            // Cancel is clicked after the window is already closed; the condition stays empty and
            // nothing else happens.
            child<QPushButton>(d, "CancelBtn")->click();
        });
        window.action("mnuFilt")->trigger();
        EXPECT_EQ(window.filterDialog()->ConditionText(), "");

        // A filter that keeps nothing: the tables and the chart count nothing, without harm.
        whenModal("Filterform", [](QWidget* d) {
            // No collected call has "none" as its called number, so the filter keeps no rows.
            child<QLineEdit>(d, "edCalled")->setText("none");
            child<QPushButton>(d, "btnCalledAdd")->click();
            child<QPushButton>(d, "OKBtn")->click();
        });
        window.action("mnuFilt")->trigger();
        EXPECT_EQ(window.statusPanel(0)->text(), "Hívások száma:0");
        window.action("mnuBusyTable60")->trigger();
        // With no rows, the busy table begins with the header "----" alone on its first line.
        EXPECT_EQ(klv::testing::readFile(table).substr(0, 6), "----\r\n");
        window.action("mnuFreqChart900")->trigger();
        // No day has a count, so no series of the chart is filled.
        EXPECT_EQ(series, 0);
    });
}

TEST_F(Filtered, ASavedPinConditionKeepsTheCodeMaskedAsTheDialogShowsIt)
{
    // With PinMask set, the PIN unit page is listed masked; only extension 101's call has PIN
    // 1234.
    settings.PinMask = true;
    collect({Call("101", day, hms(10, 0)).withValue(5), Call("102", day, hms(11, 0)).withValue(7)});
    {
        klv::Database db(site);
        db.execute("INSERT INTO \"pinkod.dbf\" (Kod, Nev, Valid) VALUES ('1234', 'Kiss Pál', '3000-01-01')");
        db.execute("UPDATE \"gyujto.dbf\" SET PIN = '1234' WHERE EXT = '101'");
    }
    TfrmFiltout window(settings, nullptr, false);
    window.chooseSaveName = [] { return std::optional<std::string>("pin"); };
    showWindow(window, [&] {
        whenModal("Filterform", [](QWidget* d) {
            const TFilterform::UnitPage& pins = static_cast<TFilterform*>(d)->unitPage(2);
            pins.available->item(0)->setSelected(true);
            pins.add->click();
            child<QPushButton>(d, "OKBtn")->click();
        });
        window.action("mnuFilt")->trigger();
        // Of the two calls only extension 101's carries the PIN, so the statement must compare the
        // real code, while the saved text keeps it masked.
        EXPECT_EQ(window.model()->rowCount(), 1) << "the condition compares the code itself";
        window.action("mnuSave")->trigger();
    });
    const std::string text = klv::testing::readFile(lst + "pin.txt");
    // rfind with position 0 tests for a prefix: the text must begin with the masked PIN part, and
    // the real code must not appear anywhere in it.
    EXPECT_EQ(text.rfind("(PIN='****') AND ", 0), 0u) << text;
    EXPECT_EQ(text.find("1234"), std::string::npos) << text;

    // The browser's properties panel shows the text as it was written.
    klv::TfrmBrowser browser(site, 0, session, klvtest::granted<klv::rights::LstDel>());
    browser.show();
    ASSERT_EQ(browser.lvLists->topLevelItemCount(), 1);
    browser.lvLists->setCurrentItem(browser.lvLists->topLevelItem(0));
    ASSERT_EQ(browser.lbProp->count(), 10);
    EXPECT_EQ(browser.lbProp->item(9)->text().toStdString(), text);
    // The long condition wraps in the panel: the values of the first lines stay in view.
    browser.resize(700, 400);
    browser.sbProp->click();
    QListWidget* panel = browser.lbProp;
    const auto rect = [panel](int row) { return panel->visualRect(panel->model()->index(row, 0)); };
    ASSERT_TRUE(liststest::waitFor([&] { return panel->isVisible() && rect(9).height() > 2 * rect(1).height(); }));
    for (int row = 0; row < 10; ++row)
        EXPECT_LE(rect(row).right(), panel->viewport()->width()) << row;
    EXPECT_FALSE(panel->horizontalScrollBar()->isVisible());
    browser.reject();
}

// Pictures of the dialog's pages, a filtered month and the busy chart, for a person to look at
// (scripts/screenshots.sh runs this under a virtual display).
TEST_F(Filtered, DISABLED_Screenshot)
{
    KLV_SCREENSHOTS_ONLY();
    klv::Database db(site);
    db.execute("INSERT INTO \"MELLEK.DBF\" (MELLEK, NEV) VALUES ('104', 'Dóra')");
    // Same call data as the standalone shots: five days of forty calls over four extensions.
    CHKDB_GYUJTOK(site.c_str(), "gyujto.dbf", true);
    const char* exts[] = {"101", "102", "103", "104"};
    for (int d = 0; d < 5; ++d)
        for (int i = 0; i < 40; ++i)
            db.execute("INSERT INTO \"gyujto.dbf\" (EXT, DDATE, START, DUR, CALLED, N_VAL, OFFICIAL) VALUES (:e, :d, "
                       ":s, :u, :c, :v, 'I')",
                       {{"e", exts[(i + d) % 4]},
                        {"d", Date{2026, 3, 2}.addDays(d)},
                        {"s", hms(8 + i / 4, (i * 13) % 60)},
                        {"u", 30 + (i * 37) % 900},
                        {"c", "06" + std::to_string(1000000 + i * 7919)},
                        {"v", 1.5 * (i % 9)}});

    klv::TfrmFiltout window(settings, nullptr, false);
    std::string chartFile;
    // chartFile is captured by reference and set just before each trigger, so each chart is saved
    // to its own file.
    window.showChart = [&chartFile](klv::TStatistic& stat) {
        stat.resize(1000, 600);
        stat.show();
        klv::testing::saveScreenshot(stat, chartFile.c_str());
    };
    QTimer::singleShot(0, &window, [&] {
        liststest::whenModal("Filterform", [](QWidget* d) {
            d->findChild<QRadioButton*>("rbExt")->click();
            auto* dialog = static_cast<klv::TFilterform*>(d);
            dialog->unitPage(0).available->item(0)->setSelected(true);
            dialog->unitPage(0).available->item(2)->setSelected(true);
            dialog->unitPage(0).add->click();
            klv::testing::saveScreenshot(*d, "filter-dialog-units.png");
            d->findChild<QTabWidget*>("PageControl1")->setCurrentIndex(6);
            klv::testing::saveScreenshot(*d, "filter-dialog-other.png");
            d->findChild<QPushButton*>("OKBtn")->click();
        });
        window.action("mnuFilt")->trigger();
        klv::testing::saveScreenshot(window, "filter-list.png");
        for (const auto& [action, file] : {std::pair{"mnuBusyChart900", "filter-busychart.png"},
                                           std::pair{"mnuFreqChart900", "filter-freqchart-15min.png"},
                                           std::pair{"mnuFreqChart3600", "filter-freqchart-1hour.png"}}) {
            chartFile = file;
            window.action(action)->trigger();
        }
        window.close();
    });
    window.showModal();
}

}  // namespace

LISTS_GUI_MAIN()
