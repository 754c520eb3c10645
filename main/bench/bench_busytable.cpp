// The busy table of a month of 100,000 calls (outgoing and incoming) over 200 trunk ports, all
// ports chosen: its time, and the peak resident memory while it is computed.

#include "common/monthtablename.h"
#include "dbstru/klvdbstru.h"
#include "main/core/statistics/busytable.h"
#include "platform/store/database.h"
#include "testsupport/processmemory.h"
#include "testsupport/tempfolder.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {

using namespace klv;
using namespace klv::statistics;
using klv::testing::resetPeak;
using klv::testing::statusKb;

// Of these 100,000 calls, 70,000 go into the TO table and 30,000 into the TI table, split by the
// share worked out in the loop below.
constexpr int kCalls = 100'000;
constexpr int kPorts = 200;

// The rows and the request's units both take their names from this function, so they match:
// port(0) is "CO100" and port(199) is "CO299".
std::string port(int i) { return "CO" + std::to_string(100 + i); }

struct Site {
    klv::testing::TempFolder temp;
    std::string folder = temp.sub("SITE1");
    std::string dat = temp.sub("SITE1/DAT");

    Site()
    {
        // Both month tables for March 2024 are made before the database is opened, so the inserts
        // below have tables to write to.
        for (const char* prefix : {"TO", "TI"})
            CHKDB_MUNKA(dat.c_str(), (prefix + MonthTableName(Date{2024, 3, 1})).c_str(), false);
        Database db(dat);
        // All 100,000 inserts run in this one transaction, which is committed at the end of the
        // constructor.
        Transaction t(db);
        // The seed is fixed, so each run builds the same calls.
        std::mt19937 rng(23);
        for (const char* prefix : {"TO", "TI"}) {
            const std::string table = prefix + MonthTableName(Date{2024, 3, 1});
            Statement ins = db.prepare("INSERT INTO " + quoteIdent(table)
                                       + " (EXT, DDATE, START, DUR, CALLED, CO) VALUES ('101', ?1, ?2, ?3, ?4, ?5)");
            // Seven calls in ten go out.
            const int calls = prefix[1] == 'O' ? kCalls * 7 / 10 : kCalls * 3 / 10;
            for (int i = 0; i < calls; ++i) {
                // Taking rng() % 31 gives days 1 to 31, and each of those is a valid day of March.
                ins.bindText(1, Date{2024, 3, 1 + static_cast<int>(rng() % 31)}.toIso());
                ins.bindInt(2, static_cast<int64_t>(rng() % 86400));
                ins.bindInt(3, static_cast<int64_t>(rng() % 900));
                ins.bindText(4, "06" + std::to_string(10000000 + rng() % 90000000));
                ins.bindText(5, port(static_cast<int>(rng() % kPorts)));
                ins.run();
            }
        }
        t.commit();
    }

    // Only the TI table is read for this request, because its kind is incoming; every one of the
    // 200 ports is listed as a unit.
    BusyRequest request() const
    {
        BusyRequest r;
        r.kind = kCoIncoming;
        r.year = 2024;
        r.month = 3;
        r.day = 1;
        r.dayMode = false;
        for (int i = 0; i < kPorts; ++i)
            r.units.push_back({port(i), "Fővonal " + std::to_string(i)});
        return r;
    }
};

// The site is built on the first call only, and BM_BusyTableMonth makes that call before its timed
// loop, so the setup is never part of the time.
Site& site()
{
    static Site s;
    return s;
}

void BM_BusyTableMonth(benchmark::State& state)
{
    const BusyRequest request = site().request();
    long peakKb = 0;
    long aboveKb = 0;
    uint32_t peak = 0;
    for (auto _ : state) {
        // The peak is reset before each pass, so VmHWM only shows this computation; aboveKb is
        // that peak less the resident size at the start.
        resetPeak();
        const long before = statusKb("VmRSS");
        BusyTable table;
        benchmark::DoNotOptimize(table.compute(site().folder, request));
        StatChart chart;
        table.fillChart(chart, 0);
        peak = table.peak().count;
        peakKb = statusKb("VmHWM");
        aboveKb = peakKb - before;
    }
    state.counters["peak_MB"] = static_cast<double>(peakKb) / 1024.0;
    state.counters["peak_above_start_MB"] = static_cast<double>(aboveKb) / 1024.0;
    state.counters["busiest_minute"] = peak;
}
// Each of the three repetitions is one fresh call with a single compute, so each time is one full
// month table.
BENCHMARK(BM_BusyTableMonth)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

}  // namespace

BENCHMARK_MAIN();
