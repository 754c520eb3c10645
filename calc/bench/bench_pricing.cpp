// A pricing run of 100,000 outgoing calls over a tariff model of 10,000 dialling codes,
// 20 packages and 500 tariffs, beside the bare insert of the same rows with the bare SQLite API:
// the rows as the run files them (every column bound, with the values the run wrote, read back
// from its monthly tables outside the time), into tables made as the run makes its monthly
// tables. Each round times a pricing run and then the bare insert of the rows it filed, so that
// a busy spell of the machine falls on both alike; the ratio of each round is printed with the
// min and median of the rounds. The older baseline, ten bound values and the rest as constants
// in the statement, is measured on its own. Prints the peak memory of the first pricing run.

#include "calc/calchelpers.h"
#include "calc/calcprogress.h"
#include "calc/calcsettings.h"
#include "calc/calltables.h"
#include "calc/kodkereso.h"
#include "calc/pricingrun.h"
#include "dbstru/klvdbstru.h"
#include "dbstru/layouts.h"
#include "platform/ini/inifile.h"
#include "platform/notify/notifier.h"
#include "platform/store/database.h"
#include "platform/store/statement.h"
#include "testsupport/benchtimes.h"
#include "testsupport/processmemory.h"
#include "testsupport/tempfolder.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using klv::testing::resetPeak;
using klv::testing::secondsSince;
using klv::testing::statusKb;

// Calls priced in each round. Every calls/s or rows/s figure divides it by seconds, and
// BM_PricingBesideBareInsert flags an error when the run files any other count.
constexpr int kCalls = 100'000;
constexpr int kPackages = 20;
// 20 packages of 25 tariffs make the 500 tariffs; the csomag.db rows pick tariff 1 + h % 25, so
// tariff numbers 1..25 all occur.
constexpr int kTariffsPerPackage = 25;  // 500 tariffs
// The codes are spread over these places in turn: the nth code goes to place 1 + n % 500.
constexpr int kPlaces = 500;

// One raw call as written into the work table: extension, called number, port (co), date, start
// second of the day and duration in seconds.
struct Call {
    std::string ext, called, co;
    klv::Date date;
    int64_t start, dur;
};

// Uses a fixed seed, so every process builds the same calls. Extensions run 100..399 while
// mellek.dbf lists 100..299, and ports end in 10..29 while pabx4.dbf lists 10..24.
std::vector<Call> makeCalls()
{
    std::mt19937 rng(7);
    std::vector<Call> calls;
    calls.reserve(kCalls);
    for (int i = 0; i < kCalls; ++i) {
        Call c;
        c.ext = std::to_string(100 + rng() % 300);  // a third of them unknown: registered once
        c.date = klv::Date{2024, 3, 1 + static_cast<int>(rng() % 31)};
        // Start is a second of the day, 0..86399, and duration is 0..899 seconds.
        c.start = rng() % 86400;
        c.dur = rng() % 900;
        // One number in ten starts with 00, the rest with 06, followed by four digits from
        // 1000..9999 and five from 10000..99999, e.g. 06 + 1234 + 56789.
        c.called = (rng() % 10 == 0 ? "00" : "06") + std::to_string(1000 + rng() % 9000)
            + std::to_string(10000 + rng() % 90000);
        c.co = "0100000000" + std::to_string(10 + rng() % 20);
        calls.push_back(std::move(c));
    }
    return calls;
}

// Built once on first use and shared, so index i names the same call in fillWorkTable,
// BM_LiteralInsert and BM_Classification.
const std::vector<Call>& calls()
{
    static const std::vector<Call> c = makeCalls();
    return c;
}

// A temporary installation: a shared data folder and one site, with the tariff model, ports and
// extensions filled once by the constructor. Each round then calls dropMonths, fillWorkTable,
// price and filedRows in that order.
class Installation {
public:
    Installation()
    {
        bin_ = temp_.sub("bin");
        shared_ = temp_.sub("_data");
        site_ = temp_.sub("_data/site1");
        // Each IniFile object writes one key. Kalvora.ini in the bin folder sets Path2DB to the
        // shared folder and Monitor to 0, and LoadCalcSettings later reads that folder.
        klv::IniFile(bin_ + "Kalvora.ini").writeString("MAIN", "Path2DB", shared_);
        klv::IniFile(bin_ + "Kalvora.ini").writeString("CALC", "Monitor", "0");
        const char* C = shared_.c_str();
        const char* S = site_.c_str();
        // The table checks run before any insert, so every table written below exists; C is the
        // shared folder and S is the site folder.
        for (auto check : {CHKDB_SYSDBF, CHKDB_LOGDB, CHKDB_KOZP, CHKDB_IMPTAB, CHKDB_SZOLGDB, CHKDB_CSOMDB,
                           CHKDB_KODOKDB, CHKDB_HELYNEVDB})
            check(C);
        for (auto check : {CHKDB_MELLEK, CHKDB_PIN, CHKDB_PABX, CHKDB_ACCOUNT, CHKDB_UGYFEL})
            check(S);
        CHKDB_CSOPORT(S, "Telephely", 1);
        CHKDB_COGRP(S, "Telephely", "061", 1);
        // munka.dbf is the work table that fillWorkTable fills and that price() names as its
        // input.
        CHKDB_MUNKA(S, "munka.dbf", false);

        klv::Database shared(shared_);
        // All the shared inserts sit in one transaction, committed once at the end of the block.
        klv::Transaction tx(shared);
        shared.exec(klv::layouts::createTableSql("user.db", klv::layouts::kUserDb));
        shared.exec("INSERT INTO \"user.db\" (Name, Afa) VALUES ('Bench', 27)");
        shared.exec("INSERT INTO \"sys.dbf\" (SysName, Dir, Nod, TIPUS, ONLINE, DefMelImpd, DefPinImpd, DefAccImpd, "
                    "DefCoMaxt, DefKorz, DefSzolg, V24, Sys_ID) VALUES ('Bench', 'site1', '01', 'PBX', '0', 1, 1, 1, "
                    "100000, '1', 1, 1, 1)");
        shared.exec("INSERT INTO \"kozpont.db\" (Kozpont, ImpTip) VALUES ('PBX', 1)");
        auto szolg = shared.prepare("INSERT INTO \"szolg.db\" (SZ_AZON, SZ_NEV, SZ_KOD) VALUES (:id, :nev, :kod)");
        // Packages 16..20 get a code such as 1016 for package 16; packages 1..15 get an empty
        // code.
        for (int p = 1; p <= kPackages; ++p)
            szolg.bind("id", p)
                .bind("nev", "Csomag " + std::to_string(p))
                .bind("kod", p > 15 ? "10" + std::to_string(p) : "")
                .run();
        auto place = shared.prepare("INSERT INTO \"helynev.db\" (Hely_ID, Hely) VALUES (:id, :hely)");
        for (int h = 1; h <= kPlaces; ++h)
            place.bind("id", h).bind("hely", "Hely " + std::to_string(h)).run();
        // 10,000 codes: "06" + 3 and 4 digits, "00" + 2 digits.
        auto code = shared.prepare("INSERT INTO \"kodok.db\" (KOD, Hely_ID) VALUES (:kod, :hely)");
        // The counter n runs on across all three loops, so place numbers keep cycling through
        // 1..500 instead of restarting for each code length.
        int n = 0;
        auto addCode = [&](const std::string& k) { code.bind("kod", k).bind("hely", 1 + n++ % kPlaces).run(); };
        for (int i = 100; i <= 999; ++i)
            addCode("06" + std::to_string(i));
        for (int i = 1000; i <= 9999; ++i)
            addCode("06" + std::to_string(i));
        for (int i = 10; i <= 99; ++i)
            addCode("00" + std::to_string(i));
        // Every place gets one row per package, 10,000 rows in all. SP_ID and Sp_mod are both the
        // package number, and PR_Kod is a tariff number 1..25 taken from the place.
        auto choice = shared.prepare("INSERT INTO \"csomag.db\" (Hely_ID, SP_ID, Hely_ID_Mod, PR_Kod, Sp_mod) "
                                     "VALUES (:h, :p, :h, :pr, :p)");
        for (int h = 1; h <= kPlaces; ++h)
            for (int p = 1; p <= kPackages; ++p)
                choice.bind("h", h).bind("p", p).bind("pr", std::to_string(1 + h % kTariffsPerPackage)).run();
        auto tariff = shared.prepare(
            "INSERT INTO \"tblDij.db\" (Szolg_ID, Pr_ID, VALID, ID, Kedv, Egyseghossz, ZONAK, I0, I1, I2, A0, A1, A2, "
            "IMOD, ELSO_IMP, ELSO_SEC, ELSO_DIJ, DIJCSOP) VALUES (:p, :n, '3000-01-01', :id, 3, 60, :z, 1.5, 2.25, 3, "
            "0.5, 1, 1.5, 0, :elso, 60, '1', 1)");
        // A 48-character zone string: 7 '0', then 11 '2', 6 '1' and 24 '0'.
        const std::string zones =
            std::string(7, '0') + std::string(11, '2') + std::string(6, '1') + std::string(24, '0');
        // Every tariff of every package has the same zones and rates; ELSO_IMP is true only for
        // tariffs 5, 10, 15, 20 and 25.
        for (int p = 1; p <= kPackages; ++p)
            for (int t = 1; t <= kTariffsPerPackage; ++t)
                tariff.bind("p", p)
                    .bind("n", t)
                    .bind("id", "B" + std::to_string(t))
                    .bind("z", zones)
                    .bind("elso", t % 5 == 0)
                    .run();
        tx.commit();

        klv::Database site(site_);
        klv::Transaction stx(site);
        auto port = site.prepare("INSERT INTO \"pabx4.dbf\" (Port, TMin, TMax, levon, GRP, Valid) VALUES (:port, 0, "
                                 "100000, 0, 0, '3000-01-01')");
        for (int i = 10; i < 25; ++i)  // ports 25..29 are unknown
            port.bind("port", "0100000000" + std::to_string(i)).run();
        auto ext =
            site.prepare("INSERT INTO \"mellek.dbf\" (Mellek, Nev, Csoport, ImpDij, Valid) VALUES (:m, :m, 'K1', 1, "
                         "'3000-01-01')");
        for (int i = 100; i < 300; ++i)
            ext.bind("m", std::to_string(i)).run();
        stx.commit();
    }

    // Empties munka.dbf and refills it with the same calls in one transaction, so each round
    // prices identical input whatever the previous run left there. NOD is '01', matching the Nod
    // of the sys.dbf row.
    void fillWorkTable()
    {
        klv::Database site(site_);
        klv::Transaction tx(site);
        site.exec("DELETE FROM \"munka.dbf\"");
        auto ins = site.prepare("INSERT INTO \"munka.dbf\" (EXT, DDATE, START, DUR, CALLED, CO, NOD, IN_, DT) VALUES "
                                "(:ext, :d, :s, :dur, :called, :co, '01', 0, 0)");
        for (const Call& c : calls())
            ins.bind("ext", c.ext)
                .bind("d", c.date)
                .bind("s", c.start)
                .bind("dur", c.dur)
                .bind("called", c.called)
                .bind("co", c.co)
                .run();
        tx.commit();
    }

    // Drops every DAT table whose name matches T*, so filedRows in the next round sees only that
    // round's rows. Before the first run DAT/ does not exist and there is nothing to drop.
    void dropMonths()
    {
        if (!std::filesystem::exists(site_ + "DAT/"))
            return;
        klv::Database dat(site_ + "DAT/");
        for (const auto& t : dat.listTables("T*"))
            dat.dropTable(t);
    }

    // Loads the calc settings from the bin folder and runs CalcStart with munka.dbf as input,
    // newData false and the monthly tables created by chkdbCallTableCreator. Returns CalcStart's
    // result.
    bool price()
    {
        const klv::calc::CalcSettings s = klv::calc::LoadCalcSettings(bin_, 1);
        klv::calc::CalcProgress progress(false, false);
        klv::calc::PricingOptions o;
        o.workTable = "munka.dbf";
        o.newData = false;
        o.createCallTable = klv::calc::chkdbCallTableCreator();
        return klv::calc::CalcStart(s, progress, o);
    }

    // The rows of every monthly table of the last run, in the order filed, as stored.
    std::map<std::string, std::vector<std::vector<klv::Value>>> filedRows()
    {
        std::map<std::string, std::vector<std::vector<klv::Value>>> out;
        klv::Database dat(site_ + "DAT/");
        // Rows are read in kCallRecord's column order by rowid, so each row's values line up with
        // bareInsert's parameters ?1..?n in that same order.
        const std::string cols = klv::layouts::columnList(klv::layouts::kCallRecord);
        for (const auto& t : dat.listTables("T*")) {
            // out[t] makes an entry even for a table without rows, so bareInsert still creates
            // that table.
            auto& rows = out[t];
            klv::Statement st = dat.prepare("SELECT " + cols + " FROM " + klv::quoteIdent(t) + " ORDER BY rowid");
            while (st.next()) {
                std::vector<klv::Value> row;
                for (int i = 0; i < st.columnCount(); ++i)
                    row.push_back(st.field(i).value());
                rows.push_back(std::move(row));
            }
        }
        return out;
    }

    const std::string& folder() const { return temp_.path(); }
    const std::string& shared() const { return shared_; }

private:
    klv::testing::TempFolder temp_;
    std::string bin_, shared_, site_;
};

// A function-local static: built on first use by whichever benchmark runs first, then shared for
// the rest of the process.
Installation& installation()
{
    static Installation inst;
    return inst;
}

// Per-round results gathered across iterations and read by main after every benchmark has ended.
// Entry i of gPricingSeconds and entry i of gFiledInsertSeconds come from the same round.
std::vector<double> gPricingSeconds, gInsertSeconds, gFiledInsertSeconds;
// The process's CPU time of the same rounds: with every thread's share, the steadier figure on a
// machine that other work keeps busy.
std::vector<double> gPricingCpu, gFiledInsertCpu;
// Resident sizes in kB from the process status: VmRSS before the first pricing run and the VmHWM
// high-water mark right after it.
long gRssBeforeKb = 0, gPeakDuringKb = 0;

// The smallest value; main calls it only inside its non-empty checks.
double best(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

// An even count averages the two middle values, e.g. 1.0, 2.0, 4.0 and 5.0 give (2.0 + 4.0) / 2 =
// 3.0. An odd count takes the middle value.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// CPU seconds used by the whole process, all threads included; only the difference between two
// readings is used.
double cpuNow()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Ten positional parameters: ?1..?6 are the call's own fields, ?7 is AREA, ?8 is N_VAL, ?9 is DK
// and ?10 is CALLID. Every other column is a literal in the SQL text.
const char* kInsert =
    "INSERT INTO \"TO240300.dbf\" (EXT, DDATE, START, DUR, CALLED, CO, IMP, TRF, PIN, ACC, AREA, OFFICIAL, N_VAL, "
    "EXTCLASS, OUT, NOD, DK, DT, IN_, RING, DIJCSOP, ZONA, K_DIJ, CALLID) VALUES (?1, ?2, ?3, ?4, ?5, ?6, 0, NULL, "
    "NULL, "
    "NULL, ?7, 'I', ?8, 'K1', NULL, '01', ?9, 0, 0, 0, 1, '2', 1.5, ?10)";

// The older baseline: ten bound values, the other columns as constants of the statement.
void BM_LiteralInsert(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        // A fresh folder and empty table for each iteration; opening it and creating the table
        // fall outside the timed part.
        klv::testing::TempFolder dir;
        sqlite3* db = nullptr;
        sqlite3_open((dir.path() + "kalvora.sqlite").c_str(), &db);
        sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr, nullptr, nullptr);
        sqlite3_exec(db, klv::layouts::createTableSql("TO240300.dbf", klv::layouts::kCallRecord).c_str(), nullptr,
                     nullptr, nullptr);
        state.ResumeTiming();
        // Times BEGIN through COMMIT, prepare included, on the steady clock and records the result
        // for main's summary.
        const auto t0 = std::chrono::steady_clock::now();
        sqlite3_stmt* st = nullptr;
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_prepare_v2(db, kInsert, -1, &st, nullptr);
        int64_t id = 0;
        for (const Call& c : calls()) {
            // SQLITE_TRANSIENT makes SQLite copy each text during the bind, so this local string
            // may go at the end of the iteration.
            const std::string date = c.date.toIso();
            sqlite3_bind_text(st, 1, c.ext.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 2, date.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int64(st, 3, c.start);
            sqlite3_bind_int64(st, 4, c.dur);
            sqlite3_bind_text(st, 5, c.called.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 6, c.co.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 7, "Hely", -1, SQLITE_STATIC);
            sqlite3_bind_double(st, 8, 12.5);
            sqlite3_bind_text(st, 9, "B1", -1, SQLITE_STATIC);
            // CALLID counts 1..100,000 over the rows of one iteration.
            sqlite3_bind_int64(st, 10, ++id);
            sqlite3_step(st);
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        gInsertSeconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        state.PauseTiming();
        sqlite3_close(db);
        state.ResumeTiming();
    }
    // Items are iterations × 100,000, so the report shows rows per second.
    state.SetItemsProcessed(state.iterations() * kCalls);
}

// Binds by the alternative the Value's storage holds: int64, double or string, and anything else
// as NULL. Text is bound SQLITE_STATIC and points into the Value, so the Value has to outlive the
// step; bareInsert's rows live in filed for the whole call.
void bindValue(sqlite3_stmt* st, int position, const klv::Value& v)
{
    const auto& s = v.storage();
    if (const auto* i = std::get_if<int64_t>(&s))
        sqlite3_bind_int64(st, position, *i);
    else if (const auto* d = std::get_if<double>(&s))
        sqlite3_bind_double(st, position, *d);
    else if (const auto* t = std::get_if<std::string>(&s))
        sqlite3_bind_text(st, position, t->data(), static_cast<int>(t->size()), SQLITE_STATIC);
    else
        sqlite3_bind_null(st, position);
}

using FiledRows = std::map<std::string, std::vector<std::vector<klv::Value>>>;

// The bare insert of the rows as the run files them: every column bound, one row per statement,
// into tables made by the same table check as the run's monthly tables. Returns its seconds.
double bareInsert(const FiledRows& filed, benchmark::State& state)
{
    const std::string cols = klv::layouts::columnList(klv::layouts::kCallRecord);
    std::string params;
    // Builds "?1, ?2, …, ?n" for the n columns of kCallRecord; three columns would give "?1, ?2,
    // ?3".
    for (size_t i = 1; i <= std::size(klv::layouts::kCallRecord); ++i)
        params += (i > 1 ? ", ?" : "?") + std::to_string(i);
    klv::testing::TempFolder dir;
    // One table is made by CHKDB_MUNKA for each table name the run filed into, before the
    // connection opens and outside the clocks.
    for (const auto& [table, rows] : filed)
        CHKDB_MUNKA(dir.path().c_str(), table.c_str(), true);
    // Opened as the table store opens its connections: one per thread, without SQLite's own
    // locking around every call.
    sqlite3* db = nullptr;
    sqlite3_open_v2((dir.path() + "kalvora.sqlite").c_str(), &db,
                    SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr, nullptr, nullptr);
    const double cpu0 = cpuNow();
    const auto t0 = std::chrono::steady_clock::now();
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (const auto& [table, rows] : filed) {
        sqlite3_stmt* st = nullptr;
        const std::string sql = "INSERT INTO " + klv::quoteIdent(table) + " (" + cols + ") VALUES (" + params + ")";
        sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
        for (const auto& row : rows) {
            for (size_t i = 0; i < row.size(); ++i)
                bindValue(st, static_cast<int>(i + 1), row[i]);
            // A failed step marks the benchmark as failed, but the loop goes on through the
            // remaining rows.
            if (sqlite3_step(st) != SQLITE_DONE)
                state.SkipWithError("the bare insert failed");
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    const double seconds = secondsSince(t0);
    gFiledInsertCpu.push_back(cpuNow() - cpu0);
    sqlite3_close(db);
    return seconds;
}

// Each round: a pricing run, then the bare insert of the rows it filed.
void BM_PricingBesideBareInsert(benchmark::State& state)
{
    // The tables are built once; each round resets only the monthly tables and the work table.
    Installation& inst = installation();
    for (auto _ : state) {
        // Timing stays paused for the whole round, so the benchmark's own figure means little; the
        // real figures are the steady-clock and CPU readings pushed into the globals.
        state.PauseTiming();
        inst.dropMonths();
        inst.fillWorkTable();
        // First round only: the peak is reset and VmRSS is read, so gPeakDuringKb reflects the
        // first pricing run alone.
        const bool first = gPricingSeconds.empty();
        if (first) {
            resetPeak();
            gRssBeforeKb = statusKb("VmRSS");
        }
        const double cpu0 = cpuNow();
        const auto t0 = std::chrono::steady_clock::now();
        if (!inst.price())
            state.SkipWithError("the pricing run failed");
        gPricingSeconds.push_back(secondsSince(t0));
        gPricingCpu.push_back(cpuNow() - cpu0);
        if (first)
            gPeakDuringKb = statusKb("VmHWM");
        // Reads back what the run filed, outside both clocks. The rows across every monthly table
        // must total 100,000.
        const FiledRows filed = inst.filedRows();
        size_t rows = 0;
        for (const auto& [table, tableRows] : filed)
            rows += tableRows.size();
        if (rows != static_cast<size_t>(kCalls))
            state.SkipWithError("the pricing run filed another number of calls");
        // Pushed in the same round as the pricing figures, so main divides the entries that share
        // an index.
        gFiledInsertSeconds.push_back(bareInsert(filed, state));
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
}

// The classification and charge of every call's number on its own (Kodkereso), over the tariff
// model as the run loads it: the part of the pricing that the code look-up takes.
void BM_Classification(benchmark::State& state)
{
    // Tariffs are loaded from the installation's shared store. The customer register stays empty
    // and the holidays are value-initialized.
    klv::calc::TariffData tariffs;
    klv::calc::CustomerRegister customers;
    {
        klv::Database shared(installation().shared());
        tariffs.load(shared);
    }
    klv::calc::HolidayDays holidays{};
    klv::calc::KodkeresoContext ctx;
    ctx.tariffs = &tariffs;
    ctx.customers = &customers;
    ctx.holidayYear = 2024;
    ctx.holidays = &holidays;
    std::vector<std::string> numbers;
    // Digits are extracted before the timed loop, so the loop times only Kodkereso.
    for (const Call& c : calls())
        numbers.push_back(klv::calc::DigitsOnly(c.called));
    double total = 0;
    for (auto _ : state) {
        // Each call gets a fresh CallState with prefix 061, maxTime 100000 and package 1 + i % 20,
        // e.g. call 25 uses package 6.
        for (size_t i = 0; i < numbers.size(); ++i) {
            const Call& c = calls()[i];
            klv::calc::CallState st;
            st.prefix = "061";
            st.maxTime = 100000;
            int64_t callId = 0;
            total += klv::calc::Kodkereso(ctx, numbers[i], c.start, c.dur, callId,
                                          1 + static_cast<int64_t>(i % kPackages), c.date, "", 0, st);
        }
    }
    // The summed charges keep the Kodkereso calls from being optimized away.
    benchmark::DoNotOptimize(total);
    state.SetItemsProcessed(state.iterations() * kCalls);
}
// Benchmarks run in the order they are registered, so without a filter this one builds the shared
// installation first.
BENCHMARK(BM_Classification)->Unit(benchmark::kMillisecond);

// Five rounds each; main pairs the pricing rounds with their bare inserts by index.
BENCHMARK(BM_PricingBesideBareInsert)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LiteralInsert)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    klv::setUnattended(true);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // The summary prints only when pricing rounds ran, e.g. not under a filter that selects only
    // BM_Classification.
    if (!gPricingSeconds.empty()) {
        // Each round's pricing run against the bare insert of the same round.
        std::vector<double> ratios;
        for (size_t i = 0; i < gPricingSeconds.size(); ++i) {
            // A pricing run of 2.0 s beside a bare insert of 0.5 s gives a ratio of 4.00.
            ratios.push_back(gPricingSeconds[i] / gFiledInsertSeconds[i]);
            std::printf("round %zu: pricing run %.3f s, bare insert of the rows as filed %.3f s, ratio %.2f\n", i + 1,
                        gPricingSeconds[i], gFiledInsertSeconds[i], ratios.back());
        }
        const double pricingMin = best(gPricingSeconds), pricingMedian = median(gPricingSeconds);
        const double bareMin = best(gFiledInsertSeconds), bareMedian = median(gFiledInsertSeconds);
        // The rate comes from the best round: 100,000 calls in 2.5 s print 40000 calls/s.
        std::printf("\npricing run: %.0f calls/s; min %.3f s median %.3f s (%zu rounds)\n", kCalls / pricingMin,
                    pricingMin, pricingMedian, gPricingSeconds.size());
        std::printf("bare insert of the rows as filed (every column bound): %.0f rows/s; min %.3f s median %.3f s\n",
                    kCalls / bareMin, bareMin, bareMedian);
        std::printf("pricing run / bare insert: %.2f (mins), %.2f (medians), rounds' ratios min %.2f median %.2f\n",
                    pricingMin / bareMin, pricingMedian / bareMedian, best(ratios), median(ratios));
        std::vector<double> cpuRatios;
        // The CPU ratios pair the rounds the same way, using process CPU time, which counts every
        // thread's share.
        for (size_t i = 0; i < gPricingCpu.size(); ++i)
            cpuRatios.push_back(gPricingCpu[i] / gFiledInsertCpu[i]);
        std::printf("CPU time: pricing run min %.3f s median %.3f s, bare insert min %.3f s median %.3f s; rounds' "
                    "ratios min %.2f median %.2f\n",
                    best(gPricingCpu), median(gPricingCpu), best(gFiledInsertCpu), median(gFiledInsertCpu),
                    best(cpuRatios), median(cpuRatios));
        // This line appears only if BM_LiteralInsert ran, and it compares against its min and
        // median.
        if (!gInsertSeconds.empty())
            std::printf("literal-constant insert (10 columns bound): min %.3f s median %.3f s; pricing run / it: %.2f "
                        "(mins), %.2f (medians)\n",
                        best(gInsertSeconds), median(gInsertSeconds), pricingMin / best(gInsertSeconds),
                        pricingMedian / median(gInsertSeconds));
        std::printf("resident memory: %ld kB before the first pricing run, peak %ld kB during it\n", gRssBeforeKb,
                    gPeakDuringKb);
    }
    benchmark::Shutdown();
    return 0;
}
