/*
 * Writes old-format Excel workbooks through Workbook, Sheet and SheetSeries and reads them back
 * with independent readers: xlrd run by a Python script, and LibreOffice converting to CSV when it
 * is installed. The tests cover cell types with fonts, number formats and alignment, the cleanup
 * and de-duplication of sheet names, and the row and column limits. They also cover a series
 * spreading rows over new sheets, the compound-file container for small and large streams, and
 * saves that fail. Each test writes into the fixture's temporary folder.
 */
#include "platform/xls/compoundfile.h"
#include "platform/xls/sheetseries.h"
#include "platform/xls/workbook.h"
#include "testsupport/failingdisk.h"
#include "testsupport/libreoffice.h"
#include "testsupport/python.h"
#include "testsupport/tempfolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

namespace {

using klv::testing::runPython;
using namespace klv::xls;

// Every cell of every sheet as xlrd reads it with its formatting: one line per cell
// "sheet!row,col type value | font bold colour | format | align border".
const char* kXlrdDump = R"(
import sys, xlrd
b = xlrd.open_workbook(sys.argv[1], formatting_info=True)
print('biff', b.biff_version, b.encoding)
for s in b.sheets():
    print('sheet', s.name, s.nrows, s.ncols, ' '.join('%d:%d' % (c, i.width) for c, i in sorted(s.colinfo_map.items())))
    for r in range(s.nrows):
        for c in range(s.ncols):
            cell = s.cell(r, c)
            xf = b.xf_list[cell.xf_index]
            f = b.font_list[xf.font_index]
            v = cell.value
            if cell.ctype == xlrd.XL_CELL_EMPTY:
                continue
            print('%s!%d,%d %d %r | %s %d %d | %s | %d %d' % (s.name, r, c, cell.ctype, v, f.name, f.bold,
                  f.colour_index, b.format_map[xf.format_key].format_str, xf.alignment.hor_align,
                  xf.border.bottom_line_style))
)";

// Records a failure when Python exits non-zero but still returns the output, so the caller's
// checks print it.
std::string dump(const std::string& path)
{
    const auto run = runPython(kXlrdDump, {path});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    return run.output;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class XlsTest : public ::testing::Test {
protected:
    klv::testing::TempFolder temp;
};

TEST_F(XlsTest, CellsFontsFormatsAndAccentsReadBackThroughXlrd)
{
    const std::string path = temp.path() + "lista.xls";
    Workbook book(path);
    book.addFont({"MS Sans Serif", 10, false, false, Color::Automatic});
    const int bold = book.addFont({"MS Sans Serif", 10, true, false, Color::Automatic});
    const int red = book.addFont({"MS Sans Serif", 10, true, false, Color::Red});
    const int heading = book.addStyle({bold, "General", HAlign::Left, true});
    const int money = book.addStyle({0, "#,##0.00\\ \"Ft\"", HAlign::Right});
    const int duration = book.addStyle({0, "[h]:mm:ss", HAlign::Right});
    const int day = book.addStyle({0, "yyyy.mm.dd", HAlign::Right});
    const int summary = book.addStyle({red, "General", HAlign::Left});
    Sheet& sheet = book.addSheet("Hívások: 2024/03");
    sheet.setColumnWidth(0, 13);
    sheet.writeText(0, 0, "Mellék", heading);
    sheet.writeText(0, 1, "Tartam", heading);
    sheet.writeText(1, 0, "Kőműves Űrsula", 0);
    // 90061 seconds is one day, one hour, one minute and one second; stored as days it reads back
    // as 90061 / 86400 = 1.04237..., which the [h] format shows as 25:01:01.
    sheet.writeSeconds(1, 1, 90061, duration);  // 25:01:01
    sheet.writeNumber(1, 2, 1234.5, money);
    sheet.writeDate(1, 3, klv::Date{2024, 3, 5}, day);
    sheet.writeText(2, 0, "Mind összesen", summary);
    sheet.writeText(2, 1, "", summary);
    sheet.writeNumber(2, 2, std::nan(""), money);
    // A second sheet with the same name; the dump expects the cleaned name with " (2)" appended
    // and no rows.
    book.addSheet("Hívások: 2024/03");
    book.save();

    const std::string out = dump(path);
    EXPECT_TRUE(contains(out, "biff 50 cp1250")) << out;
    // The colon and slash of the name come back as underscores, and width 13 comes back as 3328,
    // that is 13 × 256.
    EXPECT_TRUE(contains(out, "sheet Hívások_ 2024_03 3 4 0:3328")) << out;
    EXPECT_TRUE(contains(out, "sheet Hívások_ 2024_03 (2) 0 0")) << out;
    EXPECT_TRUE(contains(out, "!0,0 1 'Mellék' | MS Sans Serif 1 32767 | General | 1 1")) << out;
    EXPECT_TRUE(contains(out, "!1,0 1 'Kőműves Űrsula' | MS Sans Serif 0 32767 | General | 0 0")) << out;
    EXPECT_TRUE(contains(out, "!1,1 3 1.042372685185185 | MS Sans Serif 0 32767 | [h]:mm:ss | 3 0")) << out;
    EXPECT_TRUE(contains(out, "!1,2 2 1234.5 | MS Sans Serif 0 32767 | #,##0.00\\ \"Ft\" | 3 0")) << out;
    EXPECT_TRUE(contains(out, "!1,3 3 45356.0 | MS Sans Serif 0 32767 | yyyy.mm.dd | 3 0")) << out;
    // The summary style uses the bold red font, so xlrd reports bold 1 and colour index 10, where
    // cells with the automatic colour give 32767.
    EXPECT_TRUE(contains(out, "!2,0 1 'Mind összesen' | MS Sans Serif 1 10 | General")) << out;
    // Empty text and a number that is not one are blank cells, not damage.
    EXPECT_TRUE(contains(out, "!2,1 6 ''")) << out;
    EXPECT_TRUE(contains(out, "!2,2 6 ''")) << out;
}

TEST_F(XlsTest, RowsBeyondASheetAreRefusedAndASeriesRunsOnOverNewSheets)
{
    const std::string path = temp.path() + "hosszu.xls";
    Workbook book(path);
    Sheet& lone = book.addSheet("egy");
    // Row maxRows() and column maxColumns() are one past the last valid ones, so both writes throw
    // and "egy" stays empty, which the script prints as "egy 0".
    EXPECT_THROW(lone.writeNumber(Workbook::maxRows(), 0, 1), XlsError);
    EXPECT_THROW(lone.writeNumber(0, Workbook::maxColumns(), 1), XlsError);

    // The expected output shows every full sheet of the series holding 16384 rows: the callback's
    // header plus 16383 numbered rows.
    SheetSeries series(book, "Lista", 1, [](Sheet& s) { s.writeText(0, 0, "Sorszám"); });
    // 65545 rows: four sheets of 16383 take 65532, which leaves 13 for "Lista (5)"; with its
    // header that sheet has 14 rows and ends at 65545.
    const int rows = 65535 + 10;
    for (int i = 0; i < rows; ++i) {
        const auto place = series.nextRow();
        // Wide rows make the workbook stream large enough to need more allocation-table
        // sectors than the container's header can list.
        for (int c = 0; c < 8; ++c)
            place.sheet->writeNumber(place.row, c, i + 1);
    }
    EXPECT_EQ(series.sheetCount(), 5);
    book.save();
    // The container header lists 109 allocation-table sectors, each covering 128 sectors of 512
    // bytes, so a file above 109 × 128 × 512 bytes (about 7.1 MB) needs more than the header can
    // list.
    EXPECT_GT(std::filesystem::file_size(path), 109u * 128 * 512);

    const auto run = runPython(R"(
import sys, xlrd
b = xlrd.open_workbook(sys.argv[1])
for s in b.sheets():
    print(s.name, s.nrows, s.cell_value(0, 0), s.cell_value(1, 0), s.cell_value(s.nrows - 1, 7)) if s.nrows else print(s.name, 0)
)",
                               {path});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output,
              "egy 0\nLista 16384 Sorszám 1.0 16383.0\nLista (2) 16384 Sorszám 16384.0 32766.0\n"
              "Lista (3) 16384 Sorszám 32767.0 49149.0\nLista (4) 16384 Sorszám 49150.0 65532.0\n"
              "Lista (5) 14 Sorszám 65533.0 65545.0\n")
        << run.output;
}

TEST_F(XlsTest, ContainerHoldsSmallAndLargeStreamsAsAnotherReaderSeesThem)
{
    // A stream far below 4096 bytes, one of exactly 4096, and one of about 9 MB, past what the
    // header's allocation-table list covers.
    for (const uint64_t size : {uint64_t{10}, uint64_t{4096}, uint64_t{9'000'000}}) {
        std::string stream(size, '\0');
        for (uint64_t i = 0; i < size; ++i)
            stream[i] = static_cast<char>('a' + i % 26);
        std::string file;
        // Both callbacks append to the same string and return true through the comma expression:
        // the first takes the container bytes writeCompoundFile hands it, the second appends the
        // stream's content.
        ASSERT_TRUE(writeCompoundFile(
            "Book", size, [&](std::string_view b) { return file.append(b), true; },
            [&] { return file.append(stream), true; }));
        const std::string path = temp.path() + "c" + std::to_string(size);
        std::ofstream(path, std::ios::binary) << file;
        const auto run = runPython(R"(
import sys, hashlib
from xlrd import compdoc
data = open(sys.argv[1], 'rb').read()
d = compdoc.CompDoc(data, logfile=sys.stdout)
s = d.get_named_stream('Book')
print(len(s), hashlib.md5(s[:int(sys.argv[2])]).hexdigest(), s[int(sys.argv[2]):].count(0))
)",
                                   {path, std::to_string(size)});
        // xlrd reports a stream of at least 4096 bytes; for size 10 the first 10 bytes must hash
        // like the raw stream and the other 4086 must be zeros.
        const uint64_t stored = std::max<uint64_t>(size, 4096);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        std::ofstream(path + ".raw", std::ios::binary) << stream;
        // The raw stream is hashed by the same Python md5; substr(0, 32) drops the newline that
        // print adds.
        const auto md5 = runPython("import sys,hashlib; print(hashlib.md5(open(sys.argv[1],'rb').read()).hexdigest())",
                                   {path + ".raw"});
        EXPECT_EQ(run.output,
                  std::to_string(stored) + " " + md5.output.substr(0, 32) + " " + std::to_string(stored - size) + "\n");
    }
}

TEST_F(XlsTest, AFailedSaveLeavesNoFileAndAnOldFileUntouched)
{
    const std::string folder = temp.sub("full");
    const std::string path = folder + "regi.xls";
    std::ofstream(path) << "old";
    Workbook book(path);
    book.addSheet("a").writeText(0, 0, "x");
    {
        // While this FailingDisk lives, save must throw XlsError; the braces end its lifetime
        // before the old file is read back.
        klv::testing::FailingDisk full(100);
        EXPECT_THROW(book.save(), XlsError);
    }
    std::ifstream in(path);
    std::string text;
    in >> text;
    EXPECT_EQ(text, "old");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1) << "no temporary file is left";

    // A target whose folder is missing: nothing is written, the reason is given.
    Workbook lost(temp.path() + "nincs/lista.xls");
    lost.addSheet("a");
    try {
        lost.save();
        // Reaching this line means save did not throw; the message caught below must name the
        // target path.
        FAIL() << "saved into a missing folder";
    } catch (const XlsError& e) {
        EXPECT_TRUE(contains(e.what(), "nincs/lista.xls")) << e.what();
    }
}

}  // namespace

namespace {

TEST_F(XlsTest, ASpreadsheetProgramReadsTheSameCells)
{
    const std::string path = temp.path() + "lo.xls";
    Workbook book(path);
    const int duration = book.addStyle({0, "[h]:mm:ss", HAlign::Right});
    const int day = book.addStyle({0, "yyyy.mm.dd", HAlign::Right});
    Sheet& first = book.addSheet("Első");
    first.writeText(0, 0, "Kőműves Űrsula");
    first.writeSeconds(0, 1, 90061, duration);
    first.writeDate(0, 2, klv::Date{2024, 3, 5}, day);
    first.writeNumber(0, 3, 12.5);
    first.writeText(1, 1, "\"idézet\", vessző");
    book.addSheet("Második").writeText(0, 0, "ő");
    book.save();

    std::string why;
    // The presence check comes after the conversion, and the skip message prints why as the
    // conversion left it.
    const auto sheets = klv::testing::libreOfficeCsv(path, temp.path(), &why);
    if (klv::testing::libreOfficeProgram().empty())
        GTEST_SKIP() << why;
    ASSERT_EQ(sheets.size(), 2u) << why;
    // The duration shows as 25:01:01 and the date as 2024.03.05. The text holding a quote and a
    // comma comes back quoted with its quotes doubled, and row 2's empty first cell and trailing
    // cells appear as empty fields.
    EXPECT_EQ(sheets[0], "\"Kőműves Űrsula\",25:01:01,2024.03.05,12.5\n,\"\"\"idézet\"\", vessző\",,\n");
    EXPECT_EQ(sheets[1], "\"ő\"\n");
}

}  // namespace
