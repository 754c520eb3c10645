// 1,000 extensions' saved lists generated into an LST folder that already holds 0, 1,000, 10,000
// or 30,000 saved lists (their stores and units files, as monthly runs of the same extensions leave
// them), both as one pass over the collected calls and unit by unit. Prints the times (min and
// median of the runs) and the ratio of each to the empty folder's, so that what a new list costs
// beside the lists already saved can be read off.

#include "dbstru/klvdbstru.h"
#include "dbstru/layouts.h"
#include "main/app/dbstrubinding.h"
#include "main/bench/savedlistfolders.h"
#include "main/core/lists/listgeneration.h"
#include "main/core/lists/savedlists.h"
#include "platform/store/database.h"
#include "testsupport/benchtimes.h"
#include "testsupport/tempfolder.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

namespace {

using klv::testing::medianOf;
using klv::testing::minOf;

constexpr int kExtensions = 1'000;
constexpr int kCallsPerExtension = 10;
constexpr int kSavedCounts[] = {0, 1'000, 10'000, 30'000};

std::string extension(int e) { return std::to_string(1000 + e); }
std::string employee(int e) { return "Employee " + std::to_string(e); }

class Installation {
public:
    Installation()
    {
        shared_ = temp_.sub("_data");
        site_ = temp_.sub("_data/SITE");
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
        klv::Database site(site_);
        site.exec(klv::layouts::createTableSql("TMOBIL.DBF", klv::layouts::kTMobil));
        site.exec(klv::layouts::createTableSql("TESZKOZ.DB", klv::layouts::kTEszkoz));
        site.exec(klv::layouts::createTableSql("gyujto.dbf", klv::layouts::kCallListRecord));
        klv::Transaction tx(site);
        auto ext = site.prepare("INSERT INTO \"mellek.dbf\" (Mellek, Nev, Valid, Elof, Nod) VALUES (:m, :n, "
                                "'3000-01-01', 100, -1)");
        for (int e = 0; e < kExtensions; ++e)
            ext.bind("m", extension(e)).bind("n", employee(e)).run();
        // The collected calls in time order, as a collection leaves them.
        auto call = site.prepare("INSERT INTO \"gyujto.dbf\" (EXT, DDATE, START, DUR, CALLED, CO, N_VAL, DK, "
                                 "OFFICIAL, OO, EXTCLASS, NOD) VALUES (:ext, :d, :s, 60, '0612345678', '010011', "
                                 "2.5, 'H1', 'I', 'I', 'K1', '01')");
        for (int i = 0; i < kCallsPerExtension; ++i)
            for (int e = 0; e < kExtensions; ++e)
                call.bind("ext", extension(e)).bind("d", klv::Date{2023, 9, 1 + i}).bind("s", 8 * 3600 + e).run();
        tx.commit();
    }

    const std::string& site() const { return site_; }
    std::string lst() const { return site_ + "LST/"; }

    // The LST folder as it is with `saved` lists in it, made once for each count and copied in
    // place before each run.
    void listFolderWith(int saved)
    {
        const std::string& model = models_[saved];
        if (model.empty())
            models_[saved] = makeModel(saved);
        std::filesystem::remove_all(lst());
        std::filesystem::copy(models_[saved], lst(), std::filesystem::copy_options::recursive);
        // The copy reaches the disk before the time starts, so that its write-back is no part of
        // the run.
        ::sync();
    }

private:
    std::string makeModel(int saved)
    {
        const std::string folder = temp_.sub("_models/" + std::to_string(saved));
        benchlists::fillListFolder(folder, saved);
        return folder;
    }

    klv::testing::TempFolder temp_;
    std::string shared_, site_;
    std::map<int, std::string> models_;
};

Installation& installation()
{
    static Installation inst;
    return inst;
}

// Seconds of each run, by (one pass or unit by unit, lists saved before).
std::map<std::pair<bool, int>, std::vector<double>> gSeconds;

void BM_SaveBesideSaved(benchmark::State& state)
{
    Installation& inst = installation();
    const bool onePass = state.range(0) == 1;
    const int saved = static_cast<int>(state.range(1));
    klv::DbstruTableChecks checks;
    std::vector<klv::lists::ReportUnit> units;
    for (int e = 0; e < kExtensions; ++e)
        units.emplace_back(extension(e), employee(e));
    klv::lists::ListRequest r;
    r.siteFolder = inst.site();
    r.kind = klv::lists::UnitKind::Extension;
    r.units = units;
    r.filters.allo = true;
    r.filters.allForm = 1;
    r.filters.order1 = onePass ? 1 : 2;  // the date order is the table's own; the number order needs a sort
    r.valueLimit = 1;
    r.periodStart = klv::DateTime{{2023, 9, 1}, {}};
    r.periodEnd = klv::DateTime{{2023, 9, 30}, klv::Time::fromHms(23, 59, 0)};
    r.windowEnd = klv::Time::fromHms(23, 59, 0);
    for (auto _ : state) {
        state.PauseTiming();
        inst.listFolderWith(saved);
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        {
            klv::lists::ListGenerator generator(checks, r);
            if (generator.run().savedLists.size() != static_cast<size_t>(kExtensions))
                state.SkipWithError("a list is missing");
        }
        gSeconds[{onePass, saved}].push_back(klv::testing::secondsSince(t0));
    }
}

BENCHMARK(BM_SaveBesideSaved)
    ->ArgNames({"one_pass", "saved"})
    ->ArgsProduct({{1, 0}, {kSavedCounts[0], kSavedCounts[1], kSavedCounts[2], kSavedCounts[3]}})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    installation();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\n%d lists of %d calls each, saved beside the lists already there\n", kExtensions, kCallsPerExtension);
    for (const bool onePass : {true, false}) {
        const auto empty = gSeconds.find({onePass, 0});
        for (const int saved : kSavedCounts) {
            const auto it = gSeconds.find({onePass, saved});
            if (it == gSeconds.end())
                continue;
            std::printf("%-12s beside %6d saved: min %7.3f s  median %7.3f s", onePass ? "one pass" : "unit by unit",
                        saved, minOf(it->second), medianOf(it->second));
            if (empty != gSeconds.end())
                std::printf("  ratio to the empty folder: of the mins %5.2f, of the medians %5.2f",
                            minOf(it->second) / minOf(empty->second), medianOf(it->second) / medianOf(empty->second));
            std::printf("\n");
        }
    }
    return 0;
}
