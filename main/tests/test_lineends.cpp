// Every kind of text file the desktop program reads, with its lines ended by CR LF, LF, CR alone
// or a mix of them, through the real import paths and read back by SQL: both operators' bills,
// the dialling-code file, a table text import, the called-party directory, a saved list's units
// file and Kalvora.ini. (Raw call files are the pricing library's: its own tests hold them.)
#include "main/tests/masterdata/masterdatafixture.h"

#include "common/textlines.h"
#include "dbstru/layouts.h"
#include "main/core/lists/unitsfile.h"
#include "main/core/masterdata/calleddirectory.h"
#include "main/core/masterdata/codefile.h"
#include "main/core/mobile/pannonimport.h"
#include "main/core/mobile/tmobilimport.h"
#include "main/core/settings/mainsettings.h"
#include "platform/ini/inifile.h"
#include "platform/tableio/tableimport.h"
#include "testsupport/files.h"
#include "testsupport/rights.h"

#include <functional>

namespace {

using Lines = std::vector<std::string>;

struct LineEnds {
    const char* name;
    std::function<std::string(size_t)> end;  // the end of line n (from 0)
};

const LineEnds kLineEnds[] = {
    {"CR LF", [](size_t) { return "\r\n"; }},
    {"LF", [](size_t) { return "\n"; }},
    {"CR", [](size_t) { return "\r"; }},
    {"mixed", [](size_t n) { return n % 3 == 0 ? "\r"
                                 : n % 3 == 1  ? "\n"
                                               : "\r\n"; }},
};

std::string tmobilLine(const std::string& time, const std::string& net)
{
    std::vector<std::string> c(23);
    c[2] = "30 111 1111";
    c[4] = "Hang";
    c[5] = time;
    c[21] = "Hívás";
    c[22] = net;
    std::string line;
    for (size_t i = 0; i < c.size(); ++i)
        line += (i ? "\t" : "") + c[i];
    return line;
}

class LineEndsOfEveryFile : public mdtest::MasterDataTest {
protected:
    LineEndsOfEveryFile()
    {
        CHKDB_UGYFEL(shared.c_str());
        klv::Database db(site);
        db.exec(klv::layouts::createTableSql("TMOBIL.DBF", klv::layouts::kTMobil));
        db.exec(klv::layouts::createTableSql("TESZKOZ.DB", klv::layouts::kTEszkoz));
    }

    // The file of these lines, each followed by the end the line-end style gives it.
    std::string write(const std::string& name, const Lines& lines, const LineEnds& ends)
    {
        std::string bytes;
        for (size_t i = 0; i < lines.size(); ++i)
            bytes += lines[i] + ends.end(i);
        klv::testing::writeFile(tmp.path() + name, bytes);
        return tmp.path() + name;
    }
};

TEST_F(LineEndsOfEveryFile, EveryLineEndEndsALineInEveryFile)
{
    for (const LineEnds& ends : kLineEnds) {
        SCOPED_TRACE(ends.name);
        exec(site, R"(DELETE FROM "TMOBIL.DBF")");
        klv::mobile::BillImportEvents events;
        klv::Database siteDb(site);

        // The first operator's bill.
        const std::string tmobil =
            write("tmobil.txt",
                  {"Számla", tmobilLine("05. 02. 10:00:00", "1,50"), tmobilLine("05. 02. 11:00:00", "2"),
                   tmobilLine("05. 03. 09:00:00", "1 000,00")},
                  ends);
        const auto first =
            klv::mobile::ImportTMobilBill(klvtest::granted<klv::rights::Imp>(), tmobil, "2026", siteDb, shared, events);
        EXPECT_EQ(first.inserted, 3);
        EXPECT_TRUE(first.refused.empty());
        EXPECT_EQ(rows(site, R"(SELECT SUM("NETTO_DIJ") FROM "TMOBIL.DBF")"), Lines{"1003.5"});

        // The second operator's bill: its code tables and its items.
        const std::string pannon = write("pannon.txt",
                                         {"Pannon", "VINI##", "[PERIOD]", "P=Csúcsidő", "VEND##",
                                          "36205550202,20261103,091544,185,06702815776,42.50,HU,x,102,P,S",
                                          "36205550202,20261104,113020,95,0696430033,28.30,HU,x,103,P,S"},
                                         ends);
        const auto second =
            klv::mobile::ImportPannonBill(klvtest::granted<klv::rights::Imp>(), pannon, siteDb, shared, events);
        EXPECT_EQ(second.inserted, 2);
        EXPECT_TRUE(second.refused.empty());
        EXPECT_EQ(rows(site, R"(SELECT COUNT(*), MIN("IDOSZAK") FROM "TMOBIL.DBF" WHERE "ESZKOZ" = '36205550202')"),
                  Lines{"2|Csúcsidő"});

        // The dialling-code file.
        const std::string codes = write("kodok.txt", {"KOD;HELY", "06;Belföld", "0696;Győr"}, ends);
        EXPECT_EQ(klv::importCodeFile(klvtest::granted<klv::rights::TavKod>(), shared, klv::testing::readFile(codes)),
                  2);
        EXPECT_EQ(rows(shared, R"(SELECT "KOD" FROM "kodok.db" ORDER BY 1)"), (Lines{"06", "0696"}));

        // A table text import.
        const std::string groups = write("csop.txt", {"KOD;NEV", "1;Partnerek", "2;Szállítók"}, ends);
        klv::Database siteTables(site);
        const klv::ImportResult imported = klv::importDelimitedText(
            siteTables, "tszcs.dbf", klv::testing::readFile(groups), ';', klv::ImportCallbacks{});
        EXPECT_EQ(imported.rows + imported.already, 2);
        EXPECT_EQ(rows(site, R"(SELECT "KOD", "NEV" FROM "tszcs.dbf" ORDER BY 1)"),
                  (Lines{"1|Partnerek", "2|Szállítók"}));

        // The called-party directory.
        exec(site, R"(DELETE FROM "ugyfel.dbf")");
        const std::string directory =
            write("telefonszamok.csv", {"3612345678;Partners-Kis Bt.", "441234;-Nagy Kft"}, ends);
        EXPECT_EQ(klv::ImportCalledDirectory(klvtest::granted<klv::rights::Numbers>(), directory, site).added, 2);
        EXPECT_EQ(rows(site, R"(SELECT "TELSZAM" FROM "ugyfel.dbf" ORDER BY 1)"), (Lines{"00441234", "0612345678"}));

        // A saved list's units file.
        const std::string units = write("lista.txt", {"100 Kiss Anna", "101 Nagy Béla"}, ends);
        EXPECT_EQ(klv::lists::readUnitsFile(units), (Lines{"100 Kiss Anna", "101 Nagy Béla"}));

        // Kalvora.ini keeps its one [MAIN] section.
        const std::string ini = write("Kalvora.ini", {"[MAIN]", "Language=1", "[REPORT]", "PrintGraph=1"}, ends);
        const std::string before = klv::testing::readFile(ini);
        klv::ensureMainSection(ini);
        EXPECT_EQ(klv::testing::readFile(ini), before);
        EXPECT_EQ(klv::IniFile(ini).readString("MAIN", "Language"), "1");
    }
}

}  // namespace
