// Mobile bills of 10,000, 20,000 and 100,000 items imported through the imports the user runs,
// as real bill files of both operators, into a site whose TMOBIL.DBF already holds one item later
// than every item of the bill: so no item is new by its time alone, and each is looked up among
// the items filed before it. Prints the times (min and median of the runs) and the ratio of each
// size's to the 10,000 items', in time passed and in the processor time the import took (which a
// busy machine changes less).

#include "dbstru/klvdbstru.h"
#include "dbstru/mobiletables.h"
#include "main/core/mobile/pannonimport.h"
#include "main/core/mobile/tmobilimport.h"
#include "platform/store/database.h"
#include "testsupport/benchtimes.h"
#include "testsupport/files.h"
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

constexpr int kSizes[] = {10'000, 20'000, 100'000};
constexpr int kDevices = 50;

enum Format { TMobil = 0, Pannon = 1 };
const char* const kFormatNames[] = {"first operator (tab-separated)", "second operator (comma-separated)"};

// The time of item i of a device: every 20 minutes from 1 December 2026 on.
struct Moment {
    int day, hour, minute, second;
};
Moment momentOf(int i)
{
    const int minutes = i * 20 + i % 7;
    return {1 + minutes / 1440 % 31, minutes / 60 % 24, minutes % 60, i % 60};
}

std::string device(int d)
{
    char text[32];
    std::snprintf(text, sizeof text, "36 30 %03d %04d", d, 1000 + d);
    return text;
}

// The bill's items grouped by device, as the operators list them.
std::string tmobilBill(int items)
{
    std::string bill = "Elektronikus számlarészletező\r\nSorszám\t\tEszköz\t\tTípus\tDátum\r\n";
    const int perDevice = items / kDevices;
    for (int d = 0; d < kDevices; ++d)
        for (int i = 0; i < perDevice; ++i) {
            const Moment m = momentOf(i);
            char line[512];
            std::snprintf(line, sizeof line,
                          "%d\t123\t%s\t\t%s\t12. %02d. %02d:%02d:%02d\t\t\t1:05\tp:mp\t\t0630%07d\tMagyarország\t"
                          "T-hálózat\tKimenő\tBelföld\tCsúcs\t\t\t\t\tHívás\t%d,50\r\n",
                          d * perDevice + i + 1, device(d).c_str(), i % 3 ? "Hang" : "SMS", m.day, m.hour, m.minute,
                          m.second, i % 9'999'999, 10 + i % 90);
            bill += line;
        }
    return bill;
}

std::string pannonBill(int items)
{
    std::string bill = "Pannon számlarészletező\r\nVINI##\r\n[PRODUCTS]\r\nBelföldi hívás=101;102\r\nSMS=301\r\n"
                       "[COUNTRYS]\r\nMagyarország=HU\r\n[PERIOD]\r\nP=Csúcsidő\r\n[UOM]\r\nS=mp\r\nD=db\r\nVEND##\r\n";
    const int perDevice = items / kDevices;
    for (int d = 0; d < kDevices; ++d)
        for (int i = 0; i < perDevice; ++i) {
            const Moment m = momentOf(i);
            char line[256];
            std::snprintf(line, sizeof line, "3630%03d%04d,202612%02d,%02d%02d%02d,%d,0630%07d,%d.50,HU,x,%s\r\n", d,
                          1000 + d, m.day, m.hour, m.minute, m.second, 60 + i % 300, i % 9'999'999, 10 + i % 90,
                          i % 3 ? "102,P,S" : "301,P,D");
            bill += line;
        }
    return bill + "VEGE," + std::to_string(perDevice * kDevices) + ",0\r\n";
}

class Installation {
public:
    Installation()
    {
        shared_ = temp_.sub("_data");
        site_ = temp_.sub("_data/SITE");
        model_ = temp_.sub("_model");
        bills_ = temp_.sub("bills");
        CHKDB_UGYFEL(shared_.c_str());
        {
            klv::Database shared(shared_);
            shared.exec("INSERT INTO \"ugyfel.dbf\" (TELSZAM, NEV, TIP) VALUES ('0630000001', 'Ügyfél', 1)");
        }
        klv::Database model(model_);
        klv::layouts::ensureMobileTables(model);
        // The item that is later than every item of the bills.
        const klv::DateTime later{klv::Date{2027, 1, 15}, klv::Time::fromHms(12, 0, 0)};
        model.execute("INSERT INTO \"TMOBIL.DBF\" (ESZKOZ, HIVASTIPUS, IDOPONT, NETTO_DIJ) VALUES ('36 30 999 9999', "
                      "'Hang', :t, 1)",
                      {{"t", later.dayNumber()}});
        for (const int size : kSizes) {
            klv::testing::writeFile(billPath(TMobil, size), tmobilBill(size));
            klv::testing::writeFile(billPath(Pannon, size), pannonBill(size));
        }
    }

    const std::string& shared() const { return shared_; }
    const std::string& site() const { return site_; }
    std::string billPath(Format format, int size) const
    {
        return bills_ + (format == TMobil ? "tmobil" : "pannon") + std::to_string(size) + ".txt";
    }

    // The site's store as it is before the import, copied in place before each run.
    void resetSite()
    {
        for (const char* file : {"kalvora.sqlite", "kalvora.sqlite-wal", "kalvora.sqlite-shm"})
            std::filesystem::remove(site_ + file);
        std::filesystem::copy_file(model_ + "kalvora.sqlite", site_ + "kalvora.sqlite");
        // The copy reaches the disk before the time starts.
        ::sync();
    }

private:
    klv::testing::TempFolder temp_;
    std::string shared_, site_, model_, bills_;
};

Installation& installation()
{
    static Installation inst;
    return inst;
}

// Seconds of each run, passed and of the processor, by (format, items).
std::map<std::pair<int, int>, std::vector<double>> gSeconds, gProcessor;

void BM_ImportBesideALaterItem(benchmark::State& state)
{
    Installation& inst = installation();
    const auto format = static_cast<Format>(state.range(0));
    const int size = static_cast<int>(state.range(1));
    const std::string path = inst.billPath(format, size);
    for (auto _ : state) {
        state.PauseTiming();
        inst.resetSite();
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        const double cpu0 = klv::testing::processorSeconds();
        klv::mobile::BillImportEvents events;
        klv::Database site(inst.site());
        const klv::mobile::BillImportResult r = format == TMobil
            ? klv::mobile::ImportTMobilBill(path, "2026", site, inst.shared(), events)
            : klv::mobile::ImportPannonBill(path, site, inst.shared(), events);
        gSeconds[{format, size}].push_back(klv::testing::secondsSince(t0));
        gProcessor[{format, size}].push_back(klv::testing::processorSeconds() - cpu0);
        if (r.inserted != size || r.duplicates != 0 || !r.refused.empty())
            state.SkipWithError("the bill was not filed whole");
    }
}

BENCHMARK(BM_ImportBesideALaterItem)
    ->ArgNames({"format", "items"})
    ->ArgsProduct({{TMobil, Pannon}, {kSizes[0], kSizes[1], kSizes[2]}})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    installation();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\nBills imported into a site that holds one later item\n");
    const auto line = [](const char* what, const std::vector<double>& runs, const std::vector<double>* smallest) {
        std::printf("  %-9s min %8.3f s  median %8.3f s", what, minOf(runs), medianOf(runs));
        if (smallest)
            std::printf("  ratio to %d items: of the mins %6.2f, of the medians %6.2f", kSizes[0],
                        minOf(runs) / minOf(*smallest), medianOf(runs) / medianOf(*smallest));
        std::printf("\n");
    };
    for (const int format : {TMobil, Pannon})
        for (const int size : kSizes) {
            const auto it = gSeconds.find({format, size});
            if (it == gSeconds.end())
                continue;
            std::printf("%s, %d items (%zu runs)\n", kFormatNames[format], size, it->second.size());
            const bool hasSmallest = gSeconds.contains({format, kSizes[0]});
            line("passed", it->second, hasSmallest ? &gSeconds[{format, kSizes[0]}] : nullptr);
            line("processor", gProcessor[{format, size}], hasSmallest ? &gProcessor[{format, kSizes[0]}] : nullptr);
        }
    return 0;
}
