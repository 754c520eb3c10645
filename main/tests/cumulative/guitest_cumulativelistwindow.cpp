// The cumulative-list window over a small site: a cost-centre list computed from its menu and
// shown as a tree, the navigation, a saved list opened again, the cost-limit calculation and
// its questions before anything is emptied. With KLV_SHOTS set, screenshots go to that folder.

#include "cumulativetesting.h"

#include "main/core/cumulative/costlimittable.h"
#include "main/core/settings/mainsettings.h"
#include "main/ui/cumulative/cumulativefilterdialog.h"
#include "main/ui/cumulative/cumulativelistwindow.h"
#include "main/ui/cumulative/cumulativesetupdialog.h"
#include "platform/notify/scriptednotifier.h"
#include "testsupport/python.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPrinter>
#include <QTableView>

#include <filesystem>

using namespace klv;
using namespace klv::cumulative;
using cumulativetest::Call;

namespace {

class ListWindow : public cumulativetest::CumulativeSite {
protected:
    ScriptedNotifier notifier;
    MainSettings settings;

    ListWindow()
    {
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

    static void shot(QWidget* w, const char* name)
    {
        if (const char* dir = std::getenv("KLV_SHOTS"))
            w->grab().save(QString::fromUtf8(dir) + "/" + name);
    }
};

TEST_F(ListWindow, CostCentreListAsATreeAndItsNavigation)
{
    auto* w = new TfrmGongy(settings);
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
    shot(w, "cumulative-tree.png");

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
    auto* w = new TfrmGongy(settings);
    w->show();
    action(w, "mnuDeptExt")->trigger();
    w->askMonth = [](int) { return 3; };
    action(w, "mnuKKRT")->trigger();
    auto* budget = w->findChild<QTableView*>("DBGrid2");
    ASSERT_TRUE(budget->isVisible());
    const int rows = budget->model()->rowCount();
    ASSERT_EQ(rows, 8);  // seven list rows and the total row
    EXPECT_EQ(budget->model()->index(rows - 1, 1).data().toString().toStdString(), "Mind összesen");
    // A budget typed into the grid: months above it turn red.
    ASSERT_TRUE(budget->model()->setData(budget->model()->index(3, 14), "100", Qt::EditRole));
    EXPECT_EQ(CostLimitTable(db).rows()[3].yearlyBudget, 100);
    shot(w, "cumulative-budget.png");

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
    auto* w = new TfrmGongy(settings);
    w->show();
    action(w, "mnuDeptExt")->trigger();
    auto* grid = w->findChild<QTableView*>("DBGrid1");
    w->showFilter = [](TSetGongyFilt& f) {
        f.values.back()->setText("1000");
        f.operators.back()->setCurrentText(">");
    };
    action(w, "mnuFilter")->trigger();
    EXPECT_TRUE(action(w, "mnuFilter")->isChecked());
    EXPECT_EQ(column(grid, 0), (std::vector<std::string>{"K_2", "102", "++++++++"}));
    w->showFilter = [](TSetGongyFilt& f) { f.btnClearClick(); };
    action(w, "mnuFilter")->trigger();
    EXPECT_FALSE(action(w, "mnuFilter")->isChecked());
    EXPECT_EQ(grid->model()->rowCount(), 8);

    // A new profile named in the settings: its row, its site rows; mobile calls left out.
    w->showSetup = [](TGongySetup& s) {
        s.cbProfil->setEditText("Csak vezetékes");
        s.chkMob->setChecked(false);
        s.lbSystems->selectAll();
    };
    action(w, "mnuOptions")->trigger();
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

TEST_F(ListWindow, PrintedPerCostCentreToPdf)
{
    auto* w = new TfrmGongy(settings);
    w->show();
    action(w, "mnuDeptExt")->trigger();
    action(w, "mnuSepar")->setChecked(true);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const std::string pdf = tmp.path() + "list.pdf";
    printer.setOutputFileName(QString::fromStdString(pdf));
    w->printTo(printer);
    const auto run = klv::testing::runPython("import subprocess, sys\n"
                                             "print(subprocess.run(['pdftotext', '-layout', sys.argv[1], '-'], "
                                             "capture_output=True, text=True).stdout)\n",
                                             {pdf});
    const std::string& text = run.output;
    // A new page at every change of the cost centre (K_1, K_11 with its unit, K_1's own unit,
    // K_2 with its unit, the default group with the total), each with the title.
    EXPECT_NE(text.find("Oldal: 5"), std::string::npos) << text;
    EXPECT_EQ(text.find("Oldal: 6"), std::string::npos) << text;
    size_t titles = 0;
    for (size_t at = text.find("Kalvora összesített lista"); at != std::string::npos;
         at = text.find("Kalvora összesített lista", at + 1))
        ++titles;
    EXPECT_EQ(titles, 5u);
    EXPECT_NE(text.find("Központ: Költséghely/Mellék összesítés"), std::string::npos);
    EXPECT_NE(text.find("2024.03.01 - 2024.03.31 23:59:59"), std::string::npos);
    EXPECT_NE(text.find("Mind összesen"), std::string::npos);
    EXPECT_NE(text.find("25:00:00"), std::string::npos);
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
