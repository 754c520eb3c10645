// The desktop program's table import (Importdbf without its dialogs): numbers of the
// customer-number register, each row asked by the register's rule, into an empty table that keeps
// the rules of its numbers, and over a table that holds them already (a second import of the same
// list): 20,000 and 100,000 rows. Prints min and median of the rounds.

#include "dbstru/klvdbstru.h"
#include "main/core/masterdata/customernumbers.h"
#include "platform/rules/refusalwords.h"
#include "platform/store/database.h"
#include "platform/tableio/tableimport.h"
#include "testsupport/tempfolder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

std::map<std::string, std::vector<double>> gRounds;

// state.range(0): the rows; state.range(1): 1 over a table that holds the file's rows already.
void BM_RegisterImport(benchmark::State& state)
{
    const int rows = static_cast<int>(state.range(0));
    const bool over = state.range(1) != 0;
    klv::testing::TempFolder tmp;
    const std::string site = tmp.sub("_data/SITE1");
    CHKDB_UGYFEL(site.c_str());
    std::string text = "Telszam;Nev;Cim\r\n";
    for (int i = 0; i < rows; ++i)
        text += "06" + std::to_string(10000000 + i) + ";Ügyfél " + std::to_string(i) + ";Fő utca " + std::to_string(i)
            + ".\r\n";
    klv::Database db(site);
    const std::string name = std::to_string(rows) + (over ? " over a full table" : " into an empty table");
    if (over)
        klv::importDelimitedText(db, "UGYFEL.DBF", text, ';', {});
    for (auto _ : state) {
        state.PauseTiming();
        if (!over)
            db.exec("DELETE FROM \"UGYFEL.DBF\"");
        state.ResumeTiming();
        klv::ImportCallbacks callbacks;
        callbacks.refuseImport =
            klv::inWindowWords(klv::customerImportRule(), [](auto key) { return std::string(key); });
        const auto start = std::chrono::steady_clock::now();
        const klv::ImportResult r = klv::importDelimitedText(db, "UGYFEL.DBF", text, ';', callbacks);
        gRounds[name].push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (r.rows + r.already != rows) {
            state.SkipWithError("not every row was imported");
            break;
        }
    }
}
BENCHMARK(BM_RegisterImport)
    ->Args({20000, 0})
    ->Args({20000, 1})
    ->Args({100000, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    for (auto& [name, rounds] : gRounds) {
        std::sort(rounds.begin(), rounds.end());
        std::printf("register %s: min %.3f s, median %.3f s (%zu rounds)\n", name.c_str(), rounds.front(),
                    rounds[rounds.size() / 2], rounds.size());
    }
    benchmark::Shutdown();
    return 0;
}
