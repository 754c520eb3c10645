// The called-number statistics of a month of 220,000 priced calls to 219,997 numbers (three
// numbers called twice), over 50 extensions in five cost centres, four trunks of two groups with
// an area prefix and a register of 2,000 numbers (500 of them held in both forms): the statistics
// computed alone, and the window opened on them as a person opens it (made, shown, its first
// rows laid out). Prints the times (min and median) and, for the window, the resident memory it
// added and the peak while it opened.
//
// The collected calls are written by SQL in the engine itself, so that the data is ready in
// seconds.

#include "dbstru/klvdbstru.h"
#include "main/core/calledstats/calledstatistics.h"
#include "main/core/settings/mainsettings.h"
#include "main/ui/calledstats/calledwindow.h"
#include "platform/store/database.h"
#include "testsupport/benchtimes.h"
#include "testsupport/processmemory.h"
#include "testsupport/rights.h"
#include "testsupport/tempfolder.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using klv::testing::medianOf;
using klv::testing::minOf;
using klv::testing::resetPeak;
using klv::testing::secondsSince;
using klv::testing::statusKb;
using Clock = std::chrono::steady_clock;

constexpr int kCalls = 220'000;
constexpr int kRepeated = 3;  // numbers called a second time

class CollectedMonth {
public:
    CollectedMonth()
    {
        site_ = temp_.sub("site");
        const char* s = site_.c_str();
        CHKDB_GYUJTOK(s, "gyujto.dbf", true);
        CHKDB_MELLEK(s);
        CHKDB_CSOPORT(s, "Telephely", 0);
        CHKDB_PIN(s);
        CHKDB_PABX(s);
        CHKDB_COGRP(s, "Vonalak", "", 0);
        CHKDB_UGYFEL(s);
        const auto t0 = Clock::now();
        klv::Database db(site_);
        klv::Transaction tx(db);
        db.exec("INSERT INTO \"COGRP.DB\" (id, parent, name, prk) VALUES (1, 0, 'Városi', '061'), "
                "(2, 0, 'Üzleti', '061')");
        db.exec("INSERT INTO \"PABX4.DBF\" (Port, Telszam, GRP, Valid) VALUES ('0101', '5550101', 1, '3000-01-01'), "
                "('0102', '5550102', 1, '3000-01-01'), ('0103', '5550103', 2, '3000-01-01'), "
                "('0104', '5550104', 2, '3000-01-01')");
        db.exec("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 4) "
                "INSERT INTO \"CSOPORT.DBF\" (Kod, Nev, Parent) SELECT 'K' || i, 'Költséghely ' || i, '------' FROM n");
        db.exec("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 49) "
                "INSERT INTO \"mellek.dbf\" (Mellek, Nev, Csoport, Valid) "
                "SELECT 100 + i, 'Mellék ' || i, 'K' || (i % 5), '3000-01-01' FROM n");
        // Local numbers (seven digits) and mobile numbers, each called once.
        db.execute("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < :last) "
                   "INSERT INTO \"gyujto.dbf\" (EXT, DDATE, START, DUR, CALLED, CO, N_VAL, EXTCLASS, OFFICIAL) "
                   "SELECT 100 + i % 50, date('2026-11-01', '+' || (i % 30) || ' days'), (i * 7) % 86400, "
                   "1 + i % 900, CASE WHEN i % 2 = 0 THEN CAST(2000000 + i AS TEXT) ELSE '0630' || (1000000 + i) END, "
                   "'010' || (1 + i % 4), 1 + (i % 5000) / 100.0, 'K' || (i % 50 % 5), 'I' FROM n",
                   {{"last", kCalls - kRepeated - 1}});
        db.execute("INSERT INTO \"gyujto.dbf\" (EXT, DDATE, START, DUR, CALLED, CO, N_VAL, EXTCLASS, OFFICIAL) "
                   "SELECT EXT, DDATE, START + 60, DUR, CALLED, CO, N_VAL, EXTCLASS, OFFICIAL FROM \"gyujto.dbf\" "
                   "ORDER BY rowid LIMIT :n",
                   {{"n", kRepeated}});
        // The register: 1,500 numbers as dialled, 500 both as dialled and with the prefix.
        db.exec("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 1999) "
                "INSERT INTO \"UGYFEL.DBF\" (TELSZAM, NEV, TIP) "
                "SELECT CAST(2000000 + i * 100 AS TEXT), 'Ügyfél ' || i, i % 2 FROM n");
        db.exec("INSERT INTO \"UGYFEL.DBF\" (TELSZAM, NEV, TIP) SELECT '061' || TELSZAM, NEV || ' (061)', TIP "
                "FROM \"UGYFEL.DBF\" ORDER BY rowid LIMIT 500");
        tx.commit();
        db.exec("PRAGMA wal_checkpoint(TRUNCATE)");
        const std::string numbers = [&] {
            klv::Statement q = db.prepare("SELECT COUNT(DISTINCT CALLED) FROM \"gyujto.dbf\"");
            q.next();
            return q.field(0).text();
        }();
        std::printf("%d calls to %s numbers made in %.1f s\n", kCalls, numbers.c_str(), secondsSince(t0));
        settings_.SiteDataPath = site_;
        settings_.SharedDataPath = site_;
    }

    const std::string& site() const { return site_; }
    const klv::MainSettings& settings() const { return settings_; }

private:
    klv::testing::TempFolder temp_;
    std::string site_;
    klv::MainSettings settings_;
};

CollectedMonth& month()
{
    static CollectedMonth m;
    return m;
}

struct Figures {
    std::vector<double> seconds;
    long addedKb = 0;
    long peakKb = 0;
    size_t rows = 0;
};
Figures gStatistics, gWindow;

void BM_CalledStatistics(benchmark::State& state)
{
    klv::Database db(month().site());
    for (auto _ : state) {
        const auto t0 = Clock::now();
        const auto rows = klv::calledstats::calledStatistics(db, {});
        gStatistics.seconds.push_back(secondsSince(t0));
        gStatistics.rows = rows.size();
    }
}

// The window as the main menu opens it: made, shown (its first activation runs the statistics)
// and laid out; closed again outside the time.
void BM_CalledWindow(benchmark::State& state)
{
    month();
    for (auto _ : state) {
        resetPeak();
        const long before = statusKb("VmRSS");
        const auto t0 = Clock::now();
        auto window = std::make_unique<klv::Tfrm_called>(month().settings(), klvtest::granted<klv::rights::Called>());
        window->show();
        QApplication::processEvents();
        gWindow.seconds.push_back(secondsSince(t0));
        gWindow.addedKb = std::max(gWindow.addedKb, statusKb("VmRSS") - before);
        gWindow.peakKb = std::max(gWindow.peakKb, statusKb("VmHWM") - before);
        gWindow.rows = window->rows().size();
        state.PauseTiming();
        window.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}

BENCHMARK(BM_CalledStatistics)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CalledWindow)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    month();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!gStatistics.seconds.empty())
        std::printf("statistics alone  %zu rows  min %7.3f s  median %7.3f s\n", gStatistics.rows,
                    minOf(gStatistics.seconds), medianOf(gStatistics.seconds));
    if (!gWindow.seconds.empty())
        std::printf("window opened     %zu rows  min %7.3f s  median %7.3f s  resident +%ld MB  peak +%ld MB\n",
                    gWindow.rows, minOf(gWindow.seconds), medianOf(gWindow.seconds), gWindow.addedKb / 1024,
                    gWindow.peakKb / 1024);
    return 0;
}
