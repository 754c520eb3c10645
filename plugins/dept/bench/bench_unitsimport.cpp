// The department plug-in's text import of units (extensions and PIN codes, filed line by line
// by their store under the rules of their tables) and of a table without such rules (the trunk
// ports), 20,000 rows each into an empty table and over a table that holds them already (a second
// import of the same list; extensions also 100,000 over 100,000), and of cost centres (their names
// compared in any letter case), 1,000 and 5,000 rows. Prints min and median of the rounds.

#include "dbstru/klvdbstru.h"
#include "platform/store/database.h"
#include "plugins/dept/core/textexchange.h"
#include "testsupport/tempfolder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int kRows = 20000;

std::map<std::string, std::vector<double>> gRounds;

struct Site {
    klv::testing::TempFolder tmp;
    std::string shared = tmp.sub("_data");
    std::string site = tmp.sub("_data/SITE1");
    Site()
    {
        CHKDB_SYSDBF(shared.c_str());
        CHKDB_SZOLGDB(shared.c_str());
        CHKDB_MELLEK(site.c_str());
        CHKDB_CSOPORT(site.c_str(), "Központ", 1);
        CHKDB_PIN(site.c_str());
        CHKDB_PABX(site.c_str());
    }
};

std::string unitsText(const char* keyField, int rows = kRows)
{
    std::string text = std::string(keyField) + ";Nev;Valid\r\n";
    for (int i = 0; i < rows; ++i)
        text += std::to_string(100000 + i) + ";Név " + std::to_string(i) + ";3000-01-01\r\n";
    return text;
}

std::string portsText()
{
    std::string text = "Port;Telszam;Valid\r\n";
    for (int i = 0; i < kRows; ++i)
        text += std::to_string(100000 + i) + ";0612" + std::to_string(100000 + i) + ";3000-01-01\r\n";
    return text;
}

std::string centresText(int rows)
{
    std::string text = "Kod;Nev\r\n";
    for (int i = 0; i < rows; ++i)
        text += "K" + std::to_string(i) + ";Költséghely " + std::to_string(i) + "\r\n";
    return text;
}

// over: each round imports the file over a table that holds its rows already.
void importRounds(benchmark::State& state, const char* table, const std::string& text, const std::string& name,
                  int rows = kRows, bool over = false)
{
    Site s;
    klv::Database db(s.site);
    if (over)
        klv::dept::importTableText(db, table, text, ';', {});
    for (auto _ : state) {
        state.PauseTiming();
        if (!over)
            db.exec(std::string("DELETE FROM ") + klv::quoteIdent(table));
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        const klv::ImportResult r = klv::dept::importTableText(db, table, text, ';', {});
        gRounds[name].push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (r.rows + r.already != rows) {
            state.SkipWithError("not every row was imported");
            break;
        }
    }
}

void BM_ExtensionsImport(benchmark::State& state)
{
    importRounds(state, "mellek.dbf", unitsText("Mellek"), "extensions 20000");
}
BENCHMARK(BM_ExtensionsImport)->Unit(benchmark::kMillisecond)->Iterations(7);

void BM_ExtensionsOverFullTable(benchmark::State& state)
{
    const int rows = static_cast<int>(state.range(0));
    importRounds(state, "mellek.dbf", unitsText("Mellek", rows), "extensions " + std::to_string(rows) + " over full",
                 rows, true);
}
BENCHMARK(BM_ExtensionsOverFullTable)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PinCodesOverFullTable(benchmark::State& state)
{
    importRounds(state, "pinkod.dbf", unitsText("Kod"), "PIN codes 20000 over full", kRows, true);
}
BENCHMARK(BM_PinCodesOverFullTable)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_TrunkPortsOverFullTable(benchmark::State& state)
{
    importRounds(state, "PABX4.DBF", portsText(), "trunk ports 20000 over full", kRows, true);
}
BENCHMARK(BM_TrunkPortsOverFullTable)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PinCodesImport(benchmark::State& state)
{
    importRounds(state, "pinkod.dbf", unitsText("Kod"), "PIN codes 20000");
}
BENCHMARK(BM_PinCodesImport)->Unit(benchmark::kMillisecond)->Iterations(7);

void BM_TrunkPortsImport(benchmark::State& state)
{
    importRounds(state, "PABX4.DBF", portsText(), "trunk ports 20000");
}
BENCHMARK(BM_TrunkPortsImport)->Unit(benchmark::kMillisecond)->Iterations(7);

void BM_CostCentresImport(benchmark::State& state)
{
    const int rows = static_cast<int>(state.range(0));
    importRounds(state, "csoport.dbf", centresText(rows), rows == 1000 ? "cost centres 1000" : "cost centres 5000",
                 rows);
}
BENCHMARK(BM_CostCentresImport)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    for (auto& [name, rounds] : gRounds) {
        std::sort(rounds.begin(), rounds.end());
        std::printf("%-18s min %.3f s, median %.3f s (%zu rounds)\n", name.c_str(), rounds.front(),
                    rounds[rounds.size() / 2], rounds.size());
    }
    benchmark::Shutdown();
    return 0;
}
