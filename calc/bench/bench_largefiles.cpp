// Large raw call files through the real batch program ("klvbatch /closeafter", the hand-over of
// tele.dat and the import of tele.wrk), run as a process of its own so that its time and peak
// memory are its alone:
// - BM_GigabyteFile: 18,000,000 records (about 1 GB) in one file: the run's time, its peak
//   resident memory, the most room the installation took beside the file while it ran, and what
//   the stores hold afterwards (their sizes and free pages);
// - BM_GrowingFile: a file of 300 MB (over 256 MiB) that its collector keeps open and writes on
//   while it is read, then a new tele.dat of 5 calls once the collector moves on: the runs until
//   every call is filed, with the calls each run filed.
// - BM_NothingNewBesideALargeFile: the pricing library's import (TextImp, the library loaded by
//   its path as the batch program loads it) with nothing new beside a tele.wrk of 500 MB read
//   before, against the same import with no tele.wrk at all: the processor time of each;
// - BM_FileGrowingTo500MB: 100 imports of a tele.wrk that its collector holds and that grows by
//   5 MB between them, against one import of the same 500 MB: the processor time of all of them
//   against that of the one. Records of 512 bytes (a call and its trailing blanks), so that what a
//   reading costs beside the pricing shows.
// --bin=<program folder> runs the klvbatch and libraries of another build (copied into the
// installation), so that two builds are measured side by side on the same machine.

#include "calc/klvcalc.h"
#include "dbstru/klvdbstru.h"
#include "dbstru/layouts.h"
#include "platform/fs/paths.h"
#include "platform/ini/inifile.h"
#include "platform/plugin/pluginlibrary.h"
#include "platform/store/database.h"
#include "testsupport/tempfolder.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

std::string gBin = KLV_BIN_DIR "/";

// A record of 57 bytes and its line end, the size of the records the issue measured: kind,
// extension, date, time, duration, number, port, direction and a name. Calls fall on the days of
// March 2024.
std::string record(std::mt19937& rng, int serial)
{
    auto r = [&rng](unsigned below) { return static_cast<unsigned>(rng() % below); };
    char line[96];
    std::snprintf(line, sizeof line, "C%-4u 2403%02u %02u%02u%02u 00%02u%02u 06%03u%06u%-5s %u %c %-8d\r\n",
                  100 + r(300), 1 + r(31), r(24), r(60), r(60), r(15), r(60), 100 + r(900),
                  static_cast<unsigned>(serial % 1000000), "", 1 + r(9), r(10) == 0 ? 'I' : ' ', serial);
    return line;
}

void writeBlock(int fd, std::string_view block)
{
    for (std::string_view rest = block; !rest.empty();) {
        const ssize_t n = ::write(fd, rest.data(), rest.size());
        if (n <= 0)
            throw std::runtime_error(std::string("write: ") + std::strerror(errno));
        rest.remove_prefix(static_cast<size_t>(n));
    }
}

void writeRecords(int fd, int from, int to, unsigned seed)
{
    std::mt19937 rng(seed);
    std::string block;
    for (int i = from; i < to; ++i) {
        block += record(rng, i);
        if (block.size() > (size_t{1} << 20) || i + 1 == to) {
            writeBlock(fd, block);
            block.clear();
        }
    }
}

// Bytes the files under a folder take on the disk.
uint64_t diskBytes(const std::string& folder)
{
    uint64_t total = 0;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        struct stat st {};
        if (::lstat(it->path().c_str(), &st) == 0 && S_ISREG(st.st_mode))
            total += static_cast<uint64_t>(st.st_blocks) * 512;
    }
    return total;
}

class Installation {
public:
    Installation()
    {
        bin_ = temp_.sub("bin");
        shared_ = temp_.sub("_data");
        site_ = temp_.sub("_data/site1");
        collection_ = temp_.sub("route/site1");
        for (const char* file : {"klvbatch", "libklvcalc.so", "libklvdbstru.so"})
            fs::copy_file(gBin + file, bin_ + file);
        klv::IniFile ini(bin_ + "Kalvora.ini");
        ini.writeString("MAIN", "Path2DB", shared_);
        ini.writeString("CALC", "Monitor", "0");
        klv::IniFile options(bin_ + "klvbatch.ini");
        options.writeInteger("PROCESSING", "Repetition", 2);
        options.writeString("PROCESSING", "Time", "00:00:00");
        const char* C = shared_.c_str();
        const char* S = site_.c_str();
        for (auto check : {CHKDB_SYSDBF, CHKDB_LOGDB, CHKDB_KOZP, CHKDB_IMPTAB, CHKDB_SZOLGDB, CHKDB_CSOMDB,
                           CHKDB_KODOKDB, CHKDB_HELYNEVDB})
            check(C);
        for (auto check : {CHKDB_MELLEK, CHKDB_PIN, CHKDB_PABX, CHKDB_ACCOUNT, CHKDB_UGYFEL})
            check(S);
        CHKDB_CSOPORT(S, "Telephely", 1);
        CHKDB_COGRP(S, "Telephely", "061", 1);

        klv::Database shared(shared_);
        klv::Transaction tx(shared);
        shared.exec(klv::layouts::createTableSql("user.db", klv::layouts::kUserDb));
        shared.exec("INSERT INTO \"user.db\" (Name, Afa) VALUES ('Bench', 27)");
        shared.execute("INSERT INTO \"sys.dbf\" (SysName, Dir, Nod, TIPUS, ONLINE, ROUTE, DefMelImpd, DefPinImpd, "
                       "DefAccImpd, DefCoMaxt, DefKorz, DefSzolg, V24, Sys_ID) VALUES ('Bench', 'site1', '01', 'PBX', "
                       "'0', :route, 1, 1, 1, 100000, '1', 1, 1, 1)",
                       {{"route", temp_.path() + "route/"}});
        shared.exec("INSERT INTO \"kozpont.db\" (Kozpont, ImpTip, Start, IDP1, IDC1, EXTP, EXTL, YYP, MOP, DAP, HOP, "
                    "MIP, SEP, DHOP, DMIP, DSEP, CALLP, CALLL, COP, COL, INCP, Incom) VALUES ('PBX', 1, 1, 1, 'C', 2, "
                    "4, 7, 9, 11, 14, 16, 18, 21, 23, 25, 28, 16, 45, 1, 47, 'I')");
        shared.exec("INSERT INTO \"szolg.db\" (SZ_AZON, SZ_NEV) VALUES (1, 'Alap')");
        auto place = shared.prepare("INSERT INTO \"helynev.db\" (Hely_ID, Hely) VALUES (:id, :hely)");
        auto code = shared.prepare("INSERT INTO \"kodok.db\" (KOD, Hely_ID) VALUES (:kod, :hely)");
        auto choice = shared.prepare("INSERT INTO \"csomag.db\" (Hely_ID, SP_ID, Hely_ID_Mod, PR_Kod, Sp_mod) "
                                     "VALUES (:h, 1, :h, :pr, 1)");
        for (int h = 1; h <= 100; ++h) {
            place.bind("id", h).bind("hely", "Hely " + std::to_string(h)).run();
            choice.bind("h", h).bind("pr", std::to_string(1 + h % 10)).run();
        }
        for (int i = 100; i <= 999; ++i)
            code.bind("kod", "06" + std::to_string(i)).bind("hely", 1 + i % 100).run();
        auto tariff = shared.prepare(
            "INSERT INTO \"tblDij.db\" (Szolg_ID, Pr_ID, VALID, ID, Kedv, Egyseghossz, ZONAK, I0, I1, A0, A1, IMOD, "
            "ELSO_IMP, DIJCSOP) VALUES (1, :n, '3000-01-01', :id, 0, 60, :z, 1.5, 2.25, 0.5, 1, 0, 0, 1)");
        const std::string zones = std::string(7, '0') + std::string(11, '1') + std::string(30, '0');
        for (int t = 1; t <= 10; ++t)
            tariff.bind("n", t).bind("id", "B" + std::to_string(t)).bind("z", zones).run();
        tx.commit();
    }

    std::string dataFile() const { return collection_ + "tele.dat"; }
    std::string workFile() const { return collection_ + "tele.wrk"; }
    const std::string& path() const { return temp_.path(); }
    const std::string& bin() const { return bin_; }

    struct Run {
        double seconds = 0;
        long peakKb = 0;
        int exitCode = -1;
        uint64_t mostDiskBeside = 0;  // the installation's bytes beyond those at the start
    };

    // klvbatch /closeafter to its end, its room on the disk sampled while it runs.
    Run closeAfter()
    {
        const std::string tmp = temp_.sub("tmp");
        std::vector<std::string> vars;
        for (char** e = environ; *e; ++e)
            if (std::strncmp(*e, "TMPDIR=", 7) != 0 && std::strncmp(*e, "XDG_", 4) != 0)
                vars.emplace_back(*e);
        vars.push_back("QT_QPA_PLATFORM=offscreen");
        vars.push_back("TMPDIR=" + tmp);
        vars.push_back("XDG_CONFIG_HOME=" + temp_.sub("config"));
        const std::string runtime = temp_.sub("runtime");
        fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
        vars.push_back("XDG_RUNTIME_DIR=" + runtime);
        std::vector<char*> envp;
        for (std::string& v : vars)
            envp.push_back(v.data());
        envp.push_back(nullptr);
        std::string program = bin_ + "klvbatch", option = "/closeafter";
        char* argv[] = {program.data(), option.data(), nullptr};

        const uint64_t before = diskBytes(temp_.path());
        std::atomic<bool> ended{false};
        std::atomic<uint64_t> most{before};
        std::thread sampler([&] {
            while (!ended) {
                const uint64_t now = diskBytes(temp_.path());
                if (now > most)
                    most = now;
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
            }
        });
        Run run;
        const auto start = std::chrono::steady_clock::now();
        pid_t pid = 0;
        if (::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, envp.data()) == 0) {
            int status = 0;
            struct rusage usage {};
            ::wait4(pid, &status, 0, &usage);
            run.peakKb = usage.ru_maxrss;
            run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ended = true;
        sampler.join();
        run.mostDiskBeside = most > before ? most - before : 0;
        return run;
    }

    int64_t filed()
    {
        klv::Database dat(site_ + "DAT/");
        int64_t n = 0;
        for (const std::string& t : dat.listTables("T?2403*")) {
            klv::Statement st = dat.prepare("SELECT COUNT(*) FROM " + klv::quoteIdent(t));
            n += st.next() ? st.field(0).integer() : 0;
        }
        return n;
    }

    // What a store holds afterwards: its file, its write-ahead log and its free pages, in MB.
    std::string storeText(const std::string& folder)
    {
        const auto mb = [](uint64_t bytes) { return std::to_string(bytes >> 20); };
        std::error_code ec;
        const uint64_t file = fs::file_size(folder + "kalvora.sqlite", ec);
        const uint64_t wal =
            fs::exists(folder + "kalvora.sqlite-wal") ? fs::file_size(folder + "kalvora.sqlite-wal") : 0;
        klv::Database db(folder);
        const auto pragma = [&db](const char* sql) {
            klv::Statement st = db.prepare(sql);
            return st.next() ? st.field(0).integer() : int64_t{0};
        };
        const int64_t freeBytes = pragma("PRAGMA freelist_count") * pragma("PRAGMA page_size");
        return mb(file) + " MB, log " + mb(wal) + " MB, free pages " + mb(static_cast<uint64_t>(freeBytes)) + " MB";
    }
    std::string siteStore() { return storeText(site_); }
    std::string datStore() { return storeText(site_ + "DAT/"); }
    std::string collection() const { return collection_; }
    std::string site() const { return site_; }

private:
    klv::testing::TempFolder temp_;
    std::string bin_, shared_, site_, collection_;
};

void report(benchmark::State& state, const char* what, const Installation::Run& run)
{
    std::printf("%s: %.1f s, peak %ld MB resident, %llu MB on the disk beside what was there, exit %d\n", what,
                run.seconds, run.peakKb / 1024, static_cast<unsigned long long>(run.mostDiskBeside >> 20),
                run.exitCode);
    state.counters[std::string(what) + "_s"] = run.seconds;
    state.counters[std::string(what) + "_peakMB"] = static_cast<double>(run.peakKb) / 1024;
}

void BM_GigabyteFile(benchmark::State& state)
{
    constexpr int kRecords = 18'000'000;
    for (auto _ : state) {
        state.PauseTiming();
        Installation inst;
        {
            const int fd = ::open(inst.dataFile().c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            writeRecords(fd, 0, kRecords, 7);
            ::close(fd);
        }
        std::printf("tele.dat: %llu bytes, %d records\n",
                    static_cast<unsigned long long>(fs::file_size(inst.dataFile())), kRecords);
        state.ResumeTiming();
        const Installation::Run run = inst.closeAfter();
        state.PauseTiming();
        report(state, "1 GB import", run);
        std::printf("filed %lld of %d; site store %s; DAT store %s\n", static_cast<long long>(inst.filed()), kRecords,
                    inst.siteStore().c_str(), inst.datStore().c_str());
        state.ResumeTiming();
    }
}
BENCHMARK(BM_GigabyteFile)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

void BM_GrowingFile(benchmark::State& state)
{
    constexpr int kRecords = 5'200'000, kLater = 2'000, kNewFile = 5;
    for (auto _ : state) {
        state.PauseTiming();
        Installation inst;
        const int fd = ::open(inst.dataFile().c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        writeRecords(fd, 0, kRecords, 9);
        std::printf("tele.dat: %llu bytes, %d records, held open and written on\n",
                    static_cast<unsigned long long>(fs::file_size(inst.dataFile())), kRecords);
        // The collector writes a record every few milliseconds while the first run reads.
        std::atomic<bool> firstRunEnded{false};
        std::thread collector([&] {
            for (int i = 0; i < kLater; ++i) {
                writeRecords(fd, kRecords + i, kRecords + i + 1, 100 + static_cast<unsigned>(i));
                std::this_thread::sleep_for(std::chrono::milliseconds(firstRunEnded ? 0 : 20));
            }
        });
        state.ResumeTiming();
        Installation::Run run = inst.closeAfter();
        firstRunEnded = true;
        state.PauseTiming();
        report(state, "run 1", run);
        std::printf("  filed %lld\n", static_cast<long long>(inst.filed()));
        collector.join();
        ::close(fd);
        // The collector moves on: a new tele.dat of 5 calls.
        {
            const int next = ::open(inst.dataFile().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            if (next >= 0) {
                writeRecords(next, kRecords + kLater, kRecords + kLater + kNewFile, 5);
                ::close(next);
            }
        }
        const int64_t all = kRecords + kLater + kNewFile;
        for (int r = 2; r <= 6 && inst.filed() < all; ++r) {
            state.ResumeTiming();
            run = inst.closeAfter();
            state.PauseTiming();
            report(state, ("run " + std::to_string(r)).c_str(), run);
            std::printf("  filed %lld of %lld\n", static_cast<long long>(inst.filed()), static_cast<long long>(all));
        }
        state.ResumeTiming();
    }
}
BENCHMARK(BM_GrowingFile)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// The import of the pricing library of an installation, loaded by its path as the batch program
// loads it, with the installation's folder as the program folder.
class LoadedImport {
public:
    explicit LoadedImport(const Installation& inst) : lib_(inst.bin() + "libklvcalc.so")
    {
        if (!lib_.isLoaded())
            throw std::runtime_error(lib_.errorText());
        textImp_ = lib_.symbol<TextImpFn>("TextImp");
        klv::paths::setProgramFolder(inst.bin());
    }
    ~LoadedImport() { klv::paths::setProgramFolder(std::nullopt); }
    LoadedImport(const LoadedImport&) = delete;
    LoadedImport& operator=(const LoadedImport&) = delete;

    // One import; the processor seconds it took.
    double cpuSeconds(int* calls = nullptr)
    {
        const double before = processSeconds();
        const int n = textImp_(false, nullptr, 1);
        if (calls)
            *calls = n;
        return processSeconds() - before;
    }

private:
    using TextImpFn = int32_t (*)(bool, TMonitorLineProc, int32_t);
    static double processSeconds()
    {
        timespec t{};
        ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
    }
    klv::PluginLibrary lib_;
    TextImpFn textImp_ = nullptr;
};

// Records of 512 bytes: a call, then blanks.
void writeLongRecords(int fd, int from, int to, unsigned seed)
{
    std::mt19937 rng(seed);
    std::string block;
    for (int i = from; i < to; ++i) {
        std::string line = record(rng, i);
        line.insert(line.size() - 2, 512 - line.size(), ' ');
        block += line;
        if (block.size() > (size_t{1} << 20) || i + 1 == to) {
            writeBlock(fd, block);
            block.clear();
        }
    }
}

constexpr int kRecordsOf500MB = 500 * 2048;  // 512 bytes each

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void BM_NothingNewBesideALargeFile(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        Installation inst;
        {
            const int fd = ::open(inst.workFile().c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            writeLongRecords(fd, 0, kRecordsOf500MB, 11);
            ::close(fd);
        }
        LoadedImport import(inst);
        int calls = 0;
        const double first = import.cpuSeconds(&calls);
        std::printf("tele.wrk of %llu bytes read: %d calls, %.2f s of processor\n",
                    static_cast<unsigned long long>(fs::file_size(inst.workFile())), calls, first);
        std::vector<double> beside, without;
        for (int i = 0; i < 7; ++i)
            beside.push_back(import.cpuSeconds());
        fs::rename(inst.workFile(), inst.path() + "elsewhere.wrk");
        for (int i = 0; i < 7; ++i)
            without.push_back(import.cpuSeconds());
        const double a = median(beside), b = median(without);
        std::printf("nothing new beside the 500 MB tele.wrk: %.3f s (median of 7, least %.3f); no tele.wrk: %.3f s "
                    "(least %.3f); %.2fx\n",
                    a, *std::min_element(beside.begin(), beside.end()), b,
                    *std::min_element(without.begin(), without.end()), a / b);
        state.counters["beside_s"] = a;
        state.counters["without_s"] = b;
        state.counters["ratio"] = a / b;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_NothingNewBesideALargeFile)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

void BM_FileGrowingTo500MB(benchmark::State& state)
{
    constexpr int kSteps = 100, kPerStep = kRecordsOf500MB / kSteps, kRounds = 3;
    for (auto _ : state) {
        state.PauseTiming();
        // Each measured three times, a fresh installation each, alternately: the median of each.
        std::vector<double> growing, whole;
        for (int round = 0; round < kRounds; ++round) {
            {
                Installation inst;
                const int held = ::open(inst.workFile().c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
                LoadedImport import(inst);
                double seconds = 0;
                for (int step = 0; step < kSteps; ++step) {
                    writeLongRecords(held, step * kPerStep, (step + 1) * kPerStep, 100 + static_cast<unsigned>(step));
                    seconds += import.cpuSeconds();
                }
                ::close(held);
                growing.push_back(seconds);
            }
            {
                Installation inst;
                const int fd = ::open(inst.workFile().c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
                for (int step = 0; step < kSteps; ++step)
                    writeLongRecords(fd, step * kPerStep, (step + 1) * kPerStep, 100 + static_cast<unsigned>(step));
                ::close(fd);
                LoadedImport import(inst);
                whole.push_back(import.cpuSeconds());
            }
            std::printf("round %d: 100 imports of a tele.wrk growing to 500 MB %.1f s of processor, one import of it "
                        "%.1f s\n",
                        round + 1, growing.back(), whole.back());
        }
        const double g = median(growing), w = median(whole);
        std::printf("100 imports of a tele.wrk growing to 500 MB: %.1f s of processor (median of %d); one import of "
                    "it: %.1f s; %.2fx\n",
                    g, kRounds, w, g / w);
        state.counters["growing_s"] = g;
        state.counters["whole_s"] = w;
        state.counters["ratio"] = g / w;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FileGrowingTo500MB)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--bin=", 6) == 0)
            gBin = std::string(argv[i] + 6) + "/";
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
