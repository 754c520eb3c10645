// The five list writers checked by independent readers: Python's csv module, html5lib, an XML
// parser, xlrd with formatting, and LibreOffice converting the workbooks back to CSV.

#include "export/core/exportcolumns.h"
#include "export/core/listexport.h"
#include "exportfixture.h"
#include "platform/fs/fsresult.h"
#include "platform/notify/scriptednotifier.h"
#include "testsupport/libreoffice.h"

#include <filesystem>

namespace klv::exporter::testing {
namespace {

// Shows all 17 call columns in their natural order.
JobView standardView()
{
    JobView v;
    for (int k = 0; k < 17; ++k) {
        v.visible[static_cast<size_t>(k)] = true;
        v.position[static_cast<size_t>(k)] = k;
    }
    return v;
}

// Only the given call columns, in the given order.
JobView viewOf(std::initializer_list<const char*> fields)
{
    // Each named field is looked up by its index in kCallColumns and given the next position,
    // starting from 0. Hidden columns follow the shown ones. For example, viewOf({"EXT", "AREA"})
    // gives EXT position 0, AREA position 1, and the rest positions 2 to 16 in column order.
    JobView v;
    int pos = 0;
    for (const char* f : fields) {
        const auto k = static_cast<size_t>(
            std::find_if(kCallColumns.begin(), kCallColumns.end(), [&](const char* c) { return std::string(c) == f; })
            - kCallColumns.begin());
        v.visible[k] = true;
        v.position[k] = pos++;
    }
    // The hidden ones go behind the shown ones, in their own order.
    for (size_t k = 0; k < 17; ++k)
        if (!v.visible[k])
            v.position[k] = pos++;
    return v;
}

std::vector<std::string> shownFields(const ExportColumns& c)
{
    std::vector<std::string> out;
    for (const ExportColumn& col : c.shown)
        out.push_back(col.field);
    return out;
}

using Fields = std::vector<std::string>;

// Positions 16 - k reverse the order, and k = 6 hides IMP, so 16 fields come out last-to-first.
// Without a view, all 22 table columns show. The cumulative table is found whatever the case of
// its name, and a MASZK value drops the EGYSEG column.
TEST_F(ListFixture, ColumnSetUpFollowsTheJobTheCumulativeListAndTheDesktopTable)
{
    ExportRequest r = request("x");
    JobView reversed;
    for (size_t k = 0; k < 17; ++k) {
        reversed.visible[k] = k != 6;  // no IMP
        reversed.position[k] = 16 - static_cast<int>(k);
    }
    r.view = reversed;
    EXPECT_EQ(shownFields(LoadExportColumns(db, r)),
              (Fields{"DK", "NOD", "OUT", "EXTCLASS", "N_VAL", "OFFICIAL", "AREA", "ACC", "PIN", "TRF", "CO", "CALLED",
                      "DUR", "START", "DDATE", "EXT"}));

    // Without a job every column the table has shows, in table order.
    r.view.reset();
    const ExportColumns all = LoadExportColumns(db, r);
    EXPECT_EQ(all.shown.size(), 22u);
    EXPECT_EQ(all.shown[3].heading, "Tartam");
    EXPECT_EQ(all.shown[17].heading, "OO");  // no word for it: the field's name

    addCumulativeList();
    const Fields cumulative{"EGYSEG", "NEV",   "DUR",  "LOCDB", "LOCPR", "LOCT", "MOBDB", "MOBPR", "MOBT",
                            "NATDB",  "NATPR", "NATT", "INTDB", "INTPR", "INTT", "DB",    "OSSZ"};
    EXPECT_EQ(shownFields(LoadExportColumns(db, request("x", "batgongy.DBF"))), cumulative);
    db.exec(R"(UPDATE "BatGongy.DBF" SET MASZK = 'X')");
    EXPECT_EQ(shownFields(LoadExportColumns(db, request("x", "BATGONGY.dbf"))),
              Fields(cumulative.begin() + 1, cumulative.end()));

    EXPECT_THROW(LoadExportColumns(db, request("x", "nincs.dbf")), DbError);
}

// Only I0, I6, V0 and V6 exist for job 7. Column 0 is visible at position 3 and column 6 is
// hidden. Column 1 has no V1, so it is not visible, and no I1, so it keeps position 1. Job 8 has
// no row and yields an empty result.
TEST_F(ListFixture, JobViewIsReadFromTheJobRow)
{
    db.exec(createSql(
        "BATMAIN.DB",
        std::vector<layouts::Column>{
            {"ID", "INTEGER"}, {"I0", "SMALLINT"}, {"I6", "SMALLINT"}, {"V0", "BOOLEAN"}, {"V6", "BOOLEAN"}}));
    db.execute(R"(INSERT INTO "BATMAIN.DB" VALUES (7, 3, 0, 1, 0))");
    EXPECT_FALSE(readJobView(db, 8));
    const auto view = readJobView(db, 7);
    ASSERT_TRUE(view);
    EXPECT_TRUE(view->visible[0]);
    EXPECT_FALSE(view->visible[6]);
    EXPECT_FALSE(view->visible[1]);
    EXPECT_EQ(view->position[0], 3);
    EXPECT_EQ(view->position[1], 1);  // a missing column keeps its own place
}

// The CSV starts with a UTF-8 byte order mark, and embedded quotes are doubled. Every line ends in
// ";", so the reader sees one extra empty field per row. Called numbers beginning with "+" or "="
// get a leading apostrophe. The PIN shows only its name because pinCodes is off. Trunk 0101 shows
// its number after the code.
TEST_F(ListFixture, CsvReadsBackThroughPythonsCsvModule)
{
    ExportRequest r = request("lista.csv");
    r.view = standardView();
    ExportCSV(r);
    const std::string raw = readFile(r.target);
    EXPECT_EQ(raw.substr(0, 3), "\xEF\xBB\xBF");
    EXPECT_NE(raw.find("\"Kő \"\"idéző\"\" <b>&\";"), std::string::npos) << raw;
    EXPECT_NE(raw.find("\"Díjkörzet\";\r\n"), std::string::npos) << raw;  // the heading line ends with ";"

    const std::string rows = read(R"(
import csv, sys
with open(sys.argv[1], newline='', encoding='utf-8-sig') as f:
    for row in csv.reader(f, delimiter=';'):
        print(row)
)",
                                  r.target);
    EXPECT_EQ(rows,
              "['Mellék', 'Dátum', 'Időpont', 'Tartam', 'Hívott szám', 'Fővonal', 'Impulzus', 'Átkapcsolás', "
              "'Pinkód', 'Témakód', 'Terület', 'Típus', 'Nettó', 'Szerv. egység', 'Irány', 'NOD', 'Díjkörzet', '']\n"
              "['[201] Portás', '2024.03.05', '10:00:00', '25:00:00', \"'+36201234567\", '[0101] 06-1-555-0101', "
              "'3', '', 'Őrző Űrs', '', 'Győr', 'H', '1234.5', 'Központ', '1', '01', 'B1', '']\n"
              "['202', '2024.03.06', '1:00:00', '0:01:05', '\\'=HYPERLINK(\"x\")', '0102', '', '', '', '', "
              "'Kő \"idéző\" <b>&', 'M', '0', 'K9', '1', '01', 'H2', '']\n"
              "['[201] Portás', ' ', ' ', '0:02:00', '', '', '', '', '', '', 'Értékhatár alatt', '', '10.25', '', '', "
              "'', '', "
              "'']\n"
              "['[201] Portás', ' ', ' ', '25:01:05', '', '', '', '', '', '', 'Mind összesen', '', '1244.75', '', '', "
              "'', '', "
              "'']\n");
}

// Each column is as wide as its widest value in characters rather than bytes. Texts are
// left-aligned, and dates, times and amounts are right-aligned with amounts at two decimals. The
// rule is 12+10+8+8+16+7 = 61 characters plus six bars, giving 67.
TEST_F(ListFixture, TxtPadsEveryColumnToItsWidestValue)
{
    ExportRequest r = request("lista.txt");
    r.view = viewOf({"EXT", "DDATE", "START", "DUR", "AREA", "N_VAL"});
    ExportTXT(r);
    EXPECT_EQ(readFile(r.target),
              "Havi lista\r\nIdőszak: 2024.03.01 -- 2024.03.31\r\n\r\n"
              "Mellék      |     Dátum| Időpont|  Tartam|Terület         |  Nettó|\r\n"
                  + std::string(67, '=')
                  + "\r\n"
                    "[201] Portás|2024.03.05|10:00:00|25:00:00|Győr            |1234.50|\r\n"
                    "202         |2024.03.06| 1:00:00| 0:01:05|Kő \"idéző\" <b>& |   0.00|\r\n"
                    "[201] Portás|          |        | 0:02:00|Értékhatár alatt|  10.25|\r\n"
                    "[201] Portás|          |        |25:01:05|Mind összesen   |1244.75|\r\n");
}

// Prints the title, the h1 text with its number of br elements, the count of b and script
// elements, then each row's class and cell texts, with no-break spaces shown as "_".
const char* kHtmlRows = R"(
import sys, html5lib
doc = html5lib.parse(open(sys.argv[1], 'rb'), namespaceHTMLElements=False)
print('title', doc.find('.//title').text)
print('h1', repr(''.join(doc.find('.//h1').itertext())), len(doc.findall('.//h1/br')))
print('markup', len(doc.findall('.//table//b')), len(doc.findall('.//script')))
for tr in doc.iter('tr'):
    print(tr.get('class'), [''.join(c.itertext()).replace('\xa0', '_') for c in tr if c.tag in ('td', 'th')])
)";

// The header's script tag must come out as text, and "markup 0 0" shows that no value was parsed
// as an element. The second call's row has the gray class, the summary rows are fat, and empty
// cells hold a no-break space. In the cumulative list, only the Exp "1" row is plain; LOCT 100 s
// shows as 0:01:40 and counts get two decimals.
TEST_F(ListFixture, HtmlEscapesEveryValueAndMarksSummaryRows)
{
    ExportRequest r = request("lista.html");
    r.view = viewOf({"EXT", "DDATE", "DUR", "IMP", "AREA", "N_VAL"});
    r.header = "Havi <script>alert(1)</script>\r\nlista\r\n";
    ExportHTM(r);
    EXPECT_EQ(read(kHtmlRows, r.target),
              "title lista.html\n"
              "h1 'Havi <script>alert(1)</script>lista' 2\n"
              "markup 0 0\n"
              "None ['Mellék', 'Dátum', 'Tartam', 'Impulzus', 'Terület', 'Nettó']\n"
              "None ['[201]_Portás', '2024.03.05', '25:00:00', '3', 'Győr', '1234.50']\n"
              "gray ['202', '2024.03.06', '0:01:05', '_', 'Kő_\"idéző\"_<b>&', '0.00']\n"
              "fat ['[201]_Portás', '_', '0:02:00', '_', 'Értékhatár_alatt', '10.25']\n"
              "fat ['[201]_Portás', '_', '25:01:05', '_', 'Mind_összesen', '1244.75']\n");

    addCumulativeList();
    ExportRequest c = request("gongy.html", "batgongy.dbf");
    ExportHTM(c);
    const std::string out = read(kHtmlRows, c.target);
    EXPECT_NE(out.find("None ['201', 'Portás', '25:05:00', '2.00', '10.50', '0:01:40'"), std::string::npos) << out;
    EXPECT_NE(out.find("fat ['K1', 'Központ'"), std::string::npos) << out;
    EXPECT_NE(out.find("fat ['', 'Összesen'"), std::string::npos) << out;
}

// Prints the table's column and row counts, then each cell as style:type:text. A leading "=" marks
// a formula cell, and "-" marks a cell with no Data.
const char* kXmlCells = R"(
import sys, xml.etree.ElementTree as ET
ns = {'ss': 'urn:schemas-microsoft-com:office:spreadsheet'}
S = '{urn:schemas-microsoft-com:office:spreadsheet}'
root = ET.parse(sys.argv[1]).getroot()
table = root.find('ss:Worksheet/ss:Table', ns)
print('table', table.get(S + 'ExpandedColumnCount'), table.get(S + 'ExpandedRowCount'))
for row in table.findall('ss:Row', ns):
    cells = []
    for c in row.findall('ss:Cell', ns):
        d = c.find('ss:Data', ns)
        f = '=' if c.get(S + 'Formula') else ''
        cells.append('%s%s:%s:%s' % (f, c.get(S + 'StyleID'), d.get(S + 'Type'), d.text) if d is not None else '-')
    print(' '.join(cells))
)";

// Durations under a day are written as DateTime on the 1899-12-31 base, while longer ones are
// written as day numbers: 90000 / 86400 = 1.0416… and 90065 / 86400 = 1.0424…. Amounts get four
// decimals. Empty IMP and CO become a single space, and summary rows have no date or start cell.
// The LibreOffice check is skipped when the program is not installed.
TEST_F(ListFixture, XmlIsWellFormedAndHoldsDurationsOverADay)
{
    ExportRequest r = request("lista.xml");
    r.view = viewOf({"EXT", "DDATE", "START", "DUR", "IMP", "AREA", "N_VAL"});
    ExportXML(r);
    EXPECT_EQ(read(kXmlCells, r.target),
              "table 22 9\n"
              "Header:String:Mellék Header:String:Dátum Header:String:Időpont Header:String:Tartam "
              "Header:String:Impulzus Header:String:Terület Header:String:Nettó\n"
              "sStr:String:[201] Portás sDate:DateTime:2024-03-05T00:00:00Z sDur:DateTime:1899-12-31T10:00:00Z "
              "sDur:Number:1.0416666666666667 None:Number:3 sStr:String:Győr sCurr:Number:1234.5000\n"
              "sStr:String:202 sDate:DateTime:2024-03-06T00:00:00Z sDur:DateTime:1899-12-31T01:00:00Z "
              "sDur:DateTime:1899-12-31T00:01:05Z sStr:String:  sStr:String:Kő \"idéző\" <b>& sCurr:Number:0.0000\n"
              "sStr:String:201 - - sDur:DateTime:1899-12-31T00:02:00Z sStr:String:  sStr:String:Értékhatár alatt "
              "sCurr:Number:10.2500\n"
              "sStr:String:201 - - sDur:Number:1.0424189814814815 sStr:String:  sStr:String:Mind összesen "
              "sCurr:Number:1244.7500\n");

    std::string why;
    const auto sheets = klv::testing::libreOfficeCsv(r.target, temp.path(), &why);
    if (klv::testing::libreOfficeProgram().empty())
        GTEST_SKIP() << why;
    ASSERT_FALSE(sheets.empty()) << why;
    const std::string& csv = sheets[0];
    EXPECT_NE(csv.find("\"[201] Portás\","), std::string::npos) << csv;
    EXPECT_NE(csv.find(",25:00:00,3,\"Győr\","), std::string::npos) << csv;
    EXPECT_NE(csv.find(",25:01:05,\" \",\"Mind összesen\","), std::string::npos) << csv;
    EXPECT_NE(csv.find("\"Kő \"\"idéző\"\" <b>&\""), std::string::npos) << csv;
}

// For each sheet, prints its name, its size and its column widths in characters (width / 256).
// Then, for up to six rows, it marks each cell B for bold, R for font colour index 10 and "_" for
// a bottom border, followed by any number format other than General.
const char* kXlsCells = R"(
import sys, xlrd
b = xlrd.open_workbook(sys.argv[1], formatting_info=True)
for s in b.sheets():
    print('sheet', s.name, s.nrows, s.ncols, [s.colinfo_map[c].width // 256 for c in sorted(s.colinfo_map)])
    for r in range(min(s.nrows, 6)):
        cells = []
        for c in range(s.ncols):
            cell = s.cell(r, c)
            xf = b.xf_list[cell.xf_index]
            f = b.font_list[xf.font_index]
            style = ('B' if f.bold else '') + ('R' if f.colour_index == 10 else '') + ('_' if xf.border.bottom_line_style else '')
            fmt = b.format_map[xf.format_key].format_str
            v = '' if cell.ctype in (xlrd.XL_CELL_EMPTY, xlrd.XL_CELL_BLANK) else cell.value
            cells.append('%s%s%s' % (v, '/' + style if style else '', '/' + fmt if fmt != 'General' else ''))
        print(' | '.join(str(c) for c in cells))
)";

// Headings are bold with a bottom border, and summary rows are bold with colour 10. Times are day
// fractions: 36000 / 86400 = 0.4166… and 65 / 86400 = 0.00075…. CO shows the trunk's number where
// pabx4 has one and otherwise its code.
TEST_F(ListFixture, XlsReadsBackThroughXlrdAndLibreOffice)
{
    ExportRequest r = request("lista.xls");
    r.view = viewOf({"EXT", "DDATE", "START", "DUR", "CO", "IMP", "AREA", "N_VAL"});
    ExportXLS(r);
    EXPECT_EQ(read(kXlsCells, r.target),
              "sheet Munka1 5 8 [13, 10, 10, 10, 13, 15, 17, 15]\n"
              "Mellék/B_ | Dátum/B_ | Időpont/B_ | Tartam/B_ | Fővonal/B_ | Impulzus/B_ | Terület/B_ | Nettó/B_\n"
              "[201] Portás | 45356.0/yyyy.mm.dd | 0.4166666666666667/[h]:mm:ss | 1.0416666666666667/[h]:mm:ss | "
              "06-1-555-0101 | 3.0 | Győr | 1234.5/#,##0.00\\ \"Ft\"\n"
              "202 | 45357.0/yyyy.mm.dd | 0.041666666666666664/[h]:mm:ss | 0.0007523148148148148/[h]:mm:ss | "
              "0102 |  | Kő \"idéző\" <b>& | 0.0/#,##0.00\\ \"Ft\"\n"
              "[201] Portás/BR | /BR/yyyy.mm.dd | /BR/[h]:mm:ss | 0.001388888888888889/BR/[h]:mm:ss | /BR | /BR | "
              "Értékhatár alatt/BR | 10.25/BR/#,##0.00\\ \"Ft\"\n"
              "[201] Portás/BR | /BR/yyyy.mm.dd | /BR/[h]:mm:ss | 1.0424189814814815/BR/[h]:mm:ss | /BR | /BR | "
              "Mind összesen/BR | 1244.75/BR/#,##0.00\\ \"Ft\"\n");

    std::string why;
    const auto sheets = klv::testing::libreOfficeCsv(r.target, temp.path(), &why);
    if (klv::testing::libreOfficeProgram().empty())
        GTEST_SKIP() << why;
    ASSERT_EQ(sheets.size(), 1u) << why;
    EXPECT_NE(sheets[0].find("\"[201] Portás\",2024.03.05,10:00:00,25:00:00,\"06-1-555-0101\",3,\"Győr\","),
              std::string::npos)
        << sheets[0];
    EXPECT_NE(sheets[0].find("\"[201] Portás\",,,25:01:05,,,\"Mind összesen\","), std::string::npos) << sheets[0];
}

// 90300 / 86400 = 1.0451… days. Rows other than Exp "1" are bold and coloured. The 4 list rows
// plus 16400 added rows overflow the first sheet at 16384 rows including its heading, that is 4 +
// 16379 rows ending at "16378". The second sheet repeats the heading and takes the remaining 21
// rows, 22 in all.
TEST_F(ListFixture, XlsOfACumulativeListMarksStructureRowsAndALongListRunsOnOverSheets)
{
    addCumulativeList();
    ExportRequest c = request("gongy.xls", "batgongy.dbf");
    ExportXLS(c);
    const std::string out = read(kXlsCells, c.target);
    EXPECT_NE(out.find("\n201 | Portás | 1.0451388888888888/[h]:mm:ss | 2.0 | 10.5/"), std::string::npos) << out;
    EXPECT_NE(out.find("\nK1/BR | Központ/BR |"), std::string::npos) << out;
    EXPECT_NE(out.find("\n/BR | Összesen/BR |"), std::string::npos) << out;

    {
        // All 16400 inserts are committed together in one transaction.
        Transaction t(db);
        Statement ins = db.prepare("INSERT INTO " + quoteIdent(kList)
                                   + " (EXT, DDATE, START, DUR, N_VAL) VALUES (:e, '2024-03-07', 60, 30, 1.5)");
        for (int i = 0; i < 16400; ++i)
            ins.bind("e", std::to_string(i)).run();
        t.commit();
    }
    ExportRequest r = request("hosszu.xls");
    r.view = viewOf({"EXT", "N_VAL"});
    ExportXLS(r);
    const std::string sheets = read(R"(
import sys, xlrd
b = xlrd.open_workbook(sys.argv[1])
for s in b.sheets():
    print(s.name, s.nrows, s.cell_value(0, 0), s.cell_value(1, 0), s.cell_value(s.nrows - 1, 0))
)",
                                    r.target);
    EXPECT_EQ(sheets, "Munka1 16384 Mellék [201] Portás 16378\nMunka1 (2) 22 Mellék 16379 16399\n");
}

TEST_F(ListFixture, AFailedExportLeavesNoFileAndAnOlderFileAsItWas)
{
    // The target's folder does not exist. The text writers throw FileError and create no folder,
    // while the XLS writer reports one message naming the path through the notifier instead of
    // throwing.
    ExportRequest r = request("nincs/lista");
    for (auto writer : {ExportCSV, ExportTXT, ExportHTM, ExportXML})
        EXPECT_THROW(writer(r), FileError);
    EXPECT_FALSE(std::filesystem::exists(temp.path() + "nincs"));

    ScriptedNotifier notifier;
    ExportXLS(r);
    ASSERT_EQ(notifier.texts().size(), 1u);
    EXPECT_NE(notifier.texts()[0].find("nincs/lista"), std::string::npos) << notifier.texts()[0];

    // A table that cannot be read: the older file stays, no temporary file is left beside it.
    const std::string target = temp.path() + "regi.csv";
    std::ofstream(target) << "régi";
    ExportRequest gone = request("regi.csv", "nincs.dbf");
    EXPECT_THROW(ExportCSV(gone), DbError);
    ExportXLS(request("regi.csv", "nincs.dbf"));
    EXPECT_EQ(readFile(target), "régi");
    // Only site/ and regi.csv remain, so neither writer left a temporary file behind after the
    // failed read.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp.path()), {}), 2);  // site/ and regi.csv
}

TEST(ListExportTarget, NamesTheFileAfterTheTableInTheListFolder)
{
    klv::testing::TempFolder temp;
    const std::string site = temp.path();
    // Format 1 gives .xls, 2 .csv, 4 .html and 5 .xml, while 0 and 6 give an empty path. A
    // cumulative table names the file Klv_Sum_ plus the job name with "/" replaced by "_". An
    // existing LST folder is used in its own case.
    EXPECT_EQ(listExportTarget(site, "KlvLst_20240305_ID7.dbf", "G", 1), site + "lst/KlvLst_20240305_ID7.xls");
    EXPECT_EQ(listExportTarget(site, "BatGongy.DBF", "GBat7", 4), site + "lst/Klv_Sum_GBat7.html");
    EXPECT_EQ(listExportTarget(site, "batgongy.dbf", "../../etc/x", 5), site + "lst/Klv_Sum_.._.._etc_x.xml");
    EXPECT_EQ(listExportTarget(site, "KlvLst.dbf", "G", 0), "");
    EXPECT_EQ(listExportTarget(site, "KlvLst.dbf", "G", 6), "");
    std::filesystem::create_directory(site + "LST");
    EXPECT_EQ(listExportTarget(site, "KlvLst.dbf", "G", 2), site + "LST/KlvLst.csv");
}

}  // namespace
}  // namespace klv::exporter::testing
