// The desktop export's temporary table: its columns by the shown fields, the rows copied with
// the net total of the list, PIN codes kept out of it under the operator's mask, the header
// text, the word lines and the row limit of the spreadsheet formats.
#include "main/core/lists/exporttable.h"

#include "platform/store/database.h"
#include "platform/store/statement.h"
#include "testsupport/tempfolder.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using klv::Value;
using klv::lists::ExportRows;

struct Row {
    std::map<std::string, Value> values;
};

ExportRows rowsOf(const std::vector<Row>& rows, std::vector<std::string> fields)
{
    ExportRows r;
    r.fields = std::move(fields);
    r.count = static_cast<int64_t>(rows.size());
    r.value = [rows](int64_t i, const std::string& f) {
        const auto& v = rows.at(static_cast<size_t>(i)).values;
        const auto it = v.find(f);
        return it == v.end() ? Value() : it->second;
    };
    r.text = [](int64_t i, const std::string& f) {
        return f == "PIN" ? (i == 0 ? std::string("Őrző Űrs") : std::string("********"))
                          : std::string("Kovács Ödön; Győr");
    };
    return r;
}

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

const std::vector<Row> kRows = {
    {{{"EXT", "201"},
      {"DDATE", klv::Date{2024, 3, 5}},
      {"START", 36000},
      {"PIN", "1234"},
      {"AREA", "Győr"},
      {"N_VAL", 1234.5}}},
    {{{"EXT", "202"}, {"DDATE", klv::Date{2024, 3, 6}}, {"START", 3600}, {"PIN", "999"}, {"N_VAL", 0.25}}},
    {{{"EXT", "201"}, {"START", -1}, {"AREA", "Értékhatár alatt"}, {"N_VAL", 10.25}}},
    {{{"EXT", "201"}, {"START", -2}, {"AREA", "Mind összesen"}, {"N_VAL", 1245.0}}},
};

TEST(ExportTable, ColumnsFollowTheShownFieldsAndTheInfoSwitch)
{
    EXPECT_EQ(klv::lists::exportColumnDefinitions({"EXT", "N_VAL"}, false),
              (std::vector<std::string>{"EXT CHAR(12)", "N_VAL NUMERIC(20,4)"}));
    EXPECT_EQ(klv::lists::exportColumnDefinitions({"DDATE", "AREA", "IMP", "OFFICIAL"}, false),
              (std::vector<std::string>{"DDATE DATE", "AREA CHAR(16)", "IMP NUMERIC(20,4)", "OFFICIAL CHAR(1)"}));
    EXPECT_EQ(klv::lists::exportColumnDefinitions({"AREA"}, true), (std::vector<std::string>{"HIVOTT CHAR(50)"}));
}

TEST(ExportTable, RowsAreCopiedAndTheGrandTotalLineIsLeftOutOfTheNetTotal)
{
    klv::testing::TempFolder temp;
    klv::Database site(temp.path());
    ExportRows rows = rowsOf(kRows, {"EXT", "DDATE", "START", "PIN", "AREA", "N_VAL"});
    EXPECT_DOUBLE_EQ(klv::lists::writeExportTable(site, rows), 1234.5 + 0.25 + 10.25);
    EXPECT_EQ(dump(site, "SELECT EXT, DDATE, START, PIN, AREA, N_VAL FROM \"_ExpTmp.dbf\" ORDER BY rowid"),
              "201|2024-03-05|36000|1234|Győr|1234.5\n"
              "202|2024-03-06|3600|999||0.25\n"
              "201||-1||Értékhatár alatt|10.25\n"
              "201||-2||Mind összesen|1245\n");

    // A second export replaces the table; with the information on, HIVOTT holds the called
    // party, and under the PIN mask the codes stay out.
    rows.info = true;
    rows.pinMask = true;
    rows.fields = {"PIN", "AREA"};
    rows.count = 2;
    klv::lists::writeExportTable(site, rows);
    EXPECT_EQ(dump(site, "SELECT * FROM \"_ExpTmp.dbf\" ORDER BY rowid"),
              "Őrző Űrs|Kovács Ödön; Győr\n********|Kovács Ödön; Győr\n");
}

TEST(ExportTable, SpreadsheetFormatsAskAboveTheirRowLimit)
{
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
    EXPECT_EQ(
        klv::lists::viewerExportHeader(info, klv::DateTime{klv::Date{2024, 4, 2}, klv::Time::fromHms(8, 30, 0)}, 0),
        "Részletezett egység: [100] Anna\r\nIdőszak: 2024.03.01 00:00:00 -- 2024.03.31 23:59:00\r\n"
        "Listázás ideje: 2024.04.02 08:30:00\r\n");
    info.unit = std::string(300, 'x');
    EXPECT_EQ(klv::lists::viewerExportHeader(info, {}, 1).size(), 255u);
    EXPECT_NE(klv::lists::exportWordLines(1).find("@cNumOfCalls=Number of calls: \n"), std::string::npos);
}

}  // namespace
