// Text export and import of the structure's tables: the round trip keeps every version, and
// the import's own rules for Valid, Aktiv and the root mark.

#include "deptfixture.h"

#include "plugins/dept/core/grouptree.h"
#include "plugins/dept/core/textexchange.h"

#include <gmock/gmock.h>

using namespace klv::dept;

namespace {

class TextExchangeTest : public depttest::DeptFixture {
protected:
    klv::Database db{site};

    klv::ImportResult import(const std::string& table, const std::string& text, char separator = ';')
    {
        return importTableText(db, table, text, separator, {});
    }
};

TEST_F(TextExchangeTest, AnExportImportsBackWithEveryVersion)
{
    addExtension("100", "A", "3000-01-01", "Kiss; \"Öcsi\"");
    addExtension("100", "B", "2023-06-30");
    addExtension("101", "");
    const std::string before = one(site, R"(SELECT group_concat("Mellek" || '/' || COALESCE("Csoport", '') || '/' ||
                                             "Valid" || '/' || "Nev", '|') FROM "mellek.dbf")");
    const std::string text = exportTableText(db, "mellek.dbf");
    EXPECT_EQ(text.substr(0, text.find("\r\n")),
              "\"Mellek\";\"Nev\";\"Csoport\";\"SAP\";\"Cim1\";\"Cim2\";\"Fizmod\";ImpDij;LastCall;Beszedjegy;Elof;Nod;"
              "Valid;MIdoKezd;MIdoBef");
    db.exec(R"(DELETE FROM "mellek.dbf")");
    const klv::ImportResult r = import("mellek.dbf", text);
    EXPECT_EQ(r.outcome, klv::ImportOutcome::Done);
    EXPECT_EQ(r.rows, 3);
    EXPECT_EQ(one(site, R"(SELECT group_concat("Mellek" || '/' || COALESCE("Csoport", '') || '/' || "Valid" || '/' ||
                           "Nev", '|') FROM "mellek.dbf")"),
              before);
}

TEST_F(TextExchangeTest, RowsWithoutAUsableValidBecomeCurrent)
{
    const klv::ImportResult r = import("pinkod.dbf", "\"Kod\";\"Nev\"\r\n1111;\"A\"\r\n2222;\"B\"\r\n");
    EXPECT_EQ(r.rows, 2);
    EXPECT_EQ(one(site, R"(SELECT group_concat("Valid") FROM "pinkod.dbf")"), "3000-01-01,3000-01-01");

    import("pinkod.dbf", "Kod;Valid\r\n1111;2023.13.01\r\n2222;\r\n3333;2023.02.28\r\n");
    EXPECT_EQ(one(site, R"(SELECT group_concat("Valid") FROM "pinkod.dbf")"), "3000-01-01,3000-01-01,2023-02-28");
}

TEST_F(TextExchangeTest, GroupsAreActiveUnlessTheFileSaysOtherwise)
{
    import("csoport.dbf", "Kod;Nev;Parent\r\nA;Sales;\r\nB;Office;\r\n");
    EXPECT_EQ(one(site, R"(SELECT group_concat("Aktiv") FROM "csoport.dbf")"), "1,1");
    import("csoport.dbf", "Kod;Nev;Aktiv\r\nA;Sales;False\r\nB;Office;True\r\n");
    EXPECT_EQ(one(site, R"(SELECT group_concat("Aktiv") FROM "csoport.dbf")"), "0,1");
    // The file had no group without a code: the default group is gone until the window closes.
    EXPECT_FALSE(hasDefaultGroup(db));
}

TEST_F(TextExchangeTest, AGroupCodedWithTheRootMarkIsRefusedAndCounted)
{
    const klv::ImportResult r = import("csoport.dbf", "Kod;Nev;Parent\r\n;Site;------\r\n------;Bad;\r\nA;Good;\r\n");
    EXPECT_EQ(r.outcome, klv::ImportOutcome::Done);
    EXPECT_EQ(r.rows, 2);
    EXPECT_EQ(r.dropped, 1);
    EXPECT_EQ(one(site, R"(SELECT COUNT(*) FROM "csoport.dbf" WHERE "Kod" = '------')"), "0");
}

// A group is chosen by its code and by its name: a file that gives a code twice (the default
// group's blank code too), a group without a name or a name twice (letter case aside) is refused
// at that row, the groups as they were.
TEST_F(TextExchangeTest, AGroupFileWithACodeOrANameTwiceOrNoNameIsRefused)
{
    import("csoport.dbf", "Kod;Nev;Parent\r\n;Site;------\r\nA;Sales;\r\n");
    const std::string groups = R"(SELECT group_concat(COALESCE("Kod", '') || '/' || "Nev", '|') FROM "csoport.dbf")";
    const std::string before = one(site, groups);
    const struct {
        const char* text;
        const char* refusal;
        int line;
    } cases[] = {
        {"Kod;Nev\r\nA;Sales\r\nB;Office\r\nA ;Again\r\n", "@cCodeExists: A", 4},
        {"Kod;Nev\r\n;Site\r\nB;Office\r\n;Other site\r\n", "@cCodeExists: ", 4},
        {"Nev\r\nSite\r\nOffice\r\n", "@cCodeExists: ", 3},
        {"Kod;Nev\r\n;Site\r\nB;\r\n", "@cNameEmpty", 3},
        {"Kod;Nev;Parent\r\n;Site;------\r\nB; \r\n", "@cNameEmpty", 3},
        {"Kod;Nev\r\n;Site\r\nB;Office\r\nC;office \r\n", "@cNameExists: office", 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const klv::ImportResult r = import("csoport.dbf", c.text);
        EXPECT_EQ(r.outcome, klv::ImportOutcome::Refused);
        EXPECT_EQ(r.refusal, c.refusal);
        EXPECT_EQ(r.refusedLine, c.line);
        EXPECT_EQ(one(site, groups), before);
    }
    // The root mark's rows are dropped before the rule sees them; other tables may repeat a key.
    EXPECT_EQ(import("csoport.dbf", "Kod;Nev\r\n------;X\r\n------;Y\r\nA;Sales\r\n").outcome,
              klv::ImportOutcome::Done);
    EXPECT_EQ(import("mellek.dbf", "Mellek;Valid\r\n100;2023-06-30\r\n100;\r\n").rows, 2);
}

// A file of extensions or PIN codes goes through their store line by line: each line is filed,
// there already (the same version again), or refused with its line and reason; the lines that
// keep the rules are filed whatever the others do.
TEST_F(TextExchangeTest, AUnitsFileIsFiledLineByLineThroughItsStore)
{
    const struct {
        const char* table;
        const char* text;
        int filed;
        int already;
        std::vector<std::pair<int, std::string>> refused;
        const char* stored;  // key/Valid/Nev of every row
    } cases[] = {
        {"mellek.dbf",
         "Mellek;Nev;Valid\r\n"
         "100;Kovács;\r\n"          // 2: filed
         "100;Kovács;\r\n"          // 3: the same version again
         "100;Nagy;\r\n"            // 4: a second current version
         ";Névtelen;\r\n"           // 5: no number
         " 101;Szóköz;\r\n"         // 6: a blank before it
         "101;Régi;2023.01.31\r\n"  // 7: an older version ...
         "101;Új;\r\n",             // 8: ... and the current one
         3,
         1,
         {{4, "@cCodeExists: 100"}, {5, "@cCodeEmpty"}, {6, "@cCodeBlanks: \" 101\""}},
         "100/3000-01-01/Kovács|101/2023-01-31/Régi|101/3000-01-01/Új"},
        {"pinkod.dbf",
         "Kod;Nev\r\n4711;Pál\r\n4711;Pál\r\n4711;Péter\r\n;Senki\r\n",
         1,
         1,
         {{4, "@cCodeExists: 4711"}, {5, "@cCodeEmpty"}},
         "4711/3000-01-01/Pál"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        const klv::ImportResult r = import(c.table, c.text);
        EXPECT_EQ(r.outcome, klv::ImportOutcome::Done);
        EXPECT_EQ(r.rows, c.filed);
        EXPECT_EQ(r.already, c.already);
        std::vector<std::pair<int, std::string>> refused;
        for (const klv::RefusedRow& row : r.refusedRows)
            refused.emplace_back(row.line, row.reason);
        EXPECT_EQ(refused, c.refused);
        const std::string key = c.table == std::string("mellek.dbf") ? "\"Mellek\"" : "\"Kod\"";
        EXPECT_EQ(
            one(site,
                "SELECT group_concat(" + key + " || '/' || \"Valid\" || '/' || \"Nev\", '|') FROM \"" + c.table + "\""),
            c.stored);
    }
}

// A units file replaces the table, and nothing goes without the user's choice: each refused line
// is asked about (Cancel keeps the table as it was), the result counts the new lines, those there
// already and the rows the file no longer holds, and a second import, which changes nothing,
// keeps the copy of what the first removed.
TEST_F(TextExchangeTest, AUnitsFileWithRefusedLinesTakesOnlyWhatTheUserChose)
{
    for (int n = 100; n <= 109; ++n)
        addExtension(std::to_string(n), "A");
    const auto keys = [this] { return one(site, R"(SELECT group_concat("Mellek", ',') FROM "mellek.dbf")"); };
    const std::string tenRows = keys();
    std::string file = "Mellek;Nev;Csoport;Nod;Fizmod;ImpDij\r\n";
    for (int n = 100; n <= 103; ++n)
        file += std::to_string(n) + ";Ext " + std::to_string(n) + ";A;1;K;1\r\n";
    file += " 104;Ext 104;A;1;K;1\r\n105" + std::string("\v") + ";Ext 105;A;1;K;1\r\n150;Új;A;1;K;1\r\n";

    std::vector<std::string> asked;
    bool goOn = false;
    klv::ImportCallbacks callbacks;
    callbacks.rowRefused = [&](const klv::RefusedRow& r) {
        asked.push_back(std::to_string(r.line) + " " + r.reason);
        return goOn;
    };
    const auto importFile = [&] {
        return importTableText(db, "mellek.dbf", file, ';', callbacks,
                               [](std::string_view key) { return std::string(key); });
    };

    klv::ImportResult r = importFile();
    EXPECT_EQ(r.outcome, klv::ImportOutcome::Stopped);
    EXPECT_THAT(asked, ::testing::ElementsAre("6 @cCodeBlanks: \" 104\""));
    EXPECT_EQ(keys(), tenRows) << "cancelled: the table as it was";

    goOn = true;
    asked.clear();
    r = importFile();
    EXPECT_EQ(r.outcome, klv::ImportOutcome::Done);
    EXPECT_THAT(asked, ::testing::ElementsAre("6 @cCodeBlanks: \" 104\"", "7 @cCodeControl: \"105<U+000B>\""));
    EXPECT_EQ(r.rows, 1) << "150";
    EXPECT_EQ(r.already, 4) << "100 to 103, every field the same";
    EXPECT_EQ(r.refusedRows.size(), 2u);
    EXPECT_EQ(r.removed, 6) << "104 to 109, which the file does not hold as they were";
    EXPECT_EQ(r.backup, "mellek.bak");
    EXPECT_EQ(r.keptBackup, "");
    EXPECT_EQ(keys(), "100,101,102,103,150");
    EXPECT_EQ(one(site, R"(SELECT group_concat("Mellek", ',') FROM "mellek.bak")"), tenRows);

    // The same file again: nothing new, nothing removed, nothing written, and the copy of the ten
    // rows stays the table's copy.
    for (int again = 0; again < 2; ++again) {
        r = importFile();
        EXPECT_EQ(r.rows, 0);
        EXPECT_EQ(r.already, 5);
        EXPECT_EQ(r.removed, 0);
        EXPECT_EQ(r.backup, "");
        EXPECT_EQ(r.keptBackup, "");
        EXPECT_EQ(one(site, R"(SELECT group_concat("Mellek", ',') FROM "mellek.bak")"), tenRows);
        EXPECT_EQ(one(site, R"(SELECT COUNT(*) FROM sqlite_schema WHERE name LIKE 'mellek.bak%' AND type = 'table')"),
                  "1");
    }
}

TEST_F(TextExchangeTest, HeaderNamesBeyondTheTablesFieldsAreNotRead)
{
    // pinkod.dbf has twelve fields; a thirteenth name and its values are left.
    std::string header = "\"Kod\";\"ID\";\"Nev\";\"Cim1\";\"Cim2\";\"Fizmod\";ImpDij;\"Torzsszam\";Valid;Nod;"
                         "MIdoKezd;MIdoBef;Nonsense";
    const klv::ImportResult r = import("pinkod.dbf", header + "\r\n1;A;N;;;K;1;12345678;2023.01.31;1;0;86399;x\r\n");
    EXPECT_EQ(r.outcome, klv::ImportOutcome::Done);
    EXPECT_EQ(one(site, R"(SELECT "Torzsszam" || '/' || "Valid" FROM "pinkod.dbf")"), "12345678/2023-01-31");
}

TEST_F(TextExchangeTest, FilesOfOtherColumnsOneAfterAnotherFillTheirOwnColumns)
{
    // Each file's values land in the columns its header names, whatever the file before it named.
    const std::string row = R"(SELECT "Mellek" || '/' || "Nev" || '/' || IFNULL("Cim1", '-') FROM "mellek.dbf")";
    EXPECT_EQ(import("mellek.dbf", "Mellek;Nev\r\n100;Első\r\n").rows, 1);
    EXPECT_EQ(one(site, row), "100/Első/-");
    EXPECT_EQ(import("mellek.dbf", "Cim1;Mellek;Nev\r\nUtca;200;Második\r\n").rows, 1);
    EXPECT_EQ(one(site, row), "200/Második/Utca");
    EXPECT_EQ(import("pinkod.dbf", "Nev;Kod\r\nHarmadik;300\r\n").rows, 1);
    EXPECT_EQ(one(site, R"(SELECT "Kod" || '/' || "Nev" FROM "pinkod.dbf")"), "300/Harmadik");
}

TEST_F(TextExchangeTest, AnUnknownFieldLeavesTheTableAsItWas)
{
    addExtension("100", "A");
    const klv::ImportResult r = import("mellek.dbf", "Mellek;Nincs\r\n200;x\r\n");
    EXPECT_EQ(r.outcome, klv::ImportOutcome::NotCompatible);
    EXPECT_EQ(one(site, R"(SELECT group_concat("Mellek") FROM "mellek.dbf")"), "100");
}

TEST_F(TextExchangeTest, ATabSeparatedFileWithAValueTheFieldRefuses)
{
    addExtension("100", "A");
    klv::ImportCallbacks stop;
    stop.valueRefused = [](const klv::ValueRefusal&) { return false; };
    klv::ImportResult r = importTableText(db, "mellek.dbf", "Mellek\tImpDij\r\n200\tsok\r\n", '\t', stop);
    EXPECT_EQ(r.outcome, klv::ImportOutcome::Stopped);
    EXPECT_EQ(one(site, R"(SELECT group_concat("Mellek") FROM "mellek.dbf")"), "100");

    klv::ImportCallbacks skip;
    skip.valueRefused = [](const klv::ValueRefusal&) { return true; };
    r = importTableText(db, "mellek.dbf", "Mellek\tImpDij\r\n200\tsok\r\n300\t5\r\n", '\t', skip);
    EXPECT_EQ(r.outcome, klv::ImportOutcome::Done);
    EXPECT_EQ(r.skipped, 1);
    EXPECT_EQ(one(site, R"(SELECT group_concat("Mellek") FROM "mellek.dbf")"), "300")
        << "the row of the refused value is left out";
}

}  // namespace
