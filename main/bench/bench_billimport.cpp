// Mobile bills of 10,000, 20,000 and 100,000 items imported through the imports the user runs,
// as real bill files of both operators, into a site whose TMOBIL.DBF holds items later than every
// item of the bill, so that no item is new by the time of the items filed before:
//  - "another device": one item of a device the bill does not name. Each item is later than its
//    own device's items and is filed without a lookup.
//  - "each device": one item of every device of the bill. Each item is looked up among the items
//    filed before it, those of the same bill included.
// The time runs from the opening of the site's store to its closing (which writes back what the
// import wrote ahead). Prints the times (min and median of the runs) and the ratio of each size's
// to the 10,000 items', in time passed and in the processor time the import took (which a busy
// machine changes less).

#include "dbstru/klvdbstru.h"
#include "dbstru/mobiletables.h"
#include "main/core/mobile/pannonimport.h"
#include "main/core/mobile/tmobilimport.h"
#include "platform/store/database.h"
#include "testsupport/benchtimes.h"
#include "testsupport/files.h"
#include "testsupport/rights.h"
#include "testsupport/tempfolder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <unistd.h>

namespace {

using klv::testing::medianOf;
using klv::testing::minOf;

constexpr int kSizes[] = {10'000, 20'000, 100'000};
constexpr int kDevices = 50;

enum Format { TMobil = 0, Pannon = 1 };
enum Scenario { AnotherDevice = 0, EachDevice = 1 };
const char* const kScenarioNames[] = {"beside another device's later item", "beside a later item of each device"};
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

// The same device as the second operator writes it.
std::string pannonDevice(int d)
{
    char text[32];
    std::snprintf(text, sizeof text, "3630%03d%04d", d, 1000 + d);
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
            std::snprintf(line, sizeof line, "%s,202612%02d,%02d%02d%02d,%d,0630%07d,%d.50,HU,x,%s\r\n",
                          pannonDevice(d).c_str(), m.day, m.hour, m.minute, m.second, 60 + i % 300, i % 9'999'999,
                          10 + i % 90, i % 3 ? "102,P,S" : "301,P,D");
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
        bills_ = temp_.sub("bills");
        CHKDB_UGYFEL(shared_.c_str());
        {
            klv::Database shared(shared_);
            shared.exec("INSERT INTO \"ugyfel.dbf\" (TELSZAM, NEV, TIP) VALUES ('0630000001', 'Ügyfél', 1)");
        }
        // The items that are later than every item of the bills.
        const double later = klv::DateTime{klv::Date{2027, 1, 15}, klv::Time::fromHms(12, 0, 0)}.dayNumber();
        const auto fileLater = [&](klv::Database& model, const std::string& device) {
            model.execute(
                "INSERT INTO \"TMOBIL.DBF\" (ESZKOZ, HIVASTIPUS, IDOPONT, NETTO_DIJ) VALUES (:d, 'Hang', :t, 1)",
                {{"d", device}, {"t", later}});
        };
        for (const Scenario scenario : {AnotherDevice, EachDevice}) {
            klv::Database model(temp_.sub("_model" + std::to_string(scenario)));
            klv::layouts::ensureMobileTables(model);
            if (scenario == AnotherDevice)
                fileLater(model, "36 30 999 9999");
            else
                for (int d = 0; d < kDevices; ++d) {
                    fileLater(model, device(d));
                    fileLater(model, pannonDevice(d));
                }
        }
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
    void resetSite(Scenario scenario)
    {
        for (const char* file : {"kalvora.sqlite", "kalvora.sqlite-wal", "kalvora.sqlite-shm"})
            std::filesystem::remove(site_ + file);
        std::filesystem::copy_file(temp_.sub("_model" + std::to_string(scenario)) + "kalvora.sqlite",
                                   site_ + "kalvora.sqlite");
        // The copy reaches the disk before the time starts.
        ::sync();
    }

private:
    klv::testing::TempFolder temp_;
    std::string shared_, site_, bills_;
};

Installation& installation()
{
    static Installation inst;
    return inst;
}

// Seconds of each run, passed and of the processor, by (scenario, format, items).
using RunKey = std::tuple<int, int, int>;
std::map<RunKey, std::vector<double>> gSeconds, gProcessor;

// One import of a bill into the site as it was before: its seconds passed and of the processor.
std::pair<double, double> importOnce(Scenario scenario, Format format, int size, benchmark::State& state)
{
    Installation& inst = installation();
    const std::string path = inst.billPath(format, size);
    inst.resetSite(scenario);
    const auto t0 = std::chrono::steady_clock::now();
    const double cpu0 = klv::testing::processorSeconds();
    klv::mobile::BillImportEvents events;
    klv::mobile::BillImportResult r;
    {
        klv::Database site(inst.site());
        r = format == TMobil
            ? klv::mobile::ImportTMobilBill(klvtest::granted<klv::rights::Imp>(), path, "2026", site, inst.shared(),
                                            events)
            : klv::mobile::ImportPannonBill(klvtest::granted<klv::rights::Imp>(), path, site, inst.shared(), events);
    }
    const std::pair times{klv::testing::secondsSince(t0), klv::testing::processorSeconds() - cpu0};
    if (r.inserted != size || r.duplicates != 0 || !r.refused.empty())
        state.SkipWithError("the bill was not filed whole");
    return times;
}

// A round imports each size once, one after the other, so that a machine whose speed drifts
// (another guest on its host) weighs on the sizes of a round alike; the ratios are taken round
// by round. Every other round runs the sizes the other way round, so that neither size always
// follows the other.
void BM_ImportBesideLaterItems(benchmark::State& state)
{
    const auto scenario = static_cast<Scenario>(state.range(0));
    const auto format = static_cast<Format>(state.range(1));
    bool reversed = false;
    for (auto _ : state) {
        std::vector<int> sizes(std::begin(kSizes), std::end(kSizes));
        if (reversed)
            std::reverse(sizes.begin(), sizes.end());
        reversed = !reversed;
        for (const int size : sizes) {
            const auto [seconds, processor] = importOnce(scenario, format, size, state);
            gSeconds[{scenario, format, size}].push_back(seconds);
            gProcessor[{scenario, format, size}].push_back(processor);
        }
    }
}

BENCHMARK(BM_ImportBesideLaterItems)
    ->ArgNames({"scenario", "format"})
    ->ArgsProduct({{AnotherDevice, EachDevice}, {TMobil, Pannon}})
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

// The ratio of each round's run to the same round's run of the smallest bill.
std::vector<double> roundRatios(const std::vector<double>& runs, const std::vector<double>& smallest)
{
    std::vector<double> ratios;
    for (size_t i = 0; i < runs.size() && i < smallest.size(); ++i)
        ratios.push_back(runs[i] / smallest[i]);
    return ratios;
}

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    installation();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const auto line = [](const char* what, const std::vector<double>& runs, const std::vector<double>& smallest) {
        std::printf("  %-9s min %8.3f s  median %8.3f s", what, minOf(runs), medianOf(runs));
        if (const std::vector<double> ratios = roundRatios(runs, smallest); !ratios.empty())
            std::printf("  ratio to %d items by rounds: median %6.2f, highest %6.2f", kSizes[0], medianOf(ratios),
                        *std::max_element(ratios.begin(), ratios.end()));
        std::printf("\n");
    };
    for (const int scenario : {AnotherDevice, EachDevice}) {
        std::printf("\nBills imported into a site %s\n", kScenarioNames[scenario]);
        for (const int format : {TMobil, Pannon})
            for (const int size : kSizes) {
                const auto it = gSeconds.find({scenario, format, size});
                if (it == gSeconds.end())
                    continue;
                std::printf("%s, %d items (%zu rounds)\n", kFormatNames[format], size, it->second.size());
                const RunKey smallest{scenario, format, kSizes[0]};
                line("passed", it->second, gSeconds[smallest]);
                line("processor", gProcessor[{scenario, format, size}], gProcessor[smallest]);
            }
    }
    return 0;
}
