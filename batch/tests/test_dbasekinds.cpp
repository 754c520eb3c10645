// Every kind of dBase file that the system hands to people and other programs (a list saved as
// dBase, the desktop's and a job's ".gnl" cumulative lists, the monthly billing table, the month
// copy of the calls), each in the cases that went wrong: names of accented letters filling their
// field to the last character, a wide list (every column, rows over many blocks) and an empty
// list. Every file is read by dbfread with no options and by LibreOffice headless, and both
// give back the rows with every name whole.
#include "batch/core/batlog.h"
#include "batch/core/jobdetails.h"
#include "batch/core/monthcopy.h"
#include "batch/tests/batchtestkit.h"
#include "common/utf8text.h"
#include "dbstru/klvdbstru.h"
#include "dbstru/layouts.h"
#include "main/core/cumulative/billinghandover.h"
#include "main/core/cumulative/cumulativerow.h"
#include "main/core/cumulative/gnlfile.h"
#include "main/core/lists/listcolumns.h"
#include "main/core/lists/listfilewriters.h"
#include "platform/store/database.h"
#include "testsupport/fixedclock.h"
#include "testsupport/libreoffice.h"
#include "testsupport/python.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using klv::Date;
using klv::DateTime;
using klv::Time;

// count names of exactly width characters, accented letters throughout.
std::vector<std::string> namesOf(int count, int width)
{
    static const std::string words = "Értékhatár alatt Műszak Őrző Ödön Kovács Béla Újpest Győr Szűcs ";
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        const std::u32string all = klv::toCodePoints(std::to_string(i) + " " + words + words);
        std::string name;
        for (int c = 0; c < width; ++c)
            klv::appendUtf8(name,
                            all[static_cast<size_t>(c)] == U' ' && c == width - 1 ? U'.' : all[static_cast<size_t>(c)]);
        names.push_back(name);
    }
    return names;
}

struct Kind {
    const char* name;
    const char* nameField;  // the field that holds the names
    int width;              // of that field, in characters
    // Writes a file of the kind whose rows carry names (one row each), named by stem.
    std::function<std::string(const std::vector<std::string>& names, const std::string& stem)> write;
};

class DbaseKinds : public ::testing::Test {
protected:
    batchtest::JobKit kit;
    klv::testing::FixedClock clock{DateTime{Date{2024, 3, 10}, Time::fromHms(10, 15, 30)}};

    std::vector<Kind> kinds()
    {
        return {
            {"list file", "KORZET", 16,
             [this](const std::vector<std::string>& names, const std::string& stem) {
                 // Every column of the list shown; the names stand where the place is.
                 const std::string folder = kit.temp.sub(stem + "-list");
                 klv::Database db(folder);
                 db.exec(klv::layouts::createTableSql("gyujt2.dbf", klv::layouts::kCallListRecord));
                 klv::Transaction t(db);
                 for (size_t i = 0; i < names.size(); ++i)
                     db.execute(R"(INSERT INTO "gyujt2.dbf" (EXT, DDATE, START, DUR, CALLED, AREA, N_VAL, EXTCLASS)
                                   VALUES ('201', '2024-03-05', :s, 60, '0612345678', :n, 12.5, 'Műszak'))",
                                {{"s", static_cast<int64_t>(i)}, {"n", names[i]}});
                 t.commit();
                 std::vector<klv::lists::ListFileColumn> columns;
                 for (const char* f : klv::lists::kListColumns)
                     columns.push_back({f, f});
                 klv::lists::ListFileSource source{db, "gyujt2.dbf", columns, nullptr, {}, {}};
                 return klv::lists::WriteDbaseList(source, kit.temp.path(), stem);
             }},
            {"desktop .gnl", "NEV", 30,
             [this](const std::vector<std::string>& names, const std::string& stem) {
                 std::vector<klv::cumulative::CumulativeRow> rows(names.size());
                 std::vector<const klv::cumulative::CumulativeRow*> shown;
                 for (size_t i = 0; i < names.size(); ++i) {
                     rows[i].egyseg = std::to_string(100 + i);
                     rows[i].nev = names[i];
                     rows[i].ossz = 12.5;
                     shown.push_back(&rows[i]);
                 }
                 const std::string path = kit.temp.path() + stem + ".gnl";
                 klv::cumulative::writeGnlFile(shown, path, 27);
                 return path;
             }},
            {"job .gnl", "NEV", 30,
             [this](const std::vector<std::string>& names, const std::string& stem) {
                 CHKDB_GONGY(kit.site.c_str(), "BatGongy.DBF", true);
                 {
                     klv::Database site(kit.site);
                     klv::Transaction t(site);
                     for (size_t i = 0; i < names.size(); ++i)
                         site.execute(R"(INSERT INTO "BatGongy.DBF" (egyseg, Nev, Exp, ossz, db)
                                         VALUES (:e, :n, '1', 12.5, 3))",
                                      {{"e", std::to_string(100 + i)}, {"n", names[i]}});
                     t.commit();
                 }
                 return klv::batch::SaveCumulation(kit.site, stem);
             }},
            {"monthly billing", "MELLEK", 12,
             [this](const std::vector<std::string>& names, const std::string& stem) {
                 std::vector<klv::cumulative::CumulativeRow> rows(names.size());
                 for (size_t i = 0; i < names.size(); ++i) {
                     rows[i].egyseg = names[i];
                     rows[i].ossz = 100;
                 }
                 const std::string path = kit.temp.path() + stem + ".dbf";
                 klv::cumulative::WriteBillingDbf(rows, path, {2024, 3}, 27);
                 return path;
             }},
            {"month copy", "AREA", 16,
             [this](const std::vector<std::string>& names, const std::string& stem) {
                 const std::string dat = kit.temp.sub("_data/site1/DAT");
                 CHKDB_MUNKA(dat.c_str(), "TO240300.dbf", true);
                 {
                     klv::Database db(dat);
                     klv::Transaction t(db);
                     for (const std::string& n : names)
                         db.execute(R"(INSERT INTO "TO240300.dbf" (EXT, DDATE, N_VAL, AREA, EXTCLASS)
                                       VALUES ('100', '2024-03-05', 12.5, :n, 'Műszak'))",
                                    {{"n", n}});
                     t.commit();
                 }
                 klv::batch::BatchLog log(kit.bin);
                 klv::batch::MonthCopy copy(kit.bin, log);
                 const std::string path = kit.temp.path() + stem + ".dbf";
                 EXPECT_TRUE(copy.CopyMonthCalls(kit.site, Date{2024, 3, 10}, path));
                 return path;
             }},
        };
    }
};

// The texts of one field of every row, as dbfread reads the file by the code page its header
// names, and as LibreOffice's CSV of it holds them (its heading reads "NAME,C,16").
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        out.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return out;
}

TEST_F(DbaseKinds, EveryKindIsReadWholeByDbfreadAndLibreOffice)
{
    struct Case {
        const char* name;
        int rows;
    };
    const Case cases[] = {{"accented", 3}, {"wide", 3000}, {"empty", 0}};
    struct Written {
        std::string what;
        std::string path;
        std::string field;
        std::vector<std::string> names;
    };
    std::vector<Written> files;
    int n = 0;
    for (const Kind& kind : kinds())
        for (const Case& c : cases) {
            const std::vector<std::string> names = namesOf(c.rows, kind.width);
            const std::string what = std::string(kind.name) + ", " + c.name;
            const std::string path = kind.write(names, "file" + std::to_string(n++));
            files.push_back({what, path, kind.nameField, names});
        }

    std::vector<std::string> paths;
    for (const Written& w : files) {
        const auto read = klv::testing::runPython(R"(
import sys, dbfread
for r in dbfread.DBF(sys.argv[1]):
    print(r[sys.argv[2]])
)",
                                                  {w.path, w.field});
        EXPECT_EQ(read.exitCode, 0) << w.what << ": " << read.output;
        EXPECT_EQ(lines(read.output), w.names) << w.what;
        paths.push_back(w.path);
    }

    // LibreOffice's spreadsheet import takes the code page of dBase texts from its filter
    // options (IBM 850 without them), not from the header: it is given the one the header names
    // (33: Windows-1250).
    std::string why;
    const std::vector<std::string> sheets = klv::testing::libreOfficeCsvAll(paths, kit.temp.path(), "dBase:33", &why);
    for (size_t i = 0; i < files.size(); ++i) {
        const Written& w = files[i];
        if (sheets[i].empty()) {
            ADD_FAILURE() << w.what << ": " << why;
            continue;
        }
        const std::string csv = kit.temp.path() + "sheet" + std::to_string(i) + ".csv";
        batchtest::writeFile(csv, sheets[i]);
        const auto read = klv::testing::runPython(R"(
import csv, sys
rows = list(csv.reader(open(sys.argv[1], encoding='utf-8', newline='')))
at = [h.split(',')[0] for h in rows[0]].index(sys.argv[2])
for r in rows[1:]:
    print(r[at])
)",
                                                  {csv, w.field});
        EXPECT_EQ(read.exitCode, 0) << w.what << ": " << read.output;
        EXPECT_EQ(lines(read.output), w.names) << w.what;
    }
}

}  // namespace
