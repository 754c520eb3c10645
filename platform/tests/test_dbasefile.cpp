// dBase files written from store tables, read back by an independent reader (dbfread).
#include "platform/dbase/dbasefile.h"
#include "platform/dbase/dbasewriter.h"
#include "platform/fs/fsresult.h"
#include "platform/store/database.h"
#include "testsupport/tempfolder.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

// Runs dbfread over a file: one line per record, fields as Python's repr, joined by "|";
// a first line with the field definitions.
std::string readWithDbfread(const std::string& path)
{
    const std::string script = R"(
import sys, dbfread
t = dbfread.DBF(sys.argv[1], encoding='utf-8', char_decode_errors='strict')
print('|'.join('%s:%s:%d:%d' % (f.name, f.type, f.length, f.decimal_count) for f in t.fields))
for r in t:
    print('|'.join(repr(v) for v in r.values()))
)";
    const std::string cmd = "/usr/bin/python3 -c \"$KLV_SCRIPT\" '" + path + "' 2>&1";
    setenv("KLV_SCRIPT", script.c_str(), 1);
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(cmd.c_str(), "r"), pclose);
    std::string out;
    std::array<char, 4096> buf;
    while (size_t n = fread(buf.data(), 1, buf.size(), pipe.get()))
        out.append(buf.data(), n);
    return out;
}

class DbaseFileTest : public ::testing::Test {
protected:
    klv::testing::TempFolder temp;
    klv::Database db{temp.path()};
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
              // Text fields are as wide as their longest text needs in bytes.
              "EXT:C:14:0|DDATE:D:8:0|START:N:6:0|N_VAL:N:20:4|DT:L:1:0|NOD:N:6:0|GRP:N:11:0|FEE:N:20:4|HOUR:C:8:0|"
              "EXTRALONGN:C:7:0\n"
              "'100'|datetime.date(2024, 3, 5)|36000|12.3456|True|1|7|2.5|'10:00:00'|'árvíz'\n"
              "'Kovács Ödön'|None|None|None|None|None|None|None|''|''\n");
}

TEST_F(DbaseFileTest, ReplacesAnExistingFileOnlyWhenComplete)
{
    const std::string file = temp.path() + "havi.dbf";
    std::ofstream(file) << "old";
    EXPECT_THROW(klv::exportTableToDbase(db, "missing.dbf", file), klv::DbError);
    std::ifstream in(file);
    std::string content((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(content, "old");

    db.exec(R"(CREATE TABLE "t.dbf" (A CHAR(3)))");
    klv::exportTableToDbase(db, "t.dbf", file);
    EXPECT_EQ(readWithDbfread(file), "A:C:3:0\n");
    // Nothing of the unfinished file stays behind.
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(temp.path()))
        files += e.path().extension() == ".dbf" ? 1 : 0;
    EXPECT_EQ(files, 1);

    EXPECT_THROW(klv::exportTableToDbase(db, "t.dbf", temp.path() + "no/such/folder/x.dbf"), klv::FileError);
}

TEST_F(DbaseFileTest, RowsWrittenOneByOneReadBackAndAnAbandonedFileLeavesNothing)
{
    const std::string file = temp.path() + "lista.dbf";
    {
        klv::DbaseWriter out(
            file,
            {{"Mellek", 'C', 5}, {"Datum", 'D'}, {"Netto", 'N', 20, 4}, {"Hivatalos", 'L'}, {"Impulzus", 'N', 6}});
        out.addRow();
        out.setText(0, "Kőműves");  // cut to five bytes without splitting a letter
        out.setDate(1, klv::Date{2024, 3, 5});
        out.setNumber(2, 1234.5);
        out.setLogical(3, true);
        out.setNumber(4, 3);
        out.addRow();
        out.setNumber(2, std::nan(""));
        out.commit();
    }
    EXPECT_EQ(readWithDbfread(file),
              "MELLEK:C:5:0|DATUM:D:8:0|NETTO:N:20:4|HIVATALOS:L:1:0|IMPULZUS:N:6:0\n"
              "'Kőm'|datetime.date(2024, 3, 5)|1234.5|True|3\n"
              "''|None|None|None|None\n");

    std::ofstream(file) << "old";
    {
        klv::DbaseWriter abandoned(file, {{"A", 'C', 3}});
        abandoned.addRow();
        abandoned.setText(0, "x");
    }
    std::ifstream in(file);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), "old");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp.path()), {}), 2);  // kalvora.sqlite, lista.dbf
}

}  // namespace
