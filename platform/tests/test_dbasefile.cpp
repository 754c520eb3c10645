// dBase files written from store tables and row by row, read back by an independent reader
// (dbfread, with no options: it takes the code page from the file's header) and by the system's
// own reader, which also reads the files of earlier versions and of the old programs.
#include "platform/dbase/dbasefile.h"
#include "platform/dbase/dbasereader.h"
#include "platform/dbase/dbasewriter.h"
#include "platform/fs/fsresult.h"
#include "platform/store/database.h"
#include "testsupport/failingdisk.h"
#include "testsupport/fixedclock.h"
#include "testsupport/python.h"
#include "testsupport/tempfolder.h"

#include <shapefil.h>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// dbfread's view of a file: a first line with the field definitions, then one line per record,
// fields as Python's repr joined by "|".
std::string readWithDbfread(const std::string& path)
{
    return klv::testing::runPython(R"(
import sys, dbfread
t = dbfread.DBF(sys.argv[1], char_decode_errors='strict')
print('|'.join('%s:%s:%d:%d' % (f.name, f.type, f.length, f.decimal_count) for f in t.fields))
for r in t:
    print('|'.join(repr(v) for v in r.values()))
)",
                                   {path})
        .output;
}

std::string fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

class DbaseFileTest : public ::testing::Test {
protected:
    klv::testing::TempFolder temp;
    klv::Database db{temp.path()};
    klv::testing::FixedClock clock{klv::DateTime{klv::Date{2026, 3, 5}, klv::Time::fromHms(10, 0, 0)}};
};

TEST_F(DbaseFileTest, TypesValuesAndNullsReadBackAsWritten)
{
    db.exec(R"(CREATE TABLE "TO240300.dbf" (EXT CHAR(12), DDATE DATE, START DECIMAL(6), N_VAL DECIMAL(20,4),
               DT BOOLEAN, NOD SMALLINT, GRP INTEGER, FEE FLOAT, HOUR TIME, EXTRALONGNAME CHAR(5)))");
    db.execute(
        R"(INSERT INTO "TO240300.dbf" VALUES ('100', '2024-03-05', 36000, 12.3456, 1, 1, 7, 2.5, '10:00:00', 'árvíz'))");
    db.execute(R"(INSERT INTO "TO240300.dbf" (EXT) VALUES ('Kovács Ödön'))");
    const std::string file = temp.path() + "havi.dbf";
    klv::exportTableToDbase(db, "to240300.DBF", file);

    EXPECT_EQ(readWithDbfread(file),
              // Widths count characters: the declared ones hold every text.
              "EXT:C:12:0|DDATE:D:8:0|START:N:6:0|N_VAL:N:20:4|DT:L:1:0|NOD:N:6:0|GRP:N:11:0|FEE:N:20:4|HOUR:C:8:0|"
              "EXTRALONGN:C:5:0\n"
              "'100'|datetime.date(2024, 3, 5)|36000|12.3456|True|1|7|2.5|'10:00:00'|'árvíz'\n"
              "'Kovács Ödön'|None|None|None|None|None|None|None|''|''\n");
    // The header names Windows-1250 and the day of writing.
    const std::string bytes = fileBytes(file);
    ASSERT_GT(bytes.size(), 32u);
    EXPECT_EQ(static_cast<unsigned char>(bytes[29]), 0xC8);
    EXPECT_EQ(bytes.substr(1, 3), std::string({char(126), char(3), char(5)}));

    // A table holding a text longer than its declared width (the store cut nothing) keeps it.
    db.exec(R"(CREATE TABLE "wide.dbf" (NEV CHAR(4)))");
    db.execute(R"(INSERT INTO "wide.dbf" VALUES ('Őrző Ödön'))");
    klv::exportTableToDbase(db, "wide.dbf", file);
    EXPECT_EQ(readWithDbfread(file), "NEV:C:9:0\n'Őrző Ödön'\n");
}

TEST_F(DbaseFileTest, TextsFillTheirFieldsToTheLastCharacter)
{
    const std::string file = temp.path() + "lista.dbf";
    {
        klv::DbaseWriter out(file,
                             {{"Korzet", 'C', 16},
                              {"Ktgh", 'C', 6},
                              {"Mellek", 'C', 5},
                              {"Datum", 'D'},
                              {"Netto", 'N', 20, 4},
                              {"Hivatalos", 'L'},
                              {"Impulzus", 'N', 6}});
        out.addRow();
        out.setText(0, "Értékhatár alatt");
        out.setText(1, "Műszak");
        out.setText(2, "Kőműves");  // one character more than the field
        out.setDate(3, klv::Date{2024, 3, 5});
        out.setNumber(4, 1234.5);
        out.setLogical(5, true);
        out.setNumber(6, 3);
        out.addRow();
        out.setText(0, "Ár 漢 €");  // what the code page lacks becomes "?"
        out.setNumber(4, std::nan(""));
        out.addRow();  // a row with nothing set is a row all the same
        out.commit();
    }
    EXPECT_EQ(readWithDbfread(file),
              "KORZET:C:16:0|KTGH:C:6:0|MELLEK:C:5:0|DATUM:D:8:0|NETTO:N:20:4|HIVATALOS:L:1:0|IMPULZUS:N:6:0\n"
              "'Értékhatár alatt'|'Műszak'|'Kőműv'|datetime.date(2024, 3, 5)|1234.5|True|3\n"
              "'Ár ? €'|''|''|None|None|None|None\n"
              "''|''|''|None|None|None|None\n");
    const klv::DbaseTable back = klv::readDbaseFile(file);
    ASSERT_EQ(back.rows.size(), 3u);
    EXPECT_EQ(back.rows[0][0], "Értékhatár alatt");
    EXPECT_EQ(back.rows[0][1], "Műszak");
}

// Files of earlier versions (UTF-8, no code page in the header) and of the old programs
// (Windows-1250 bytes, no code page) read as they did; a file that names Windows-1250 is read
// in it even where its bytes happen to form UTF-8.
TEST_F(DbaseFileTest, TheReaderFollowsTheLanguageDriverByte)
{
    const std::string utf8Bytes = "\xC3\x81rv\xC3\xADz";  // "Árvíz" in UTF-8
    const std::string cp1250Bytes = "\xC1rv\xEDz";        // "Árvíz" in Windows-1250
    struct Case {
        const char* codePage;
        std::string bytes;
        std::string read;
    };
    const Case cases[] = {
        {"LDID/0", utf8Bytes, "Árvíz"},
        {"LDID/0", cp1250Bytes, "Árvíz"},
        {"LDID/200", cp1250Bytes, "Árvíz"},
        {"LDID/200", utf8Bytes, "Ă\uFFFDrvĂ\u00ADz"},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string file = temp.path() + "old" + std::to_string(n++) + ".dbf";
        DBFHandle h = DBFCreateEx(file.c_str(), c.codePage);
        ASSERT_NE(h, nullptr);
        DBFAddNativeFieldType(h, "NEV", 'C', 20, 0);
        DBFWriteStringAttribute(h, 0, 0, c.bytes.c_str());
        DBFClose(h);
        const klv::DbaseTable t = klv::readDbaseFile(file);
        ASSERT_EQ(t.rows.size(), 1u) << c.codePage;
        EXPECT_EQ(t.rows[0][0], c.read) << c.codePage << " " << c.bytes;
    }
}

TEST_F(DbaseFileTest, ReplacesAnExistingFileOnlyWhenComplete)
{
    const std::string file = temp.path() + "havi.dbf";
    std::ofstream(file) << "old";
    EXPECT_THROW(klv::exportTableToDbase(db, "missing.dbf", file), klv::DbError);
    EXPECT_EQ(fileBytes(file), "old");

    db.exec(R"(CREATE TABLE "t.dbf" (A CHAR(3)))");
    klv::exportTableToDbase(db, "t.dbf", file);
    EXPECT_EQ(readWithDbfread(file), "A:C:3:0\n");
    // Nothing of the unfinished file stays behind.
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(temp.path()))
        files += e.path().extension() == ".dbf" ? 1 : 0;
    EXPECT_EQ(files, 1);

    EXPECT_THROW(klv::exportTableToDbase(db, "t.dbf", temp.path() + "no/such/folder/x.dbf"), klv::FileError);

    const std::string abandonedFile = temp.path() + "lista.dbf";
    std::ofstream(abandonedFile) << "old";
    {
        klv::DbaseWriter abandoned(abandonedFile, {{"A", 'C', 3}});
        abandoned.addRow();
        abandoned.setText(0, "x");
    }
    EXPECT_EQ(fileBytes(abandonedFile), "old");
}

// The rows go out a block at a time: many blocks read back whole, and a disk that fills up
// half way reports it and leaves the older file as it was.
TEST_F(DbaseFileTest, ManyRowsReadBackAndAFullDiskLeavesTheOlderFile)
{
    const std::string file = temp.path() + "sok.dbf";
    const auto write = [&](int rows) {
        klv::DbaseWriter out(file, {{"N", 'N', 9}, {"NEV", 'C', 40}});
        for (int r = 0; r < rows; ++r) {
            out.addRow();
            out.setNumber(0, r);
            out.setText(1, "Kovács Őrs " + std::to_string(r));
        }
        out.commit();
    };
    write(30000);  // 1.5 MB: several blocks
    const klv::DbaseTable t = klv::readDbaseFile(file);
    ASSERT_EQ(t.rows.size(), 30000u);
    EXPECT_EQ(t.rows[29999][0], "29999");
    EXPECT_EQ(t.rows[29999][1], "Kovács Őrs 29999");
    EXPECT_EQ(t.rows[12345][1], "Kovács Őrs 12345");
    const std::string before = fileBytes(file);
    {
        klv::testing::FailingDisk disk(600'000);
        EXPECT_THROW(write(30000), klv::FileError);
    }
    EXPECT_EQ(fileBytes(file), before);
}

}  // namespace
