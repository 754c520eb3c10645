// The cumulative-list window's exports read back by independent readers: Python's csv, xlrd,
// html5lib, an XML parser and dbfread; the formatted text against its expected lines.

#include "cumulativetesting.h"

#include "main/core/cumulative/billinghandover.h"
#include "main/core/cumulative/charactermodelist.h"
#include "main/core/cumulative/costlimittable.h"
#include "main/core/cumulative/cumulativeexport.h"
#include "main/core/cumulative/cumulativerow.h"
#include "testsupport/python.h"

#include <fstream>
#include <sstream>

using namespace klv;
using namespace klv::cumulative;
using klv::testing::runPython;

namespace {

// Gives the row one local direction: 2 calls, the net, and 90000 seconds, which is 25 hours.
// sumDirections fills the totals from it, which is why every export shows a duration of 90000 and
// counts of 2. The fee is fixed at 1234.5.
CumulativeRow row(const char* exp, const std::string& code, const std::string& name, int strl, double net)
{
    CumulativeRow r;
    r.exp = exp;
    r.egyseg = code;
    r.nev = name;
    r.strl = strl;
    r.ossz = net;
    r.dir[kLocal] = {2, net, 90000};  // a duration over a day
    r.sumDirections();
    r.elof = 1234.5;
    return r;
}

// A cost centre, its unit with markup and quote characters in the name, a masked PIN and the total.
std::vector<CumulativeRow> rows()
{
    // Row kinds by exp: "0" is a cost centre at level 0, "1" a unit at level 1, "2" the grand
    // total. The exports style and indent rows by these.
    std::vector<CumulativeRow> r{row("0", "K_1", "Kereskedelem", 0, 150.25),
                                 row("1", "101", "Kovács & \"Társa\" <Kft>", 1, 100.25), row("1", "P7", "Pál", 1, 50),
                                 row("2", "++++++++", "Mind összesen", 0, 150.25)};
    // Marks P7 for masking; with masking on, listDataSet shows its code as eight asterisks.
    r[2].maszk = "*";
    return r;
}

// The column order of the exports below; numbers[6] is AFA and numbers[7] is BRT.
const std::vector<std::string> kFields{"EGYSEG", "NEV", "DUR", "LOCDB", "DB", "OSSZ", "AFA", "BRT", "ELOF"};

std::string slurp(const std::string& path)
{
    // Binary mode keeps the \r\n line ends that the expected texts contain.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class CumulativeExport : public ::testing::Test {
protected:
    klv::testing::TempFolder tmp;
    // 27 is the VAT percent, and true turns PIN masking on.
    ExportDataSet list = listDataSet(rows(), kFields, 27, true);
};

TEST_F(CumulativeExport, ListDataSetComputesVatAndMasksPins)
{
    ASSERT_EQ(list.fields.size(), kFields.size());
    EXPECT_EQ(list.fields[1].caption, "Név");
    EXPECT_EQ(list.records[2].texts[0], "********");
    EXPECT_EQ(list.records[1].numbers[6], 27.1);           // 27.0675 rounded half up to 0.1
    EXPECT_EQ(list.records[1].numbers[7], 100.25 + 27.1);  // gross
    EXPECT_EQ(listDataSet(rows(), kFields, 27, false).records[2].texts[0], "P7");
}

TEST_F(CumulativeExport, CsvReadsBackWithPythonsCsv)
{
    const std::string file = tmp.path() + "total.csv";
    WriteListCsv(list, file);
    // The list's header ends with a separator (hidden fields follow); texts come back whole.
    const auto run =
        runPython("import csv, sys\n"
                  "rows = list(csv.reader(open(sys.argv[1], encoding='utf-8', newline=''), delimiter=';'))\n"
                  "for r in rows: print('|'.join(r))\n",
                  {file});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    // VAT is rounded per row to 0.1: 150.25 × 0.27 = 40.5675 gives 40.6, and 50 × 0.27 gives 13.5.
    // Gross adds VAT to the net, so 150.25 + 40.6 = 190.85.
    EXPECT_EQ(run.output,
              "Egység|Név|Tartam|Helyi|Darab|Össz nettó|Áfa|Bruttó|Elöfizetés|\n"
              "K_1|Kereskedelem|90000|2|2|150.25|40.6|190.85|1234.5|\n"
              "101|Kovács & \"Társa\" <Kft>|90000|2|2|100.25|27.1|127.35|1234.5|\n"
              "********|Pál|90000|2|2|50|13.5|63.5|1234.5|\n"
              "++++++++|Mind összesen|90000|2|2|150.25|40.6|190.85|1234.5|\n");
    // In the raw file, text captions are quoted and the duration caption is not.
    EXPECT_NE(slurp(file).find("\"Egység\";\"Név\";Tartam;"), std::string::npos);

    // The cost-limit table's last column has no separator after it.
    CostLimitRow budget;
    budget.key = costLimitKey("K_1", "101");
    budget.name = "Anna";
    budget.months[0] = 1200;
    budget.yearlyBudget = 12000;
    const std::string kk = tmp.path() + "kkrt.csv";
    // A one-row data set with 18 columns, the key first. Its last value is 20, the percent overrun
    // of 1200 against a monthly share of 1000.
    WriteListCsv(costLimitDataSet({budget}, {}), kk);
    const std::string text = slurp(kk);
    // The header line, cut at the first \r\n, must end with the last caption's letter, not with a
    // separator.
    EXPECT_EQ(text.substr(0, text.find("\r\n")).back(), 'L');  // ... "TUL", no ";"
    const auto back = runPython("import csv, sys\n"
                                "r = list(csv.reader(open(sys.argv[1], encoding='utf-8', newline=''), delimiter=';'))\n"
                                "print(r[1][0], r[1][-1], len(r[1]))\n",
                                {kk});
    EXPECT_EQ(back.output, "K_1   \";\"101 20 18\n");
}

TEST_F(CumulativeExport, TxtPadsWithoutCuttingAndIndentsNames)
{
    ExportDataSet data = listDataSet(rows(), {"EGYSEG", "NEV", "DB", "OSSZ"}, 27, false);
    // A name longer than 30 characters stays whole; the caption is padded by 30 blanks to it.
    const std::string longName(32, 'x');
    data.records[1].texts[1] = longName;
    const std::string file = tmp.path() + "total.txt";
    // The title block carries the listing time and the listed period, as the first three expected
    // lines show.
    WriteListTxt(data, file, listTextTitle("2025.01.02 10:00:00", "2024.03.01 - 2024.03.31"));
    // No cell is cut. The long name plus the one-blank indent of unit rows makes the name column
    // 33 wide, and the 60 '=' signs span every column and separator: 8 + 1 + 33 + 1 + 5 + 1 + 10 +
    // 1. Counts carry two decimals, while money shows only the decimals it needs.
    const std::string expected = "Kalvora összesített lista\r\nListakészítés időpontja:2025.01.02 10:00:00\r\n"
                                 "Listázott időszak: 2024.03.01 - 2024.03.31\r\n\r\n"
                                 "Egység  |Név                              |Darab|Össz nettó|\r\n"
                                 "============================================================\r\n"
                                 "K_1     |Kereskedelem                     | 2.00|    150.25|\r\n"
                                 "101     | "
        + longName
        + "| 2.00|    100.25|\r\n"
          "P7      | Pál                             | 2.00|        50|\r\n"
          "++++++++|Mind összesen                    | 2.00|    150.25|\r\n";
    EXPECT_EQ(slurp(file), expected);
}

TEST_F(CumulativeExport, HtmlMarksRowKindsAndEscapesNames)
{
    const std::string file = tmp.path() + "total.html";
    WriteListHtml(list, file, listHtmlTitle("2025.01.02 10:00:00", "2024.03.01 - 2024.03.31"));
    const auto run =
        runPython("import html5lib, sys\n"
                  "doc = html5lib.parse(open(sys.argv[1], 'rb').read(), namespaceHTMLElements=False)\n"
                  "for tr in doc.iter('tr'):\n"
                  "    cells = [''.join(td.itertext()) for td in tr]\n"
                  "    print(tr.get('class'), '|'.join(c.replace('\\xa0', '_') for c in cells[:3]), cells[-1])\n",
                  {file});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    // The script prints no-break spaces as "_". Unit names get one as an indent, and blanks inside
    // names become no-break spaces too. Cost-centre rows carry class "fat", the total "lime", and
    // units no class. 90000 seconds shows as 25:00:00, with the hours running past a day.
    EXPECT_EQ(run.output,
              "None Egység|Név|Tartam Elöfizetés\n"
              "fat K_1|Kereskedelem|25:00:00 1234.50\n"
              "None 101|_Kovács_&_\"Társa\"_<Kft>|25:00:00 1234.50\n"
              "None ********|_Pál|25:00:00 1234.50\n"
              "lime ++++++++|Mind_összesen|25:00:00 1234.50\n");
    // The raw file writes the blanks as &nbsp; and the ampersand as &amp;.
    EXPECT_NE(slurp(file).find("Kovács&nbsp;&amp;&nbsp;"), std::string::npos);
}

TEST_F(CumulativeExport, XmlIsValidWithDurationsOverADay)
{
    const std::string file = tmp.path() + "total.xml";
    WriteListXml(list, file);
    const auto run =
        runPython("import sys, xml.etree.ElementTree as ET\n"
                  "ns = {'ss': 'urn:schemas-microsoft-com:office:spreadsheet'}\n"
                  "t = ET.parse(sys.argv[1]).find('.//ss:Table', ns)\n"
                  "S = '{urn:schemas-microsoft-com:office:spreadsheet}'\n"
                  "print(t.get(S + 'ExpandedRowCount'), t.get(S + 'ExpandedColumnCount'))\n"
                  "for r in t.findall('ss:Row', ns)[1:]:\n"
                  "    c = r.findall('ss:Cell', ns)\n"
                  "    print(c[1].get(S + 'StyleID'), c[1].find('ss:Data', ns).text, c[2].find('ss:Data', ns).text,"
                  " c[4].get(S + 'StyleID'), c[5].find('ss:Data', ns).text)\n",
                  {file});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    // The 5 rows are the header plus four list rows, and the 9 columns are the fields. 90000
    // seconds is written as a date-time one day and one hour after the spreadsheet's day zero.
    // Style IDs end in Bold, Norm or Green by row kind, and unit names start with a blank.
    EXPECT_EQ(run.output,
              "5 9\n"
              "sStrBold Kereskedelem 1900-01-01T01:00:00Z sCurrBold 150.25\n"
              "sStrNorm  Kovács & \"Társa\" <Kft> 1900-01-01T01:00:00Z sCurrNorm 100.25\n"
              "sStrNorm  Pál 1900-01-01T01:00:00Z sCurrNorm 50\n"
              "sStrGreen Mind összesen 1900-01-01T01:00:00Z sCurrGreen 150.25\n");

    // A cost-limit table has no row kinds: plain styles only.
    const std::string kk = tmp.path() + "kkrt.xml";
    // A cost-limit data set of one empty row; its rows carry no kind, so only the plain styles
    // appear.
    WriteListXml(costLimitDataSet({CostLimitRow{}}, {}), kk);
    const std::string text = slurp(kk);
    EXPECT_EQ(text.find("Bold\"><Data"), std::string::npos);
    EXPECT_EQ(text.find("Green\"><Data"), std::string::npos);
    EXPECT_NE(text.find("sStrNorm\"><Data"), std::string::npos);
}

TEST_F(CumulativeExport, XlsReadsBackWithXlrd)
{
    const std::string file = tmp.path() + "total.xls";
    WriteListXls(list, file);
    const auto run = runPython("import sys, xlrd\n"
                               "b = xlrd.open_workbook(sys.argv[1], formatting_info=True)\n"
                               "s = b.sheet_by_index(0)\n"
                               "for r in range(s.nrows):\n"
                               "    bold = b.font_list[b.xf_list[s.cell_xf_index(r, 1)].font_index].bold\n"
                               "    print(bold, '|'.join(repr(s.cell_value(r, c)) for c in (1, 2, 4, 5)))\n",
                               {file});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    // Durations are spreadsheet days: 90000 / 86400 = 1.0416…. The header, cost-centre and total
    // rows use a bold font; unit rows do not, and they keep their leading blank.
    EXPECT_EQ(run.output,
              "1 'Név'|'Tartam'|'Darab'|'Össz nettó'\n"
              "1 'Kereskedelem'|1.0416666666666667|2.0|150.25\n"
              "0 ' Kovács & \"Társa\" <Kft>'|1.0416666666666667|2.0|100.25\n"
              "0 ' Pál'|1.0416666666666667|2.0|50.0\n"
              "1 'Mind összesen'|1.0416666666666667|2.0|150.25\n");
}

TEST(BillingMonth, OnlyYearsOfTheCenturyAndRealMonths)
{
    struct Case {
        const char* text;
        // Only "YYYY.MM" is accepted, with a year from 2001 to 2099 and a two-digit month from 01
        // to 12, so "2025.3" fails on its one-digit month.
        int year, month;  // 0: refused
    } cases[] = {{"2025.03", 2025, 3}, {"2001.12", 2001, 12}, {"2099.01", 2099, 1}, {"2000.05", 0, 0},
                 {"2100.05", 0, 0},    {"2025.13", 0, 0},     {"2025.00", 0, 0},    {"2025.3", 0, 0},
                 {"", 0, 0},           {"abcd.ef", 0, 0}};
    for (const Case& c : cases) {
        const auto m = parseBillingMonth(c.text);
        EXPECT_EQ(m.has_value(), c.year != 0) << c.text;
        // The year and month are compared only for cases expected to pass, so a wrongly accepted
        // text is reported once, by the has_value check.
        if (m && c.year) {
            EXPECT_EQ(m->year, c.year);
            EXPECT_EQ(m->month, c.month);
        }
    }
}

TEST_F(CumulativeExport, BillingTableReadsBackWithDbfread)
{
    std::vector<CumulativeRow> r = rows();
    // An extension row with an empty code, added to check that it is not written.
    r.push_back(row("1", "", "no unit", 1, 10));
    const std::string file = tmp.path() + "szamla.dbf";
    // {2025, 3} fills EVSZAM and HONAP of every row, and 27 is the VAT percent.
    WriteBillingDbf(r, file, {2025, 3}, 27);
    const auto run = runPython("import sys, dbfread\n"
                               "t = dbfread.DBF(sys.argv[1])\n"
                               "print(' '.join('%s:%s:%d:%d' % (f.name, f.type, f.length, f.decimal_count) for f in "
                               "t.fields))\n"
                               "for x in t: print(x['MELLEK'], x['BRUTTO'], x['EVSZAM'], x['HONAP'])\n",
                               {file});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    // Only rows with a unit code are written, and the grand total is not among them. P7 appears
    // unmasked. BRUTTO is net plus VAT, for example 100.25 + 27.1 = 127.35.
    EXPECT_EQ(run.output,
              "MELLEK:C:12:0 BRUTTO:N:19:2 EVSZAM:N:4:0 HONAP:N:2:0\n"
              "K_1 190.85 2025 3\n"
              "101 127.35 2025 3\n"
              "P7 63.5 2025 3\n");
}

class SapHandOver : public cumulativetest::CumulativeSite {};

TEST_F(SapHandOver, OneLinePerPinWithAPersonnelNumber)
{
    // P7 has two records with different personnel numbers, one dated 2025.12.10 and one dated
    // 3000.01.01. For this December list, only 00017, from the later record, reaches the file.
    addPin("P7", "Pál", "K2", {2025, 12, 10}, "OLD7");
    addPin("P7", "Pál", "K2", {3000, 1, 1}, "00017");
    addPin("P8", "Piri", "K2", {3000, 1, 1}, "00008");
    // P9 has no personnel number, so it gets no line.
    addPin("P9", "Nobody", "K2");  // no personnel number
    std::vector<CumulativeRow> list{row("1", "P7", "Pál", 0, 1234.5), row("1", "P8", "Piri", 0, 10),
                                    row("1", "P9", "Nobody", 0, 5), row("2", "++++++++", "Mind összesen", 0, 1249.5)};
    for (CumulativeRow& r : list)
        r.datum = "2025.12.01 - 2025.12.31 23:59:59";
    // WriteSapTextFile reads the list back from gongy.dbf in db, not from this vector.
    writeCumulativeTable(db, "gongy.dbf", list);

    // 00008 comes before 00017 although P7 is listed first. VAT is rounded to cents and gross to a
    // whole unit: 1234.50 × 0.27 = 333.315 gives 333.32, and 1234.50 + 333.32 = 1567.82 gives
    // 1568.00. Likewise 10 + 2.70 = 12.70 gives 13.00.
    const std::string path = WriteSapTextFile(db, tmp.path(), 27);
    EXPECT_EQ(path, tmp.path() + "atad2512.txt");
    // A blank, the personnel number in 9, then net, VAT and gross in 11 each, a blank between.
    EXPECT_EQ(slurp(path),
              " 00008          10.00        2.70       13.00\r\n"
              " 00017        1234.50      333.32     1568.00\r\n");
}

}  // namespace

namespace {

TEST(CharacterMode, LinesPagesAndWidths)
{
    EXPECT_EQ(characterLineWidth(277), 135);  // A4 landscape
    EXPECT_EQ(characterLineWidth(190), 78);   // A4 portrait
    EXPECT_EQ(characterLineWidth(150), 54);
    EXPECT_EQ(characterListType(9), "Költséghely/Pinkód");

    std::vector<CumulativeRow> many;
    for (int i = 0; i < 100; ++i) {
        CumulativeRow r;
        r.egyseg = std::to_string(100 + i);
        r.nev = "Egy nagyon hosszú nevű mellék tulajdonosa";
        r.ossz = 123456789.25;
        many.push_back(r);
    }
    // MOB_ND has no value in these rows and prints as 0.00.
    const ExportDataSet data = listDataSet(many, {"EGYSEG", "NEV", "OSSZ", "MOB_ND"}, 27, false);
    const std::vector<std::string> wide = characterModeLines(data, "2024.03.01 - 2024.03.31", "Mellék", 135);
    ASSERT_GE(wide.size(), 62u);
    EXPECT_EQ(wide[2], "Összesitett lista. Idöszak: 2024.03.01 - 2024.03.31");
    EXPECT_EQ(wide[3], "Lista tipusa: Mellék");
    // A caption wider than its column is not cut; names keep their first characters, money its
    // last ones.
    EXPECT_EQ(wide[5], "|Egység      |Név                 |Össz nettó|Mobil egyenleg|");
    // The ruler is as wide as the header, 61 characters: columns of 12, 20, 10 and 14 plus five
    // '|'. These widths stay fixed whatever the cells hold.
    EXPECT_EQ(wide[4], "+" + std::string(59, '-') + "+");
    // 123456789.25 keeps its last 10 characters, 3456789.25, and the name keeps its first 20.
    EXPECT_EQ(wide[7], "|100         |Egy nagyon hosszú ne|3456789.25|0.00      |");
    // 7 header lines and 54 rows make a page; a form feed, then the header again.
    EXPECT_EQ(wide[60], "|153         |Egy nagyon hosszú ne|3456789.25|0.00      |");
    EXPECT_EQ(wide[61], "\f");
    EXPECT_EQ(wide[64], "Összesitett lista. Idöszak: 2024.03.01 - 2024.03.31");
    // The remaining 46 rows fill the second page, and no form feed follows it.
    EXPECT_EQ(wide.size(), 61u + 1 + 7 + 46);

    // Every line is cut at the printer's line width.
    const std::vector<std::string> narrow = characterModeLines(data, "", "", 54);
    // At 54 characters the cut falls inside the last column, header and rows alike.
    EXPECT_EQ(narrow[5], "|Egység      |Név                 |Össz nettó|Mobil eg");
    EXPECT_EQ(narrow[7], "|100         |Egy nagyon hosszú ne|3456789.25|0.00    ");
}

}  // namespace
