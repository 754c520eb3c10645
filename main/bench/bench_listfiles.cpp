// The files of a finished list of 100,000 rows (all 17 columns shown, names looked up): each kind
// the detailed-list window writes into LST (dBase, text, workbook, HTML, the period summary by
// charge group and zone with the pricing library's split), and the desktop program's export of a
// shown list through the loaded libklvexport (the temporary table, then the library's entry) in
// each of its five formats. Prints the rows per second (min and median of the runs) beside those
// of the bare write of the same bytes (the written file copied from memory into a new file),
// and the peak resident memory above what the process held before each run.

#include "dbstru/klvdbstru.h"
#include "dbstru/layouts.h"
#include "main/app/pricingbinding.h"
#include "main/core/calls/lookups.h"
#include "main/core/lists/exporttable.h"
#include "main/core/lists/listcolumns.h"
#include "main/core/lists/listfilewriters.h"
#include "main/core/lists/listrows.h"
#include "main/core/lists/periodsummary.h"
#include "platform/fs/filecontent.h"
#include "platform/plugin/pluginlibrary.h"
#include "platform/store/database.h"
#include "testsupport/benchtimes.h"
#include "testsupport/processmemory.h"
#include "testsupport/tempfolder.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using klv::testing::medianOf;
using klv::testing::minOf;
using klv::testing::resetPeak;
using klv::testing::statusKb;

constexpr int kRows = 100'000;
constexpr const char* kList = "gyujt2.dbf";

class ListSite {
public:
    ListSite()
    {
        shared_ = temp_.sub("_data");
        site_ = temp_.sub("_data/SITE");
        lst_ = temp_.sub("_data/SITE/LST");
        CHKDB_SYSDBF(shared_.c_str());
        CHKDB_IMPTAB(shared_.c_str());
        CHKDB_ZONEV(shared_.c_str());
        const char* s = site_.c_str();
        CHKDB_MELLEK(s);
        CHKDB_CSOPORT(s, "Site", 1);
        CHKDB_PIN(s);
        CHKDB_PABX(s);
        CHKDB_COGRP(s, "Site", "", 3);
        CHKDB_GYUJTOK(s, kList, true);
        {
            // Four tariffs of the trunks' package: local and domestic by the hour, mobile and
            // international with a first period.
            klv::Database shared(shared_);
            const std::string day = std::string(7, '1') + std::string(11, '0') + std::string(6, '1');
            const char* ids[] = {"H1", "B2", "M3", "N4"};
            const char* names[] = {"Helyi", "Belföldi", "Mobil", "Nemzetközi"};
            for (int t = 0; t < 4; ++t)
                shared.execute("INSERT INTO \"tblDij.db\" (Szolg_ID, Pr_ID, VALID, ID, DESR, Egyseghossz, ZONAK, I0, "
                               "I1, I2, ELSO_IMP, ELSO_SEC, ELSO_DIJ, DIJCSOP) VALUES (3, :pr, '3000-01-01', :id, "
                               ":desr, :unit, :zones, 0.5, 0.25, 0.1, :first, 60, '2', :group)",
                               {{"pr", t + 1},
                                {"id", ids[t]},
                                {"desr", names[t]},
                                {"unit", t < 2 ? 60 : 10},
                                {"zones", day + day},
                                {"first", t >= 2},
                                {"group", t + 1}});
        }
        klv::Database site(site_);
        klv::Transaction tx(site);
        site.exec("INSERT INTO \"COGRP.DB\" (id, parent, name, id_szolg, prk) VALUES (7, 0, 'Trunks', 3, NULL)");
        for (int p = 0; p < 4; ++p)
            site.execute("INSERT INTO \"PABX4.DBF\" (Port, Telszam, GRP, Valid) VALUES (:p, :t, 7, '3000-01-01')",
                         {{"p", "T" + std::to_string(p)}, {"t", "0612345" + std::to_string(p)}});
        for (int e = 0; e < 900; ++e)
            site.execute("INSERT INTO \"mellek.dbf\" (Mellek, Nev, Valid) VALUES (:m, :n, '3000-01-01')",
                         {{"m", std::to_string(100 + e)}, {"n", "Kovács Őrs " + std::to_string(e)}});
        for (int c = 0; c < 100; ++c)
            site.execute("INSERT INTO \"CSOPORT.DBF\" (Kod, Nev) VALUES (:k, :n)",
                         {{"k", "CS" + std::to_string(c)}, {"n", "Költséghely " + std::to_string(c)}});
        std::mt19937 rng(42);
        const char* tariffs[] = {"H1", "B2", "M3", "N4"};
        klv::Statement ins = site.prepare(
            "INSERT INTO \"gyujt2.dbf\" (EXT, DDATE, START, DUR, CALLED, CO, IMP, PIN, AREA, OFFICIAL, N_VAL, "
            "EXTCLASS, OUT, NOD, DK, K_DIJ) VALUES (:ext, :d, :start, :dur, :called, :co, :imp, :pin, 'Győr', :off, "
            ":val, :cls, 'O', '01', :dk, 5)");
        for (int i = 0; i < kRows; ++i) {
            // Every 50th row is a summary row: no date, start -1.
            const bool summary = i % 50 == 49;
            ins.bind("ext", std::to_string(100 + rng() % 900));
            ins.bind("d", summary ? klv::Value() : klv::Value(klv::Date{2024, 3, 1 + static_cast<int>(rng() % 31)}));
            ins.bind("start", summary ? -1 : static_cast<int64_t>(rng() % 86400));
            ins.bind("dur", static_cast<int64_t>(rng() % (summary ? 200000 : 3600)));
            ins.bind("called", "06" + std::to_string(200000000 + rng() % 700000000));
            ins.bind("co", "T" + std::to_string(rng() % 4));
            ins.bind("imp", static_cast<int64_t>(rng() % 50));
            ins.bind("pin", i % 5 == 0 ? std::to_string(1000 + rng() % 9000) : std::string());
            ins.bind("off", i % 3 == 0 ? "M" : "H");
            ins.bind("val", static_cast<double>(rng() % 100000) / 100.0);
            ins.bind("cls", "CS" + std::to_string(rng() % 100));
            ins.bind("dk", tariffs[rng() % 4]);
            ins.run();
        }
        tx.commit();
        lookups_ = klv::loadLookups(site_);
    }

    const std::string& shared() const { return shared_; }
    const std::string& site() const { return site_; }
    const std::string& lst() const { return lst_; }

    klv::lists::ListFileSource source(klv::Database& db) const
    {
        std::vector<klv::lists::ListFileColumn> columns;
        for (const char* f : klv::lists::kListColumns)
            columns.push_back({f, f});
        klv::lists::ListFileSource s{db, kList, columns, &lookups_, {}, {}};
        s.options.ShowExtName = true;
        s.options.ShowPinName = true;
        return s;
    }

private:
    klv::testing::TempFolder temp_;
    std::string shared_, site_, lst_;
    klv::Lookups lookups_;
};

ListSite& listSite()
{
    static ListSite site;
    return site;
}

struct Figures {
    std::vector<double> seconds;
    std::vector<double> cpuSeconds;   // of this thread: what other programs on the machine leave out
    std::vector<double> bareSeconds;  // the same bytes written from memory
    std::vector<double> bareCpuSeconds;
    long peakKb = 0;     // above the start of the run
    long processKb = 0;  // the whole process
    std::string file;
};
std::map<std::string, Figures> gFigures;
std::vector<std::string> gOrder;

double threadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Seconds (of the clock and of this thread) to write the bytes of file into a new file beside
// it, from memory, and close it.
std::pair<double, double> bareWrite(const std::string& file)
{
    const std::string bytes = klv::readFileBytes(file).bytes;
    const std::string copy = file + ".bare";
    const auto t0 = std::chrono::steady_clock::now();
    const double c0 = threadCpuSeconds();
    if (FILE* out = std::fopen(copy.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);
    }
    const double cpu = threadCpuSeconds() - c0;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::remove(copy.c_str());
    return {seconds, cpu};
}

// Times one writer per iteration; the writer returns the file it wrote. bare: the bare write of
// the same bytes is timed beside it (not where the file is no output of the writer's own).
void measure(benchmark::State& state, const std::string& name, const std::function<std::string()>& write,
             bool bare = true)
{
    if (!gFigures.count(name))
        gOrder.push_back(name);
    Figures& f = gFigures[name];
    for (auto _ : state) {
        resetPeak();
        const long before = statusKb("VmRSS");
        const auto t0 = std::chrono::steady_clock::now();
        const double c0 = threadCpuSeconds();
        f.file = write();
        f.cpuSeconds.push_back(threadCpuSeconds() - c0);
        f.seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        f.peakKb = std::max(f.peakKb, statusKb("VmHWM") - before);
        f.processKb = std::max(f.processKb, statusKb("VmHWM"));
        if (bare) {
            state.PauseTiming();
            const auto [seconds, cpu] = bareWrite(f.file);
            f.bareSeconds.push_back(seconds);
            f.bareCpuSeconds.push_back(cpu);
            state.ResumeTiming();
        }
    }
    state.counters["rows_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations() * kRows), benchmark::Counter::kIsRate);
    state.counters["peak_above_start_MB"] = static_cast<double>(f.peakKb) / 1024.0;
}

using Writer = std::string (*)(const klv::lists::ListFileSource&, const std::string&, const std::string&);

void runListWriter(benchmark::State& state, const char* name, Writer writer)
{
    ListSite& s = listSite();
    measure(state, name, [&] {
        klv::Database db(s.site());
        return writer(s.source(db), s.lst(), "lista");
    });
}

void BM_WriteDbaseList(benchmark::State& st) { runListWriter(st, "WriteDbaseList (.dbf)", klv::lists::WriteDbaseList); }
void BM_WriteTextList(benchmark::State& st) { runListWriter(st, "WriteTextList (.txt)", klv::lists::WriteTextList); }
void BM_WriteExcelList(benchmark::State& st) { runListWriter(st, "WriteExcelList (.xls)", klv::lists::WriteExcelList); }
void BM_WriteHtmlList(benchmark::State& st) { runListWriter(st, "WriteHtmlList (.html)", klv::lists::WriteHtmlList); }

void BM_PeriodSummary(benchmark::State& state)
{
    ListSite& s = listSite();
    measure(
        state, "WritePeriodSummary (_sum.txt)",
        [&] {
            klv::Database db(s.site());
            const auto entries = klv::lists::WritePeriodSummary(db, kList, s.shared(), klv::zoneSplit(s.shared()));
            if (entries.empty())
                state.SkipWithError("no summary line");
            const std::string path = s.lst() + "lista_sum.txt";
            if (!klv::writeFileAtomic(path, klv::lists::WriteSummaryText(entries, klv::lists::summaryWords(0), 27)))
                state.SkipWithError("the summary was not written");
            return path;
        },
        false);
}

// The shown rows of the list as the viewer exports them: every column, stored values.
klv::lists::ExportRows exportRows()
{
    klv::lists::ExportRows data;
    for (const char* f : klv::lists::kListColumns)
        data.fields.push_back(f);
    return data;
}

// The temporary table alone: the part of every desktop export before the library's entry.
void BM_ExportTable(benchmark::State& state)
{
    ListSite& s = listSite();
    measure(
        state, "temporary table _ExpTmp.dbf only",
        [&] {
            klv::lists::ListRows rows(s.site(), kList);
            rows.select();
            klv::Database site(s.site());
            klv::lists::writeExportTable(site, rows, exportRows());
            site.dropTable(klv::lists::kExportTable);
            return s.site() + "kalvora.sqlite";
        },
        false);
}

// The desktop export as the list viewer runs it: the shown rows copied into the temporary table,
// the library's entry called on it, the table dropped.
void runDesktopExport(benchmark::State& state, int filterIndex, const char* ending)
{
    ListSite& s = listSite();
    klv::PluginLibrary library(std::string(KLV_BIN_DIR) + "/libklvexport.so");
    if (!library.isLoaded()) {
        state.SkipWithError(library.errorText().c_str());
        return;
    }
    const std::string name =
        std::string("klvexport ") + klv::lists::exportFilters()[filterIndex - 1].entry + " (" + ending + ")";
    measure(state, name, [&] {
        klv::lists::ListRows rows(s.site(), kList);
        rows.select();
        klv::Database site(s.site());
        klv::lists::ExportCall call;
        call.netTotal = klv::lists::writeExportTable(site, rows, exportRows());
        call.filterIndex = filterIndex;
        call.siteFolder = s.site();
        call.fileName = s.lst() + "export" + ending;
        call.header = "Részletezett egység: [100] Anna\r\n";
        call.vatPercent = 27;
        call.pinNames = call.extNames = true;
        if (!klv::lists::callExportEntry(library, call))
            state.SkipWithError("no such entry");
        site.dropTable(klv::lists::kExportTable);
        return call.fileName;
    });
}

void BM_ExportXLS(benchmark::State& st) { runDesktopExport(st, 1, ".xls"); }
void BM_ExportCSV(benchmark::State& st) { runDesktopExport(st, 2, ".csv"); }
void BM_ExportTXT(benchmark::State& st) { runDesktopExport(st, 3, ".txt"); }
void BM_ExportHTM(benchmark::State& st) { runDesktopExport(st, 4, ".html"); }
void BM_ExportXML(benchmark::State& st) { runDesktopExport(st, 5, ".xml"); }

BENCHMARK(BM_WriteDbaseList)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteTextList)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteExcelList)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteHtmlList)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeriodSummary)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportTable)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportXLS)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportCSV)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportTXT)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportHTM)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportXML)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    listSite();  // the list is made once, before any writer is timed
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\n%d rows, all 17 columns; rows/s as median (best) of the runs, by the clock and by this thread's "
                "processor time\n",
                kRows);
    const auto rate = [](const std::vector<double>& runs) {
        char text[48];
        if (runs.empty())
            std::snprintf(text, sizeof text, "%19s", "-");
        else
            std::snprintf(text, sizeof text, "%8.0f (%8.0f)", kRows / medianOf(runs), kRows / minOf(runs));
        return std::string(text);
    };
    std::printf("%-34s %-19s  %-19s  %-19s  %-19s  %s\n", "writer", "clock", "processor", "bare write, clock",
                "bare, processor", "peak, file");
    for (const std::string& name : gOrder) {
        const Figures& f = gFigures[name];
        if (f.seconds.empty())
            continue;
        std::error_code ec;
        const auto size = std::filesystem::file_size(f.file, ec);
        std::printf("%-34s %s  %s  %s  %s  +%ld MB (process %ld MB), %.1f MB\n", name.c_str(), rate(f.seconds).c_str(),
                    rate(f.cpuSeconds).c_str(), rate(f.bareSeconds).c_str(), rate(f.bareCpuSeconds).c_str(),
                    f.peakKb / 1024, f.processKb / 1024, ec ? 0.0 : static_cast<double>(size) / (1024.0 * 1024.0));
    }
    return 0;
}
