// libklvexport.so loaded by name from the program folder and called as the desktop program calls
// it: the visible columns of a list copied into "_ExpTmp.dbf", then one entry per format.

#include "export/klvexport.h"
#include "exportfixture.h"
#include "platform/plugin/pluginlibrary.h"

#include <filesystem>

namespace klv::exporter::testing {
namespace {

// The viewer's word table in its active language, as the desktop program hands it over.
const char* const kViewerWords = "@cEXT=Mellék\n@cDDATE=Dátum\n@cSTART=Start\n@cDUR=Tartam\n@cCO=Fövonal\n"
                                 "@cPIN=Pinkód\n@cAREA=Hívott körzet\n@cOFFICIAL=H/M\n@cN_VAL=Érték\n"
                                 "@cHiv=Hivatalos\n@cMag=Magán\n@cIsm=Ismeretlen\n@cNumOfCalls=Hívások száma: \n"
                                 "@cSumOfAll=Nettó: \n@cVAT=Áfa:\n@cBrutto=Bruttó: \n@cXLSSave=Mentés...\n";

// The library member is constructed before SetUp runs, from the build's binary folder and by file
// name, as the desktop program loads it.
class KlvExportTest : public ListFixture {
protected:
    PluginLibrary library{std::string(KLV_BIN_DIR) + "/libklvexport.so"};

    void SetUp() override
    {
        ListFixture::SetUp();
        // ASSERT stops the test here, with the loader's error text, when the library could not be
        // loaded.
        ASSERT_TRUE(library.isLoaded()) << library.errorText();
        // The desktop program's temporary table: the shown columns, texts as stored, numbers as
        // NUMERIC(20,4), the called party's name and address in HIVOTT.
        db.exec(R"(CREATE TABLE "_ExpTmp.dbf" (EXT CHAR(12), DDATE DATE, START NUMERIC(20,4), DUR NUMERIC(20,4),
                   CO CHAR(12), PIN CHAR(12), HIVOTT CHAR(50), OFFICIAL CHAR(1), N_VAL NUMERIC(20,4)))");
        // Copies the calls in rowid order so that the rows keep their insertion order. For the
        // first call, HIVOTT holds a name, a semicolon and an address longer than 25 characters;
        // the XLS writer splits this into two columns and cuts the address.
        db.exec(R"(INSERT INTO "_ExpTmp.dbf" SELECT EXT, DDATE, START, DUR, CO, PIN,
                   CASE WHEN AREA = 'Győr' THEN 'Kovács Ödön; Győr, Baross Gábor utca 12345678901234567890' ELSE AREA END,
                   OFFICIAL, N_VAL FROM ")"
                + std::string(kList) + "\" ORDER BY rowid");
    }

    // XLS and CSV use the entry type without a header; the other entries also take a two-line
    // header. NetTotal 1244.75 at 27 per cent gives VAT 336.0825, printed as 336.08, and a gross
    // total of 1580.83. The target path is returned even when the symbol is missing, so the reader
    // fails afterwards as well.
    std::string call(const char* entry, const std::string& file, bool pinCodes)
    {
        const std::string target = temp.path() + file;
        const std::string dir = site;
        if (std::string(entry) == "ExportXLS" || std::string(entry) == "ExportCSV") {
            auto fn = library.symbol<TExportNoHeaderProc>(entry);
            EXPECT_NE(fn, nullptr) << entry;
            if (fn)
                fn(kViewerWords, dir.c_str(), "_ExpTmp.dbf", target.c_str(), 1244.75, 27, true, true, pinCodes);
        } else {
            auto fn = library.symbol<TExportWithHeaderProc>(entry);
            EXPECT_NE(fn, nullptr) << entry;
            if (fn)
                fn(kViewerWords, dir.c_str(), "_ExpTmp.dbf", target.c_str(),
                   "Részletezett egység: 201\r\nIdőszak: 2024.03.01 -- 2024.03.31\r\n", 1244.75, 27, true, true,
                   pinCodes);
        }
        return target;
    }
};

// In the CSV, summary rows carry a single space in the date and start columns. An empty row
// separates the list from the four total lines, and each total line has a trailing empty field.
TEST_F(KlvExportTest, EveryEntryWritesItsFormatWithTheTotalLines)
{
    const std::string csv = call("ExportCSV", "lista.csv", true);
    EXPECT_EQ(read(R"(
import csv, sys
with open(sys.argv[1], newline='', encoding='utf-8-sig') as f:
    for row in csv.reader(f, delimiter=';'):
        print(row)
)",
                   csv),
              "['Mellék', 'Dátum', 'Start', 'Tartam', 'Fövonal', 'Pinkód', 'Hívott körzet', 'H/M', 'Érték']\n"
              "['[201] Portás', '2024.03.05', '10:00:00', '25:00:00', '[0101] 06-1-555-0101', '[1234] Őrző Űrs', "
              "'Kovács Ödön; Győr, Baross Gábor utca 12345678901234567890', 'Hivatalos', '1234.5']\n"
              "['202', '2024.03.06', '1:00:00', '0:01:05', '0102', '', 'Kő \"idéző\" <b>&', 'Magán', '0']\n"
              "['[201] Portás', ' ', ' ', '0:02:00', '', '', 'Értékhatár alatt', '', '10.25']\n"
              "['[201] Portás', ' ', ' ', '25:01:05', '', '', 'Mind összesen', '', '1244.75']\n"
              "[]\n"
              "['Hívások száma: ', '2', '']\n"
              "['Nettó: ', '1244.75', '']\n"
              "['Áfa:', '336.08', '']\n"
              "['Bruttó: ', '1580.83', '']\n");

    // With pinCodes off, the PIN column shows only the name.
    const std::string xls = call("ExportXLS", "lista.xls", false);
    const std::string cells = read(R"(
import sys, xlrd
b = xlrd.open_workbook(sys.argv[1], formatting_info=True)
s = b.sheet_by_index(0)
for r in range(s.nrows):
    print([s.cell_value(r, c) for c in range(s.ncols)])
)",
                                   xls);
    // The called party in two columns, the address cut to 25 characters; PIN names without codes.
    EXPECT_NE(cells.find("['Mellék', 'Dátum', 'Start', 'Tartam', 'Fövonal', 'Pinkód', 'Hívott körzet', 'Cím', "
                         "'H/M', 'Érték']"),
              std::string::npos)
        << cells;
    EXPECT_NE(cells.find("'06-1-555-0101', 'Őrző Űrs', 'Kovács Ödön', 'Győr, Baross Gábor utca 1', 'Hivatalos', "
                         "1234.5]"),
              std::string::npos)
        << cells;
    // The count line is padded with empty cells to the sheet's ten columns, one more than the nine
    // in CSV because of the address column.
    EXPECT_NE(cells.find("['Hívások száma: ', 2.0, '', '', '', '', '', '', '', '']"), std::string::npos) << cells;
    EXPECT_NE(cells.find("['Bruttó: ', 1580.83, "), std::string::npos) << cells;

    const std::string txt = readFile(call("ExportTXT", "lista.txt", true));
    // The header's CR LF lines come first, followed by one empty line and then the heading line.
    EXPECT_EQ(txt.rfind("Részletezett egység: 201\r\nIdőszak: 2024.03.01 -- 2024.03.31\r\n\r\nMellék", 0), 0u) << txt;
    EXPECT_NE(txt.find("\r\n\r\nHívások száma: 2\r\nNettó: 1244.75 Ft\r\nÁfa: 336.08 Ft\r\nBruttó: 1580.83 Ft\r\n"),
              std::string::npos)
        << txt;

    const std::string html = readFile(call("ExportHTM", "lista.html", true));
    // Each header line ends in "</br>" inside the h1.
    EXPECT_NE(html.find("<h1>Részletezett egység: 201</br>Időszak: 2024.03.01 -- 2024.03.31</br></h1>"),
              std::string::npos)
        << html;
    EXPECT_NE(html.find("Bruttó:&nbsp;1580.83&nbsp;Ft<br>"), std::string::npos) << html;

    const std::string xml = call("ExportXML", "lista.xml", true);
    const std::string rows = read(R"(
import sys, xml.etree.ElementTree as ET
ns = {'ss': 'urn:schemas-microsoft-com:office:spreadsheet'}
t = ET.parse(sys.argv[1]).getroot().find('ss:Worksheet/ss:Table', ns)
print(t.get('{urn:schemas-microsoft-com:office:spreadsheet}ExpandedRowCount'), len(t.findall('ss:Row', ns)))
for row in t.findall('ss:Row', ns)[-4:]:
    print([d.text for d in row.iter('{urn:schemas-microsoft-com:office:spreadsheet}Data')])
)",
                                  xml);
    // The table's ExpandedRowCount must equal the number of Row elements. Here that is 9: one
    // heading, four list rows and four total lines, with no empty row between them as the CSV has.
    EXPECT_EQ(rows,
              "9 9\n['Hívások száma: ', '2']\n['Nettó: ', '1244.75']\n['Áfa:', '336.08']\n"
              "['Bruttó: ', '1580.83']\n");
}

// Writes the same list twice, changing only the PinCodes switch between the two runs.
TEST_F(KlvExportTest, PinCodesShowOnlyWhenTheSwitchIsOn)
{
    const std::string shown = readFile(call("ExportCSV", "kod.csv", true));
    const std::string hidden = readFile(call("ExportCSV", "nev.csv", false));
    EXPECT_NE(shown.find("\"[1234] Őrző Űrs\""), std::string::npos) << shown;
    EXPECT_EQ(hidden.find("[1234]"), std::string::npos) << hidden;
    EXPECT_NE(hidden.find("\"Őrző Űrs\""), std::string::npos) << hidden;
}

// Neither a table that does not exist nor all-null arguments may crash the entry or leave a file
// behind. The header counts null text as "".
TEST_F(KlvExportTest, AMissingTableWritesNoFile)
{
    auto fn = library.symbol<TExportNoHeaderProc>("ExportCSV");
    ASSERT_NE(fn, nullptr);
    const std::string target = temp.path() + "semmi.csv";
    fn(kViewerWords, site.c_str(), "nincs.dbf", target.c_str(), 0, 27, false, false, false);
    fn(nullptr, nullptr, nullptr, nullptr, 0, 27, false, false, false);
    EXPECT_FALSE(std::filesystem::exists(target));
}

}  // namespace
}  // namespace klv::exporter::testing
