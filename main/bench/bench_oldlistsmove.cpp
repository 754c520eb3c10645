// The first open of an earlier version's LST store of 10,000 saved lists (each a 22-column list
// table of ten calls and its information table in the folder's one store, with its units file):
// every list moved into a store of its own. Prints the times (min and median of the runs) and how
// long the first list took to show its progress.

#include "dbstru/layouts.h"
#include "main/bench/savedlistfolders.h"
#include "main/core/lists/listinfo.h"
#include "main/core/lists/oldliststore.h"
#include "main/core/lists/savedlists.h"
#include "platform/fs/filecontent.h"
#include "platform/store/database.h"
#include "testsupport/benchtimes.h"
#include "testsupport/tempfolder.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using klv::testing::medianOf;
using klv::testing::minOf;
using klv::testing::secondsSince;

constexpr int kLists = 10'000;
constexpr int kCalls = 10;

class OldFolder {
public:
    OldFolder() : model_(temp_.sub("model")), site_(temp_.sub("SITE"))
    {
        klv::Database db(model_);
        // Each table made reads the whole schema: from memory, so that the folder is made in minutes.
        db.exec("PRAGMA mmap_size = 1073741824");
        klv::Transaction tx(db);
        for (int i = 0; i < kLists; ++i) {
            const std::string name = benchlists::savedListName(i);
            db.exec(klv::layouts::createTableSql(name + ".dbf", klv::layouts::kCallListRecord));
            klv::Statement call = db.prepare("INSERT INTO " + klv::quoteIdent(name + ".dbf")
                                             + " (EXT, DDATE, START, DUR, CALLED, N_VAL, OFFICIAL, OO) VALUES ('1000', "
                                               "'2022-01-05', :s, 60, '0612345678', 2.5, 'I', 'I')");
            for (int c = 0; c < kCalls; ++c)
                call.bind("s", 8 * 3600 + c).run();
            klv::lists::ListInfo info;
            info.lt = "E";
            info.unit = "[1000] Employee 0";
            info.rs = kCalls;
            klv::lists::writeListInfo(db, name + ".db", info);
            klv::writeFileAtomic(model_ + name + ".txt", info.unit + "\r\n", klv::FilePermissions::Keep,
                                 klv::FileSync::Deferred);
        }
        tx.commit();
    }

    // The site's LST folder as the earlier version left it.
    std::string freshFolder()
    {
        const std::string lst = site_ + "LST/";
        std::filesystem::remove_all(lst);
        std::filesystem::copy(model_, lst, std::filesystem::copy_options::recursive);
        ::sync();
        return lst;
    }

private:
    klv::testing::TempFolder temp_;
    std::string model_, site_;
};

std::vector<double> gSeconds, gFirst;

void BM_FirstOpenOfAnOldStore(benchmark::State& state)
{
    static OldFolder folder;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string lst = folder.freshFolder();
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        bool first = true;
        const klv::lists::OldListsMove moved = klv::lists::moveOldLists(lst, [&](size_t, size_t) {
            if (first)
                gFirst.push_back(secondsSince(t0));
            first = false;
        });
        gSeconds.push_back(secondsSince(t0));
        if (moved.moved != static_cast<size_t>(kLists) || klv::lists::savedLists(lst).size() != moved.moved)
            state.SkipWithError("a list did not move");
    }
}

BENCHMARK(BM_FirstOpenOfAnOldStore)->Iterations(3)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!gSeconds.empty())
        std::printf("\n%d lists moved: min %.1f s  median %.1f s; the first list's progress after %.2f s (median)\n",
                    kLists, minOf(gSeconds), medianOf(gSeconds), medianOf(gFirst));
    return 0;
}
