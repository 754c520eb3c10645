// Screenshots of the filtered-list windows for a person to look at (not a test): the filter
// dialog's unit and other pages, the filtered list of a small month with a filter applied, and
// the busy chart. The PNG files go into the folder named by KLV_SHOTS (default: the current
// folder).
#include "main/tests/listwindowtesting.h"
#include "main/ui/filters/filterdialog.h"
#include "main/ui/filters/filteredlistwindow.h"
#include "plugins/chart/ui/statwindow.h"

#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

#include <cstdio>
#include <cstdlib>

namespace {

using klv::Date;
using liststest::Call;
using liststest::hms;

// Waits 150 ms so that pending layout and paint events are handled before the widget is grabbed.
void shoot(QWidget& w, const char* name)
{
    QTest::qWait(150);
    // An unset or empty KLV_SHOTS both give the current folder, and a trailing slash is added only
    // when it is missing, so "shots" and "shots/" both give "shots/filter-list.png".
    const char* env = std::getenv("KLV_SHOTS");
    std::string folder = env && *env ? env : ".";
    if (folder.back() != '/')
        folder += '/';
    const std::string path = folder + name;
    // A picture that cannot be written is recorded as a non-fatal failure, so the remaining shots
    // are still taken.
    if (!w.grab().save(QString::fromStdString(path)))
        ADD_FAILURE() << "cannot write " << path;
    // The path is printed so the person running this knows where each picture went.
    std::printf("%s\n", path.c_str());
}

class FilterShots : public liststest::ListWindowTest {};

TEST_F(FilterShots, Windows)
{
    klv::Database db(site);
    for (const auto& [ext, name] :
         {std::pair{"101", "Anna"}, std::pair{"102", "Béla"}, std::pair{"103", "Csaba"}, std::pair{"104", "Dóra"}})
        db.execute("INSERT INTO \"MELLEK.DBF\" (MELLEK, NEV) VALUES (:m, :n)", {{"m", ext}, {"n", name}});
    // Five days of forty calls each, spread over the four extensions; for example i = 5, d = 1
    // gives extension exts[6 % 4] = "103", start 9:05 (8 + 5/4 hours, 65 % 60 minutes), duration
    // 30 + 185 = 215 s and value 1.5 * 5 = 7.5.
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
    // The window calls showChart with each chart it opens, so the busy chart is sized and shot
    // here rather than from the script below.
    window.showChart = [](klv::chart::TfrmStat& stat) {
        stat.resize(1000, 600);
        stat.show();
        shoot(stat, "filter-busychart.png");
    };
    // The zero timer runs the script only once showModal has entered its event loop, and the
    // handler has to be registered before mnuFiltClick opens the modal dialog, because that call
    // does not return until the handler clicks OK.
    QTimer::singleShot(0, &window, [&] {
        liststest::whenModal("Filterform", [](QWidget* d) {
            d->findChild<QRadioButton*>("rbExt")->click();
            auto* dialog = static_cast<klv::TFilterform*>(d);
            dialog->unitPage(0).available->item(0)->setSelected(true);
            dialog->unitPage(0).available->item(2)->setSelected(true);
            dialog->unitPage(0).add->click();
            shoot(*d, "filter-dialog-units.png");
            d->findChild<QTabWidget*>("PageControl1")->setCurrentIndex(6);
            shoot(*d, "filter-dialog-other.png");
            d->findChild<QPushButton*>("OKBtn")->click();
        });
        window.mnuFiltClick();
        shoot(window, "filter-list.png");
        window.action("mnuBusyChart900")->trigger();
        // Closing the window ends showModal, and with it the test.
        window.close();
    });
    window.showModal();
}

}  // namespace

LISTS_GUI_MAIN()
