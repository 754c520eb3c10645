// Screenshots of the call-list windows for a person to look at (not a test): a month of calls
// collected in the listing period window, an extension list made in the detailed-list window and
// shown in the viewer, the viewer's filter dialog, the saved-list browser and the print window's
// list of lists as icons and sorted details, in Hungarian. The PNG files go
// into the folder named by KLV_SHOTS (default: the current folder).
#include "main/tests/listwindowtesting.h"
#include "main/ui/lists/listbrowser.h"
#include "main/ui/lists/listfilterdialog.h"
#include "main/ui/lists/listtablemodel.h"
#include "main/ui/lists/listviewer.h"
#include "main/ui/lists/periodwindow.h"
#include "main/ui/lists/printwindow.h"
#include "main/ui/lists/reportwindow.h"
#include "main/ui/tables/tabletransfer.h"

#include "main/core/lists/reportunits.h"
#include "platform/gui/uilanguage.h"
#include "platform/ini/inifile.h"
#include "platform/words/language.h"

#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <cstdio>
#include <cstdlib>
#include <random>

namespace {

using klv::Date;
using liststest::Call;
using liststest::hms;

// Uses KLV_SHOTS when it is set and not empty, and "." otherwise. The folder is therefore never
// empty, back() is safe, and the trailing / lets a file name be appended directly.
std::string shotFolder()
{
    const char* env = std::getenv("KLV_SHOTS");
    std::string folder = env && *env ? env : ".";
    if (folder.back() != '/')
        folder += '/';
    return folder;
}

void shoot(QWidget& w, const char* name)
{
    // The 100 ms wait lets pending layout and paint events run before the grab. A file that cannot
    // be written counts as a failure, but the remaining shots still run.
    QTest::qWait(100);
    const std::string path = shotFolder() + name;
    if (!w.grab().save(QString::fromStdString(path)))
        ADD_FAILURE() << "cannot write " << path;
    std::printf("%s\n", path.c_str());
}

// The fixture builds two customers, two trunks, six named extensions 201 to 206, two PIN codes,
// and 240 calls scattered over March 2024.
class ListShots : public liststest::ListWindowTest {
protected:
    ListShots()
    {
        CHKDB_TELSZCSOP(site.c_str());  // the register's categories, for F9's window
        addCustomer("0612345678", true);
        addCustomer("0630555666", false);
        addTrunk("T01", 1, "1", 1, 0, "4561100");
        addTrunk("T02", 2, "", 1, 0, "4561200");
        klv::Database db(site);
        const char* names[] = {"Kovács Anna", "Nagy Péter", "Szabó Éva", "Tóth Gábor", "Kiss Júlia", "Horváth Ádám"};
        for (int i = 0; i < 6; ++i)
            db.execute("INSERT INTO \"mellek.dbf\" (Mellek, Nev, Valid, Nod) VALUES (:m, :n, '3000-01-01', -1)",
                       {{"m", std::to_string(201 + i)}, {"n", names[i]}});
        db.execute("INSERT INTO \"pinkod.dbf\" (Kod, Nev, Valid, Nod) VALUES ('4711', 'Fekete Zsolt', "
                   "'3000-01-01', -1), ('0815', 'Molnár Rita', '3000-01-01', -1)");
        // The fixed seed makes every run produce the same calls, so the screenshots can be
        // compared from run to run.
        std::mt19937 rng(11);
        const char* dks[] = {"H1", "B2", "M30", "N1"};
        const char* marks[] = {"I", "H", "M"};
        // Each call gets an extension from 201 to 206, a duration of 15 to 914 s, and a start
        // between 7:00 and 17:00. The dk index picks both the dk code and the shape of the called
        // number. The value is (dk+1)·dur/60·12.5, so dk 1 with 120 s gives 2·2·12.5 = 50. Every
        // fifth call carries PIN 4711. The others divisible by 7 carry 0815, for example n = 14,
        // while n = 35 takes 4711 because it is also divisible by 5.
        for (int n = 0; n < 240; ++n) {
            const int ext = 201 + static_cast<int>(rng() % 6);
            const int dk = static_cast<int>(rng() % 4);
            const int dur = 15 + static_cast<int>(rng() % 900);
            std::string called = dk == 3 ? "0049301234" : dk == 2 ? "06301234567" : "2345678";
            // The last digit is randomized so that the called numbers are not all the same.
            called[called.size() - 1] = static_cast<char>('0' + rng() % 10);
            addCall(Call(std::to_string(ext), Date{2024, 3, 1 + static_cast<int>(rng() % 31)},
                         hms(7, 0) + static_cast<int>(rng() % (10 * 3600)))
                        .withDur(dur)
                        .withCalled(called)
                        .withCo(rng() % 2 ? "T01" : "T02")
                        .withDk(dks[dk])
                        .withValue((dk + 1) * dur / 60.0 * 12.5)
                        .withOfficial(marks[rng() % 3])
                        .withPin(n % 5 == 0       ? "4711"
                                     : n % 7 == 0 ? "0815"
                                                  : ""));
        }
    }
};

TEST_F(ListShots, PeriodReportViewerAndBrowser)
{
    klv::setUiLanguage(klv::kHungarian);  // month names and Qt's own texts as the program shows them
    {
        klv::TKerdez w(settings, session, checks);
        w.show();
        // The fields are set only after the profile combo has been filled, so the form's loading
        // cannot overwrite them.
        ASSERT_TRUE(liststest::waitFor([&] { return w.cbProfil->count() > 0; }));
        w.kezdoev->setValue(2024);
        w.kezdoho->setCurrentIndex(2);
        w.Kezdonap->setSelectedDate(QDate(2024, 3, 1));
        w.vegev->setValue(2024);
        w.vegho->setCurrentIndex(2);
        w.vegnap->setSelectedDate(QDate(2024, 3, 31));
        // The end and the other time boxes are set to 23:59, the last minute of the last day.
        w.vegora->setCurrentIndex(23);
        w.vegperc->setCurrentIndex(59);
        w.nbora->setCurrentIndex(23);
        w.nbperc->setCurrentIndex(59);
        shoot(w, "period.png");
        // A day of February picked after the start calendar's arrow: the boxes follow it.
        QTest::mouseClick(w.Kezdonap->findChild<QToolButton*>("qt_calendar_prevmonth"), Qt::LeftButton);
        auto* days = w.Kezdonap->findChild<QTableView*>("qt_calendar_calendarview");
        for (int row = 0; row < days->model()->rowCount(); ++row)
            for (int column = 0; column < days->model()->columnCount(); ++column)
                if (days->model()->index(row, column).data().toString() == "15")
                    QTest::mouseClick(days->viewport(), Qt::LeftButton, {},
                                      days->visualRect(days->model()->index(row, column)).center());
        shoot(w, "period-arrows.png");
        // The start goes back to March 1 before the query, so the whole month is collected.
        w.Kezdonap->setSelectedDate(QDate(2024, 3, 1));
        w.btnQuery->click();
    }

    klv::TReportForm w(settings, session, checks, nullptr, reporterCount, true);
    w.setKind(klv::lists::UnitKind::Extension);
    // The unit list is refilled from the site's extensions, and the wait for 6 entries matches the
    // six inserted in the fixture.
    w.FreeUnitObjects();
    {
        klv::Database db(site);
        for (const auto& u : klv::lists::siteUnits(db, klv::lists::UnitKind::Extension))
            w.AddUnitNod(u.code, u.name, u.node);
    }
    w.resize(900, 640);
    w.show();
    ASSERT_TRUE(liststest::waitFor([&] { return w.SrcList->count() == 6; }));
    // Only the second extension is included in the list to be made.
    w.SrcList->item(1)->setSelected(true);
    w.IncludeBtnClick();
    w.cbProfil->setEditText("Havi");
    w.chkAutoSave->click();
    w.findChild<QLineEdit*>("edErth")->setText("20");
    shoot(w, "report-units.png");
    w.PageControl1->setCurrentIndex(1);
    shoot(w, "report-filters.png");
    w.PageControl1->setCurrentIndex(3);
    // The PIN column, with the names the switches ask for.
    w.columnBoxes[8]->setChecked(true);
    w.CheckBoxClick();
    const int pinColumn = static_cast<klv::ListTableModel*>(w.DBGrid1->model())->fieldColumn("PIN");
    w.DBGrid1->horizontalHeader()->moveSection(w.DBGrid1->horizontalHeader()->visualIndex(pinColumn), 1);
    shoot(w, "report-format.png");
    w.PageControl1->setCurrentIndex(0);
    bool shown = false;
    klv::TableTransfer transfer(settings, nullptr);
    w.setTableTransfer(&transfer);
    // The viewer runs this callback each time it opens. The first viewer takes the shots and goes
    // through F9. Any later viewer, such as the one from the second OkBtnClick below, is closed at
    // once through the shown flag.
    w.onViewerShown = [&](klv::TReporter2& viewer) {
        if (shown) {
            viewer.close();
            return;
        }
        viewer.resize(1200, 700);
        viewer.NVSGrid->selectRow(2);
        shoot(viewer, "viewer.png");
        viewer.action("mnuInfo")->setChecked(true);
        shoot(viewer, "viewer-info.png");
        viewer.filterDialog()->show();
        shoot(*viewer.filterDialog(), "viewer-filter.png");
        viewer.filterDialog()->hide();
        // A changed mark written by F9, which opens the register on the number for its name.
        viewer.NVSGrid->selectRow(0);
        // The action is chosen from row 0's current mark: mnuMag when it is H, mnuHiv otherwise.
        viewer.action(viewer.model()->rows()->text(0, "OFFICIAL") == "H" ? "mnuMag" : "mnuHiv")->trigger();
        // The handler for the modal register window is set up before F9 is pressed, so it is in
        // place when the window opens. It takes the shot and closes the window.
        liststest::whenModal("UgyfelParamSet", [](QWidget* reg) {
            reg->resize(900, 560);
            shoot(*reg, "viewer-f9-register.png");
            reg->close();
        });
        QTest::keyClick(viewer.NVSGrid, Qt::Key_F9);
        shown = true;
        viewer.close();
    };
    w.OkBtnClick();
    // The callback must have run, which means OkBtnClick opened a viewer.
    EXPECT_TRUE(shown);

    // A saved list in the browser, with its properties.
    if (!w.chkAutoSave->isChecked())
        w.chkAutoSave->click();
    // All units are included before OK, so the saved lists fill the browser.
    w.fileForm->button(0)->click();
    w.IncAllBtnClick();
    w.OkBtnClick();
    klv::TfrmBrowser browser(site, 0, session, true);
    browser.resize(900, 400);
    browser.show();
    ASSERT_TRUE(liststest::waitFor([&] { return browser.lvLists->topLevelItemCount() > 0; }));
    browser.lvLists->setCurrentItem(browser.lvLists->topLevelItem(0));
    browser.listClick();
    browser.sbProp->click();
    shoot(browser, "browser.png");
    browser.reject();

    // A filtered list whose condition is one long line, its PIN codes masked: the panel wraps it.
    savedList("Szurt_pinkodok", {Call("201", Date{2024, 3, 4}, hms(9, 0)).withValue(12.5).withPin("4711")},
              liststest::marchListInfo("F", "----", 12.5, 1),
              "(PIN='****' OR PIN='****') AND (((DDATE='2024.03.01' AND START>=0) OR DDATE>'2024.03.01') AND "
              "((DDATE='2024.03.31' AND START<=86340) OR DDATE<'2024.03.31')) AND (DUR>=0 AND DUR<=363599) AND "
              "(N_VAL>=0 AND N_VAL<=99999999)");
    klv::TfrmBrowser filtered(site, 0, session, true);
    filtered.resize(900, 400);
    filtered.show();
    // Both the combo index and fillList get 6, so the list shown matches the selected filter.
    filtered.cbFilter->setCurrentIndex(6);
    filtered.fillList(6);
    ASSERT_TRUE(liststest::waitFor([&] { return filtered.lvLists->topLevelItemCount() > 0; }));
    filtered.lvLists->setCurrentItem(filtered.lvLists->topLevelItem(0));
    filtered.sbProp->click();
    shoot(filtered, "browser-filtered.png");
    filtered.reject();

    // The same lists in the print window, with three more: large and small icons, and the
    // details by total.
    const char* more[][2] = {{"[201] Kovács Anna", "E"}, {"[K10] Értékesítés", "D"}, {"[T01] 4561100", "C"}};
    // The totals are 1250.5·(i+1)², giving 1250.5, 5002 and 11254.5. These distinct values give
    // the details sorted by total a visible order.
    for (int i = 0; i < 3; ++i) {
        const klv::lists::ListInfo info =
            liststest::marchListInfo(more[i][1], more[i][0], 1250.5 * (i + 1) * (i + 1), 1);
        savedList(more[i][0], {Call("201", Date{2024, 3, 4}, hms(9, 0)).withValue(info.ne)}, info);
    }
    // The viewer kept a value column narrower than its caption; the print window shows the caption whole.
    klv::IniFile(site + "Repcolw.ini").writeInteger("WIDTH", "N_VAL", 40);
    klv::TfrmPrintRep print(settings, nullptr, true);
    print.resize(1000, 640);
    print.show();
    ASSERT_TRUE(liststest::waitFor([&] { return print.lvLists->topLevelItemCount() > 0; }));
    // View 0 shows large icons, 1 small icons and 3 details, as the shot names say.
    print.cbView->setCurrentIndex(0);
    print.lvIcons->item(0)->setSelected(true);
    print.action("btnProp")->trigger();
    shoot(print, "print-icons.png");
    print.cbView->setCurrentIndex(1);
    shoot(print, "print-smallicons.png");
    print.cbView->setCurrentIndex(3);
    QHeaderView* header = print.lvLists->header();
    // The click lands 5 px inside header section 3, at half the header's height, and sorts the
    // details by that column.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(3) + 5, header->height() / 2));
    shoot(print, "print-details.png");
    print.reject();
    // The report window opened before the browsers is closed last.
    w.reject();
}

}  // namespace

LISTS_GUI_MAIN()
