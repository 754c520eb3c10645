// The department plug-in's text import of units (extensions and PIN codes, filed line by line
// by their store under the rules of their tables) and of a table without such rules (the trunk
// ports), 20,000 rows each into an empty table. Prints min and median of the rounds.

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

std::string unitsText(const char* keyField)
{
    std::string text = std::string(keyField) + ";Nev;Valid\r\n";
    for (int i = 0; i < kRows; ++i)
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

void importRounds(benchmark::State& state, const char* table, const std::string& text, const char* name)
{
    Site s;
    klv::Database db(s.site);
    for (auto _ : state) {
        state.PauseTiming();
        db.exec(std::string("DELETE FROM ") + klv::quoteIdent(table));
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        const klv::ImportResult r = klv::dept::importTableText(db, table, text, ';', {});
        gRounds[name].push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (r.rows != kRows) {
            state.SkipWithError("not every row was imported");
            break;
        }
    }
}

void BM_ExtensionsImport(benchmark::State& state)
{
    importRounds(state, "mellek.dbf", unitsText("Mellek"), "extensions");
}
BENCHMARK(BM_ExtensionsImport)->Unit(benchmark::kMillisecond)->Iterations(7);

void BM_PinCodesImport(benchmark::State& state) { importRounds(state, "pinkod.dbf", unitsText("Kod"), "PIN codes"); }
BENCHMARK(BM_PinCodesImport)->Unit(benchmark::kMillisecond)->Iterations(7);

void BM_TrunkPortsImport(benchmark::State& state) { importRounds(state, "PABX4.DBF", portsText(), "trunk ports"); }
BENCHMARK(BM_TrunkPortsImport)->Unit(benchmark::kMillisecond)->Iterations(7);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    for (auto& [name, rounds] : gRounds) {
        std::sort(rounds.begin(), rounds.end());
        std::printf("%-12s %d rows: min %.3f s, median %.3f s (%zu rounds)\n", name.c_str(), kRows, rounds.front(),
                    rounds[rounds.size() / 2], rounds.size());
    }
    benchmark::Shutdown();
    return 0;
}
