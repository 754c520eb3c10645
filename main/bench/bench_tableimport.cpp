// The desktop program's table import (Importdbf without its dialogs): 20,000 numbers of the
// customer-number register, each row asked by the register's rule, into an empty table that keeps
// the rules of its numbers. Prints min and median of the rounds.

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
#include <string>
#include <vector>

namespace {

constexpr int kRows = 20000;

std::vector<double> gRounds;

void BM_RegisterImport(benchmark::State& state)
{
    klv::testing::TempFolder tmp;
    const std::string site = tmp.sub("_data/SITE1");
    CHKDB_UGYFEL(site.c_str());
    std::string text = "Telszam;Nev;Cim\r\n";
    for (int i = 0; i < kRows; ++i)
        text += "06" + std::to_string(10000000 + i) + ";Ügyfél " + std::to_string(i) + ";Fő utca " + std::to_string(i)
            + ".\r\n";
    klv::Database db(site);
    for (auto _ : state) {
        state.PauseTiming();
        db.exec("DELETE FROM \"UGYFEL.DBF\"");
        state.ResumeTiming();
        klv::ImportCallbacks callbacks;
        callbacks.refuseImport =
            klv::inWindowWords(klv::customerImportRule(), [](auto key) { return std::string(key); });
        const auto start = std::chrono::steady_clock::now();
        const klv::ImportResult r = klv::importDelimitedText(db, "UGYFEL.DBF", text, ';', callbacks);
        gRounds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (r.rows != kRows) {
            state.SkipWithError("not every row was imported");
            break;
        }
    }
}
BENCHMARK(BM_RegisterImport)->Unit(benchmark::kMillisecond)->Iterations(7);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    if (!gRounds.empty()) {
        std::sort(gRounds.begin(), gRounds.end());
        std::printf("register %d rows: min %.3f s, median %.3f s (%zu rounds)\n", kRows, gRounds.front(),
                    gRounds[gRounds.size() / 2], gRounds.size());
    }
    benchmark::Shutdown();
    return 0;
}
