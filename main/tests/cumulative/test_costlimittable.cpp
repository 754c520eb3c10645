// The cost-limit table: months recorded from a cost-centre list, the calculated columns, the
// resets, and saving and opening it as a dBase file.

#include "cumulativetesting.h"

#include "main/core/cumulative/costlimittable.h"
#include "main/core/cumulative/cumulativerow.h"
#include "platform/dbase/dbasewriter.h"
#include "platform/fs/fsresult.h"
#include "testsupport/python.h"
#include "testsupport/rights.h"

#include <cstdio>

using namespace klv;
using namespace klv::cumulative;

namespace {

// Fills only the fields a list row needs in these tests: the kind in exp, the unit code, the
// cost-centre node, the name and the net total; every other field keeps its default.
CumulativeRow listRow(const char* exp, const std::string& code, const std::string& node, const std::string& name,
                      double net)
{
    CumulativeRow r;
    r.exp = exp;
    r.egyseg = code;
    r.ktgh = node;
    r.nev = name;
    r.ossz = net;
    return r;
}

// A cost-centre/extension list: two cost centres, three extensions and the total row.
std::vector<CumulativeRow> list(double k1, double e101, double e102, double k2, double e201)
{
    // Each cost centre names itself as both unit and node, so its key is costLimitKey("K_1",
    // "K_1"). The last row, kind "2", carries k1 + k2, and the recording test expects the table to
    // drop it in favour of its own total row.
    return {listRow("0", "K_1", "K_1", "Kereskedelem", k1), listRow("1", "101", "K_1", "Anna", e101),
            listRow("1", "102", "K_1", "Béla", e102),       listRow("0", "K_2", "K_2", "Műszak", k2),
            listRow("1", "201", "K_2", "Cili", e201),       listRow("2", "++++++++", "", "Mind összesen", k1 + k2)};
}

// The table is built on the fixture's db, so the SQL the tests run on "kkrt.dbf" and "kkrt.bak"
// reads and changes the same data the table returns from rows().
class CostLimit : public cumulativetest::CumulativeSite {
protected:
    CostLimitTable table{db};

    // Searches by exact key, one row at a time. It throws rather than returning anything, so a
    // missing row fails the test with its key in the message.
    const CostLimitRow& row(const std::vector<CostLimitRow>& rows, const std::string& key)
    {
        for (const CostLimitRow& r : rows)
            if (r.key == key)
                return r;
        throw std::runtime_error("no row " + key);
    }
};

TEST(CostLimitKey, CostCentreAndUnitPaddedAroundTheSeparator)
{
    struct Case {
        // The key is the node left-justified to 6 characters, then the quoted separator ";", then
        // the unit, the whole cut to 17. "K_1" with "1234567890" gives 6 + 3 + 8 characters, while
        // an 8-character node leaves only 6 for the unit, "123456".
        std::string node, unit, key;
    } cases[] = {
        {"K_1", "101", "K_1   \";\"101"},
        {"K_1", "K_1", "K_1   \";\"K_1"},
        {"", "105", "      \";\"105"},
        // Longer codes are cut to the column's 17 characters, and found again by the cut key.
        {"ABCDEFGH", "12345678", "ABCDEFGH\";\"123456"},
        {"K_1", "1234567890", "K_1   \";\"12345678"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(costLimitKey(c.node, c.unit), c.key) << c.node << "/" << c.unit;
    // The total's key must sort after any ordinary key, even one made of 'z's, so ordering by key
    // leaves the total row last.
    EXPECT_GT(costLimitTotalKey(), costLimitKey("zzzzzz", "zzzzzzzz"));
}

TEST(CostLimitRowColumns, SumAverageAndOverrun)
{
    CostLimitRow r;
    r.months[0] = 1200;
    r.yearlyBudget = 12000;
    EXPECT_EQ(r.sum(), 1200);
    // The average divides by the months above 0 only, here one, not by twelve.
    EXPECT_EQ(r.monthlyAverage(), 1200);
    EXPECT_EQ(r.monthlyOverrun(), 20);  // a month's share is 1000

    r.months[2] = 501;  // two months above 0: 1701 against 2000
    // 1701 / 2 is 850.5 and comes out as 850.
    EXPECT_EQ(r.monthlyAverage(), 850);
    // 1701 against 2000 is an overrun of −14.95 percent, shown as −14, so the fraction is dropped
    // towards zero.
    EXPECT_EQ(r.monthlyOverrun(), -14);

    r.yearlyBudget = 0;  // no budget: no overrun, every month above 0 is over the budget
    EXPECT_EQ(r.monthlyOverrun(), 0);
    EXPECT_TRUE(r.monthOverBudget(0));
    EXPECT_FALSE(r.monthOverBudget(1));

    // A row with no month above 0 has nothing to divide by and gives an average of 0.
    EXPECT_EQ(CostLimitRow{}.monthlyAverage(), 0);
}

TEST_F(CostLimit, RecordingAMonthOverwritesOnlyThatMonth)
{
    // Months are counted from 1, so 3 lands in months[2] and 4 in months[3]. The last argument
    // names the table's own total row.
    table.recordMonth(klvtest::granted<klv::rights::TotalRep>(), list(100, 60, 40, 30, 30), 3, "Mind összesen");
    // Writes a yearly budget into the stored table under the same key, so the next recording can
    // be checked for leaving KK_HO alone.
    db.execute("UPDATE \"kkrt.dbf\" SET KK_HO = 1200 WHERE EGYSEG = :k", {{"k", costLimitKey("K_1", "101")}});
    table.recordMonth(klvtest::granted<klv::rights::TotalRep>(), list(110, 70, 40, 35, 35), 3,
                      "Mind összesen");  // March again
    std::vector<CumulativeRow> april = list(50, 50, 0, 20, 20);
    // The April list carries a new name for 101, and the later recording's name replaces the
    // stored one.
    april[1].nev = "Anna Kiss";
    table.recordMonth(klvtest::granted<klv::rights::TotalRep>(), april, 4, "Mind összesen");

    const std::vector<CostLimitRow> rows = table.rows();
    ASSERT_EQ(rows.size(), 6u);  // five list rows and the total, the list's own total left out
    const CostLimitRow& anna = row(rows, costLimitKey("K_1", "101"));
    EXPECT_EQ(anna.name, "Anna Kiss");
    EXPECT_EQ(anna.months[2], 70);
    EXPECT_EQ(anna.months[3], 50);
    EXPECT_EQ(anna.yearlyBudget, 1200);  // the budget stays
    EXPECT_EQ(row(rows, costLimitKey("K_1", "K_1")).months[2], 110);
    EXPECT_TRUE(row(rows, costLimitKey("K_1", "K_1")).isCostCentre());
    EXPECT_FALSE(anna.isCostCentre());

    // The total row is last and sums the cost-centre rows of each recorded month.
    EXPECT_TRUE(rows.back().isTotal());
    EXPECT_EQ(rows.back().name, "Mind összesen");
    // March's total is the second March recording's cost centres, 110 + 35; the first recording's
    // 100 + 30 is gone.
    EXPECT_EQ(rows.back().months[2], 145);
    // April's total is 50 + 20.
    EXPECT_EQ(rows.back().months[3], 70);
    EXPECT_EQ(rows.back().months[0], 0);
}

TEST_F(CostLimit, ResetsKeepNamesAndBudgets)
{
    table.recordMonth(klvtest::granted<klv::rights::TotalRep>(), list(100, 60, 40, 30, 30), 3, "Mind összesen");
    table.recordMonth(klvtest::granted<klv::rights::TotalRep>(), list(10, 6, 4, 3, 3), 4, "Mind összesen");
    // Sets every row's budget to 900 before the resets, the total row's included.
    db.execute("UPDATE \"kkrt.dbf\" SET KK_HO = 900");

    table.resetMonth(klvtest::granted<klv::rights::TotalRep>(), 4);
    for (const CostLimitRow& r : table.rows()) {
        EXPECT_EQ(r.months[3], 0) << r.key;
        EXPECT_GT(r.months[2], 0) << r.key;
    }
    // Unlike resetMonth, this sets every month to 0, while rows, names and budgets stay.
    table.resetAllMonths(klvtest::granted<klv::rights::TotalRep>());
    const std::vector<CostLimitRow> rows = table.rows();
    ASSERT_EQ(rows.size(), 6u);
    for (const CostLimitRow& r : rows) {
        EXPECT_EQ(r.sum(), 0) << r.key;
        EXPECT_EQ(r.yearlyBudget, 900) << r.key;
        EXPECT_FALSE(r.name.empty()) << r.key;
    }
    // clear removes the rows themselves.
    table.clear(klvtest::granted<klv::rights::TotalRep>());
    EXPECT_TRUE(table.rows().empty());
}

TEST_F(CostLimit, SavedAsDbaseAndOpenedAgain)
{
    // The cents in 100.25 and 60.25 check that decimals survive the dBase numeric columns. March's
    // total is 100.25 + 30 = 130.25.
    table.recordMonth(klvtest::granted<klv::rights::TotalRep>(), list(100.25, 60.25, 40, 30, 30), 3, "Mind összesen");
    db.execute("UPDATE \"kkrt.dbf\" SET KK_HO = 1200");
    const std::string file = tmp.path() + "budget.dbf";
    table.saveTo(file);

    // An independent reader sees the table's layout and values.
    const std::string script = "import sys, dbfread\n"
                               "t = dbfread.DBF(sys.argv[1])\n"
                               "print(','.join(f.name for f in t.fields))\n"
                               "for r in t: print('%s|%s|%s|%s' % (r['EGYSEG'], r['NEV'], r['MARCIUS'], r['KK_HO']))\n";
    const std::string out = klv::testing::runPython(script, {file}).output;
    // The columns come in this order: the key, the name, one column per month from January to
    // December, then the yearly budget.
    EXPECT_NE(out.find("EGYSEG,NEV,JANUAR,FEBRUAR,MARCIUS,APRILIS,MAJUS,JUNIUS,JULIUS,AUGUSZTUS,SZEPTEMBER,OKTOBER,"
                       "NOVEMBER,DECEMBER,KK_HO\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("K_1   \";\"101|Anna|60.25|1200"), std::string::npos) << out;
    // The total row's key as the old programs wrote it: the byte 0xFF, Windows-1250's U+02D9.
    EXPECT_NE(out.find("˙˙˙˙˙˙˙˙\";\"++++++|Mind összesen|130.25|1200"), std::string::npos) << out;

    // The rows are compared field by field and position by position, so opening the file must
    // restore the same keys in the same sequence.
    const std::vector<CostLimitRow> before = table.rows();
    table.clear(klvtest::granted<klv::rights::TotalRep>());
    table.openFrom(klvtest::granted<klv::rights::TotalRep>(), file);
    const std::vector<CostLimitRow> after = table.rows();
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after[i].key, before[i].key);
        EXPECT_EQ(after[i].name, before[i].name);
        EXPECT_EQ(after[i].months, before[i].months);
        EXPECT_EQ(after[i].yearlyBudget, before[i].yearlyBudget);
    }
    // The table as it was before the opening (empty here) is kept aside.
    Statement bak = db.prepare("SELECT COUNT(*) FROM \"kkrt.bak\"");
    ASSERT_TRUE(bak.next());
    EXPECT_EQ(bak.field(0).integer(), 0);
}

TEST_F(CostLimit, OpeningAnotherFileLeavesTheTableAsItWas)
{
    table.recordMonth(klvtest::granted<klv::rights::TotalRep>(), list(100, 60, 40, 30, 30), 3, "Mind összesen");
    const std::vector<CostLimitRow> before = table.rows();

    // The layout openFrom accepts: a 17-character key, a 30-character name, the twelve month
    // columns as N 20.4 and the budget as N 11.0. Index 4 is therefore MARCIUS.
    auto budgetFields = [] {
        std::vector<DbaseField> f{{"EGYSEG", 'C', 17, 0}, {"NEV", 'C', 30, 0}};
        for (const char* m : monthColumns())
            f.push_back({m, 'N', 20, 4});
        f.push_back({"KK_HO", 'N', 11, 0});
        return f;
    };
    const std::string wrongLayout = tmp.path() + "list.dbf";
    {
        // A dBase file whose columns are not the cost-limit layout at all.
        DbaseWriter w(wrongLayout, {{"EGYSEG", 'C', 12, 0}, {"NEV", 'C', 30, 0}, {"OSSZ", 'N', 20, 4}});
        w.addRow();
        w.setText(0, "101");
        w.commit();
    }
    const std::string textInAMonth = tmp.path() + "text.dbf";
    {
        std::vector<DbaseField> f = budgetFields();
        f[4].type = 'C';  // MARCIUS as text
        DbaseWriter w(textInAMonth, f);
        w.addRow();
        w.setText(0, "X");
        w.commit();
    }
    const std::string notDbase = tmp.path() + "notes.dbf";
    // A plain text file with a .dbf name.
    std::FILE* notes = std::fopen(notDbase.c_str(), "w");
    std::fputs("not a table", notes);
    std::fclose(notes);

    // A readable dBase file with the wrong columns or column types raises CostLimitFileError; a
    // file that is not dBase, or does not exist, raises FileError.
    EXPECT_THROW(table.openFrom(klvtest::granted<klv::rights::TotalRep>(), wrongLayout), CostLimitFileError);
    EXPECT_THROW(table.openFrom(klvtest::granted<klv::rights::TotalRep>(), textInAMonth), CostLimitFileError);
    EXPECT_THROW(table.openFrom(klvtest::granted<klv::rights::TotalRep>(), notDbase), FileError);
    EXPECT_THROW(table.openFrom(klvtest::granted<klv::rights::TotalRep>(), tmp.path() + "missing.dbf"), FileError);
    // None of the four failures changed the months, and unlike the successful opening, none left
    // kkrt.bak behind.
    const std::vector<CostLimitRow> after = table.rows();
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i)
        EXPECT_EQ(after[i].months, before[i].months);
    EXPECT_FALSE(db.tableExists("kkrt.bak"));
}

}  // namespace
