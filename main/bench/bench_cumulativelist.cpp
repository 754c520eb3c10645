// The cumulative list of the cost-centre tree (1,000 extensions in 5 levels) over 1,000,000
// collected calls, beside a bare GROUP BY of the same calls in the same run: its time, and the
// peak resident memory while it runs.

#include "dbstru/klvdbstru.h"
#include "main/core/cumulative/cumulativelist.h"
#include "platform/store/database.h"
#include "testsupport/processmemory.h"
#include "testsupport/tempfolder.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {

using namespace klv;
using namespace klv::cumulative;
using klv::testing::resetPeak;
using klv::testing::statusKb;

// The calls are spread over extension numbers 1000 to 1999, which is the same range the extension
// table holds, so every call has a registered extension.
constexpr int kCalls = 1'000'000;
constexpr int kExtensions = 1'000;

struct Site {
    klv::testing::TempFolder temp;
    std::string folder = temp.sub("SITE1");
    std::vector<std::string> nodes;

    Site()
    {
        const char* f = folder.c_str();
        CHKDB_MELLEK(f);
        CHKDB_CSOPORT(f, "Telephely", 0);
        CHKDB_GYUJTOK(f, "gyujto.dbf", true);
        Database db(folder);
        Transaction t(db);
        // Five levels: 2 top nodes, each node with 3 children below them (242 nodes).
        std::vector<std::string> level = {"A", "B"};
        // A node's parent code is the node's own code without its last character, so "A12" hangs
        // under "A1". The two top nodes take "------" as their parent.
        for (int depth = 0; depth < 5; ++depth) {
            std::vector<std::string> next;
            for (const std::string& code : level) {
                const std::string parent = depth == 0 ? std::string("------") : code.substr(0, code.size() - 1);
                db.execute("INSERT INTO \"CSOPORT.DBF\" (Kod, Nev, Parent) VALUES (:k, :n, :p)",
                           {{"k", code}, {"n", "Költséghely " + code}, {"p", parent}});
                // Nodes are collected level by level in breadth order. Entries 0 and 1 are "A" and
                // "B", and entries 2 to 7 are "A1" to "B3".
                nodes.push_back(code);
                for (char c : {'1', '2', '3'})
                    next.push_back(code + c);
            }
            level = std::move(next);
        }
        // Every tenth extension moved on 15 March: two versions.
        for (int i = 0; i < kExtensions; ++i) {
            const std::string ext = std::to_string(1000 + i);
            // Extensions are dealt out over the 242 nodes in turn, so extension 1000 (i = 0) lands
            // in nodes[0], "A", and extension 1242 lands there again.
            const std::string node = nodes[static_cast<size_t>(i) % nodes.size()];
            // The older version is valid up to 2024-03-15 and sits seven nodes further on, with
            // Elof 0. For i = 0 that is nodes[7], "B3", before the extension joins "A".
            if (i % 10 == 0)
                db.execute(
                    "INSERT INTO \"mellek.dbf\" (Mellek, Nev, Csoport, Elof, Valid) VALUES (:m, :n, :c, 0, "
                    "'2024-03-15')",
                    {{"m", ext}, {"n", "Régi " + ext}, {"c", nodes[(static_cast<size_t>(i) + 7) % nodes.size()]}});
            // The current version of each extension is valid up to 3000-01-01, so it covers every
            // date after the move.
            db.execute("INSERT INTO \"mellek.dbf\" (Mellek, Nev, Csoport, Elof, Valid) VALUES (:m, :n, :c, 100, "
                       "'3000-01-01')",
                       {{"m", ext}, {"n", "Mellék " + ext}, {"c", node}});
        }
        // The seed is fixed, so each run writes the same million calls.
        std::mt19937 rng(17);
        Statement ins = db.prepare("INSERT INTO \"gyujto.dbf\" (EXT, DDATE, START, DUR, CALLED, CO, OFFICIAL, N_VAL, "
                                   "EXTCLASS, OUT, NOD, DK) VALUES (?1, ?2, ?3, ?4, '0612345678', '0100012', ?5, ?6, "
                                   "'A', 'O', '01', ?7)");
        // Each call picks one of the four DK values and one of the three OFFICIAL values at
        // random.
        const char* const dk[] = {"H12", "M20", "B31", "N40"};
        const char* const official[] = {"H", "M", "I"};
        for (int i = 0; i < kCalls; ++i) {
            ins.bindText(1, std::to_string(1000 + rng() % kExtensions));
            ins.bindText(2, Date{2024, 3, 1 + static_cast<int>(rng() % 31)}.toIso());
            ins.bindInt(3, static_cast<int64_t>(rng() % 86400));
            // Durations run from 0 to 3599 seconds, and N_VAL runs from 0.00 to 999.99 in steps of
            // 0.01.
            ins.bindInt(4, static_cast<int64_t>(rng() % 3600));
            ins.bindText(5, official[rng() % 3]);
            ins.bindReal(6, static_cast<double>(rng() % 100000) / 100.0);
            ins.bindText(7, dk[rng() % 4]);
            ins.run();
        }
        // A single commit for the million rows keeps the setup to one transaction.
        t.commit();
    }

    // The request covers all of March 2024, from the start of the 1st to 23:59:59 on the 31st.
    CumulativeRequest request() const
    {
        CumulativeRequest r;
        r.kind = ListKind::CostCentreExtensions;
        r.siteFolder = folder;
        r.periodStart = {Date{2024, 3, 1}, {}};
        r.periodEnd = {Date{2024, 3, 31}, Time::fromHms(23, 59, 59)};
        r.periodLabel = periodLabel(r.periodStart, r.periodEnd);
        r.calls.chargeAbove = 0.0;
        r.subscriptionFees = true;
        r.feeSource = FeeSource::Extensions;
        r.valueLimit = 1;
        r.totalName = "Mind összesen";
        return r;
    }
};

Site& site()
{
    static Site s;
    return s;
}

// The memory figures are read in kB and reported in MB.
void recordMemory(benchmark::State& state, long peakKb, long aboveKb)
{
    state.counters["peak_MB"] = static_cast<double>(peakKb) / 1024.0;
    state.counters["peak_above_start_MB"] = static_cast<double>(aboveKb) / 1024.0;
}

void BM_BareGroupBy(benchmark::State& state)
{
    Database db(site().folder);
    long peakKb = 0, aboveKb = 0;
    int64_t groups = 0;
    for (auto _ : state) {
        resetPeak();
        const long before = statusKb("VmRSS");
        // This is the baseline: one grouped query over every call. Its rows are only counted, and
        // the statement is prepared inside the timed loop.
        Statement st = db.prepare("SELECT EXT, COUNT(*), SUM(N_VAL), SUM(DUR) FROM \"gyujto.dbf\" GROUP BY EXT");
        groups = 0;
        while (st.next())
            ++groups;
        // The larger peak over all iterations is kept. Since each repetition runs once, this is
        // that run's peak.
        peakKb = std::max(peakKb, statusKb("VmHWM"));
        aboveKb = std::max(aboveKb, statusKb("VmHWM") - before);
    }
    state.counters["groups"] = static_cast<double>(groups);
    recordMemory(state, peakKb, aboveKb);
}

void BM_CostCentreCumulativeList(benchmark::State& state)
{
    Database db(site().folder);
    const CumulativeRequest r = site().request();
    long peakKb = 0, aboveKb = 0;
    size_t rows = 0;
    for (auto _ : state) {
        resetPeak();
        const long before = statusKb("VmRSS");
        // Only the number of list rows is kept; the list itself is dropped at once.
        rows = runCumulativeList(db, r).rows.size();
        peakKb = std::max(peakKb, statusKb("VmHWM"));
        aboveKb = std::max(aboveKb, statusKb("VmHWM") - before);
    }
    state.counters["list_rows"] = static_cast<double>(rows);
    recordMemory(state, peakKb, aboveKb);
}

// Wall time is used here rather than CPU time, so time spent waiting on the store also counts.
BENCHMARK(BM_BareGroupBy)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->UseRealTime();
BENCHMARK(BM_CostCentreCumulativeList)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->UseRealTime();

}  // namespace

// The Site is made before any benchmark runs, so neither benchmark pays for the million inserts.
int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    site();  // the calls are made once, before anything is timed
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
