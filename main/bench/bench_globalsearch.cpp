// The global search of one number over 10 sites x 24 months of 100,000 calls each, beside a bare
// indexed look-up of the same rows through the SQLite API in the same run. Prints the times (min
// and median), the ratio of the search to the bare look-up and the peak memory of each.
//
// One site's monthly tables are written by SQL in the engine itself and copied as a file to the
// other sites, so that the data is ready in seconds. The tables carry the index on CALLED that the
// first search of a month makes; its one-off cost is printed with the data set.

#include "common/monthtablename.h"
#include "dbstru/klvdbstru.h"
#include "main/core/search/globalsearch.h"
#include "platform/store/database.h"
#include "testsupport/benchtimes.h"
#include "testsupport/processmemory.h"
#include "testsupport/tempfolder.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using klv::testing::medianOf;
using klv::testing::minOf;
using klv::testing::resetPeak;
using klv::testing::secondsSince;
using klv::testing::statusKb;
using Clock = std::chrono::steady_clock;

// Ten sites, each with 24 months, give 240 month tables and 24,000,000 calls in all.
constexpr int kSites = 10;
constexpr int kMonths = 24;
constexpr int kCallsPerMonth = 100'000;
// The other numbers written are "06" followed by eight digits, ten characters long, so they never
// equal this eleven-character number.
constexpr const char* kNumber = "06301234567";

// The table for month m is taken as element m of this list. The setup and both look-ups walk the
// same list.
std::vector<std::string> monthTables() { return klv::search::outgoingMonthTables({2023, 1, 1}, {2024, 12, 31}); }

class Installation {
public:
    Installation()
    {
        shared_ = temp_.sub("_data");
        // The site register is made in the shared folder, and every site is entered into it
        // further down.
        CHKDB_SYSDBF(shared_.c_str());
        const auto t0 = Clock::now();
        const std::string first = temp_.sub("_data/SITE00/DAT");
        double indexSeconds = 0;
        {
            // This inner scope closes the first site's database before its store file is copied to
            // the other sites.
            klv::Database dat(first);
            const std::vector<std::string> tables = monthTables();
            for (int m = 0; m < kMonths; ++m) {
                // Month m runs from January 2023 onward; for example, m = 13 gives 2024-02-01.
                const klv::Date month{2023 + m / 12, m % 12 + 1, 1};
                CHKDB_MUNKA(first.c_str(), tables[static_cast<size_t>(m)].c_str(), true);
                // Calls in time order over the month; one call in 2000 goes to the searched number.
                klv::Transaction tx(dat);
                // Row i falls on day i × days / count after the first of the month, and its START
                // is (i × days × 86400 / count) mod 86400, so the rows are in time order. For
                // March, i = 50,000 gives day 15 (16 March) and 43,200 seconds, which is noon. The
                // match is drawn with SQLite's random(), so the number of calls to the searched
                // number changes between runs. The search is therefore checked against the bare
                // look-up of the same data, not against a fixed count.
                dat.execute("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < :last) "
                            "INSERT INTO "
                                + klv::quoteIdent(tables[static_cast<size_t>(m)])
                                + " (EXT, DDATE, START, DUR, CALLED, CO, IMP, OFFICIAL, N_VAL, EXTCLASS, OUT, NOD, DK, "
                                  "DT, IN_, RING, DIJCSOP, ZONA, K_DIJ, CALLID) "
                                  "SELECT 1000 + abs(random()) % 1000, date(:first, '+' || (i * :days / :count) || "
                                  "' days'), (i * :days * 86400 / :count) % 86400, abs(random()) % 900, "
                                  "CASE WHEN abs(random()) % 2000 = 0 THEN :number "
                                  "ELSE '06' || (10000000 + abs(random()) % 89999999) END, "
                                  "'0100' || (10 + abs(random()) % 20), 0, 'I', (abs(random()) % 50000) / 100.0, "
                                  "'K1', 'O', '01', 'B2', 0, 0, 0, 1, '2', 1.5, i FROM n",
                            {{"last", kCallsPerMonth - 1},
                             {"first", month},
                             {"days", klv::daysInMonth(month.year, month.month)},
                             {"count", kCallsPerMonth},
                             {"number", kNumber}});
                tx.commit();
            }
            // The CALLED index is made and timed for the first site only. The copied sites get it
            // with the file.
            const auto i0 = Clock::now();
            for (const std::string& t : tables)
                dat.createIndex(t, "called", {"CALLED"});
            indexSeconds = secondsSince(i0);
            // The TRUNCATE checkpoint folds the write-ahead log into the store file, so the copy
            // at the next step holds every row and index.
            dat.exec("PRAGMA wal_checkpoint(TRUNCATE)");
        }
        klv::Database sys(shared_);
        for (int s = 0; s < kSites; ++s) {
            // "SITE%02d" gives SITE00 to SITE09, which fits in 16 bytes.
            char dir[16];
            std::snprintf(dir, sizeof dir, "SITE%02d", s);
            const std::string datFolder = temp_.sub(std::string("_data/") + dir + "/DAT");
            // Site 0 already holds the data. Every other site gets a copy of its store file, so
            // all ten sites have the same calls.
            if (s > 0)
                std::filesystem::copy_file(first + klv::kStoreFileName, datFolder + klv::kStoreFileName);
            // Each site is registered by its folder name with ids 1 to 10; the search goes through
            // this register to reach the sites.
            sys.execute(R"(INSERT INTO "SYS.DBF" (SysName, Dir, Sys_ID) VALUES (:n, :d, :id))",
                        {{"n", std::string("Site ") + dir}, {"d", std::string(dir)}, {"id", s + 1}});
            datFolders_.push_back(datFolder);
        }
        std::printf("%d sites x %d months x %d calls made in %.1f s; the CALLED index of one site's %d tables "
                    "(made once by the first search) took %.1f s\n",
                    kSites, kMonths, kCallsPerMonth, secondsSince(t0), kMonths, indexSeconds);
    }

    const std::string& shared() const { return shared_; }
    const std::vector<std::string>& datFolders() const { return datFolders_; }

private:
    klv::testing::TempFolder temp_;
    std::string shared_;
    std::vector<std::string> datFolders_;
};

Installation& installation()
{
    static Installation inst;
    return inst;
}

struct Figures {
    std::vector<double> seconds;
    long peakKb = 0;
    int64_t rows = 0;
};
Figures gBare, gSearch, gFirst;

// The time and peak cover only the work. The peak is the largest VmHWM above the resident size at
// the start of any iteration, and the row count from the last iteration is kept.
template <class F>
void measure(benchmark::State& state, Figures& figures, F&& work)
{
    for (auto _ : state) {
        resetPeak();
        const long before = statusKb("VmRSS");
        const auto t0 = Clock::now();
        figures.rows = work();
        figures.seconds.push_back(secondsSince(t0));
        figures.peakKb = std::max(figures.peakKb, statusKb("VmHWM") - before);
    }
}

// Every column of the found rows read through the SQLite API, from the index on CALLED.
int64_t bareLookup()
{
    // The search covers the half-open range from kNumber up to kNumber with its last character
    // raised by one, "06301234568". That range holds the number itself and any longer number that
    // starts with it, and the CALLED index can serve it.
    int64_t rows = 0;
    std::string upper = kNumber;
    upper.back() = static_cast<char>(upper.back() + 1);
    for (const std::string& folder : installation().datFolders()) {
        sqlite3* db = nullptr;
        // If the open or a prepare fails, the result is -1. That can never match the search's
        // count, so the check in the search benchmarks fails.
        if (sqlite3_open_v2((folder + klv::kStoreFileName).c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            return -1;
        for (const std::string& table : monthTables()) {
            const std::string sql = "SELECT EXT, DDATE, START, DUR, CALLED, CO, IMP, TRF, PIN, ACC, AREA, OFFICIAL, "
                                    "N_VAL, EXTCLASS, OUT, NOD, DK, OFFICIAL, RING, DIJCSOP, ZONA, K_DIJ FROM \""
                + table + "\" WHERE CALLED >= ?1 AND CALLED < ?2";
            sqlite3_stmt* st = nullptr;
            if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
                return -1;
            // kNumber is a constant string, so SQLite may use it in place. upper is a local
            // string, so SQLITE_TRANSIENT makes SQLite take its own copy.
            sqlite3_bind_text(st, 1, kNumber, -1, SQLITE_STATIC);
            sqlite3_bind_text(st, 2, upper.c_str(), -1, SQLITE_TRANSIENT);
            while (sqlite3_step(st) == SQLITE_ROW) {
                // All 22 selected columns are read as text, so each found row costs a full
                // conversion, as reading the rows would.
                for (int c = 0; c < 22; ++c)
                    benchmark::DoNotOptimize(sqlite3_column_text(st, c));
                ++rows;
            }
            sqlite3_finalize(st);
        }
        sqlite3_close(db);
    }
    return rows;
}

void BM_BareIndexedLookup(benchmark::State& state)
{
    // The installation is built here, outside the timed loop, when this benchmark runs first.
    installation();
    measure(state, gBare, bareLookup);
}

void BM_GlobalSearch(benchmark::State& state)
{
    // The terms ask for kNumber over the whole two years, from 2023-01-01 00:00 to 2024-12-31
    // 23:59:00.
    klv::search::GlobalSearch search(installation().shared());
    const klv::search::GlobalSearchTerms terms{
        {}, {kNumber}, {{2023, 1, 1}, klv::Time{0}}, {{2024, 12, 31}, klv::Time::fromHms(23, 59, 0)}};
    measure(state, gSearch, [&] {
        // The callback returns true for every name and date it is given.
        const auto totals =
            search.run(terms, "Mind összesen:", [](const std::string&, const klv::Date&) { return true; });
        return totals ? totals->calls : -1;
    });
    // gBare.rows is only filled once BM_BareIndexedLookup has run. If the bare benchmark is
    // filtered out, its count stays 0 and this check reports an error.
    if (gSearch.rows != gBare.rows)
        state.SkipWithError("the search found other rows than the bare look-up");
}

// The first search of the period: no month has its index on CALLED yet (each round drops them
// first, outside the time), so the search makes the indexes of all 240 months and then reads
// through them.
void BM_FirstSearch(benchmark::State& state)
{
    klv::search::GlobalSearch search(installation().shared());
    const klv::search::GlobalSearchTerms terms{
        {}, {kNumber}, {{2023, 1, 1}, klv::Time{0}}, {{2024, 12, 31}, klv::Time::fromHms(23, 59, 0)}};
    for (auto _ : state) {
        // The CALLED index is dropped from all 240 month tables with the timer paused, so each
        // timed round has to rebuild the indexes.
        state.PauseTiming();
        for (const std::string& folder : installation().datFolders()) {
            klv::Database dat(folder);
            for (const std::string& t : monthTables())
                dat.dropIndex(t, "called");
            // The checkpoint writes the dropped indexes back into the store files before the timed
            // search opens them.
            dat.exec("PRAGMA wal_checkpoint(TRUNCATE)");
        }
        state.ResumeTiming();
        resetPeak();
        const long before = statusKb("VmRSS");
        const auto t0 = Clock::now();
        const auto totals =
            search.run(terms, "Mind összesen:", [](const std::string&, const klv::Date&) { return true; });
        gFirst.seconds.push_back(secondsSince(t0));
        gFirst.peakKb = std::max(gFirst.peakKb, statusKb("VmHWM") - before);
        // If the search returns no totals, -1 is stored, which fails the comparison below.
        gFirst.rows = totals ? totals->calls : -1;
    }
    if (gFirst.rows != gBare.rows)
        state.SkipWithError("the first search found other rows than the bare look-up");
}

// Benchmarks run in the order they are registered, so the bare look-up fills gBare before either
// search compares against it.
BENCHMARK(BM_BareIndexedLookup)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GlobalSearch)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstSearch)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    installation();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The summary needs both the bare and the search times, since every ratio divides by the bare
    // minimum.
    if (gBare.seconds.empty() || gSearch.seconds.empty())
        return 0;
    const auto line = [](const char* what, const Figures& f) {
        // The ratio is the row's minimum time divided by the bare minimum, so the bare line itself
        // always shows 1.00.
        std::printf("%-24s %lld rows  min %8.3f s  median %8.3f s  ratio to bare (min) %5.2f  peak +%ld MB\n", what,
                    static_cast<long long>(f.rows), minOf(f.seconds), medianOf(f.seconds),
                    minOf(f.seconds) / minOf(gBare.seconds), f.peakKb / 1024);
    };
    line("bare indexed look-up", gBare);
    line("global search", gSearch);
    if (!gFirst.seconds.empty())
        line("first search (indexes)", gFirst);
    return 0;
}
