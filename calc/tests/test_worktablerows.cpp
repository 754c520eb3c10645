// A work table's rows reach the pricing in SQLite's order of date, start and rowid with the
// values the table holds, whether they were sorted in memory or, past the memory limit or with
// dates and starts of other kinds, by SQLite; and whether they were read as a whole or in parts
// side by side.

#include "calc/workrow.h"
#include "dbstru/layouts.h"
#include "platform/store/database.h"
#include "testsupport/tempfolder.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string describe(const klv::calc::WorkRow& r)
{
    return r.ext + "|" + r.dateText + "|" + (r.date ? r.date->toIso() : "-") + "|" + std::to_string(r.start) + "|"
        + std::to_string(r.duration) + "|" + r.called + "|" + r.co + "|" + std::to_string(r.pulses) + "|" + r.trf + "|"
        + r.pin + "|" + r.acc + "|" + r.official + "|" + std::to_string(r.netValue) + "|" + r.extClass + "|" + r.out
        + "|" + r.nod + "|" + std::to_string(r.data) + std::to_string(r.incoming) + "|" + std::to_string(r.ring);
}

class WorkTableRowsTest : public ::testing::Test {
protected:
    WorkTableRowsTest() : db(dir.path())
    {
        db.exec(klv::layouts::createTableSql("munka.dbf", klv::layouts::kCallRecord));
    }

    // Rows in no order, many of the same moment; ACC tells them apart.
    void fill(int rows)
    {
        std::mt19937 rng(11);
        klv::Transaction tx(db);
        auto ins = db.prepare("INSERT INTO \"munka.dbf\" (EXT, DDATE, START, DUR, CALLED, CO, IMP, PIN, ACC, OFFICIAL, "
                              "N_VAL, EXTCLASS, NOD, DT, IN_, RING) VALUES (:ext, :d, :s, :dur, :called, :co, :imp, "
                              ":pin, :acc, :off, :nval, :cls, :nod, :dt, :in, :ring)");
        for (int i = 0; i < rows; ++i)
            ins.bind("ext", i % 7 == 0 ? std::string() : std::to_string(100 + rng() % 50))
                .bind("d", klv::Date{2024, 2 + static_cast<int>(rng() % 2), 1 + static_cast<int>(rng() % 28)})
                .bind("s", static_cast<int64_t>(rng() % 40) * 1800)
                .bind("dur", static_cast<int64_t>(rng() % 900))
                .bind("called", i % 5 == 0 ? "  06ŐŰ 1234" : "06" + std::to_string(rng()))
                .bind("co", "0100000000" + std::to_string(rng() % 20))
                .bind("imp", static_cast<int64_t>(rng() % 9) - 4)
                .bind("pin", i % 3 == 0 ? "  " : "4711")
                .bind("acc", "a" + std::to_string(i))
                .bind("off", i % 2 ? "H" : "I")
                .bind("nval", static_cast<double>(rng() % 10000) / 7.0)
                .bind("cls", "K" + std::to_string(rng() % 3))
                .bind("nod", "01")
                .bind("dt", i % 11 == 0)
                .bind("in", i % 4 == 0)
                .bind("ring", static_cast<int64_t>(rng() % 30) - 10)
                .run();
        tx.commit();
    }

    std::vector<std::string> read(size_t memoryLimit, bool inMemory, int64_t partRows = 25000, int* parts = nullptr)
    {
        klv::calc::WorkTableRows rows(db, "munka.dbf", memoryLimit, partRows);
        const int64_t counted = rows.count();
        std::vector<std::string> out;
        while (const klv::calc::WorkRow* r = rows.next())
            out.push_back(describe(*r));
        EXPECT_EQ(rows.sortedInMemory(), inMemory);
        EXPECT_EQ(counted, static_cast<int64_t>(out.size()));
        EXPECT_EQ(rows.next(), nullptr) << "the end stays the end";
        if (parts)
            *parts = rows.partsRead();
        return out;
    }

    // The marks of the rows in SQLite's own order.
    std::vector<std::string> sqliteOrder()
    {
        std::vector<std::string> out;
        auto st = db.prepare("SELECT ACC FROM \"munka.dbf\" ORDER BY DDATE, START, rowid");
        while (st.next())
            out.push_back(st.field(0).text());
        return out;
    }

    static std::vector<std::string> marks(const std::vector<std::string>& rows)
    {
        std::vector<std::string> out;
        for (const std::string& r : rows) {
            size_t at = 0;
            for (int bar = 0; bar < 10; ++bar)
                at = r.find('|', at) + 1;
            out.push_back(r.substr(at, r.find('|', at) - at));
        }
        return out;
    }

    klv::testing::TempFolder dir;
    klv::Database db;
};

TEST_F(WorkTableRowsTest, MemoryAndSqliteGiveTheSameRowsInTheSameOrder)
{
    struct Case {
        const char* name;
        int rows;
        const char* odd;  // a row of another kind, added last
        size_t limit;
        bool inMemory;
    };
    const Case cases[] = {
        {"in memory", 300, nullptr, size_t{32} << 20, true},
        // Over a megabyte of rows: several chunks.
        {"chunks", 20000, nullptr, size_t{32} << 20, true},
        {"past the limit", 300, nullptr, 4096, false},
        {"a date without a date", 300, "NULL, 500", size_t{32} << 20, false},
        {"a date as a day number", 300, "45352, 500", size_t{32} << 20, false},
        {"a start as a text", 300, "'2024-03-04', 'x'", size_t{32} << 20, false},
        {"a start with a fraction", 300, "'2024-03-04', 1800.5", size_t{32} << 20, false},
        {"a long text date", 300, "'2024-03-04 and some more', 0", size_t{32} << 20, false},
        {"a short text date", 300, "'2024-03', 0", size_t{32} << 20, true},
        {"a date of other letters", 300, "'2024-Ő3-01', 0", size_t{32} << 20, true},
        {"a date with an hour after it", 300, "'2024-03-04 10', 0", size_t{32} << 20, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db.exec("DELETE FROM \"munka.dbf\"");
        fill(c.rows);
        if (c.odd)
            db.exec(std::string("INSERT INTO \"munka.dbf\" (ACC, DDATE, START) VALUES ('odd', ") + c.odd + ")");
        const std::vector<std::string> got = read(c.limit, c.inMemory);
        ASSERT_EQ(got.size(), static_cast<size_t>(c.rows + (c.odd ? 1 : 0)));
        EXPECT_EQ(marks(got), sqliteOrder());
        if (c.inMemory) {
            EXPECT_EQ(got, read(0, false)) << "the same values as SQLite's sorting gives";
        }
    }
}

}  // namespace

TEST_F(WorkTableRowsTest, PartsReadSideBySideGiveTheSameRowsAsAWhole)
{
    // Gaps in the rowids and rows of one moment across the parts' borders.
    fill(6000);
    db.exec("DELETE FROM \"munka.dbf\" WHERE rowid % 13 = 0 OR rowid BETWEEN 2000 AND 2600");
    const std::vector<std::string> whole = read(size_t{32} << 20, true);
    ASSERT_EQ(marks(whole), sqliteOrder());

    // Parts are read side by side only where this process may use more than one core.
    cpu_set_t set;
    CPU_ZERO(&set);
    ASSERT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
    const bool cores = CPU_COUNT(&set) > 1;
    int parts = 0;
    EXPECT_EQ(read(size_t{32} << 20, true, 1000, &parts), whole);
    EXPECT_EQ(parts > 1, cores);
    // Parts past the memory limit leave the whole to SQLite.
    EXPECT_EQ(read(64 * 1024, false, 1000, &parts), whole);

    // Rows that nearly all lie in the span of one part are kept as long as all of them fit.
    db.exec("INSERT INTO \"munka.dbf\" (rowid, ACC, DDATE, START) VALUES (1000000, 'far', '2024-02-01', 0)");
    const std::vector<std::string> uneven = read(size_t{4} << 20, true, 1000, &parts);
    EXPECT_EQ(marks(uneven), sqliteOrder());
    EXPECT_EQ(parts > 1, cores);
    const std::vector<std::string> withFar = read(size_t{32} << 20, true);

    // What the caller wrote in its open transaction is seen by its own connection only.
    klv::Transaction tx(db);
    db.exec("INSERT INTO \"munka.dbf\" (ACC, DDATE, START) VALUES ('new', '2024-02-01', 0)");
    const std::vector<std::string> inTx = read(size_t{32} << 20, true, 1000, &parts);
    EXPECT_EQ(parts, 1);
    EXPECT_EQ(inTx.size(), withFar.size() + 1);
    EXPECT_EQ(marks(inTx), sqliteOrder());
}

TEST_F(WorkTableRowsTest, ACallerThatStopsEarlyLeavesNothingRunning)
{
    fill(20000);
    // Gone while its readers read, before the first row, and at rows on.
    for (int taken : {-1, 0, 1, 700, 5000}) {
        SCOPED_TRACE(taken);
        klv::calc::WorkTableRows rows(db, "munka.dbf", size_t{32} << 20, 1000);
        rows.readAhead();
        if (taken < 0)
            continue;
        EXPECT_EQ(rows.count(), 20000);
        for (int i = 0; i < taken; ++i)
            ASSERT_NE(rows.next(), nullptr);
    }
}
