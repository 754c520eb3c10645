// Relocation of collected calls: each call's EXTCLASS set from the structure in the collected
// tables and the monthly tables of the range, in one transaction.

#include "deptfixture.h"

#include "plugins/dept/core/relocation.h"

#include "common/monthtablename.h"

#include <gmock/gmock.h>

using namespace klv::dept;
using klv::Date;
using ::testing::ElementsAre;

namespace {

// Fixture that seeds the structure and call tables of one site folder and one data folder; every
// call starts with EXTCLASS 'OLD', so a test sees exactly which rows relocation rewrote.
class RelocationTest : public depttest::DeptFixture {
protected:
    // siteDb reaches the structure tables and the collected tables gyujto.dbf and gyujti.dbf;
    // datDb reaches the monthly tables, which these tests name with a "DAT/" prefix.
    klv::Database siteDb{site};
    klv::Database datDb{dat};

    RelocationTest()
    {
        // Extension 100 was in A until 10 February 2023, in B since.
        addExtension("100", "B");
        // The dated version lasts through 2023-02-10 inclusive: the tests below expect the call of
        // that day to get A and the call of 11 February to get B.
        addExtension("100", "A", "2023-02-10");
        addExtension("101", "C");
        // PIN 1234 (class P) and trunk port 010000000001 (class T) have one current version each,
        // so only the kind of call decides whether relocation reaches them.
        siteDb.execute(R"(INSERT INTO "pinkod.dbf" ("Kod", "ID", "Valid") VALUES ('1234', 'P', '3000-01-01'))");
        siteDb.execute(
            R"(INSERT INTO "pabx4.dbf" ("Port", "Csop", "Valid") VALUES ('010000000001', 'T', '3000-01-01'))");
        // TO230400.dbf exists but lies after every range used here, so it never shows up in a
        // table list and never changes.
        for (const char* t : {"TO230100.dbf", "TO230200.dbf", "TI230200.dbf", "TO230300.dbf", "TO230400.dbf"})
            datDb.exec(klv::layouts::createTableSql(t, klv::layouts::kCallRecord));
        // These five plain extension calls sit on the range edges: the day before it, its first
        // day, A's last day, B's first day and the range's last day.
        for (const char* day : {"2023-01-31", "2023-02-01", "2023-02-10", "2023-02-11", "2023-02-28"})
            call("gyujto.dbf", "100", "", "", day);
        call("gyujto.dbf", "100", "1234", "", "2023-02-05");
        // A call with a trunk port and no extension; the next one has both, and relocating
        // extensions takes it while relocating trunks leaves it.
        call("gyujto.dbf", "", "", "010000000001", "2023-02-06");
        call("gyujto.dbf", "100", "", "010000000001", "2023-02-07");
        call("gyujti.dbf", "101", "", "", "2023-02-15");
        call("DAT/TO230200.dbf", "100", "", "", "2023-02-03");
        call("DAT/TO230200.dbf", "100", "", "", "2023-02-20");
        call("DAT/TI230200.dbf", "100", "", "", "2023-02-21");
        call("DAT/TO230300.dbf", "100", "", "", "2023-03-01");
    }

    // A "DAT/" table goes to the data folder with those four characters cut off; rfind from
    // position 0 is a prefix test.
    void call(const std::string& table, const std::string& ext, const std::string& pin, const std::string& co,
              const std::string& day)
    {
        const bool monthly = table.rfind("DAT/", 0) == 0;
        klv::Database& db = monthly ? datDb : siteDb;
        db.execute("INSERT INTO " + klv::quoteIdent(monthly ? table.substr(4) : table)
                       + " (\"EXT\", \"PIN\", \"CO\", \"DDATE\", \"EXTCLASS\") VALUES (:ext, :pin, :co, :day, 'OLD')",
                   {{"ext", ext}, {"pin", pin}, {"co", co}, {"day", day}});
    }

    // "day=class" of every call of a table in date order.
    std::vector<std::string> classes(const std::string& table)
    {
        const bool monthly = table.rfind("DAT/", 0) == 0;
        klv::Database db(monthly ? dat : site);
        klv::Statement st =
            db.prepare("SELECT \"DDATE\", \"EXTCLASS\" FROM " + klv::quoteIdent(monthly ? table.substr(4) : table)
                       + " ORDER BY \"DDATE\", rowid");
        std::vector<std::string> out;
        // substr(5) drops the year and its dash, so a call of 2023-02-05 with class P reads
        // "02-05=P"; rowid orders calls of the same day.
        while (st.next())
            out.push_back(st.field(0).text().substr(5) + "=" + st.field(1).text());
        return out;
    }

    // Every request covers 1 to 28 February 2023 in the site folder; tests add the units or the
    // group they need.
    RelocationRequest request(RelocationMode mode, UnitKind kind = UnitKind::Extensions)
    {
        RelocationRequest r;
        r.kind = kind;
        r.siteFolder = site;
        r.start = Date{2023, 2, 1};
        r.end = Date{2023, 2, 28};
        r.mode = mode;
        return r;
    }
};

TEST_F(RelocationTest, TheTablesOfARangeInTheirOrder)
{
    // From 15 January to 10 March: the two collected tables first, then each month's tables, the
    // outgoing one before the incoming one; TO230400.dbf falls after the range.
    EXPECT_THAT(relocationTables(site, Date{2023, 1, 15}, Date{2023, 3, 10}),
                ElementsAre("gyujto.dbf", "gyujti.dbf", "DAT/TO230100.dbf", "DAT/TO230200.dbf", "DAT/TI230200.dbf",
                            "DAT/TO230300.dbf"));
}

TEST_F(RelocationTest, EachCallTakesTheVersionOfItsDayWhetherOneUnitOrAll)
{
    for (const RelocationMode mode : {RelocationMode::CurrentUnit, RelocationMode::AllUnits}) {
        SCOPED_TRACE(static_cast<int>(mode));
        // Both tables are reset before each mode, so the second mode's result cannot be left over
        // from the first.
        siteDb.exec(R"(UPDATE "gyujto.dbf" SET "EXTCLASS" = 'OLD')");
        datDb.exec(R"(UPDATE "TO230200.dbf" SET "EXTCLASS" = 'OLD')");
        RelocationRequest r = request(mode);
        r.selectedUnits = {"100", "101"};
        EXPECT_EQ(relocate(r), RelocationOutcome::Done);
        // 10 February is still A's; 31 January lies before the range; the PIN code's call and
        // the trunk's call are not the extension's.
        EXPECT_THAT(
            classes("gyujto.dbf"),
            ElementsAre("01-31=OLD", "02-01=A", "02-05=OLD", "02-06=OLD", "02-07=A", "02-10=A", "02-11=B", "02-28=B"));
        // Worked case: 3 February falls in A's version, which runs through the 10th, and 20
        // February falls in B's.
        EXPECT_THAT(classes("DAT/TO230200.dbf"), ElementsAre("02-03=A", "02-20=B"));
        EXPECT_THAT(classes("DAT/TI230200.dbf"), ElementsAre("02-21=B"));
        // 1 March lies after the range end, so the March table keeps every class.
        EXPECT_THAT(classes("DAT/TO230300.dbf"), ElementsAre("03-01=OLD"));
    }
    // Only the mode of all units reaches 101.
    EXPECT_THAT(classes("gyujti.dbf"), ElementsAre("02-15=C"));
}

TEST_F(RelocationTest, TheCurrentUnitWithoutASelectionChangesNothing)
{
    EXPECT_EQ(relocate(request(RelocationMode::CurrentUnit)), RelocationOutcome::Done);
    EXPECT_THAT(classes("gyujto.dbf"), ::testing::Each(::testing::EndsWith("=OLD")));
}

TEST_F(RelocationTest, SelectedUnitsGoToTheGroupSelectedInTheTree)
{
    RelocationRequest r = request(RelocationMode::SelectedUnits);
    // Unit 999 has no calls and causes no error; 100 is not selected, so its monthly calls keep
    // OLD although they lie in the range.
    r.selectedUnits = {"999", "101"};
    r.selectedGroup = "NEW";
    relocate(r);
    // This mode writes the chosen group, NEW, not the unit's own class C.
    EXPECT_THAT(classes("gyujti.dbf"), ElementsAre("02-15=NEW"));
    EXPECT_THAT(classes("DAT/TO230200.dbf"), ElementsAre("02-03=OLD", "02-20=OLD"));
    // The run's scratch table belongs to its own connection.
    EXPECT_FALSE(siteDb.tableExists("_tmpunit.db"));
}

TEST_F(RelocationTest, PinCodesAndTrunkLinesReachOnlyTheirOwnCalls)
{
    // PIN codes reach only the call that carries PIN 1234; the plain extension calls keep OLD.
    relocate(request(RelocationMode::AllUnits, UnitKind::Pins));
    EXPECT_THAT(classes("gyujto.dbf"),
                ElementsAre("01-31=OLD", "02-01=OLD", "02-05=P", "02-06=OLD", "02-07=OLD", "02-10=OLD", "02-11=OLD",
                            "02-28=OLD"));
    // The second run keeps the first run's P and marks only the trunk-only call; the 7 February
    // call carries an extension and stays OLD.
    relocate(request(RelocationMode::AllUnits, UnitKind::Trunks));
    EXPECT_THAT(classes("gyujto.dbf"),
                ElementsAre("01-31=OLD", "02-01=OLD", "02-05=P", "02-06=T", "02-07=OLD", "02-10=OLD", "02-11=OLD",
                            "02-28=OLD"));
}

TEST_F(RelocationTest, AFailureHalfWayLeavesEveryTableAsItWas)
{
    // The trigger aborts any update of the incoming February table, which comes after gyujto.dbf
    // and TO230200.dbf in table order.
    datDb.exec(R"(CREATE TRIGGER "fail" BEFORE UPDATE ON "TI230200.dbf" BEGIN SELECT RAISE(ABORT, 'disk full'); END)");
    RelocationRequest r = request(RelocationMode::AllUnits);
    EXPECT_THROW(relocate(r), klv::DbError);
    // Rows of both folders that the run had reached before the abort hold OLD again after the
    // throw.
    EXPECT_THAT(classes("gyujto.dbf"), ::testing::Each(::testing::EndsWith("=OLD")));
    EXPECT_THAT(classes("DAT/TO230200.dbf"), ElementsAre("02-03=OLD", "02-20=OLD"));
}

TEST_F(RelocationTest, AStopLeavesEveryTableAsItWas)
{
    int steps = 0;
    RelocationHooks hooks;
    // The hook answers false for its first three calls and true from the fourth on.
    hooks.stopRequested = [&steps] { return ++steps > 3; };
    std::vector<std::string> seen;
    hooks.status = [&seen](const std::string& s) { seen.push_back(s); };
    EXPECT_EQ(relocate(request(RelocationMode::AllUnits), hooks), RelocationOutcome::Stopped);
    EXPECT_THAT(classes("gyujto.dbf"), ::testing::Each(::testing::EndsWith("=OLD")));
    // Three tables were announced before the stop took effect, followed by an empty status.
    EXPECT_THAT(seen, ElementsAre("gyujto.dbf", "gyujti.dbf", "DAT/TO230200.dbf", ""));
}

TEST_F(RelocationTest, TheDefaultRangeIsThatOfTheCollectedCalls)
{
    // The earliest and latest collected call dates seeded here are 31 January and 28 February; the
    // result is checked before use because it can be empty.
    const auto range = collectedRange(siteDb);
    ASSERT_TRUE(range);
    EXPECT_EQ(range->first, (Date{2023, 1, 31}));
    EXPECT_EQ(range->second, (Date{2023, 2, 28}));
}

}  // namespace
