// A due monthly job of the batch program in a site whose LST folder holds none, 100, 10,000 or
// 30,000 saved lists (stores and units files, as monthly runs of 1,000 extensions leave them): a
// month of 100 extensions' calls collected, their cumulative list built and kept, a detail list
// saved for each extension, and the job marked done. Prints the times (min and median of the
// runs, by the clock and in processor time), the peak of the process's resident memory during a
// run, and the ratio of each to the empty folder's.
// KLV_BENCH_LISTS sets the counts ("0,100000").

#include "batch/core/batchjob.h"
#include "batch/core/batlog.h"
#include "batch/core/jobcumulation.h"
#include "batch/core/jobrunner.h"
#include "batch/core/outbox.h"
#include "batch/tests/batchtestkit.h"
#include "main/bench/savedlistfolders.h"
#include "platform/store/database.h"
#include "testsupport/benchtimes.h"
#include "testsupport/processmemory.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using klv::testing::medianOf;
using klv::testing::minOf;
using klv::testing::secondsSince;

std::vector<int> counts()
{
    const char* env = std::getenv("KLV_BENCH_LISTS");
    std::stringstream in(env ? env : "0,100,10000,30000");
    std::vector<int> out;
    for (std::string item; std::getline(in, item, ',');)
        out.push_back(std::atoi(item.c_str()));
    return out;
}
constexpr int kExtensions = 100;

class Installation {
public:
    Installation()
    {
        for (int e = 0; e < kExtensions; ++e) {
            kit_.exec(kit_.site,
                      R"(INSERT INTO "mellek.dbf" (Mellek, Nev, Elof, Valid) VALUES (:m, :n, 100, '3000-01-01'))",
                      {{"m", extension(e)}, {"n", "Employee " + std::to_string(e)}});
            for (int day = 1; day <= 31; ++day) {
                batchtest::CallSpec c;
                c.ext = extension(e);
                c.date = {2024, 3, day};
                c.start = 9 * 3600 + e;
                c.nval = 1.5 + e % 7;
                kit_.addCall(c);
            }
        }
        batchtest::JobSetup job;
        job.ltype = 0;
        job.exportType = 0;
        for (int e = 0; e < kExtensions; ++e)
            job.units.push_back(extension(e));
        kit_.addJob(job);
    }

    static std::string extension(int e) { return std::to_string(1000 + e); }

    // The LST folder as it is with `saved` lists in it, made once for each count and copied in
    // place before each run; the job open again.
    void prepare(int saved)
    {
        std::string& model = models_[saved];
        if (model.empty()) {
            model = kit_.temp.sub("_models/" + std::to_string(saved));
            benchlists::fillListFolder(model, saved);
        }
        fs::remove_all(kit_.site + "LST");
        fs::copy(model, kit_.site + "LST", fs::copy_options::recursive);
        kit_.exec(kit_.shared, R"(UPDATE "BATMAIN.DB" SET STATUS = 0)");
        kit_.exec(kit_.shared, R"(DELETE FROM "BATFILE.DB")");
        ::sync();
    }

    // The job's run; true when it ran to its end.
    bool run()
    {
        klv::batch::BatchLog log(kit_.bin);
        batchtest::RecordingView view;
        klv::batch::Outbox outbox(kit_.temp.sub("outbox"), log);
        outbox.open({});
        klv::batch::JobRunner::Steps steps;
        steps.cumulation = [](const klv::batch::BatchJob& j) { klv::batch::Gongyoles(j); };
        klv::batch::JobRunner runner(kit_.shared, log, view, outbox, steps);
        klv::Database shared(kit_.shared);
        klv::batch::BatchJob job;
        return klv::batch::readJob(shared, 1, job) && runner.RunJob(job);
    }

private:
    batchtest::JobKit kit_;
    std::map<int, std::string> models_;
};

std::map<int, std::vector<double>> gSeconds, gProcessor;
std::map<int, long> gPeakKb;

void BM_DueJobBesideSavedLists(benchmark::State& state)
{
    static Installation inst;
    const int saved = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        inst.prepare(saved);
        klv::testing::resetPeak();
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        const double cpu0 = klv::testing::processorSeconds();
        if (!inst.run())
            state.SkipWithError("the job did not run to its end");
        gSeconds[saved].push_back(secondsSince(t0));
        gProcessor[saved].push_back(klv::testing::processorSeconds() - cpu0);
        gPeakKb[saved] = std::max(gPeakKb[saved], klv::testing::statusKb("VmHWM"));
    }
}

}  // namespace

int main(int argc, char** argv)
{
    auto* bench = benchmark::RegisterBenchmark("BM_DueJobBesideSavedLists", BM_DueJobBesideSavedLists);
    bench->ArgName("saved")->Iterations(5)->Unit(benchmark::kMillisecond);
    for (const int saved : counts())
        bench->Arg(saved);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\na due monthly job of %d extensions' lists, beside the lists already saved\n", kExtensions);
    const auto base = gSeconds.begin();
    for (const auto& [saved, runs] : gSeconds) {
        std::printf("beside %6d saved: min %7.3f s  median %7.3f s  processor %7.3f s  peak %ld MB", saved, minOf(runs),
                    medianOf(runs), medianOf(gProcessor[saved]), gPeakKb[saved] / 1024);
        if (base != gSeconds.end())
            std::printf("  ratio to %d: of the medians %5.2f (processor %5.2f)", base->first,
                        medianOf(runs) / medianOf(base->second),
                        medianOf(gProcessor[saved]) / medianOf(gProcessor[base->first]));
        std::printf("\n");
    }
    return 0;
}
