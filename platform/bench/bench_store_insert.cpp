// 1,000,000 call records of the 24-column layout inserted in one transaction: through the table
// store (named and positional binding) beside the bare SQLite API, into the same layout.

#include "platform/store/database.h"
#include "testsupport/tempfolder.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

// Rows per run; each benchmark multiplies it by its iterations for the items-per-second figure.
constexpr int kRows = 1'000'000;

// The table name is quoted because it holds a dot; all three benchmarks create this table in a
// fresh folder.
const char* kCreate =
    "CREATE TABLE \"TO240300.dbf\" (EXT CHAR(12), DDATE DATE, START DECIMAL(6), DUR DECIMAL(6), CALLED CHAR(16), "
    "CO CHAR(12), IMP DECIMAL(6), TRF CHAR(12), PIN CHAR(12), ACC CHAR(12), AREA CHAR(16), OFFICIAL CHAR(1), "
    "N_VAL DECIMAL(20,4), EXTCLASS CHAR(6), OUT CHAR(1), NOD CHAR(2), DK CHAR(4), DT BOOLEAN, IN_ BOOLEAN, "
    "RING DECIMAL(6), DIJCSOP DECIMAL(6), ZONA CHAR(1), K_DIJ DECIMAL(20,4), CALLID DECIMAL(11))";

// SQLite numbers named parameters in order of appearance, so :EXT is 1 and :CALLID is 24, the
// indices the positional runs bind.
const char* kInsert =
    "INSERT INTO \"TO240300.dbf\" (EXT, DDATE, START, DUR, CALLED, CO, IMP, TRF, PIN, ACC, AREA, OFFICIAL, N_VAL, "
    "EXTCLASS, OUT, NOD, DK, DT, IN_, RING, DIJCSOP, ZONA, K_DIJ, CALLID) VALUES (:EXT, :DDATE, :START, :DUR, "
    ":CALLED, :CO, :IMP, :TRF, :PIN, :ACC, :AREA, :OFFICIAL, :N_VAL, :EXTCLASS, :OUT, :NOD, :DK, :DT, :IN_, :RING, "
    ":DIJCSOP, :ZONA, :K_DIJ, :CALLID)";

// The names without the colon, in kInsert's order, handed as they stand to the store's bind by
// name.
const char* kNames[24] = {"EXT", "DDATE", "START", "DUR",      "CALLED",  "CO",       "IMP",   "TRF",
                          "PIN", "ACC",   "AREA",  "OFFICIAL", "N_VAL",   "EXTCLASS", "OUT",   "NOD",
                          "DK",  "DT",    "IN_",   "RING",     "DIJCSOP", "ZONA",     "K_DIJ", "CALLID"};

// One generated row: text columns as strings, whole-number columns as int64_t, the two amounts as
// double, the two flags as bool.
struct Call {
    std::string ext, ddate, called, co, trf, pin, acc, area, official, extclass, out, nod, dk, zona;
    int64_t start, dur, imp, ring, dijcsop, callid;
    double nval, kdij;
    bool dt, in;
};

const std::vector<Call>& calls()
{
    // Built once on the first call and shared by all three benchmarks, so generation stays outside
    // every timed loop.
    static const std::vector<Call> data = [] {
        // A fixed seed makes each run generate the same rows, so the three benchmarks insert
        // identical data.
        std::mt19937 rng(42);
        std::vector<Call> v;
        v.reserve(kRows);
        const char* areas[] = {"Budapest", "Mobil", "Győr", "Nemzetközi", "Szeged"};
        for (int i = 0; i < kRows; ++i) {
            Call c;
            c.ext = std::to_string(100 + rng() % 900);
            c.ddate = klv::Date{2024, 3, 1 + static_cast<int>(rng() % 31)}.toIso();
            c.start = rng() % 86400;
            c.dur = rng() % 3600;
            c.called = "06" + std::to_string(200000000 + rng() % 700000000);
            c.co = "01000" + std::to_string(10 + rng() % 80);
            c.imp = rng() % 50;
            // trf is empty on 16 rows of every 17, pin on 4 of every 5 and acc on all, so the
            // empty-text path is exercised often.
            c.trf = i % 17 == 0 ? "T" : "";
            c.pin = i % 5 == 0 ? std::to_string(1000 + rng() % 9000) : "";
            c.acc = "";
            c.area = areas[rng() % 5];
            c.official = i % 3 == 0 ? "M" : "H";
            // rng() % 100000 / 100.0 gives 0.00 to 999.99, an amount with two decimals.
            c.nval = static_cast<double>(rng() % 100000) / 100.0;
            c.extclass = "CS" + std::to_string(rng() % 100);
            c.out = "O";
            c.nod = "01";
            c.dk = "B" + std::to_string(rng() % 100);
            c.dt = false;
            c.in = false;
            c.ring = rng() % 30;
            c.dijcsop = rng() % 10;
            c.zona = std::to_string(rng() % 10);
            c.kdij = static_cast<double>(rng() % 1000) / 100.0;
            c.callid = i + 1;
            v.push_back(std::move(c));
        }
        return v;
    }();
    return data;
}

// Binds the 24 fields by 1-based index in kInsert's order; strings go through bindText, numbers
// and flags through bind.
void bindCallByPosition(klv::Statement& st, const Call& c)
{
    st.bindText(1, c.ext).bindText(2, c.ddate).bind(3, c.start).bind(4, c.dur).bindText(5, c.called).bindText(6, c.co);
    st.bind(7, c.imp).bindText(8, c.trf).bindText(9, c.pin).bindText(10, c.acc).bindText(11, c.area);
    st.bindText(12, c.official).bind(13, c.nval).bindText(14, c.extclass).bindText(15, c.out).bindText(16, c.nod);
    st.bindText(17, c.dk).bind(18, c.dt).bind(19, c.in).bind(20, c.ring).bind(21, c.dijcsop).bindText(22, c.zona);
    st.bind(23, c.kdij).bind(24, c.callid);
}

void BM_StoreNamed(benchmark::State& state)
{
    const auto& data = calls();
    for (auto _ : state) {
        // Folder, database and table are made with the clock paused, so setup stays out of the
        // timed span.
        state.PauseTiming();
        klv::testing::TempFolder dir;
        klv::Database db(dir.path());
        db.exec(kCreate);
        state.ResumeTiming();
        // One transaction and one prepared statement serve all rows; the commit comes once after
        // the last insert.
        klv::Transaction tx(db);
        auto st = db.prepare(kInsert);
        for (const Call& c : data) {
            // The same row bound by parameter name instead of index; the gap to BM_StorePositional
            // measures binding by name.
            st.bind(kNames[0], c.ext).bind(kNames[1], c.ddate).bind(kNames[2], c.start).bind(kNames[3], c.dur);
            st.bind(kNames[4], c.called).bind(kNames[5], c.co).bind(kNames[6], c.imp).bind(kNames[7], c.trf);
            st.bind(kNames[8], c.pin).bind(kNames[9], c.acc).bind(kNames[10], c.area).bind(kNames[11], c.official);
            st.bind(kNames[12], c.nval).bind(kNames[13], c.extclass).bind(kNames[14], c.out).bind(kNames[15], c.nod);
            st.bind(kNames[16], c.dk).bind(kNames[17], c.dt).bind(kNames[18], c.in).bind(kNames[19], c.ring);
            st.bind(kNames[20], c.dijcsop).bind(kNames[21], c.zona).bind(kNames[22], c.kdij).bind(kNames[23], c.callid);
            // Every one of the 24 slots is rebound before each run, so no value of the previous
            // row carries over.
            st.run();
        }
        tx.commit();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_StorePositional(benchmark::State& state)
{
    const auto& data = calls();
    for (auto _ : state) {
        state.PauseTiming();
        klv::testing::TempFolder dir;
        klv::Database db(dir.path());
        db.exec(kCreate);
        state.ResumeTiming();
        klv::Transaction tx(db);
        auto st = db.prepare(kInsert);
        for (const Call& c : data) {
            bindCallByPosition(st, c);
            st.run();
        }
        tx.commit();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

// SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so v need not outlive the bind.
void bindText(sqlite3_stmt* s, int i, const std::string& v)
{
    // The bare path a careful caller writes: blanks already absent, empty as NULL.
    if (v.empty())
        sqlite3_bind_null(s, i);
    else
        sqlite3_bind_text(s, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
}

void BM_BareSqlite(benchmark::State& state)
{
    const auto& data = calls();
    for (auto _ : state) {
        state.PauseTiming();
        klv::testing::TempFolder dir;
        sqlite3* db = nullptr;
        sqlite3_open_v2((dir.path() + "kalvora.sqlite").c_str(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
        // The bare connection sets WAL journaling with NORMAL sync itself before the table is
        // created.
        sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr, nullptr, nullptr);
        sqlite3_exec(db, kCreate, nullptr, nullptr, nullptr);
        state.ResumeTiming();
        // BEGIN IMMEDIATE takes the write lock at once and keeps the whole batch in one
        // transaction, matching the store runs.
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db, kInsert, -1, &s, nullptr);
        for (const Call& c : data) {
            bindText(s, 1, c.ext);
            bindText(s, 2, c.ddate);
            sqlite3_bind_int64(s, 3, c.start);
            sqlite3_bind_int64(s, 4, c.dur);
            bindText(s, 5, c.called);
            bindText(s, 6, c.co);
            sqlite3_bind_int64(s, 7, c.imp);
            bindText(s, 8, c.trf);
            bindText(s, 9, c.pin);
            bindText(s, 10, c.acc);
            bindText(s, 11, c.area);
            bindText(s, 12, c.official);
            sqlite3_bind_double(s, 13, c.nval);
            bindText(s, 14, c.extclass);
            bindText(s, 15, c.out);
            bindText(s, 16, c.nod);
            bindText(s, 17, c.dk);
            // The bool converts to 0 or 1 for the BOOLEAN columns.
            sqlite3_bind_int(s, 18, c.dt);
            sqlite3_bind_int(s, 19, c.in);
            sqlite3_bind_int64(s, 20, c.ring);
            sqlite3_bind_int64(s, 21, c.dijcsop);
            bindText(s, 22, c.zona);
            sqlite3_bind_double(s, 23, c.kdij);
            sqlite3_bind_int64(s, 24, c.callid);
            // A failed step marks the benchmark as failed with SQLite's message; the loop still
            // goes on through the rest of the rows.
            if (sqlite3_step(s) != SQLITE_DONE)
                state.SkipWithError(sqlite3_errmsg(db));
            // Reset readies the statement for the next row; earlier binds stay until they are
            // rebound.
            sqlite3_reset(s);
        }
        sqlite3_finalize(s);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        // Closing the connection is kept out of the timed span.
        state.PauseTiming();
        sqlite3_close(db);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

}  // namespace

// Three iterations each, in milliseconds; every iteration inserts all rows into a new database.
BENCHMARK(BM_BareSqlite)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_StorePositional)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_StoreNamed)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
