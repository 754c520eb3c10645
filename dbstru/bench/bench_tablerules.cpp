// What the rules of the master tables cost a writer, written as an outside tool writes (plain SQL
// through the SQLite library): one write of a cost centre beside 1,000 and 100,000 others (a name
// another centre has in capitals, refused; a name of its own, taken), 1,000 new cost centres in one
// transaction, and what a connection pays to read the stores' schema (its size printed, the open
// and first query of a site store timed). Each write is undone, so every round sees the same table.

#include "dbstru/klvdbstru.h"
#include "platform/store/database.h"
#include "testsupport/tempfolder.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <stdexcept>
#include <string>

namespace {

struct Site {
    klv::testing::TempFolder tmp;
    std::string shared = tmp.sub("_data");
    std::string site = tmp.sub("_data/SITE1");
    Site()
    {
        const char* C = shared.c_str();
        for (auto check : {CHKDB_SYSDBF, CHKDB_FILTER, CHKDB_SZOLGDB, CHKDB_KODOKDB, CHKDB_HELYNEVDB, CHKDB_CSOMDB,
                           CHKDB_IMPTAB, CHKDB_DIJCSOP, CHKDB_ZONEV, CHKDB_PRIMER})
            check(C);
        const char* S = site.c_str();
        for (auto check : {CHKDB_MELLEK, CHKDB_PIN, CHKDB_ACCOUNT, CHKDB_UGYFEL, CHKDB_TELSZCSOP, CHKDB_DISCNT})
            check(S);
        CHKDB_CSOPORT(S, "Központ", 1);
        CHKDB_COGRP(S, "Központ", "061", 1);
    }
};

class Raw {
public:
    explicit Raw(const std::string& folder)
    {
        if (sqlite3_open((folder + "kalvora.sqlite").c_str(), &db_) != SQLITE_OK)
            throw std::runtime_error("cannot open the store");
        sqlite3_busy_timeout(db_, 5000);
    }
    ~Raw() { sqlite3_close(db_); }
    Raw(const Raw&) = delete;
    Raw& operator=(const Raw&) = delete;
    void exec(const std::string& sql)
    {
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db_));
    }
    // Whether the statement went through.
    bool tried(const std::string& sql)
    {
        return sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    int64_t count(const std::string& sql)
    {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr);
        const int64_t n = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
        sqlite3_finalize(st);
        return n;
    }

private:
    sqlite3* db_ = nullptr;
};

std::string centreName(int64_t i) { return "Költséghely " + std::to_string(i); }

void insertCentres(Raw& db, int64_t rows)
{
    for (int64_t i = 0; i < rows; ++i)
        db.exec("INSERT INTO \"CSOPORT.DBF\" (\"Kod\", \"Nev\") VALUES ('K" + std::to_string(i) + "', '" + centreName(i)
                + "')");
}

// The rows laid without the rules, which the table's check then makes again: a build whose rules
// cost a scan of the table a write would take hours to lay 100,000 rows one by one.
void fillCentres(Site& s, Raw& db, int64_t rows)
{
    db.exec("BEGIN");
    for (const char* event : {"insert", "update", "delete"})
        db.exec(std::string("DROP TRIGGER IF EXISTS \"rules of csoport.dbf on ") + event + "\"");
    insertCentres(db, rows);
    db.exec("COMMIT");
    CHKDB_CSOPORT(s.site.c_str(), "Központ", 1);
}

// One write beside `rows` cost centres, undone after each round (within one transaction, so that
// no round waits for the disk).
void oneWrite(benchmark::State& state, const std::string& name)
{
    Site s;
    Raw db(s.site);
    fillCentres(s, db, state.range(0));
    const std::string insert = "INSERT INTO \"CSOPORT.DBF\" (\"Kod\", \"Nev\") VALUES ('UJ', '" + name + "')";
    int64_t taken = 0;
    db.exec("BEGIN");
    for (auto _ : state) {
        db.exec("SAVEPOINT w");
        taken += db.tried(insert) ? 1 : 0;
        db.exec("ROLLBACK TO w");
        db.exec("RELEASE w");
    }
    db.exec("ROLLBACK");
    state.counters["taken"] = static_cast<double>(taken) / static_cast<double>(state.iterations());
}

// The name of the centre in the middle of the table.
void BM_NameOfAnotherInCapitals(benchmark::State& state)
{
    oneWrite(state, "KÖLTSÉGHELY " + std::to_string(state.range(0) / 2));
}
BENCHMARK(BM_NameOfAnotherInCapitals)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_NameOfItsOwn(benchmark::State& state) { oneWrite(state, "Új költséghely"); }
BENCHMARK(BM_NameOfItsOwn)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// 1,000 new cost centres in one transaction, rolled back.
void BM_CostCentresInOneTransaction(benchmark::State& state)
{
    Site s;
    Raw db(s.site);
    for (auto _ : state) {
        db.exec("BEGIN");
        insertCentres(db, 1000);
        db.exec("ROLLBACK");
    }
}
BENCHMARK(BM_CostCentresInOneTransaction)->Unit(benchmark::kMillisecond)->Iterations(5);

// A program's new connection to a site store and its first query, which reads the schema.
void BM_OpenAndFirstQuery(benchmark::State& state)
{
    Site s;
    for (auto _ : state) {
        klv::Database db(s.site);
        klv::Statement st = db.prepare("SELECT count(*) FROM \"mellek.dbf\"");
        benchmark::DoNotOptimize(st.next());
    }
}
BENCHMARK(BM_OpenAndFirstQuery)->Unit(benchmark::kMicrosecond);

void printSchemaSizes()
{
    Site s;
    for (const auto& [what, folder] : {std::pair{"site store", s.site}, std::pair{"shared store", s.shared}}) {
        Raw db(folder);
        std::printf("%-12s schema: %lld bytes of SQL, %lld triggers, %lld tables\n", what,
                    static_cast<long long>(db.count("SELECT sum(length(sql)) FROM sqlite_schema")),
                    static_cast<long long>(db.count("SELECT count(*) FROM sqlite_schema WHERE type = 'trigger'")),
                    static_cast<long long>(db.count("SELECT count(*) FROM sqlite_schema WHERE type = 'table'")));
    }
}

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    printSchemaSizes();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
