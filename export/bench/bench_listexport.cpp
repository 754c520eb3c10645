// Each list writer on a call list of 100,000 rows (all 17 columns shown, names looked up):
// rows per second, and the peak resident memory while the writer runs above the memory the
// process held before it.

#include "dbstru/layouts.h"
#include "export/core/listexport.h"
#include "platform/store/database.h"
#include "testsupport/processmemory.h"
#include "testsupport/tempfolder.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>

namespace {

using namespace klv;
using namespace klv::exporter;
using klv::testing::resetPeak;
using klv::testing::statusKb;

// Builds one call list of 100,000 rows in a temporary folder, with the extension and cost-centre
// name tables it refers to, and times each of the five list writers on it once. The folder is a
// function-local static that main creates before any benchmark starts, so building it is never
// timed. Each benchmark gets a request that shows all 17 call columns in list order, with both
// name switches on. It runs the writer and reports rows per second, the peak resident memory, the
// peak above the memory held just before the writer, and the size of the file written.
constexpr int kRows = 100'000;
const char* const kTable = "KlvLst_20240305_ID7.dbf";

struct ListFolder {
    klv::testing::TempFolder temp;
    WordTable words;

    ListFolder()
    {
        Database db(temp.path());
        // The call list's columns come from the record layout, each written as "name type" and
        // joined with ", ".
        std::string create = "CREATE TABLE " + quoteIdent(kTable) + " (";
        for (size_t i = 0; i < std::size(layouts::kCallListRecord); ++i)
            create +=
                std::string(i ? ", " : "") + layouts::kCallListRecord[i].name + " " + layouts::kCallListRecord[i].type;
        db.exec(create + ")");
        db.exec(R"(CREATE TABLE "mellek.dbf" (MELLEK CHAR(12), NEV CHAR(30));
                   CREATE TABLE "pinkod.dbf" (KOD CHAR(12), NEV CHAR(30));
                   CREATE TABLE "pabx4.dbf" (PORT CHAR(12), TELSZAM CHAR(20));
                   CREATE TABLE "csoport.dbf" (KOD CHAR(6), NEV CHAR(30)))");
        // All inserts run in one transaction, committed after the last row.
        Transaction t(db);
        // Extensions 100 to 999 are the same range the rows' EXT values are drawn from, so every
        // row's extension has a row in this name table.
        for (int i = 0; i < 900; ++i)
            db.execute(R"(INSERT INTO "mellek.dbf" VALUES (:m, :n))",
                       {{"m", std::to_string(100 + i)}, {"n", "Kovács Őrs " + std::to_string(i)}});
        // Cost-centre codes CS0 to CS99 are the range EXTCLASS is drawn from.
        for (int i = 0; i < 100; ++i)
            db.execute(R"(INSERT INTO "csoport.dbf" VALUES (:k, :n))",
                       {{"k", "CS" + std::to_string(i)}, {"n", "Költséghely " + std::to_string(i)}});
        // A fixed seed gives the same list on every run, so the figures of different runs can be
        // compared.
        std::mt19937 rng(42);
        // TRF and ACC are left out of the insert, and CO, AREA, OUT, NOD and DK are the same in
        // every row.
        Statement ins = db.prepare(
            "INSERT INTO " + quoteIdent(kTable)
            + " (EXT, DDATE, START, DUR, CALLED, CO, IMP, PIN, AREA, OFFICIAL, N_VAL, EXTCLASS, OUT, NOD, DK) VALUES "
              "(?1, ?2, ?3, ?4, ?5, '0100012', ?6, ?7, 'Győr', ?8, ?9, ?10, 'O', '01', 'B12')");
        for (int i = 0; i < kRows; ++i) {
            // Every 50th row is a summary row: no date, start -1.
            const bool summary = i % 50 == 49;
            ins.bindText(1, std::to_string(100 + rng() % 900));
            if (summary)
                ins.bindNull(2);
            else
                ins.bindText(2, Date{2024, 3, 1 + static_cast<int>(rng() % 31)}.toIso());
            ins.bindInt(3, summary ? -1 : static_cast<int64_t>(rng() % 86400));
            ins.bindInt(4, static_cast<int64_t>(rng() % (summary ? 200000 : 3600)));
            ins.bindText(5, "06" + std::to_string(200000000 + rng() % 700000000));
            ins.bindInt(6, static_cast<int64_t>(rng() % 50));
            // Only every fifth row has a PIN, a four-digit code from 1000 to 9999; the rest are
            // empty.
            ins.bindText(7, i % 5 == 0 ? std::to_string(1000 + rng() % 9000) : "");
            ins.bindText(8, i % 3 == 0 ? "M" : "H");
            ins.bindReal(9, static_cast<double>(rng() % 100000) / 100.0);
            ins.bindText(10, "CS" + std::to_string(rng() % 100));
            ins.run();
        }
        t.commit();
        std::string rows;
        // Adds one word for each call column under the key "@c" plus the field name, which is the
        // key columnHeading looks up.
        for (const char* k : {"EXT", "DDATE", "START", "DUR", "CALLED", "CO", "IMP", "TRF", "PIN", "ACC", "AREA",
                              "OFFICIAL", "N_VAL", "EXTCLASS", "OUT", "NOD", "DK"})
            words.add({std::string("@c") + k, k, k, k});
    }

    ExportRequest request(const std::string& ending) const
    {
        ExportRequest r;
        r.words = &words;
        r.folder = temp.path();
        r.table = kTable;
        r.target = temp.path() + "lista" + ending;
        r.header = "Havi lista\r\n";
        r.pinNames = true;
        r.extNames = true;
        // Call column k is shown and moved to position k, which keeps the call columns in
        // kCallColumns order. Any other field of the table stays hidden, because only call columns
        // are made visible.
        JobView all;
        for (int k = 0; k < 17; ++k) {
            all.visible[static_cast<size_t>(k)] = true;
            all.position[static_cast<size_t>(k)] = k;
        }
        r.view = all;
        return r;
    }
};

ListFolder& folder()
{
    static ListFolder f;
    return f;
}

void runWriter(benchmark::State& state, void (*writer)(const ExportRequest&), const char* ending)
{
    // The request is built before the timing loop, so only the writer is timed.
    const ExportRequest r = folder().request(ending);
    long peakKb = 0, aboveKb = 0;
    // With Iterations(1) the loop runs once; the maxima would keep the worst run if it ran more
    // often.
    for (auto _ : state) {
        // The high-water mark is reset so that VmHWM afterwards is the peak reached during this
        // writer, not during list building or an earlier writer. For example, 60,000 kB before and
        // a peak of 85,000 kB give 25,000 kB, or about 24.4 MB, above start.
        resetPeak();
        const long before = statusKb("VmRSS");
        writer(r);
        peakKb = std::max(peakKb, statusKb("VmHWM"));
        aboveKb = std::max(aboveKb, statusKb("VmHWM") - before);
    }
    // kIsRate divides the rows written by the elapsed time, which is wall-clock time because
    // UseRealTime is set.
    state.counters["rows_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations() * kRows), benchmark::Counter::kIsRate);
    state.counters["peak_MB"] = static_cast<double>(peakKb) / 1024.0;
    state.counters["peak_above_start_MB"] = static_cast<double>(aboveKb) / 1024.0;
    // Each writer has its own file ending, so this is the size of the file that writer just
    // produced.
    state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(r.target)) / (1024.0 * 1024.0);
}

void BM_ExportXLS(benchmark::State& s) { runWriter(s, ExportXLS, ".xls"); }
void BM_ExportCSV(benchmark::State& s) { runWriter(s, ExportCSV, ".csv"); }
void BM_ExportTXT(benchmark::State& s) { runWriter(s, ExportTXT, ".txt"); }
void BM_ExportHTM(benchmark::State& s) { runWriter(s, ExportHTM, ".html"); }
void BM_ExportXML(benchmark::State& s) { runWriter(s, ExportXML, ".xml"); }

BENCHMARK(BM_ExportXLS)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_ExportCSV)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_ExportTXT)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_ExportHTM)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_ExportXML)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    folder();  // the list is made once, before any writer is timed
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
