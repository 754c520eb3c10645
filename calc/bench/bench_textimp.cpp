// TextImp end to end on a generated tele.wrk of 100,000 fixed-position records: reading, pricing
// over a tariff model of about 1,000 dialling codes, filing into the monthly tables and keeping
// the file as tele.bak. Beside it, in the same run:
// - the limit probe: the same file read and parsed by the same reader, its rows inserted bare
//   with one prepared statement in one transaction; TextImp is reported as a multiple of it;
// - the same import with duplicate removal on, into an empty month and into months that hold
//   250,000, 500,000 and 1,000,000 calls already (the worst case: the file's calls fall on every
//   day of the month, so their entries land all over the month's duplicate index and touch every
//   page of it); beside it the bare program: the SQLite API alone looks each filed call up
//   through the same duplicate index and inserts it, into the same months with the same page
//   cache and the same durability. The full month's cost is that of its index: the import's
//   full/empty ratio is reported against the bare program's;
// - the daily import with duplicate removal on: a file of 100,000 calls of the last three days of
//   the month (about what three days of daily imports bring), into an empty month and into a month
//   that holds 1,000,000 calls of the days before them (the file's entries go to the end of the
//   index);
// - 1,000,000 records end to end (BM_TextImpMillion, run on its own with --benchmark_filter).
// Prints min and median of the rounds, the ratios and the peak memory of the process.

#include "calc/calcprogress.h"
#include "calc/import/exchangelayout.h"
#include "calc/import/fixedreader.h"
#include "calc/import/importfiles.h"
#include "calc/import/pinstate.h"
#include "calc/import/readercontext.h"
#include "calc/import/telesis.h"
#include "calc/import/textimp.h"
#include "calc/killdups.h"
#include "calc/rawfilerecord.h"
#include "dbstru/dupindex.h"
#include "dbstru/klvdbstru.h"
#include "dbstru/layouts.h"
#include "platform/fs/filecontent.h"
#include "platform/ini/inifile.h"
#include "platform/store/database.h"
#include "testsupport/processmemory.h"
#include "testsupport/tempfolder.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using klv::testing::statusKb;

// What the import recorded of the raw files it read: without it the same file again is a new
// file to the import, not one filed already.
void forgetRawFiles(klv::Database& dat)
{
    dat.dropTable(klv::calc::kRawFileTable);
    dat.dropTable("rawreads");
}

constexpr int kCalls = 100'000;
constexpr int kMillion = 1'000'000;
constexpr int kMonthCalls = 1'000'000;
// The months of the duplicate removal, by their calls.
constexpr int kMonthSizes[] = {250'000, 500'000, 1'000'000};
// The daily import: the month holds calls of its first kEarlierDays days, the file those of the
// days after them.
constexpr int kEarlierDays = 28;
constexpr int kDaysInMonth = 31;

// Columns of the generated records: kind, extension, date, time, duration, number, port,
// direction. The call falls on one of `days` days from firstDay of March 2024.
std::string record(std::mt19937& rng, unsigned firstDay, unsigned days)
{
    auto r = [&rng](unsigned below) { return static_cast<unsigned>(rng() % below); };
    const bool incoming = r(10) == 0;
    const std::string called =
        (r(10) == 0 ? "00" : "06") + std::to_string(100 + r(900)) + std::to_string(100000 + r(900000));
    char line[96];
    std::snprintf(line, sizeof line, "C%-4u 2403%02u %02u%02u%02u 00%02u%02u %-16s %u %c", 100 + r(300),
                  firstDay + r(days), r(24), r(60), r(60), r(15), r(60), called.c_str(), 1 + r(9),
                  incoming ? 'I' : ' ');
    return line;
}

std::string makeTeleWrk(int calls, unsigned firstDay = 1, unsigned days = kDaysInMonth)
{
    std::mt19937 rng(11);
    std::string all;
    all.reserve(static_cast<size_t>(calls) * 64);
    all += "header of the collector\r\n";
    for (int i = 0; i < calls; ++i)
        all += record(rng, firstDay, days) + "\r\n";
    return all;
}

const std::string& teleWrk()
{
    static const std::string bytes = makeTeleWrk(kCalls);
    return bytes;
}

// The calls of the days after the earlier days of the month.
const std::string& dailyTeleWrk()
{
    static const std::string bytes = makeTeleWrk(kCalls, kEarlierDays + 1, kDaysInMonth - kEarlierDays);
    return bytes;
}

class Installation {
public:
    Installation()
    {
        bin_ = temp_.sub("bin");
        shared_ = temp_.sub("_data");
        site_ = temp_.sub("_data/site1");
        collection_ = temp_.sub("route/site1");
        klv::IniFile ini(bin_ + "Kalvora.ini");
        ini.writeString("MAIN", "Path2DB", shared_);
        ini.writeString("CALC", "Monitor", "0");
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
        for (int i = 10; i <= 99; ++i)
            code.bind("kod", "00" + std::to_string(i)).bind("hely", 1 + i % 100).run();
        auto tariff = shared.prepare(
            "INSERT INTO \"tblDij.db\" (Szolg_ID, Pr_ID, VALID, ID, Kedv, Egyseghossz, ZONAK, I0, I1, A0, A1, IMOD, "
            "ELSO_IMP, DIJCSOP) VALUES (1, :n, '3000-01-01', :id, 0, 60, :z, 1.5, 2.25, 0.5, 1, 0, 0, 1)");
        const std::string zones = std::string(7, '0') + std::string(11, '1') + std::string(30, '0');
        for (int t = 1; t <= 10; ++t)
            tariff.bind("n", t).bind("id", "B" + std::to_string(t)).bind("z", zones).run();
        tx.commit();
    }

    // An empty month; the file is new to the import.
    void prepare(const std::string& bytes = teleWrk())
    {
        if (std::filesystem::exists(site_ + "DAT/")) {
            klv::Database dat(site_ + "DAT/");
            for (const auto& t : dat.listTables("T*"))
                dat.dropTable(t);
            // The same file again is a new file to the import, not one filed already.
            forgetRawFiles(dat);
        }
        klv::writeFileAtomic(collection_ + "tele.wrk", bytes);
    }

    // The site's store as it is before each round of the duplicate removal: the month of the
    // file either empty or holding calls filed by earlier imports (other numbers than the
    // file's): of every day of the month (kMonthSizes), or kMonthCalls of its first kEarlierDays
    // days. All are made once, in the same steps, and every round starts from a fresh copy of its
    // own, so that no round inherits what an earlier one left (calls, free pages, a write-ahead
    // log, pages the kernel has still to write).
    static constexpr int kEmpty = -1, kEarlier = -2;
    // month: kEmpty, kEarlier, or the index of a size of kMonthSizes.
    void startMonth(int month, const std::string& bytes = teleWrk())
    {
        restoreMonth(month);
        setDupRemoval(true);
        klv::writeFileAtomic(collection_ + "tele.wrk", bytes);
    }
    // The site's DAT store as the month is before a round, for the bare program.
    void restoreMonth(int month)
    {
        if (!monthsKept_)
            keepMonths();
        restoreStore(month == kEmpty ? emptyMonth_ : month == kEarlier ? earlierDaysMonth_ : fullMonths_.at(month));
    }
    std::string datStore() const { return dat() + klv::kStoreFileName; }

    // The month of the file without any index on its tables, or with the index on CALLED that the
    // global search reads: empty (its tables made), or holding kMonthCalls calls of every day.
    enum class CalledMonth { EmptyPlain, EmptyIndexed, FullPlain, FullIndexed };
    void startCalledMonth(CalledMonth month)
    {
        if (calledMonths_.empty())
            keepCalledMonths();
        restoreStore(calledMonths_.at(static_cast<size_t>(month)));
        setDupRemoval(false);
        klv::writeFileAtomic(collection_ + "tele.wrk", teleWrk());
    }

    void setDupRemoval(bool on) { klv::IniFile(bin_ + "Kalvora.ini").writeString("CALC", "ChkDups", on ? "1" : "0"); }

    const std::string& shared() const { return shared_; }
    const std::string& collection() const { return collection_; }

    // The collector has moved on to a new tele.dat: tele.wrk, once read, goes to tele.bak.
    int import()
    {
        klv::writeFileAtomic(collection_ + "tele.dat", "");
        klv::calc::TextImpRequest r;
        r.sysId = 1;
        r.programFolder = bin_;
        r.quietTime = std::chrono::milliseconds(0);
        return klv::calc::TextImp(r);
    }

private:
    std::string dat() const { return site_ + "DAT/"; }

    // The import makes the month's tables as it makes them for every month; what it filed goes
    // again, and the month is kept empty, then with the calls of every size in it, of every day,
    // and with kMonthCalls of the earlier days.
    void keepMonths()
    {
        prepare();
        setDupRemoval(true);
        import();
        {
            klv::Database dat(this->dat());
            for (const auto& t : dat.listTables("T*"))
                dat.dropTable(t);
            forgetRawFiles(dat);
        }
        keepStore(emptyMonth_);
        for (const int calls : kMonthSizes) {
            fullMonths_.push_back(temp_.sub("months/full" + std::to_string(calls)));
            restoreStore(emptyMonth_);
            fillMonth(kDaysInMonth, calls, fullMonths_.back());
        }
        restoreStore(emptyMonth_);
        fillMonth(kEarlierDays, kMonthCalls, earlierDaysMonth_);
        monthsKept_ = true;
    }

    void keepCalledMonths()
    {
        if (!monthsKept_)
            keepMonths();
        for (const char* name : {"emptyplain", "emptyindexed", "fullplain", "fullindexed"})
            calledMonths_.push_back(temp_.sub(std::string("months/") + name));
        for (const bool full : {false, true}) {
            restoreStore(full ? fullMonths_.back() : emptyMonth_);
            {
                klv::Database dat(this->dat());
                for (const char* table : {"TO240300.dbf", "TI240300.dbf"}) {
                    if (!dat.tableExists(table))
                        CHKDB_MUNKA(dat.folder().c_str(), table, false);
                    dat.dropIndexes(table);
                }
                // The month's numbers among those of the file, as the numbers people call are.
                dat.exec("UPDATE \"TO240300.dbf\" SET CALLED = CASE WHEN abs(random()) % 10 = 0 THEN '00' ELSE '06' "
                         "END || (100 + abs(random()) % 900) || (100000 + abs(random()) % 900000)");
            }
            keepStore(calledMonths_[full ? 2 : 0]);
            {
                klv::Database dat(this->dat());
                for (const char* table : {"TO240300.dbf", "TI240300.dbf"})
                    dat.createIndex(table, "called", {"CALLED"});
            }
            keepStore(calledMonths_[full ? 3 : 1]);
        }
    }

    // From the empty month: `calls` calls on the first `days` days of the month, kept in folder.
    void fillMonth(int days, int calls, const std::string& folder)
    {
        klv::writeFileAtomic(collection_ + "tele.wrk", teleWrk());
        import();
        {
            klv::Database dat(this->dat());
            klv::Transaction tx(dat);
            dat.exec("DELETE FROM \"TO240300.dbf\"");
            dat.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(calls)
                     + ") INSERT INTO \"TO240300.dbf\" (EXT, DDATE, START, DUR, CALLED, CO, IMP, AREA, OFFICIAL, "
                       "N_VAL, NOD, DK, DT, IN_, RING, DIJCSOP, ZONA, K_DIJ, CALLID) SELECT 100 + i % 300, "
                       "printf('2024-03-%02d', 1 + i % "
                     + std::to_string(days)
                     + "), i % 86400, i % 900, '07' || (1000000 + i), '3', 0, "
                       "'Hely', 'I', 1.5, '01', 'B1', 0, 0, 0, 1, '1', 0, i FROM n");
            for (const auto& t : dat.listTables("TI*"))
                dat.dropTable(t);
            forgetRawFiles(dat);
            tx.commit();
        }
        keepStore(folder);
    }

    // Copies the store of the site's DAT folder into folder, its log written into it first.
    void keepStore(const std::string& folder)
    {
        {
            klv::Database dat(this->dat());
            dat.exec("PRAGMA wal_checkpoint(TRUNCATE)");
        }
        copyDurably(dat() + klv::kStoreFileName, folder + klv::kStoreFileName);
    }

    void restoreStore(const std::string& folder)
    {
        for (const char* end : {"", "-wal", "-shm"})
            std::filesystem::remove(dat() + klv::kStoreFileName + end);
        copyDurably(folder + klv::kStoreFileName, dat() + klv::kStoreFileName);
    }

    // The copy is on the disk before the round starts: the kernel does not write it back while
    // the import waits for its own writes.
    static void copyDurably(const std::string& from, const std::string& to)
    {
        std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
        const int fd = ::open(to.c_str(), O_RDONLY);
        if (fd < 0 || ::fsync(fd) != 0)
            throw std::runtime_error("could not write " + to);
        ::close(fd);
    }

    klv::testing::TempFolder temp_;
    std::string bin_, shared_, site_, collection_;
    std::string emptyMonth_ = temp_.sub("months/empty"), earlierDaysMonth_ = temp_.sub("months/earlier");
    std::vector<std::string> fullMonths_;
    std::vector<std::string> calledMonths_;
    bool monthsKept_ = false;
};

Installation& installation()
{
    static Installation inst;
    return inst;
}

// Seconds of every round of each benchmark, by name: on the clock, and of the process's CPU time
// (the steadier figure on a machine that other work keeps busy).
std::map<std::string, std::vector<double>> gSeconds, gCpuSeconds;
long gRssBeforeKb = 0, gPeakKb = 0;
// Resident memory before and at the peak of each 1,000,000-record import.
std::vector<std::pair<long, long>> gMillionKb;

double cpuNow()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// The highest resident memory of the process while it lives, sampled every 5 ms (the kernel's
// own peak cannot be started afresh everywhere).
class PeakSampler {
public:
    PeakSampler()
        : thread_([this] {
              while (!done_) {
                  peak_ = std::max(peak_.load(), statusKb("VmRSS"));
                  std::this_thread::sleep_for(std::chrono::milliseconds(5));
              }
          })
    {
    }
    ~PeakSampler() { stop(); }
    PeakSampler(const PeakSampler&) = delete;
    PeakSampler& operator=(const PeakSampler&) = delete;
    long stop()
    {
        done_ = true;
        if (thread_.joinable())
            thread_.join();
        return std::max(peak_.load(), statusKb("VmRSS"));
    }

private:
    std::atomic<bool> done_{false};
    std::atomic<long> peak_{0};
    std::thread thread_;
};

// Measures one round from its construction to record().
class Round {
public:
    Round() : wall_(std::chrono::steady_clock::now()), cpu_(cpuNow()) {}
    void record(const std::string& name) const
    {
        gSeconds[name].push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_).count());
        gCpuSeconds[name].push_back(cpuNow() - cpu_);
    }

private:
    std::chrono::steady_clock::time_point wall_;
    double cpu_;
};

// One import on the clock, its memory sampled; the caller has paused the timing.
void timedImport(benchmark::State& state, Installation& inst, const std::string& name)
{
    gRssBeforeKb = statusKb("VmRSS");
    PeakSampler sampler;
    state.ResumeTiming();
    const Round round;
    const int imported = inst.import();
    round.record(name);
    state.PauseTiming();
    gPeakKb = std::max(gPeakKb, sampler.stop());
    if (imported != kCalls)
        state.SkipWithError("not every call was imported");
}

void BM_TextImp(benchmark::State& state)
{
    Installation& inst = installation();
    for (auto _ : state) {
        state.PauseTiming();
        inst.prepare();
        inst.setDupRemoval(false);
        timedImport(state, inst, "TextImp");
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_TextImp)->Unit(benchmark::kMillisecond)->Iterations(3);

// The physical limit of the same work: the same tele.wrk read and parsed by the same reader, its
// calls inserted bare into a monthly call table, one prepared statement, one transaction.
class BareInsertSink : public klv::calc::CallSink {
public:
    explicit BareInsertSink(sqlite3* db) : db_(db)
    {
        sqlite3_prepare_v2(db,
                           "INSERT INTO \"TO240300.dbf\" (EXT, DDATE, START, DUR, CALLED, CO, IMP, TRF, PIN, ACC, "
                           "OFFICIAL, N_VAL, EXTCLASS, OUT, NOD, DT, IN_, RING, DIJCSOP) VALUES (?1, ?2, ?3, ?4, ?5, "
                           "?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19)",
                           -1, &st_, nullptr);
    }
    ~BareInsertSink() override { sqlite3_finalize(st_); }
    BareInsertSink(const BareInsertSink&) = delete;
    BareInsertSink& operator=(const BareInsertSink&) = delete;

    void append(const klv::calc::ImportCall& c, klv::calc::RowKind) override
    {
        char date[16];
        std::snprintf(date, sizeof date, "%04d-%02d-%02d", c.date.year, c.date.month, c.date.day);
        int p = 1;
        auto text = [&](const std::string& v) {
            sqlite3_bind_text(st_, p++, v.data(), static_cast<int>(v.size()), SQLITE_STATIC);
        };
        text(c.ext);
        sqlite3_bind_text(st_, p++, date, -1, SQLITE_STATIC);
        sqlite3_bind_int64(st_, p++, c.start);
        sqlite3_bind_int64(st_, p++, c.duration);
        text(c.called);
        text(c.co);
        sqlite3_bind_int64(st_, p++, c.pulses);
        text(c.trf);
        text(c.pin);
        text(c.acc);
        text(c.official);
        sqlite3_bind_double(st_, p++, c.netValue);
        text(c.extClass);
        text(c.out);
        text(c.nod);
        sqlite3_bind_int(st_, p++, c.data);
        sqlite3_bind_int(st_, p++, c.incoming);
        sqlite3_bind_int64(st_, p++, c.ring);
        sqlite3_bind_int64(st_, p++, c.chargeGroup);
        if (sqlite3_step(st_) != SQLITE_DONE)
            throw std::runtime_error(sqlite3_errmsg(db_));
        sqlite3_reset(st_);
        ++rows;
    }
    int64_t rows = 0;

private:
    sqlite3* db_;
    sqlite3_stmt* st_ = nullptr;
};

class NoLines : public klv::calc::LineSink {
public:
    void writeLine(std::string_view) override {}
};

void BM_LimitProbe(benchmark::State& state)
{
    Installation& inst = installation();
    klv::calc::ExchangeLayout layout;
    {
        klv::Database shared(inst.shared());
        layout = klv::calc::readExchangeLayout(shared, "PBX");
    }
    for (auto _ : state) {
        state.PauseTiming();
        inst.prepare();
        klv::testing::TempFolder dir;
        sqlite3* db = nullptr;
        sqlite3_open((dir.path() + "kalvora.sqlite").c_str(), &db);
        sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr, nullptr, nullptr);
        sqlite3_exec(db, klv::layouts::createTableSql("TO240300.dbf", klv::layouts::kCallRecord).c_str(), nullptr,
                     nullptr, nullptr);
        state.ResumeTiming();
        const Round round;
        {
            const std::string path = inst.collection() + "tele.wrk";
            std::ifstream in(path, std::ios::binary);
            klv::calc::CalcProgress progress(false, false);
            klv::calc::PinStateList pins;
            BareInsertSink sink(db);
            klv::calc::ReaderContext ctx(layout, klv::calc::ReaderSite{"PBX", "01", false, 0, 0}, sink, progress, pins);
            NoLines errors;
            sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
            klv::calc::ImportFixedColumns(ctx, in, std::filesystem::file_size(path), errors);
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
            if (sink.rows != kCalls)
                state.SkipWithError("not every call was read");
        }
        round.record("LimitProbe");
        state.PauseTiming();
        sqlite3_close(db);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_LimitProbe)->Unit(benchmark::kMillisecond)->Iterations(3);

// The calls an import filed, each table's in the order filed, every row in a compact form of its
// own (the columns of the call record, each a type letter and its value), for the bare program.
using FiledRows = std::vector<std::pair<std::string, std::vector<std::string>>>;

FiledRows readFiledRows(const std::string& store)
{
    FiledRows out;
    sqlite3* db = nullptr;
    sqlite3_open_v2(store.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    const std::string cols = klv::layouts::columnList(klv::layouts::kCallRecord);
    for (const char* table : {"TO240300.dbf", "TI240300.dbf"}) {
        sqlite3_stmt* st = nullptr;
        const std::string sql = "SELECT " + cols + " FROM \"" + table + "\" ORDER BY rowid";
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
            continue;
        auto& rows = out.emplace_back(table, std::vector<std::string>()).second;
        while (sqlite3_step(st) == SQLITE_ROW) {
            std::string row;
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                switch (sqlite3_column_type(st, c)) {
                case SQLITE_INTEGER: {
                    const int64_t v = sqlite3_column_int64(st, c);
                    row += 'I';
                    row.append(reinterpret_cast<const char*>(&v), sizeof v);
                    break;
                }
                case SQLITE_FLOAT: {
                    const double v = sqlite3_column_double(st, c);
                    row += 'R';
                    row.append(reinterpret_cast<const char*>(&v), sizeof v);
                    break;
                }
                case SQLITE_TEXT: {
                    const auto n = static_cast<uint8_t>(sqlite3_column_bytes(st, c));
                    row += 'T';
                    row += static_cast<char>(n);
                    row.append(reinterpret_cast<const char*>(sqlite3_column_text(st, c)), n);
                    break;
                }
                default:
                    row += 'N';
                }
            }
            rows.push_back(std::move(row));
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return out;
}

// Binds the columns of a compact row to the positions from 1 on; returns where each column lies
// in the row (for the look-up's values).
void bindRow(sqlite3_stmt* st, const std::string& row, const char* (&at)[32])
{
    const char* p = row.data();
    for (int c = 1; c <= static_cast<int>(std::size(klv::layouts::kCallRecord)); ++c) {
        at[c - 1] = p;
        switch (*p++) {
        case 'I': {
            int64_t v;
            std::memcpy(&v, p, sizeof v);
            p += sizeof v;
            sqlite3_bind_int64(st, c, v);
            break;
        }
        case 'R': {
            double v;
            std::memcpy(&v, p, sizeof v);
            p += sizeof v;
            sqlite3_bind_double(st, c, v);
            break;
        }
        case 'T': {
            const auto n = static_cast<uint8_t>(*p++);
            sqlite3_bind_text(st, c, p, n, SQLITE_STATIC);
            p += n;
            break;
        }
        default:
            sqlite3_bind_null(st, c);
        }
    }
}

// A column of a compact row, bound to a look-up parameter.
void bindColumn(sqlite3_stmt* st, int position, const char* p)
{
    switch (*p++) {
    case 'I': {
        int64_t v;
        std::memcpy(&v, p, sizeof v);
        sqlite3_bind_int64(st, position, v);
        break;
    }
    case 'R': {
        double v;
        std::memcpy(&v, p, sizeof v);
        sqlite3_bind_double(st, position, v);
        break;
    }
    case 'T':
        sqlite3_bind_text(st, position, p + 1, static_cast<uint8_t>(*p), SQLITE_STATIC);
        break;
    default:
        sqlite3_bind_null(st, position);
    }
}

// The bare program: each filed call looked up through the month's duplicate index, by the six
// fields of the rule, and inserted when it is not there; one transaction, with the durability
// and the page cache the import's filing has. From opening the store to closing it.
void bareLookupAndInsert(const std::string& store, const FiledRows& filed, benchmark::State& state)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(store.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;", nullptr, nullptr, nullptr);
    int64_t before = 0;
    {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT MAX(rowid) FROM \"TO240300.dbf\"", -1, &st, nullptr);
        if (sqlite3_step(st) == SQLITE_ROW)
            before = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
    }
    const std::string cache = "PRAGMA cache_size=-" + std::to_string(klv::calc::DupCacheKb(before));
    sqlite3_exec(db, cache.c_str(), nullptr, nullptr, nullptr);
    const std::string cols = klv::layouts::columnList(klv::layouts::kCallRecord);
    std::string params;
    for (size_t i = 1; i <= std::size(klv::layouts::kCallRecord); ++i)
        params += (i > 1 ? ", ?" : "?") + std::to_string(i);
    // The rule's six fields are columns 1-6 of the call record: EXT, DDATE, START, DUR, CALLED, CO.
    const std::string lookup = "SELECT 1 FROM \"%s\" WHERE " + klv::layouts::dupMoment("")
        + " = ?1 AND EXT IS ?2 AND DDATE IS ?3 AND START IS ?4 AND DUR IS ?5 AND CALLED IS ?6 AND CO IS ?7 LIMIT 1";
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    int64_t inserted = 0;
    for (const auto& [table, rows] : filed) {
        char sql[512];
        std::snprintf(sql, sizeof sql, lookup.c_str(), table.c_str());
        sqlite3_stmt* find = nullptr;
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &find, nullptr);
        // Once: the look-up goes through the duplicate index, as the import's does.
        static bool planShown = false;
        if (!planShown) {
            planShown = true;
            sqlite3_stmt* plan = nullptr;
            sqlite3_prepare_v2(db, (std::string("EXPLAIN QUERY PLAN ") + sql).c_str(), -1, &plan, nullptr);
            while (sqlite3_step(plan) == SQLITE_ROW)
                std::printf("bare look-up: %s\n", reinterpret_cast<const char*>(sqlite3_column_text(plan, 3)));
            sqlite3_finalize(plan);
        }
        const std::string ins = "INSERT INTO \"" + table + "\" (" + cols + ") VALUES (" + params + ")";
        sqlite3_prepare_v2(db, ins.c_str(), -1, &insert, nullptr);
        const char* at[32];
        for (const std::string& row : rows) {
            bindRow(insert, row, at);
            // The folded moment of the index: the day of the month and the start.
            const char* date = at[1];
            const int64_t day = *date == 'T' ? (date[10] - '0') * 10 + (date[11] - '0') : 0;
            int64_t start = 0;
            if (*at[2] == 'I')
                std::memcpy(&start, at[2] + 1, sizeof start);
            sqlite3_bind_int64(find, 1, day * 86400 + start);
            for (int c = 0; c < 6; ++c)
                bindColumn(find, c + 2, at[c]);
            const bool there = sqlite3_step(find) == SQLITE_ROW;
            sqlite3_reset(find);
            if (!there) {
                if (sqlite3_step(insert) != SQLITE_DONE)
                    state.SkipWithError(sqlite3_errmsg(db));
                ++inserted;
            }
            sqlite3_reset(insert);
        }
        sqlite3_finalize(find);
        sqlite3_finalize(insert);
    }
    if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        state.SkipWithError(sqlite3_errmsg(db));
    sqlite3_close(db);
    if (inserted != kCalls)
        state.SkipWithError("the bare program inserted another number of calls");
}

std::string monthName(int calls) { return std::to_string(calls / 1000) + "k"; }

// Duplicate removal on, into an empty month and into months of 250,000, 500,000 and 1,000,000
// calls, then the bare program into the same months, in turns, so that a busy spell of the
// machine falls on all alike; each import and each bare run starts from a fresh copy of its
// month.
void BM_DupsMonths(benchmark::State& state)
{
    Installation& inst = installation();
    FiledRows filed;
    for (auto _ : state) {
        state.PauseTiming();
        inst.startMonth(Installation::kEmpty);
        timedImport(state, inst, "DupsEmptyMonth");
        if (filed.empty())
            filed = readFiledRows(inst.datStore());
        for (size_t m = 0; m < std::size(kMonthSizes); ++m) {
            inst.startMonth(static_cast<int>(m));
            timedImport(state, inst, "DupsMonth" + monthName(kMonthSizes[m]));
        }
        for (int m = Installation::kEmpty; m < static_cast<int>(std::size(kMonthSizes)); ++m) {
            inst.restoreMonth(m);
            {
                // The import makes the incoming calls' table and its index; the bare program
                // finds them made.
                klv::Database dat(inst.datStore().substr(0, inst.datStore().size() - std::strlen(klv::kStoreFileName)));
                for (const auto& [table, rows] : filed) {
                    if (!dat.tableExists(table))
                        dat.exec(klv::layouts::createTableSql(table, klv::layouts::kCallRecord));
                    klv::layouts::ensureDupIndex(dat, table);
                }
                dat.exec("PRAGMA wal_checkpoint(TRUNCATE)");
            }
            const Round round;
            bareLookupAndInsert(inst.datStore(), filed, state);
            round.record(m == Installation::kEmpty ? "BareEmptyMonth" : "BareMonth" + monthName(kMonthSizes[m]));
        }
        state.ResumeTiming();
    }
    // The benchmarks after this one find the month empty and the removal off.
    inst.startMonth(Installation::kEmpty);
    inst.setDupRemoval(false);
    state.SetItemsProcessed(state.iterations() * 8 * kCalls);
}
BENCHMARK(BM_DupsMonths)->Unit(benchmark::kMillisecond)->Iterations(5);

// The daily import with duplicate removal on, measured as above: the file of the last days into
// an empty month and into a month of 1,000,000 calls of the days before them, in turns.
void BM_DupsDaily(benchmark::State& state)
{
    Installation& inst = installation();
    for (auto _ : state) {
        state.PauseTiming();
        inst.startMonth(Installation::kEmpty, dailyTeleWrk());
        timedImport(state, inst, "DupsDailyEmptyMonth");
        inst.startMonth(Installation::kEarlier, dailyTeleWrk());
        timedImport(state, inst, "DupsDailyFullMonth");
        state.ResumeTiming();
    }
    // The benchmarks after this one find the month empty and the removal off.
    inst.startMonth(Installation::kEmpty);
    inst.setDupRemoval(false);
    state.SetItemsProcessed(state.iterations() * 2 * kCalls);
}
BENCHMARK(BM_DupsDaily)->Unit(benchmark::kMillisecond)->Iterations(7);

// What an index on CALLED made with every monthly table would cost the import (duplicate removal
// off, as set by default): the 100,000 calls into the month's tables without any index and with
// the index, empty and holding 1,000,000 calls, in turns.
void BM_CalledIndexOnImport(benchmark::State& state)
{
    using M = Installation::CalledMonth;
    Installation& inst = installation();
    for (auto _ : state) {
        state.PauseTiming();
        for (const auto& [month, name] :
             {std::pair{M::EmptyPlain, "ImportEmptyPlain"}, std::pair{M::EmptyIndexed, "ImportEmptyIndexed"},
              std::pair{M::FullPlain, "ImportFullPlain"}, std::pair{M::FullIndexed, "ImportFullIndexed"}}) {
            inst.startCalledMonth(month);
            timedImport(state, inst, name);
        }
        state.ResumeTiming();
    }
    inst.startMonth(Installation::kEmpty);
    inst.setDupRemoval(false);
    state.SetItemsProcessed(state.iterations() * 4 * kCalls);
}
BENCHMARK(BM_CalledIndexOnImport)->Unit(benchmark::kMillisecond)->Iterations(5);

// 1,000,000 records end to end: the time against ten times the 100,000 of BM_TextImp, and the
// peak resident memory during the import.
void BM_TextImpMillion(benchmark::State& state)
{
    Installation& inst = installation();
    for (auto _ : state) {
        state.PauseTiming();
        inst.prepare(makeTeleWrk(kMillion));  // the file only: its bytes are not kept in memory
        const long before = statusKb("VmRSS");
        PeakSampler sampler;
        state.ResumeTiming();
        const Round round;
        const int imported = inst.import();
        round.record("TextImpMillion");
        gMillionKb.emplace_back(before, sampler.stop());
        if (imported != kMillion)
            state.SkipWithError("not every call was imported");
    }
    state.SetItemsProcessed(state.iterations() * kMillion);
}
BENCHMARK(BM_TextImpMillion)->Unit(benchmark::kMillisecond)->Iterations(3);

// The TELESIS preparation of 100,000 lines that all wait: PIN lines, call parts, and calls that
// look for a PIN line that is not there. The waiting list is indexed, so this stays linear.
void BM_TelesisPreparation(benchmark::State& state)
{
    std::vector<klv::calc::telesis::Line> lines;
    for (int i = 0; i < kCalls; ++i) {
        char text[128];
        const int ext = 100 + i % 900;
        if (i % 3 == 0)  // a PIN line
            std::snprintf(text, sizeof text, "A 20240305 PinLn %-60s7%03d4444321", "", ext);
        else if (i % 3 == 1)  // a part that waits for its partner
            std::snprintf(text, sizeof text, "A 20240305 Part%-80sC%03d", "", i % 1000);
        else  // a call that asks for the PIN of an extension nobody has
            std::snprintf(text, sizeof text, "A 20240305 Call  %8s%03d%-62s*", "", 2000 + i % 900, "");
        std::string line = text;
        line.resize(110, ' ');
        lines.push_back(klv::calc::telesis::fromUtf8(line));
    }
    for (auto _ : state) {
        klv::calc::TelesisPreparation prep(klv::calc::TelesisSettings{}, {});
        std::vector<klv::calc::telesis::Line> out;
        for (const auto& l : lines)
            prep.process(l, out);
        benchmark::DoNotOptimize(out.size());
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_TelesisPreparation)->Unit(benchmark::kMillisecond)->Iterations(1);

double minOf(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

double medianOf(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

void printRounds(const char* what, const std::string& name)
{
    const auto it = gSeconds.find(name);
    if (it == gSeconds.end() || it->second.empty())
        return;
    const std::vector<double>& cpu = gCpuSeconds[name];
    std::printf("%-48s clock min %6.3f s median %6.3f s; CPU min %6.3f s median %6.3f s (%zu rounds)\n", what,
                minOf(it->second), medianOf(it->second), minOf(cpu), medianOf(cpu), it->second.size());
}

void printRatio(const char* what, const std::string& slow, const std::string& fast, double times = 1)
{
    auto ratio = [&](std::map<std::string, std::vector<double>>& m, double (*f)(std::vector<double>)) {
        return f(m[slow]) / f(m[fast]) / times;
    };
    if (gSeconds[slow].empty() || gSeconds[fast].empty())
        return;
    auto lowest = [](std::vector<double> v) { return minOf(v); };
    std::printf("%-48s clock min %5.2f median %5.2f; CPU min %5.2f median %5.2f\n", what, ratio(gSeconds, lowest),
                ratio(gSeconds, medianOf), ratio(gCpuSeconds, lowest), ratio(gCpuSeconds, medianOf));
}

// (a / b) / (c / d), each of the rounds taken alike: per round (min and median of the rounds'
// figures), and of the min and median figures.
void printRatioOfRatios(const char* what, const std::string& a, const std::string& b, const std::string& c,
                        const std::string& d)
{
    for (auto* m : {&gSeconds, &gCpuSeconds}) {
        const auto& va = (*m)[a];
        const auto& vb = (*m)[b];
        const auto& vc = (*m)[c];
        const auto& vd = (*m)[d];
        if (va.empty() || va.size() != vb.size() || va.size() != vc.size() || va.size() != vd.size())
            return;
        std::vector<double> rounds;
        for (size_t i = 0; i < va.size(); ++i)
            rounds.push_back(va[i] / vb[i] / (vc[i] / vd[i]));
        std::printf("%-48s %s rounds min %5.2f median %5.2f; of the medians %5.2f\n", what,
                    m == &gSeconds ? "clock" : "CPU  ", minOf(rounds), medianOf(rounds),
                    medianOf(va) / medianOf(vb) / (medianOf(vc) / medianOf(vd)));
    }
}

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\n");
    printRounds("TextImp, 100,000 records", "TextImp");
    printRounds("limit probe: read, parse, bare insert", "LimitProbe");
    printRatio("TextImp / limit probe", "TextImp", "LimitProbe");
    printRounds("duplicate removal on, empty month", "DupsEmptyMonth");
    printRounds("bare look-up and insert, empty month", "BareEmptyMonth");
    for (const int calls : kMonthSizes) {
        const std::string m = monthName(calls);
        printRounds(("duplicate removal on, month of " + m + " calls").c_str(), "DupsMonth" + m);
        printRounds(("bare look-up and insert, month of " + m + " calls").c_str(), "BareMonth" + m);
        printRatio(("import: month of " + m + " / empty month").c_str(), "DupsMonth" + m, "DupsEmptyMonth");
        printRatio(("bare: month of " + m + " / empty month").c_str(), "BareMonth" + m, "BareEmptyMonth");
        printRatioOfRatios(("import's ratio / bare's ratio, " + m).c_str(), "DupsMonth" + m, "DupsEmptyMonth",
                           "BareMonth" + m, "BareEmptyMonth");
    }
    printRounds("month's tables without an index, empty", "ImportEmptyPlain");
    printRounds("month's tables with the CALLED index, empty", "ImportEmptyIndexed");
    printRatio("CALLED index / none, empty month", "ImportEmptyIndexed", "ImportEmptyPlain");
    printRounds("month's tables without an index, 1,000,000 calls", "ImportFullPlain");
    printRounds("month's tables with the CALLED index, 1,000,000", "ImportFullIndexed");
    printRatio("CALLED index / none, month of 1,000,000", "ImportFullIndexed", "ImportFullPlain");
    printRounds("daily import, duplicate removal on, empty month", "DupsDailyEmptyMonth");
    printRounds("daily import, month of 1,000,000 earlier calls", "DupsDailyFullMonth");
    printRatio("daily import: month of 1,000,000 / empty month", "DupsDailyFullMonth", "DupsDailyEmptyMonth");
    printRounds("TextImp, 1,000,000 records", "TextImpMillion");
    printRatio("1,000,000 records / ten times 100,000", "TextImpMillion", "TextImp", 10);
    if (gRssBeforeKb > 0)
        std::printf("resident memory before the 100,000-record import %ld kB, peak during the imports %ld kB\n",
                    gRssBeforeKb, gPeakKb);
    for (size_t i = 0; i < gMillionKb.size(); ++i)
        std::printf("resident memory of the 1,000,000-record import, round %zu: %ld kB before, peak %ld kB during it\n",
                    i + 1, gMillionKb[i].first, gMillionKb[i].second);
    return 0;
}
