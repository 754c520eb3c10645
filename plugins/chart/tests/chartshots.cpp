// Screenshots of the chart window for a person to look at (not a test): a distribution chart
// and the occupancy views of a generated month, saved as PNG files into the folder given.
#include "chartfixture.h"

#include "platform/fs/paths.h"
#include "platform/store/database.h"
#include "plugins/chart/core/chartunits.h"
#include "plugins/chart/ui/chartpanel.h"
#include "plugins/chart/ui/statwindow.h"
#include "plugins/chart/ui/viewoptions.h"
#include "testsupport/tempfolder.h"

#include <QAction>
#include <QApplication>
#include <QEventLoop>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <random>
#include <string>

namespace {

void fill(const std::string& site)
{
    charttest::createChartTables(site);
    klv::Database db(site);
    const char* names[] = {"Kovács Anna",  "Nagy Péter",   "Szabó Éva",    "Tóth Gábor",
                           "Kiss Júlia",   "Horváth Ádám", "Varga Zsófia", "Molnár Bence",
                           "Farkas Lilla", "Balogh Tamás", "Papp Réka",    "Lakatos Máté"};
    klv::Transaction tx(db);
    for (int i = 0; i < 12; ++i)
        db.execute("INSERT INTO \"mellek.dbf\" (Mellek, Nev, Valid) VALUES (:m, :n, '3000-01-01')",
                   {{"m", std::to_string(201 + i)}, {"n", names[i]}});
    std::mt19937 rng(7);
    for (int n = 0; n < 1500; ++n) {
        const int ext = 201 + static_cast<int>(rng() % 12);
        const int day = 1 + static_cast<int>(rng() % 31);
        const int start = 7 * 3600 + static_cast<int>(rng() % (11 * 3600));
        const int dur = 20 + static_cast<int>(rng() % 900);
        char date[16];
        std::snprintf(date, sizeof date, "2024-03-%02d", day);
        db.execute(std::string("INSERT INTO ") + (n % 3 ? "\"gyujto.dbf\"" : "\"gyujti.dbf\"")
                       + " (EXT, DDATE, START, DUR, N_VAL, RING) VALUES (:e, :d, :s, :u, :v, :r)",
                   {{"e", std::to_string(ext)},
                    {"d", date},
                    {"s", start},
                    {"u", dur},
                    {"v", dur * 0.35},
                    {"r", 3 + ext % 7 * 4 + static_cast<int>(rng() % 9)}});
    }
    tx.commit();
    std::vector<std::string> units;
    for (int i = 0; i < 12; ++i)
        units.push_back(std::to_string(201 + i));
    klv::chart::writeChartUnits(db, units);
}

void shot(QWidget& w, const std::string& path)
{
    // A loop of its own as the modal window runs one (a test's wait would delete what Qt put off).
    QEventLoop loop;
    QTimer::singleShot(200, &loop, &QEventLoop::quit);
    loop.exec();
    w.grab().save(QString::fromStdString(path));
    std::printf("%s\n", path.c_str());
}

void shots(const std::string& site, const std::string& out)
{
    klv::chart::TfrmStat window(site);
    window.show();
    shot(window, out + "first.png");  // the empty chart it opens with, at its own size
    window.resize(1000, 700);
    window.findChild<QAction*>("mnuOutExtValue")->trigger();
    shot(window, out + "distribution.png");
    window.findChild<QAction*>("mnuTopCostExt")->trigger();
    shot(window, out + "top10.png");
    window.PickUnits = [](klv::chart::UnitMode) { return true; };
    window.findChild<QAction*>("mnuFoglExt")->trigger();
    shot(window, out + "occupancy-month.png");
    emit window.chartPanel().pointClicked("hónap 12. napja");
    shot(window, out + "occupancy-day.png");
    emit window.chartPanel().pointClicked("10");
    shot(window, out + "occupancy-hour.png");
    window.findChild<QAction*>("mnuInExtRing")->trigger();
    shot(window, out + "answer-time.png");
    window.findChild<QAction*>("mnuSettings")->trigger();
    shot(window.viewOptions(), out + "viewoptions.png");
    window.findChild<QRadioButton*>("rgLegendItem2")->click();
    window.findChild<QAction*>("mnuInExtRatio")->trigger();
    shot(window, out + "answer-ratio-legend.png");
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const std::string out = klv::paths::withTrailingSlash(argc > 1 ? argv[1] : ".");
    klv::testing::TempFolder tmp;
    const std::string site = tmp.sub("site");
    klv::paths::setProgramFolder(tmp.sub("bin"));
    fill(site);

    // Built inside a handler of a running event loop, as the host program's menu command builds
    // the window: the pictures show what its user sees.
    QTimer::singleShot(0, [&] {
        shots(site, out);
        app.quit();
    });
    return app.exec();
}
