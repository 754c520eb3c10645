// The desktop export's temporary table: its columns by the shown fields, the rows copied with
// the net total of the list, PIN codes kept out of it under the operator's mask, the header
// text, the word lines and the row limit of the spreadsheet formats.
#include "main/core/lists/exporttable.h"
#include "main/core/lists/savedlists.h"

#include "platform/store/database.h"
#include "platform/store/statement.h"
#include "testsupport/tempfolder.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using klv::Value;
using klv::lists::ExportRows;

// Joins each row's columns with '|' and ends each row with '\n'. A NULL column shows as nothing
// between the bars.
std::string dump(klv::Database& db, const std::string& sql)
{
    klv::Statement q = db.prepare(sql);
    std::string out;
    while (q.next()) {
        for (int c = 0; c < q.columnCount(); ++c)
            out += (c ? "|" : "") + q.field(c).text();
        out += "\n";
    }
    return out;
}

// A list of folder with two calls and the two summary rows of a unit: a table of the folder's
// store, or a saved list's own store.
void writeList(const std::string& folder, const std::string& file)
{
    // A saved list's file name is opened as its own database file holding kListTable; any other
    // name is a table of that name in the folder's store.
    const bool saved = klv::lists::listOfStoreFile(file).has_value();
    klv::Database db = saved ? klv::Database::openFile(folder + file, true) : klv::Database(folder);
    const std::string table = saved ? klv::lists::kListTable : file;
    // OFFICIAL and OO are created but stay NULL in every row.
    db.exec("CREATE TABLE " + klv::quoteIdent(table)
            + " (EXT CHAR(12), DDATE DATE, START NUMERIC(20,4), PIN CHAR(12), AREA CHAR(16), N_VAL DECIMAL(20,4), "
              "OFFICIAL CHAR(1), OO CHAR(1))");
    // The START -1 and -2 rows are the unit's summaries. 1245 on the -2 row equals 1234.5 + 0.25 +
    // 10.25.
    const std::vector<std::map<std::string, Value>> rows = {
        {{"EXT", "201"},
         {"DDATE", klv::Date{2024, 3, 5}},
         {"START", 36000},
         {"PIN", "1234"},
         {"AREA", "Győr"},
         {"N_VAL", 1234.5}},
        {{"EXT", "202"}, {"DDATE", klv::Date{2024, 3, 6}}, {"START", 3600}, {"PIN", "999"}, {"N_VAL", 0.25}},
        {{"EXT", "201"}, {"START", -1}, {"AREA", "Értékhatár alatt"}, {"N_VAL", 10.25}},
        {{"EXT", "201"}, {"START", -2}, {"AREA", "Mind összesen"}, {"N_VAL", 1245.0}},
    };
    for (const auto& r : rows) {
        klv::Params p;
        // Every insert binds all six parameters, with a null Value for fields the row leaves out.
        for (const char* f : {"EXT", "DDATE", "START", "PIN", "AREA", "N_VAL"})
            p.emplace_back(f, r.count(f) ? r.at(f) : Value());
        db.execute("INSERT INTO " + klv::quoteIdent(table)
                       + " (EXT, DDATE, START, PIN, AREA, N_VAL) VALUES (:EXT, :DDATE, :START, :PIN, :AREA, :N_VAL)",
                   p);
    }
}

TEST(ExportTable, ColumnsFollowTheShownFieldsAndTheInfoSwitch)
{
    // DECIMAL in the list table becomes NUMERIC(20,4) here. Fields are typed by name, so IMP gets
    // a column although the list has none.
    EXPECT_EQ(klv::lists::exportColumnDefinitions({"EXT", "N_VAL"}, false),
              (std::vector<std::string>{"EXT CHAR(12)", "N_VAL NUMERIC(20,4)"}));
    EXPECT_EQ(klv::lists::exportColumnDefinitions({"DDATE", "AREA", "IMP", "OFFICIAL"}, false),
              (std::vector<std::string>{"DDATE DATE", "AREA CHAR(16)", "IMP NUMERIC(20,4)", "OFFICIAL CHAR(1)"}));
    // With info on, AREA is written as HIVOTT CHAR(50).
    EXPECT_EQ(klv::lists::exportColumnDefinitions({"AREA"}, true), (std::vector<std::string>{"HIVOTT CHAR(50)"}));
}

TEST(ExportTable, RowsInViewAreCopiedInTheirOrderAndTheGrandTotalLineIsLeftOutOfTheNetTotal)
{
    klv::testing::TempFolder temp;
    writeList(temp.path(), "gyujt2.dbf");
    klv::Database site(temp.path());
    klv::lists::ListRows list(temp.path(), "gyujt2.dbf");
    // With N_VAL DESC, the 1245 grand total row comes first.
    list.select({}, "N_VAL DESC");
    ExportRows rows;
    rows.fields = {"EXT", "DDATE", "START", "PIN", "AREA", "N_VAL"};
    // The net total leaves out the START -2 row but keeps the -1 row: 1234.5 + 0.25 + 10.25 =
    // 1245.0.
    EXPECT_DOUBLE_EQ(klv::lists::writeExportTable(site, list, rows), 1234.5 + 0.25 + 10.25);
    // Rows are stored in the list's current order, which ORDER BY rowid reads back.
    EXPECT_EQ(dump(site, "SELECT EXT, DDATE, START, PIN, AREA, N_VAL FROM \"_ExpTmp.dbf\" ORDER BY rowid"),
              "201||-2||Mind összesen|1245\n"
              "201|2024-03-05|36000|1234|Győr|1234.5\n"
              "201||-1||Értékhatár alatt|10.25\n"
              "202|2024-03-06|3600|999||0.25\n");

    // A filter keeps its rows only, and they alone make the net total.
    list.select({"EXT = :e", {{"e", "202"}}});
    EXPECT_DOUBLE_EQ(klv::lists::writeExportTable(site, list, rows), 0.25);
    // Each export replaces the table's rows, so only the filtered 202 row is left.
    EXPECT_EQ(dump(site, "SELECT EXT, N_VAL FROM \"_ExpTmp.dbf\""), "202|0.25\n");
}

TEST(ExportTable, ASavedListOfTheListFolderGivesItsShownTextsWhereTheySpeakForTheCodes)
{
    klv::testing::TempFolder temp;
    const std::string lst = temp.sub("LST");
    writeList(lst, "E_201.lst.sqlite");
    klv::Database site(temp.path());
    klv::lists::ListRows list(lst, "E_201.lst.sqlite");
    // START > 0 drops both summary rows, so the net total is 1234.5 + 0.25 = 1234.75.
    list.select({"START > 0", {}});
    // With the information on, HIVOTT holds the called party, and under the PIN mask the codes
    // stay out.
    ExportRows rows;
    rows.fields = {"EXT", "PIN", "AREA"};
    rows.info = true;
    rows.pinMask = true;
    // Called with the row's index in the view and the field name. Its result is what the export
    // stores for PIN and for the AREA column.
    rows.text = [](int64_t i, const std::string& f) {
        return f == "PIN" ? (i == 0 ? std::string("Őrző Űrs") : std::string("********"))
                          : "Kovács Ödön; Győr " + std::to_string(i);
    };
    EXPECT_DOUBLE_EQ(klv::lists::writeExportTable(site, list, rows), 1234.75);
    EXPECT_EQ(dump(site, "SELECT * FROM \"_ExpTmp.dbf\" ORDER BY rowid"),
              "201|Őrző Űrs|Kovács Ödön; Győr 0\n202|********|Kovács Ödön; Győr 1\n");
    EXPECT_EQ(site.columns("_ExpTmp.dbf").at(2).name, "HIVOTT");
    // The list's folder is let go again, so that the next export reaches it as well.
    EXPECT_EQ(dump(site, "SELECT name FROM pragma_database_list WHERE name <> 'temp'"), "main\n");
    rows.fields = {"EXT"};
    // With only EXT shown, the table is made again with that one column, and the total is
    // unchanged.
    EXPECT_DOUBLE_EQ(klv::lists::writeExportTable(site, list, rows), 1234.75);
    EXPECT_EQ(dump(site, "SELECT * FROM \"_ExpTmp.dbf\""), "201\n202\n");
}

TEST(ExportTable, SpreadsheetFormatsAskAboveTheirRowLimit)
{
    // Formats 1, 3 and 5 ask once the rows reach 65536; formats 2 and 4 do not ask even at 70000.
    for (const auto& [index, rows, asks] : std::vector<std::tuple<int, int64_t, bool>>{{1, 65535, false},
                                                                                       {1, 65536, true},
                                                                                       {2, 70000, false},
                                                                                       {3, 65536, true},
                                                                                       {4, 70000, false},
                                                                                       {5, 65536, true}})
        EXPECT_EQ(klv::lists::exportAsksOverRowLimit(index, rows), asks) << index << " " << rows;
}

TEST(ExportTable, HeaderNamesTheUnitAndPeriodWithinTheShortStringLimit)
{
    klv::lists::ListInfo info;
    info.unit = "[100] Anna";
    info.ki = klv::DateTime{klv::Date{2024, 3, 1}, {}};
    info.vi = klv::DateTime{klv::Date{2024, 3, 31}, klv::Time::fromHms(23, 59, 0)};
    // Each header line ends in CR LF, with dates as YYYY.MM.DD HH:MM:SS. A DateTime with an empty
    // time prints as 00:00:00.
    EXPECT_EQ(
        klv::lists::viewerExportHeader(info, klv::DateTime{klv::Date{2024, 4, 2}, klv::Time::fromHms(8, 30, 0)}, 0),
        "Részletezett egység: [100] Anna\r\nIdőszak: 2024.03.01 00:00:00 -- 2024.03.31 23:59:00\r\n"
        "Listázás ideje: 2024.04.02 08:30:00\r\n");
    info.unit = std::string(300, 'x');
    // A 300-character unit name is cut so that the whole header is 255 bytes long.
    EXPECT_EQ(klv::lists::viewerExportHeader(info, {}, 1).size(), 255u);
    // The word lines are key=text pairs, one per line.
    EXPECT_NE(klv::lists::exportWordLines(1).find("@cNumOfCalls=Number of calls: \n"), std::string::npos);
}

}  // namespace
