/*
 * Builds a site folder in a temporary directory for the export tests: a call-list table with two
 * calls and two summary rows of unit 201, optional cumulative totals, and the extension, PIN,
 * trunk and cost-centre name tables the writers look names up in. SetUp fills the database before
 * each test; addCumulativeList is called only by the tests that need it. request() points an
 * ExportRequest at that folder, and read() hands a written file to a Python reader so the output
 * is checked by code other than the writers.
 */
#pragma once
// A site folder with a small call list (two calls, the two summary rows of a unit), a
// cumulative list and the name tables, for the export tests: accents, a duration over a day,
// empty values, markup and a value a spreadsheet would run as a formula.

#include "dbstru/layouts.h"
#include "export/core/exportrequest.h"
#include "platform/store/database.h"
#include "testsupport/files.h"
#include "testsupport/python.h"
#include "testsupport/tempfolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace klv::exporter::testing {

// Builds a CREATE TABLE statement from a layout's column list, quoting the table and column names
// with quoteIdent. Only the first column goes in without a leading ", ".
inline std::string createSql(const std::string& table, std::span<const layouts::Column> columns)
{
    std::string sql = "CREATE TABLE " + quoteIdent(table) + " (";
    for (size_t i = 0; i < columns.size(); ++i)
        sql += std::string(i ? ", " : "") + quoteIdent(columns[i].name) + " " + columns[i].type;
    return sql + ")";
}

// The call list's table name, shared by SetUp, request()'s default table and the desktop-table
// copy in the plug-in tests.
inline const char* const kList = "KlvLst_20240305_ID7.dbf";

// The headings of the batch program's word table, Hungarian column.
inline WordTable batchHeadings()
{
    // Each key gets the same text in all four of its slots, so the export reads the same heading
    // whichever language slot is active. A field with no key here, such as OO, shows its own name
    // as its heading.
    WordTable w;
    for (auto [key, hu] : std::initializer_list<std::pair<const char*, const char*>>{
             {"@cEXT", "Mellék"},
             {"@cDDATE", "Dátum"},
             {"@cSTART", "Időpont"},
             {"@cDUR", "Tartam"},
             {"@cCALLED", "Hívott szám"},
             {"@cCO", "Fővonal"},
             {"@cIMP", "Impulzus"},
             {"@cTRF", "Átkapcsolás"},
             {"@cPIN", "Pinkód"},
             {"@cACC", "Témakód"},
             {"@cAREA", "Terület"},
             {"@cOFFICIAL", "Típus"},
             {"@cN_VAL", "Nettó"},
             {"@cEXTCLASS", "Szerv. egység"},
             {"@cOUT", "Irány"},
             {"@cNOD", "NOD"},
             {"@cDK", "Díjkörzet"},
             {"@cEGYSEG", "Egység"},
             {"@cNEV", "Név"},
             {"@cLOCDB", "Helyi db."},
             {"@cLOCPR", "Helyi díj"},
             {"@cLOCT", "Helyi tartam"},
             {"@cMOBDB", "Mobil db."},
             {"@cMOBPR", "Mobil díj"},
             {"@cMOBT", "Mobil tartam"},
             {"@cNATDB", "Távolsági"},
             {"@cNATPR", "Távolsági díj"},
             {"@cNATT", "Távolsági tartam"},
             {"@cINTDB", "Nemzetközi"},
             {"@cINTPR", "Nemzetközi díj"},
             {"@cINTT", "Nemzetközi tartam"},
             {"@cDB", "Darabszám"},
             {"@cOSSZ", "Nettó összesen"},
         })
        w.add({key, hu, hu, hu});
    return w;
}

// The members are initialised in declaration order, and each depends on the one before it: temp
// must exist before site is taken from it, and the Database is opened on site. Reordering them
// would open a folder that does not exist yet.
class ListFixture : public ::testing::Test {
protected:
    klv::testing::TempFolder temp;
    std::string site = temp.sub("site");
    Database db{site};
    WordTable words = batchHeadings();

    void SetUp() override
    {
        db.exec(createSql(kList, layouts::kCallListRecord));
        const std::string insert = "INSERT INTO " + quoteIdent(kList)
            + " (EXT, DDATE, START, DUR, CALLED, CO, IMP, TRF, PIN, ACC, AREA, OFFICIAL, "
              "N_VAL, EXTCLASS, OUT, NOD, DK, RING) VALUES (:ext, :ddate, :start, :dur, "
              ":called, :co, :imp, :trf, :pin, :acc, :area, :official, :nval, :extclass, "
              ":out, :nod, :dk, :ring)";
        // The first call starts at 36000 s (10:00:00) and lasts 90000 s, which is shown as
        // 25:00:00 because it is over a day. Its EXT, CO, PIN and EXTCLASS values each match a row
        // of the name tables, so every name lookup is exercised.
        db.execute(insert,
                   {{"ext", "201"},
                    {"ddate", Date{2024, 3, 5}},
                    {"start", 36000},
                    {"dur", 90000},
                    {"called", "+36201234567"},
                    {"co", "0101"},
                    {"imp", 3},
                    {"trf", nullptr},
                    {"pin", "1234"},
                    {"acc", nullptr},
                    {"area", "Győr"},
                    {"official", "H"},
                    {"nval", 1234.5},
                    {"extclass", "K1"},
                    {"out", "1"},
                    {"nod", "01"},
                    {"dk", "B1"},
                    {"ring", 5}});
        // The second call's called number begins with "=", and the writers are expected to prefix
        // it with an apostrophe. Its AREA holds quotes, markup and an ampersand that each format
        // must escape. Extension 202 has no name row and cost centre K9 has no csoport row, so
        // both show as bare codes.
        db.execute(insert,
                   {{"ext", "202"},
                    {"ddate", Date{2024, 3, 6}},
                    {"start", 3600},
                    {"dur", 65},
                    {"called", "=HYPERLINK(\"x\")"},
                    {"co", "0102"},
                    {"imp", nullptr},
                    {"trf", nullptr},
                    {"pin", nullptr},
                    {"acc", nullptr},
                    {"area", "Kő \"idéző\" <b>&"},
                    {"official", "M"},
                    {"nval", 0.0},
                    {"extclass", "K9"},
                    {"out", "1"},
                    {"nod", "01"},
                    {"dk", "H2"},
                    {"ring", 0}});
        // Two summary rows for unit 201, marked by START = -1, RING = -1 and no date. Their
        // durations are 120 s (0:02:00) and 90065 s (25:01:05). The writers render them
        // differently from calls, for example as "fat" rows in HTML and bold coloured rows in XLS.
        for (auto [dur, area, nval] :
             {std::tuple{120, "Értékhatár alatt", 10.25}, std::tuple{90065, "Mind összesen", 1244.75}})
            db.execute(insert,
                       {{"ext", "201"},
                        {"ddate", nullptr},
                        {"start", -1},
                        {"dur", dur},
                        {"called", nullptr},
                        {"co", nullptr},
                        {"imp", nullptr},
                        {"trf", nullptr},
                        {"pin", nullptr},
                        {"acc", nullptr},
                        {"area", area},
                        {"official", nullptr},
                        {"nval", nval},
                        {"extclass", nullptr},
                        {"out", nullptr},
                        {"nod", nullptr},
                        {"dk", nullptr},
                        {"ring", -1}});

        // Extension 201 has two mellek rows with different VALID values, so the writers must
        // choose between them. The expected outputs show the row named Portás.
        db.exec(R"(CREATE TABLE "mellek.dbf" (MELLEK CHAR(12), NEV CHAR(30), VALID DATE);
                   INSERT INTO "mellek.dbf" VALUES ('201', 'Portás', '2024-01-31'), ('201', 'Régi', '3000-01-01');
                   CREATE TABLE "pinkod.dbf" (KOD CHAR(12), NEV CHAR(30));
                   INSERT INTO "pinkod.dbf" VALUES ('1234', 'Őrző Űrs');
                   CREATE TABLE "pabx4.dbf" (PORT CHAR(12), TELSZAM CHAR(20));
                   INSERT INTO "pabx4.dbf" VALUES ('0101', '06-1-555-0101');
                   CREATE TABLE "csoport.dbf" (KOD CHAR(6), NEV CHAR(30), PARENT CHAR(6));
                   INSERT INTO "csoport.dbf" VALUES ('K1', 'Központ', '------');)");
    }

    // A cumulative list: one unit, its cost centre and the grand total, durations over a day.
    void addCumulativeList(const char* mask = nullptr)
    {
        // Adds three rows, all with the same counts and amounts: unit 201 with Exp "1", cost
        // centre K1 with Exp "0", and the grand total with an empty unit and Exp "2". DUR 90300 s
        // is shown as 25:05:00. A null mask leaves MASZK NULL.
        db.exec(createSql("BatGongy.DBF", layouts::kCumulativeTotals));
        const std::string insert =
            R"(INSERT INTO "BatGongy.DBF" (egyseg, Nev, DUR, locdb, locpr, loct, mobdb, mobpr, mobt, natdb, natpr,
               natt, intdb, intpr, intt, db, ossz, Exp, MASZK) VALUES (:e, :n, :dur, 2, 10.5, 100, 1, 20, 200, 0, 0,
               0, 1, 1200, 90000, 4, 1230.5, :exp, :mask))";
        for (auto [e, n, exp] :
             {std::tuple{"201", "Portás", "1"}, std::tuple{"K1", "Központ", "0"}, std::tuple{"", "Összesen", "2"}})
            db.execute(insert,
                       {{"e", e}, {"n", n}, {"dur", 90300}, {"exp", exp}, {"mask", mask ? Value(mask) : Value()}});
    }

    // The target lies in the temporary folder's root rather than in site, so a failed export can
    // be checked by listing that root. pinCodes and view keep their defaults.
    ExportRequest request(const std::string& target, const std::string& table = kList)
    {
        ExportRequest r;
        r.words = &words;
        r.folder = site;
        r.table = table;
        r.target = temp.path() + target;
        r.header = "Havi lista\r\nIdőszak: 2024.03.01 -- 2024.03.31\r\n";
        r.pinNames = true;
        r.extNames = true;
        return r;
    }

    static std::string readFile(const std::string& path) { return klv::testing::readFile(path); }

    // Runs a reader script on a file; the test fails with the reader's words when it does.
    static std::string read(const char* script, const std::string& path)
    {
        // The script gets the file path as its only argument. EXPECT rather than ASSERT lets the
        // caller still compare the output, so a failure reports both the reader's error and the
        // mismatch.
        const auto run = klv::testing::runPython(script, {path});
        EXPECT_EQ(run.exitCode, 0) << run.output;
        return run.output;
    }
};

}  // namespace klv::exporter::testing
