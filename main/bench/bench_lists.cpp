// A year of calls (12 monthly tables of 100,000 calls of 1,000 extensions) collected into the
// collected-period table, and every extension's list generated into a saved list, beside a bare
// INSERT INTO ... SELECT of the same rows in the same run. Prints the times (min and median of five
// runs), the ratios to the bare statement and the peak memory of each step.
//
// The monthly tables hold their calls in time order, as the pricing files them; a second site
// holds the same calls shuffled, to show the collection's cost when it has to sort.

#include "common/monthtablename.h"
#include "dbstru/klvdbstru.h"
#include "dbstru/layouts.h"
#include "main/app/dbstrubinding.h"
#include "main/core/lists/listgeneration.h"
#include "main/core/lists/periodcollection.h"
#include "main/core/lists/savedlists.h"
#include "platform/store/database.h"
#include "testsupport/benchtimes.h"
#include "testsupport/processmemory.h"
#include "testsupport/tempfolder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

using klv::testing::medianOf;
using klv::testing::minOf;
using klv::testing::resetPeak;
using klv::testing::statusKb;

// Twelve months of 100,000 calls give 1,200,000 calls in all; collectYear expects exactly that
// many collected rows, and main prints the same product.
constexpr int kMonths = 12;
constexpr int kCallsPerMonth = 100'000;
constexpr int kExtensions = 1'000;

// Builds the test installation once: the shared and site tables, 1,000 extensions, the twelve
// monthly call tables in the site's DAT folder, and a second SHUFFLED folder whose DAT holds
// copies of those tables. Every benchmark reads it through installation().
class Installation {
public:
    Installation()
    {
        shared_ = temp_.sub("_data");
        site_ = temp_.sub("_data/SITE");
        dat_ = temp_.sub("_data/SITE/DAT");
        // The LST folder exists from the start; BM_Generation empties and recreates it before each
        // run through emptyListFolder.
        temp_.sub("_data/SITE/LST");
        const char* c = shared_.c_str();
        CHKDB_SYSDBF(c);
        CHKDB_FILTER(c);
        CHKDB_FILTNOD(c);
        CHKDB_VIEW(c);
        const char* s = site_.c_str();
        CHKDB_MELLEK(s);
        CHKDB_PABX(s);
        CHKDB_COGRP(s, "Site", "", 1);
        CHKDB_UGYFEL(s);
        CHKDB_DISCNT(s);
        CHKDB_CSOPORT(s, "Site", 1);
        {
            klv::Database site(site_);
            site.exec(klv::layouts::createTableSql("TMOBIL.DBF", klv::layouts::kTMobil));
            site.exec(klv::layouts::createTableSql("TESZKOZ.DB", klv::layouts::kTEszkoz));
            klv::Transaction tx(site);
            auto ext = site.prepare("INSERT INTO \"mellek.dbf\" (Mellek, Nev, Valid, Elof, Nod) VALUES (:m, :n, "
                                    "'3000-01-01', 100, -1)");
            // The extension numbers come from extension(e), the same numbers the calls and the
            // report units use, so every call's EXT matches an extension row.
            for (int e = 0; e < kExtensions; ++e)
                ext.bind("m", extension(e)).bind("n", "Employee " + std::to_string(e)).run();
            tx.commit();
        }
        // A fixed seed makes every build produce the same calls, so runs on different builds
        // compare the same data.
        std::mt19937 rng(11);
        const char* kinds[] = {"H1", "B2", "M3", "N4"};
        shuffledSite_ = temp_.sub("_data/SHUFFLED");
        const std::string shuffledDat = temp_.sub("_data/SHUFFLED/DAT");
        for (int m = 1; m <= kMonths; ++m) {
            const klv::Date first{2023, m, 1};
            // Each month gets its own table, named "TO" plus the month name of its first day, and
            // is created empty by CHKDB_MUNKA before the rows go in.
            const std::string table = "TO" + klv::MonthTableName(first);
            CHKDB_MUNKA(dat_.c_str(), table.c_str(), true);
            struct Call {
                int64_t when;
                int ext;
            };
            std::vector<Call> calls(kCallsPerMonth);
            const int days = klv::daysInMonth(2023, m);
            // when counts seconds from the month's first midnight: day 3 at 01:00 gives 3 * 86400
            // + 3600 = 262800, which is bound below as date first + 3 days and start 3600.
            for (Call& call : calls)
                call = {static_cast<int64_t>(rng() % static_cast<unsigned>(days)) * 86400
                            + static_cast<int64_t>(rng() % 86400),
                        static_cast<int>(rng() % kExtensions)};
            // std::sort is not stable, so calls with the same second may end up in any order among
            // themselves.
            std::sort(calls.begin(), calls.end(), [](const Call& a, const Call& b) { return a.when < b.when; });
            klv::Database dat(dat_);
            klv::Transaction tx(dat);
            auto ins = dat.prepare("INSERT INTO " + klv::quoteIdent(table)
                                   + " (EXT, DDATE, START, DUR, CALLED, CO, IMP, OFFICIAL, N_VAL, EXTCLASS, OUT, NOD, "
                                     "DK, DT, IN_, RING, DIJCSOP, ZONA, K_DIJ, CALLID) VALUES (:ext, :d, :s, :dur, "
                                     ":called, :co, 0, 'I', :val, 'K1', 'O', '01', :dk, 0, 0, 0, 1, '2', 1.5, :id)");
            // The call id restarts at 0 for every month, so CALLID values repeat across the twelve
            // tables.
            int id = 0;
            for (const Call& call : calls)
                ins.bind("ext", extension(call.ext))
                    .bind("d", first.addDays(call.when / 86400))
                    .bind("s", static_cast<int>(call.when % 86400))
                    .bind("dur", static_cast<int>(rng() % 900))
                    .bind("called", "06" + std::to_string(10000000 + rng() % 89999999))
                    .bind("co", "0100" + std::to_string(10 + rng() % 20))
                    .bind("val", static_cast<double>(rng() % 50000) / 100)
                    .bind("dk", kinds[rng() % 4])
                    .bind("id", id++)
                    .run();
            tx.commit();
            // The same calls in no order at all.
            klv::Database shuffled(shuffledDat);
            // The site's DAT database is attached for the copy and detached again before the next
            // month, so each month's attach uses the name src afresh.
            shuffled.attach(dat_, "src");
            shuffled.exec("CREATE TABLE " + klv::quoteIdent(table) + " AS SELECT * FROM src." + klv::quoteIdent(table)
                          + " ORDER BY random()");
            shuffled.detach("src");
        }
    }

    // Maps 0..999 to "1000".."1999".
    static std::string extension(int e) { return std::to_string(1000 + e); }

    const std::string& shared() const { return shared_; }
    const std::string& site() const { return site_; }
    const std::string& dat() const { return dat_; }
    const std::string& shuffledSite() const { return shuffledSite_; }

    // The saved lists of a previous run go, so that each run writes into an empty folder.
    void emptyListFolder()
    {
        // Removing the whole folder drops every saved list of the previous run; recreating it
        // leaves the generator an existing, empty folder.
        const std::string lst = site_ + "LST/";
        std::filesystem::remove_all(lst);
        std::filesystem::create_directories(lst);
    }

private:
    klv::testing::TempFolder temp_;
    std::string shared_, site_, dat_, shuffledSite_;
};

Installation& installation()
{
    static Installation inst;
    return inst;
}

struct Figures {
    std::vector<double> seconds;
    long peakKb = 0;
};
// measure and BM_Generation append each run's seconds here, and main reads them after all
// benchmarks have finished.
Figures gBare, gCollect, gCollectShuffled, gGenerate;

// setup runs before each timed run, outside the time.
template <class F, class S = void (*)()>
void measure(
    benchmark::State& state, Figures& figures, F&& work, S&& setup = [] {})
{
    for (auto _ : state) {
        state.PauseTiming();
        setup();
        state.ResumeTiming();
        // The peak is reset before RSS is read, so VmHWM minus the RSS before gives this run's
        // growth; peakKb keeps the largest of the runs.
        resetPeak();
        const long before = statusKb("VmRSS");
        const auto t0 = std::chrono::steady_clock::now();
        work(state);
        figures.seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        figures.peakKb = std::max(figures.peakKb, statusKb("VmHWM") - before);
    }
}

void BM_BareInsertSelect(benchmark::State& state)
{
    Installation& inst = installation();
    // Both lists follow kCallListRecord in the same order, so the nth target column takes the nth
    // source column; only OO is read from the monthly table's OFFICIAL column.
    const std::string columns = klv::layouts::columnList(klv::layouts::kCallListRecord);
    std::string source;
    for (const klv::layouts::Column& c : klv::layouts::kCallListRecord)
        source += std::string(source.empty() ? "" : ", ")
            + (std::string(c.name) == "OO" ? "\"OFFICIAL\"" : klv::quoteIdent(c.name));
    // The table of the previous run goes outside the time: the statement only writes its rows, as
    // the generation writes its lists into an empty folder.
    measure(
        state, gBare,
        [&](benchmark::State&) {
            klv::Database site(inst.site());
            site.exec(klv::layouts::createTableSql("bare.dbf", klv::layouts::kCallListRecord));
            site.attach(inst.dat(), "dat");
            for (int m = 1; m <= kMonths; ++m)
                site.exec("INSERT INTO \"bare.dbf\" (" + columns + ") SELECT " + source + " FROM dat."
                          + klv::quoteIdent("TO" + klv::MonthTableName({2023, m, 1})));
            site.detach("dat");
        },
        [&] { klv::Database(inst.site()).dropTable("bare.dbf"); });
    // After the last run the table goes too, so the site folder is left without it for the
    // benchmarks that follow.
    klv::Database(inst.site()).dropTable("bare.dbf");
}

void collectYear(benchmark::State& state, Figures& figures, const std::string& site)
{
    Installation& inst = installation();
    // One set of table checks is shared by all runs of this benchmark.
    klv::DbstruTableChecks checks;
    measure(state, figures, [&](benchmark::State& s) {
        klv::lists::CollectionRequest r;
        r.siteFolder = site;
        r.sharedFolder = inst.shared();
        r.profileName = "Default";
        r.start = klv::DateTime{{2023, 1, 1}, {}};
        r.end = klv::DateTime{{2023, 12, 31}, klv::Time::fromHms(23, 59, 0)};
        // 86340 seconds is 23:59:00, the same time of day as r.end.
        r.windowEnd = 86340;
        klv::lists::PeriodCollector collector(checks, r);
        // Any count other than 1,200,000 outgoing rows marks the benchmark as failed, but its time
        // is still recorded.
        if (collector.run().outgoingRows != kMonths * kCallsPerMonth)
            s.SkipWithError("not every call was collected");
    });
}

void BM_Collection(benchmark::State& state) { collectYear(state, gCollect, installation().site()); }

// The request is the same as BM_Collection's; only the site folder differs, so the difference in
// time is the cost of the unordered input.
void BM_CollectionShuffled(benchmark::State& state)
{
    collectYear(state, gCollectShuffled, installation().shuffledSite());
}

void BM_Generation(benchmark::State& state)
{
    Installation& inst = installation();
    klv::DbstruTableChecks checks;
    std::vector<klv::lists::ReportUnit> units;
    for (int e = 0; e < kExtensions; ++e)
        units.emplace_back(Installation::extension(e), "Employee " + std::to_string(e));
    // BM_Generation works on gyujto.dbf in the main site, which BM_Collection leaves there; it is
    // registered after the collections so that table exists when it runs.
    for (auto _ : state) {
        state.PauseTiming();
        inst.emptyListFolder();
        // Each run starts from the collected table as a collection leaves it.
        klv::Database(inst.site()).dropIndexes("gyujto.dbf");
        state.ResumeTiming();
        resetPeak();
        const long before = statusKb("VmRSS");
        const auto t0 = std::chrono::steady_clock::now();
        klv::lists::ListRequest r;
        r.siteFolder = inst.site();
        r.kind = klv::lists::UnitKind::Extension;
        r.units = units;
        r.filters.allo = true;
        r.filters.allForm = 1;
        r.filters.order1 = 1;
        r.valueLimit = 1;
        r.periodStart = klv::DateTime{{2023, 1, 1}, {}};
        r.periodEnd = klv::DateTime{{2023, 12, 31}, klv::Time::fromHms(23, 59, 0)};
        {
            // The generator's connection closes inside the time, as the bare statement's does.
            klv::lists::ListGenerator generator(checks, r);
            // One saved list per extension is expected: 1,000 lists for the 1,000 units.
            if (generator.run().savedLists.size() != static_cast<size_t>(kExtensions))
                state.SkipWithError("a list is missing");
        }
        gGenerate.seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        gGenerate.peakKb = std::max(gGenerate.peakKb, statusKb("VmHWM") - before);
    }
}

BENCHMARK(BM_BareInsertSelect)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Collection)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CollectionShuffled)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Generation)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    installation();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The ratios divide by the bare figures, so nothing is printed unless the bare, collection and
    // generation benchmarks all ran; the shuffled line is optional.
    if (gBare.seconds.empty() || gCollect.seconds.empty() || gGenerate.seconds.empty())
        return 0;
    const auto line = [](const char* what, const Figures& f) {
        // A collection min of 6.0 s against a bare min of 2.0 s prints a ratio of 3.00; the peak
        // is shown in whole MB, rounded down by integer division.
        std::printf("%-28s min %8.3f s  median %8.3f s  ratio to bare: of the mins %5.2f, of the medians %5.2f  "
                    "peak +%ld MB\n",
                    what, minOf(f.seconds), medianOf(f.seconds), minOf(f.seconds) / minOf(gBare.seconds),
                    medianOf(f.seconds) / medianOf(gBare.seconds), f.peakKb / 1024);
    };
    // With the constants above this prints 1200000 calls, 1000 extensions.
    std::printf("\n%d calls, %d extensions\n", kMonths * kCallsPerMonth, kExtensions);
    line("bare INSERT INTO ... SELECT", gBare);
    line("collection", gCollect);
    if (!gCollectShuffled.seconds.empty())
        line("collection, shuffled tables", gCollectShuffled);
    line("generation of every list", gGenerate);
    return 0;
}
