// The file kinds of a finished list: a dBase table read back with dbfread, a fixed-width text
// file against its expected lines, an Excel workbook read with xlrd and an HTML page parsed by
// html5lib, each with a summary row, accents and an empty value.
#include "main/core/lists/listfilewriters.h"

#include "platform/fs/filecontent.h"
#include "platform/store/database.h"
#include "testsupport/python.h"
#include "testsupport/tempfolder.h"

#include <gtest/gtest.h>

namespace {

using klv::lists::ListFileColumn;
using klv::lists::ListFileSource;

class ListFiles : public ::testing::Test {
protected:
    // Declared before db so it is built first: members are initialised in declaration order and db
    // opens its store in temp.path().
    klv::testing::TempFolder temp;
    klv::Database db{temp.path()};

    ListFiles()
    {
        db.exec(R"(CREATE TABLE "gyujt2.dbf" (EXT CHAR(12), DDATE DATE, START DECIMAL(6), DUR DECIMAL(11),
                   CALLED CHAR(16), IMP DECIMAL(6), AREA CHAR(16), N_VAL DECIMAL(20,4)))");
        // The second and third rows hold NULLs, which each writer must show as an empty value, and
        // the third row's START of -1 marks it as a summary row.
        db.exec(R"(INSERT INTO "gyujt2.dbf" VALUES
                   ('201', '2024-03-05', 32730, 125, '0612345678', 3, 'Győr <b>', 12.5),
                   ('201', '2024-03-06', 3600, 90000, '1234', NULL, NULL, 987.5),
                   ('201', NULL, -1, 60, NULL, NULL, 'Értékhatár alatt', 0.25))");
    }

    // The columns are {field, heading} pairs, and every writer puts them out in the order given
    // here.
    ListFileSource source(std::vector<ListFileColumn> columns)
    {
        return ListFileSource{db, "gyujt2.dbf", std::move(columns), nullptr, {}, {}};
    }

    // The script gets the file as sys.argv[1]; a non-zero exit only adds a failure, so the output
    // is still returned and the comparison shows the traceback.
    std::string py(const std::string& script, const std::string& file)
    {
        const klv::testing::PythonRun run = klv::testing::runPython(script, {file});
        EXPECT_EQ(run.exitCode, 0) << run.output;
        return run.output;
    }
};

// Each column is as wide as its heading or its widest value, so the widths here are 6, 8, 20 and
// 5.
TEST_F(ListFiles, TextFileAlignsEachColumnByItsKind)
{
    const std::string path = klv::lists::WriteTextList(
        source({{"EXT", "Mellék"}, {"DUR", "Tartam"}, {"N_VAL", "Nettó"}, {"START", "Start"}}), temp.path(), "anna");
    EXPECT_EQ(path, temp.path() + "anna.txt");
    // START 32730 s is 9:05:30, cut to the five characters of "Start"; DUR 90000 s shows as
    // 25:00:00, with hours not wrapped at 24; the summary row's START of -1 stays a plain number.
    EXPECT_EQ(klv::readFileBytes(path).bytes,
              "Mellék|Tartam  |               Nettó|Start|\r\n"
              "===========================================\r\n"
              "201   | 0:02:05|               12.50|9:05:|\r\n"
              "201   |25:00:00|              987.50|1:00:|\r\n"
              "201   | 0:01:00|                0.25|   -1|\r\n"
              "\r\n");
}

// Field names are the headings upper-cased and stripped of accents, cut to ten characters, as
// "IMPULZUS" and "KORZET" show.
TEST_F(ListFiles, DbaseTableHoldsTheShownColumns)
{
    const std::string path = klv::lists::WriteDbaseList(source({{"EXT", "Mellék"},
                                                                {"DDATE", "Dátum"},
                                                                {"START", "Start"},
                                                                {"IMP", "Impulzus"},
                                                                {"AREA", "Körzet"},
                                                                {"N_VAL", "Nettó"}}),
                                                        temp.path(), "anna");
    // A NULL text field reads back as '' but a NULL number as None.
    EXPECT_EQ(py(R"(
import sys, dbfread
t = dbfread.DBF(sys.argv[1])
print([(f.name, f.type, f.length) for f in t.fields])
for r in t:
    print(list(r.values()))
)",
                 path),
              "[('MELLEK', 'C', 26), ('DATUM', 'D', 8), ('START', 'C', 10), ('IMPULZUS', 'N', 6), ('KORZET', 'C', 16), "
              "('NETTO', 'N', 20)]\n"
              "['201', datetime.date(2024, 3, 5), '9:05:30', 3, 'Győr <b>', 12.5]\n"
              "['201', datetime.date(2024, 3, 6), '1:00:00', None, '', 987.5]\n"
              // The place text fills the 16 characters of its column.
              "['201', None, '-1', None, 'Értékhatár alatt', 0.25]\n");
}

// In xlrd's cell types, 1 is text, 2 a number, 3 a date and 6 blank.
TEST_F(ListFiles, WorkbookHasTimesDatesAndMoneyAsValues)
{
    const std::string path = klv::lists::WriteExcelList(
        source({{"EXT", "Mellék"}, {"DDATE", "Dátum"}, {"START", "Start"}, {"DUR", "Tartam"}, {"N_VAL", "Nettó"}}),
        temp.path(), "anna");
    // 2024-03-05 is serial day 45356; START 32730 s is 32730/86400 ≈ 0.3788 of a day; DUR 90000 s
    // is ≈ 1.0417 days, shown as [h]:mm:ss so it is not cut to under 24 hours. The last line
    // checks that the heading font is bold.
    EXPECT_EQ(py(R"(
import sys, xlrd
b = xlrd.open_workbook(sys.argv[1], formatting_info=True)
s = b.sheet_by_index(0)
for r in range(s.nrows):
    print([(s.cell_type(r, c), s.cell_value(r, c)) for c in range(s.ncols)])
print(b.format_map[b.xf_list[s.cell_xf_index(1, 3)].format_key].format_str)
print(b.font_list[b.xf_list[s.cell_xf_index(0, 0)].font_index].bold)
)",
                 path),
              "[(1, 'Mellék'), (1, 'Dátum'), (1, 'Start'), (1, 'Tartam'), (1, 'Nettó')]\n"
              "[(1, '201'), (3, 45356.0), (3, 0.37881944444444443), (3, 0.0014467592592592592), (2, 12.5)]\n"
              "[(1, '201'), (3, 45357.0), (3, 0.041666666666666664), (3, 1.0416666666666667), (2, 987.5)]\n"
              "[(1, '201'), (6, ''), (6, ''), (3, 0.0006944444444444445), (2, 0.25)]\n"
              "[h]:mm:ss\n"
              "1\n");
}

// Spaces in text become non-breaking spaces (\xa0), and an empty value is a lone \xa0, so the cell
// is never empty.
TEST_F(ListFiles, HtmlPageEscapesEveryValue)
{
    const std::string path = klv::lists::WriteHtmlList(
        source({{"EXT", "Mellék"}, {"AREA", "Hívott körzet"}, {"N_VAL", "Nettó"}}), temp.path(), "anna");
    // '<b>' comes back as cell text, not as an element, so it was escaped; the number column is
    // the only one with align="right".
    EXPECT_EQ(py(R"(
import sys, html5lib
doc = html5lib.parse(open(sys.argv[1], 'rb').read(), namespaceHTMLElements=False)
for tr in doc.iter('tr'):
    print([(c.tag, c.get('align'), c.text) for c in tr])
)",
                 path),
              "[('th', None, 'Mellék'), ('th', None, 'Hívott\\xa0körzet'), ('th', 'right', 'Nettó')]\n"
              "[('td', None, '201'), ('td', None, 'Győr\\xa0<b>'), ('td', 'right', '12.5')]\n"
              "[('td', None, '201'), ('td', None, '\\xa0'), ('td', 'right', '987.5')]\n"
              "[('td', None, '201'), ('td', None, 'Értékhatár\\xa0alatt'), ('td', 'right', '0.25')]\n");
}

}  // namespace
