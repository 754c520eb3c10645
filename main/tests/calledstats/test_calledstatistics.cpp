// Called-number statistics over a small collected period: grouping modes, dated master rows,
// trunk exclusion, order, official/private marking through the register, and the outputs.

#include "main/tests/liststesting.h"

#include "common/money.h"
#include "main/core/calledstats/calledexport.h"
#include "main/core/calledstats/calledmarking.h"
#include "main/core/calledstats/calledstatistics.h"
#include "testsupport/python.h"
#include "testsupport/rights.h"

#include <algorithm>
#include <tuple>

using namespace klv::calledstats;

namespace {

// Each test gets a site whose gyujto.dbf holds six calls, all by cost centre K1 on 2005-03-10,
// plus trunks, extensions and one register entry. These rows are what every expected summary below
// is worked out from.
class CalledStats : public liststest::ListSite {
protected:
    CalledStats()
    {
        // The call table must exist before collected() inserts into it. P1 and P3 are added alike
        // with "1" and P2 without it, and the summaries show prk "1" only for calls over P1 or P3.
        CHKDB_GYUJTOK(site.c_str(), "gyujto.dbf", true);
        addTrunk("P1", 2, "1");
        addTrunk("P3", 2, "1");
        addTrunk("P2", 3, "");
        klv::Database db(site);
        // K1 has no cost centre above it ('------'); every call's EXTCLASS is K1, so dept reads
        // "Sales" in each grouped row.
        db.execute("INSERT INTO \"CSOPORT.DBF\" (Kod, Nev, Parent) VALUES ('K1', 'Sales', '------')");
        // Extension 100 has an old version and the current one.
        db.execute("INSERT INTO \"mellek.dbf\" (Mellek, Nev, Valid) VALUES ('100', 'Old Anna', '2004-12-31')");
        // Old Anna's row ends at 2004-12-31, before the calls' date, so extension 100 must read
        // "Anna" by name and still count each call once, not once per row.
        db.execute("INSERT INTO \"mellek.dbf\" (Mellek, Nev, Valid) VALUES ('100', 'Anna', '3000-01-01')");
        db.execute("INSERT INTO \"mellek.dbf\" (Mellek, Nev, Valid) VALUES ('101', 'Bela', '3000-01-01')");
        // An earlier row for port P1 with the number 'old': trunkPorts must still list P1 once,
        // with the current row's number.
        db.execute("INSERT INTO \"PABX4.DBF\" (Port, Telszam, GRP, Valid) VALUES ('P1', 'old', 2, '2004-01-01')");
        // This customer comes back as official ("H"); the UPDATE renames every register row, which
        // here is only this one.
        addCustomer("06301111111", true);
        db.execute("UPDATE \"UGYFEL.DBF\" SET NEV = 'Mobile Co'");

        // Worked totals: 2345678 over P1 and P3 gives 2 calls, 90 s and 15.00. 06301111111 gives 1
        // call, 100 s and 20.00, since its P2 call has N_VAL 0. 555 and 777 give one call each.
        collected("100", "2345678", "P1", 10, 60);
        collected("100", "2345678", "P3", 5, 30);
        collected("101", "06301111111", "P1", 20, 100);
        collected("101", "06301111111", "P2", 0, 100);  // not priced: left out
        collected("100", "555", "P2", 3, 10);
        collected("100", "777", "", 1, 5);  // no trunk port
    }

    // Every call gets the same date, start 100, cost centre K1 and OFFICIAL 'I'; only extension,
    // number, port, value and duration vary.
    void collected(const std::string& ext, const std::string& called, const std::string& co, double value, int dur)
    {
        klv::Database db(site);
        db.execute("INSERT INTO \"gyujto.dbf\" (EXT, DDATE, START, DUR, CALLED, CO, N_VAL, EXTCLASS, OFFICIAL) VALUES "
                   "(:e, '2005-03-10', 100, :dur, :c, :co, :v, 'K1', 'I')",
                   {{"e", ext}, {"dur", dur}, {"c", called}, {"co", co}, {"v", value}});
    }

    std::vector<CalledStatRow> run(const CalledStatsQuery& q)
    {
        klv::Database db(site);
        return calledStatistics(db, q);
    }

    std::string marks(const std::string& called)
    {
        klv::Database db(site);
        klv::Statement q = db.prepare("SELECT group_concat(COALESCE(CO, '-') || OFFICIAL, ',') FROM (SELECT * FROM "
                                      "\"gyujto.dbf\" WHERE CALLED = :c ORDER BY CO)");
        q.bind("c", called);
        q.next();
        return q.field(0).text();
    }
};

// One line per row: dept/ext1/prk/called, count, seconds and value to two places. Then comes the
// type letter (true H, false M, none I) and the name when set, e.g. "Sales/100/1/2345678 2x 90s
// 15.00 I".
std::string summary(const std::vector<CalledStatRow>& rows)
{
    std::string out;
    for (const CalledStatRow& r : rows)
        out += r.dept + "/" + r.ext1 + "/" + r.prk + "/" + r.called + " " + std::to_string(r.cnt) + "x "
            + std::to_string(r.dur) + "s " + klv::formatFixed(r.nVal, 2) + " "
            + (r.tipus ? (*r.tipus ? "H" : "M") : "I") + (r.megnev.empty() ? "" : " " + r.megnev) + "\n";
    return out;
}

TEST_F(CalledStats, GroupingModesAndDatedVersions)
{
    // A default query groups by cost centre and extension and shows the extension code in ext1.
    CalledStatsQuery q;
    EXPECT_EQ(summary(run(q)),
              "Sales/100/1/2345678 2x 90s 15.00 I\n"
              "Sales/100//555 1x 10s 3.00 I\n"
              "Sales/100//777 1x 5s 1.00 I\n"
              "Sales/101/1/06301111111 1x 100s 20.00 H Mobile Co\n");
    // The same four rows with the extension's name in ext1.
    q.units = Units::ByExtension;
    q.key = SortKey::Value;
    // The current version's name, each call counted once.
    EXPECT_EQ(summary(run(q)),
              "Sales/Anna/1/2345678 2x 90s 15.00 I\n"
              "Sales/Anna//555 1x 10s 3.00 I\n"
              "Sales/Anna//777 1x 5s 1.00 I\n"
              "Sales/Bela/1/06301111111 1x 100s 20.00 H Mobile Co\n");
    // Ungrouped, dept and ext1 stay empty, and the number sort is textual, so "06301111111" <
    // "2345678" < "555" < "777".
    q.grouped = false;
    q.key = SortKey::Number;
    q.descending = false;
    EXPECT_EQ(summary(run(q)),
              "//1/06301111111 1x 100s 20.00 H Mobile Co\n"
              "//1/2345678 2x 90s 15.00 I\n"
              "///555 1x 10s 3.00 I\n"
              "///777 1x 5s 1.00 I\n");
    // Excluding two ports leaves out the calls of both; calls without a port stay.
    q.excludedPorts = {"P1", "P3"};
    // 06301111111 goes too, since its only priced call runs over P1.
    EXPECT_EQ(summary(run(q)), "///555 1x 10s 3.00 I\n///777 1x 5s 1.00 I\n");
    q.excludedPorts.clear();
    EXPECT_EQ(run(q).size(), 4u);

    const auto rows = run(q);
    // findNumber gives the index of the row "23" finds: 1 here, since 2345678 is second in number
    // order. No number holds a "9", hence nullopt.
    EXPECT_EQ(findNumber(rows, "23"), 1u);
    EXPECT_FALSE(findNumber(rows, "9"));

    klv::Database db(site);
    // Three ports although P1 has an extra dated row: that row does not make a port of its own.
    const auto ports = trunkPorts(db);
    ASSERT_EQ(ports.size(), 3u);
    EXPECT_EQ(ports[0].port, "P1");
    EXPECT_EQ(ports[0].number, "");  // the current version's number
}

// A register holding a number in both forms (as dialled and with the trunk group's prefix) gives
// each call one row and one name, the exact form's, in every mode; a number held in the prefixed
// form only still finds it.
TEST_F(CalledStats, ANumberRegisteredInBothFormsCountsOnce)
{
    klv::Database db(site);
    // The same local number in both forms with different types, plus "1555", held only in the
    // prefixed form ('1' + 555).
    db.execute("INSERT INTO \"UGYFEL.DBF\" (TELSZAM, NEV, TIP) VALUES ('12345678', 'With prefix', 0), "
               "('2345678', 'Exact', 1), ('1555', 'Prefixed only', 1)");
    struct Case {
        Units units;
        bool grouped;
        const char* expected;
    };
    // Each case expects 2345678 once, with the exact form's name and type ("H Exact"). 555's call
    // over P2 stays "I" because P2 adds no prefix, so "1555" is not its form.
    const Case cases[] = {
        {Units::Opening, true,
         "Sales/100/1/2345678 2x 90s 15.00 H Exact\nSales/100//555 1x 10s 3.00 I\nSales/100//777 1x 5s 1.00 I\n"
         "Sales/101/1/06301111111 1x 100s 20.00 H Mobile Co\n"},
        {Units::ByExtension, true,
         "Sales/Anna/1/2345678 2x 90s 15.00 H Exact\nSales/Anna//555 1x 10s 3.00 I\nSales/Anna//777 1x 5s 1.00 I\n"
         "Sales/Bela/1/06301111111 1x 100s 20.00 H Mobile Co\n"},
        {Units::Opening, false,
         "//1/06301111111 1x 100s 20.00 H Mobile Co\n//1/2345678 2x 90s 15.00 H Exact\n///555 1x 10s 3.00 I\n"
         "///777 1x 5s 1.00 I\n"},
    };
    for (const Case& c : cases) {
        CalledStatsQuery q;
        q.units = c.units;
        q.grouped = c.grouped;
        q.key = SortKey::Number;
        q.descending = true;
        // Sorted again by ext1 and then number, so the expected text does not depend on the
        // query's own order.
        auto rows = run(q);
        std::sort(rows.begin(), rows.end(), [](const CalledStatRow& a, const CalledStatRow& b) {
            return std::tie(a.ext1, a.called) < std::tie(b.ext1, b.called);
        });
        EXPECT_EQ(summary(rows), c.expected) << static_cast<int>(c.units) << c.grouped;
    }
    // Trunk P2's group has no prefix: "555" over it is not "1555".
    db.execute("INSERT INTO \"gyujto.dbf\" (EXT, DDATE, START, DUR, CALLED, CO, N_VAL, EXTCLASS) VALUES "
               "('101', '2005-03-10', 200, 7, '555', 'P1', 2, 'K1')");
    // The added call from 101 over P1 has number 555 and value 2. Ungrouped, it forms its own row
    // with prk "1", apart from the P2 call's row.
    CalledStatsQuery q;
    q.grouped = false;
    const auto rows = run(q);
    const auto prefixed = std::find_if(rows.begin(), rows.end(),
                                       [](const CalledStatRow& r) { return r.called == "555" && r.prk == "1"; });
    ASSERT_NE(prefixed, rows.end());
    // Found through the register's prefixed form "1555" and counted once.
    EXPECT_EQ(prefixed->megnev, "Prefixed only");
    EXPECT_EQ(prefixed->cnt, 1);
}

TEST(CalledStatsOrder, OrderClauses)
{
    struct Case {
        bool grouped;
        SortKey key;
        bool descending;
        const char* expected;
    };
    // Grouped orders start with DEPT, EXT1. The key picks CNT, CALLED, DUR or N_VAL, and DESC
    // follows when descending. SortKey::None gives no clause even when grouped.
    const Case cases[] = {
        {true, SortKey::Count, true, "ORDER BY DEPT, EXT1, CNT DESC"},
        {true, SortKey::Count, false, "ORDER BY DEPT, EXT1, CNT"},
        {false, SortKey::Count, true, "ORDER BY CNT DESC"},
        {true, SortKey::Number, true, "ORDER BY DEPT, EXT1, CALLED DESC"},
        {false, SortKey::Duration, false, "ORDER BY DUR"},
        {false, SortKey::Value, true, "ORDER BY N_VAL DESC"},
        {true, SortKey::None, true, ""},
    };
    for (const Case& c : cases) {
        CalledStatsQuery q;
        q.grouped = c.grouped;
        q.key = c.key;
        q.descending = c.descending;
        EXPECT_EQ(orderClause(q), c.expected);
    }
}

TEST_F(CalledStats, MarkingThroughTheRegister)
{
    CalledStatsQuery q;
    q.grouped = false;
    auto rows = run(q);
    // The ungrouped 2345678 row, whose calls run over P1 and P3 with prk "1".
    const CalledStatRow local = rows[*findNumber(rows, "2345678")];
    klv::Database db(site);

    int asked = 0;
    // Counts the questions and checks that the offered name defaults to the prefixed form, "1" +
    // "2345678"; every answer is "Pizza".
    const AskName ask = [&](CallType, const std::string& def) -> std::optional<std::string> {
        ++asked;
        EXPECT_EQ(def, "12345678");
        return std::string("Pizza");
    };
    // A local number is registered under the trunk group's prefix; its calls over that group's
    // trunks take the mark.
    EXPECT_TRUE(setCallType(klvtest::granted<klv::rights::Called>(), db, local, CallType::Official, ask));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(one(site, "SELECT NEV || '/' || TIP FROM \"UGYFEL.DBF\" WHERE TELSZAM = '12345678'"), "Pizza/1");
    EXPECT_EQ(marks("2345678"), "P1H,P3H");
    rows = run(q);
    const CalledStatRow official = rows[*findNumber(rows, "2345678")];
    EXPECT_TRUE(official.tipus == true);
    EXPECT_EQ(official.megnev, "Pizza");

    // Official again: nothing, and nothing asked.
    EXPECT_FALSE(setCallType(klvtest::granted<klv::rights::Called>(), db, official, CallType::Official, ask));
    EXPECT_EQ(asked, 1);
    // Private: the name is asked for but the register keeps its own.
    EXPECT_TRUE(setCallType(klvtest::granted<klv::rights::Called>(), db, official, CallType::Private, ask));
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(one(site, "SELECT NEV || '/' || TIP FROM \"UGYFEL.DBF\" WHERE TELSZAM = '12345678'"), "Pizza/0");
    EXPECT_EQ(marks("2345678"), "P1M,P3M");
    // Unknown: out of the register.
    EXPECT_TRUE(setCallType(klvtest::granted<klv::rights::Called>(), db, official, CallType::Unknown));
    EXPECT_EQ(one(site, "SELECT COUNT(*) FROM \"UGYFEL.DBF\" WHERE TELSZAM = '12345678'"), "0");
    EXPECT_EQ(marks("2345678"), "P1I,P3I");

    // A number on a trunk without a prefix is registered as it is; no call changes.
    const CalledStatRow noPrefix = rows[*findNumber(rows, "555")];
    // Without a callback the number itself becomes the name ("555/0"), and its P2 call keeps
    // OFFICIAL 'I'.
    EXPECT_TRUE(setCallType(klvtest::granted<klv::rights::Called>(), db, noPrefix, CallType::Private));
    EXPECT_EQ(one(site, "SELECT NEV || '/' || TIP FROM \"UGYFEL.DBF\" WHERE TELSZAM = '555'"), "555/0");
    EXPECT_EQ(marks("555"), "P2I");

    // A name typed longer than the register's name column goes in shortened with a mark, not cut
    // without a sign.
    const AskName longName = [](CallType, const std::string&) -> std::optional<std::string> {
        return std::string(40, 'x');
    };
    // Marks the earlier local row official again after the Unknown step removed its entry. The 40
    // x's come back as 29 and an ellipsis, 30 characters in all.
    EXPECT_TRUE(setCallType(klvtest::granted<klv::rights::Called>(), db, local, CallType::Official, longName));
    EXPECT_EQ(one(site, "SELECT NEV FROM \"UGYFEL.DBF\" WHERE TELSZAM = '12345678'"), std::string(29, 'x') + "…");
}

// One grouped row with a separator in dept, formula-like text in ext1 and the name, and a private
// type: the line shows how each field is written.
TEST(CalledStatsOutput, TextExportReadsBackAsData)
{
    CalledStatRow r;
    r.dept = "Sales; East";
    r.ext1 = "=1+2";
    r.called = "0630";
    r.dur = 3725;
    r.cnt = 12;
    r.nVal = 1234.5;
    r.megnev = "=HYPERLINK(\"http://x\")";
    r.tipus = false;
    const CalledTexts texts;
    const auto lines = exportTextLines({r}, true, texts);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], texts.headGrouped);
    // Fields are tagged D:, M: and T:, and 3725 s is 1:02:05. "Sales; East" is quoted for its ';'.
    // The name starts with '=', so it gets a leading apostrophe and its inner quotes doubled.
    // "M:=1+2" does not start with '=' and is left as it is.
    EXPECT_EQ(lines[1],
              "\"D:Sales; East\";M:=1+2;T:0630;1:02:05;12 db;1234.50 Ft;\"Magán\";\"'=HYPERLINK(\"\"http://x\"\")\"");

    klv::testing::TempFolder tmp;
    writeExportText(tmp.path() + "called.csv", {r}, true, texts);
    // Python's csv reader with ';' splits the file into the head and one row of eight fields, with
    // the quoting undone.
    const auto py =
        klv::testing::runPython("import csv,sys\n"
                                "rows=list(csv.reader(open(sys.argv[1],encoding='utf-8',newline=''),delimiter=';'))\n"
                                "print(len(rows)); print('|'.join(rows[1]))\n",
                                {tmp.path() + "called.csv"});
    ASSERT_EQ(py.exitCode, 0) << py.output;
    EXPECT_EQ(py.output, "2\nD:Sales; East|M:=1+2|T:0630|1:02:05|12 db|1234.50 Ft|Magán|'=HYPERLINK(\"http://x\")\n");
}

TEST(CalledStatsOutput, PrintLinesAndWorkbook)
{
    CalledStatRow a;
    a.dept = "Sales";
    a.ext1 = "Anna";
    a.called = "0612345";
    a.dur = 65;
    a.cnt = 12;
    a.nVal = 3.5;
    a.tipus = true;
    a.megnev = "Office";
    CalledStatRow b = a;
    b.called = "0698765";
    b.tipus.reset();
    b.megnev.clear();
    const CalledTexts texts;
    // Grouped print: a blank line, then the cost-centre and subscriber lines, then the rows from
    // index 5. 65 s prints as 0:01:05, a true type as "Hivatalos", and no type as "Ismeretlen"
    // with an empty name.
    const auto grouped = printLines({a, b}, true, texts);
    ASSERT_EQ(grouped.size(), 7u);
    EXPECT_EQ(grouped[0], "");
    EXPECT_EQ(grouped[1], "       Költséghely: Sales");
    EXPECT_EQ(grouped[2], "       Előfizető: Anna");
    EXPECT_EQ(grouped[5], "     0612345         |  0:01:05|    12 db|             3.50 Ft|Hivatalos |Office");
    EXPECT_EQ(grouped[6], "     0698765         |  0:01:05|    12 db|             3.50 Ft|Ismeretlen|");
    // Ungrouped: no group lines, and the column head comes first, indented five spaces like the
    // rows.
    const auto plain = printLines({a}, false, texts);
    ASSERT_EQ(plain.size(), 3u);
    EXPECT_EQ(plain[0], "     " + texts.printHead);

    klv::testing::TempFolder tmp;
    const std::string path = tmp.path() + "called.xls";
    // The eight captions head the sheet; xlrd reads three rows (the head and two calls) of eight
    // columns.
    writeExportXls(path, {a, b}, true,
                   {"Költséghely", "Mellék", "Telefonszám", "Tartam", "Darab", "Nettó összeg", "Megnevezés", "Tipus"},
                   texts);
    const auto py = klv::testing::runPython("import xlrd,sys\n"
                                            "s=xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
                                            "print(s.nrows, s.ncols)\n"
                                            "print('|'.join(str(c.value) for c in s.row(0)))\n"
                                            "print('|'.join(str(c.value) for c in s.row(1)))\n"
                                            "print(s.cell(1,3).value*86400)\n",
                                            {path});
    ASSERT_EQ(py.exitCode, 0) << py.output;
    EXPECT_NE(py.output.find("3 8\n"), std::string::npos) << py.output;
    EXPECT_NE(py.output.find("Költséghely|Mellék|Telefonszám|Tartam|Darab|Nettó összeg|Megnevezés|Tipus\n"),
              std::string::npos)
        << py.output;
    EXPECT_NE(py.output.find("Sales|Anna|0612345|"), std::string::npos) << py.output;
    // Counts and values come back as numbers (12.0, 3.5). The duration is a fraction of a day:
    // times 86400, it gives 65 seconds.
    EXPECT_NE(py.output.find("|12.0|3.5|Office|Hivatalos\n"), std::string::npos) << py.output;
    EXPECT_NE(py.output.find("65.0"), std::string::npos) << py.output;
}

}  // namespace
