// Duplicate removal in a monthly call table: only the calls just filed that repeat a call in all
// six fields go; the index finds the candidates, the rule decides.

#include "calc/killdups.h"
#include "dbstru/dupindex.h"
#include "dbstru/layouts.h"
#include "platform/store/database.h"
#include "testsupport/tablerows.h"
#include "testsupport/tempfolder.h"

#include <gmock/gmock.h>

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

class Month {
public:
    Month() : db_(dir_.path())
    {
        db_.exec(klv::layouts::createTableSql("TO240300.dbf", klv::layouts::kCallRecord));
        klv::calc::EnsureDupIndex(db_, "TO240300.dbf");
    }
    klv::Database& db() { return db_; }
    void add(const std::string& values)
    {
        db_.exec("INSERT INTO \"TO240300.dbf\" (EXT, DDATE, START, DUR, CALLED, CO) VALUES " + values);
    }
    int64_t mark() { return klv::calc::DupMark(db_, "", "TO240300.dbf"); }
    int64_t killDups(int64_t mark) { return klv::calc::KillDups(db_, "", "TO240300.dbf", mark); }
    klv::testing::Rows read(const std::string& sql) { return klv::testing::rows(dir_.path(), sql); }

private:
    klv::testing::TempFolder dir_;
    klv::Database db_;
};

}  // namespace

TEST(KillDups, OnlyTheNewCallsThatRepeatACallAreRemoved)
{
    Month month;
    auto& db = month.db();
    // Filed before: a pair that repeats itself (filed with the removal off) stays as it is.
    month.add("('1', '2024-03-01', 5, NULL, '1', NULL), ('2', '2024-03-01', 5, NULL, '1', '7'), "
              "('2', '2024-03-01', 5, NULL, '1', '7')");
    const int64_t mark = month.mark();
    EXPECT_EQ(mark, 3);
    // New: a repeat of a filed call (an empty trunk port equals an empty one), a call filed
    // twice in this run, calls differing in one field only.
    month.add("('3', '2024-03-01', 5, NULL, '1', NULL), ('1', '2024-03-01', 5, NULL, '1', NULL), "
              "('3', '2024-03-01', 5, NULL, '1', NULL), ('1', '2024-03-02', 5, NULL, '1', NULL), "
              "('1', '2024-03-01', 6, NULL, '1', NULL), ('2', '2024-03-01', 5, NULL, '1', '8')");
    auto content = [&] { return month.read("SELECT rowid, EXT FROM \"TO240300.dbf\" ORDER BY rowid"); };

    // A failure leaves the month as it was.
    db.exec("CREATE TRIGGER fail BEFORE DELETE ON \"TO240300.dbf\" WHEN OLD.rowid = 6 "
            "BEGIN SELECT RAISE(ABORT, 'disk is full'); END");
    EXPECT_THROW(month.killDups(mark), klv::DbError);
    EXPECT_EQ(content().size(), 9u);

    db.exec("DROP TRIGGER fail");
    EXPECT_EQ(month.killDups(mark), 2);
    EXPECT_THAT(content(),
                ElementsAre(ElementsAre("1", "1"), ElementsAre("2", "2"), ElementsAre("3", "2"), ElementsAre("4", "3"),
                            ElementsAre("7", "1"), ElementsAre("8", "1"), ElementsAre("9", "2")));
    // The look-up goes through the index, not through the whole month.
    const auto plan =
        month.read("EXPLAIN QUERY PLAN SELECT 1 FROM \"TO240300.dbf\" AS o WHERE " + klv::layouts::dupMoment("o")
                   + " IS (CAST(substr('2024-03-01', 9, 2) AS INTEGER) "
                     "* 86400 + 5) AND o.EXT IS '1' AND o.rowid < 9");
    ASSERT_FALSE(plan.empty());
    EXPECT_THAT(plan[0].back(), HasSubstr("USING INDEX to240300.dbf$dupkey (<expr>=? AND EXT=?"));
}

// The index holds the day of the month, the second and the extension only: calls that share
// those and differ in any other field of the rule are different calls.
TEST(KillDups, CallsSharingTheIndexKeyAreComparedOnEveryField)
{
    Month month;
    month.add("('1', '2024-03-01', 5, 60, '0612345', '7'), ('1', '2024-03-02', 5, 60, '0612345', '7'), "
              "(NULL, NULL, NULL, NULL, NULL, NULL)");
    const int64_t mark = month.mark();
    struct Case {
        const char* what;
        const char* values;
        bool repeats;
    };
    const Case cases[] = {
        {"the same call", "('1', '2024-03-01', 5, 60, '0612345', '7')", true},
        {"an empty call again", "(NULL, NULL, NULL, NULL, NULL, NULL)", true},
        {"another duration", "('1', '2024-03-01', 5, 61, '0612345', '7')", false},
        {"another called number", "('1', '2024-03-01', 5, 60, '0612346', '7')", false},
        {"another trunk port", "('1', '2024-03-01', 5, 60, '0612345', '8')", false},
        {"no trunk port", "('1', '2024-03-01', 5, 60, '0612345', NULL)", false},
        {"the same day of another month", "('1', '2024-04-01', 5, 60, '0612345', '7')", false},
        {"a start past midnight: the next day's second", "('1', '2024-03-01', 86405, 60, '0612345', '7')", false},
        {"no date", "('1', NULL, 5, 60, '0612345', '7')", false},
    };
    for (const Case& c : cases)
        month.add(c.values);
    int64_t repeats = 0;
    for (const Case& c : cases)
        repeats += c.repeats;
    EXPECT_EQ(month.killDups(mark), repeats);
    int64_t row = mark;
    for (const Case& c : cases) {
        ++row;
        EXPECT_EQ(month.read("SELECT 1 FROM \"TO240300.dbf\" WHERE rowid = " + std::to_string(row)).empty(), c.repeats)
            << c.what;
    }
}

// A month whose index an earlier version made gets the current one when duplicates are next
// removed from it.
TEST(KillDups, TheIndexOfEarlierVersionsIsReplaced)
{
    Month month;
    auto& db = month.db();
    db.dropIndex("TO240300.dbf", klv::layouts::kDupIndex);
    db.createIndex("TO240300.dbf", klv::layouts::kOldDupIndex, {"DDATE", "START", "EXT", "DUR", "CALLED", "CO"});
    klv::calc::EnsureDupIndex(db, "TO240300.dbf");
    const auto indexes = db.indexes("TO240300.dbf");
    ASSERT_EQ(indexes.size(), 1u);
    EXPECT_EQ(indexes[0].name, klv::layouts::kDupIndex);
}

// Before calls are filed into a full month, the page cache of the month's database grows to hold
// its duplicate index, up to a bound; an empty month, and the other databases of the connection,
// keep theirs.
TEST(KillDups, TheMarkFitsTheCacheOfTheMonthsDatabaseToItsIndex)
{
    struct Case {
        int64_t lastCall;
        int64_t cacheKb;
    };
    for (const Case c : {Case{0, 2000}, Case{1'000'000, 31'250}, Case{100'000'000, 65'536}}) {
        klv::testing::TempFolder site, dat;
        {
            klv::Database month(dat.path());
            month.exec(klv::layouts::createTableSql("TO240300.dbf", klv::layouts::kCallRecord));
            if (c.lastCall > 0)
                month.execute("INSERT INTO \"TO240300.dbf\" (rowid, EXT) VALUES (:n, '1')", {{"n", c.lastCall}});
        }
        klv::Database db(site.path());
        db.attach(dat.path(), "dat");
        EXPECT_EQ(klv::calc::DupMark(db, "dat", "TO240300.dbf"), c.lastCall);
        auto cache = [&](const std::string& schema) {
            klv::Statement st = db.prepare("PRAGMA " + schema + ".cache_size");
            return st.next() ? st.field(0).integer(0) : 0;
        };
        EXPECT_EQ(cache("dat"), -c.cacheKb) << c.lastCall;
        EXPECT_EQ(cache("main"), -2000);
    }
}
