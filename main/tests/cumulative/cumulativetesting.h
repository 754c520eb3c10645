/*
 * Builds, for each test, a shared data folder and its SITE1 site folder holding the tables a
 * cumulative list reads, and writes calls and master rows into them. The table checks and the two
 * layout tables create everything once per process in a static folder, and then only each folder's
 * store file is copied into the test's own temporary folder. Every writer goes through the one
 * site connection db. That connection is initialised after tmp, shared and site only because it is
 * declared below them, and copyTables() needs all three. Call gathers one call's columns for
 * addCall, with defaults and chainable setters.
 */
#pragma once
// A shared data folder and a site folder with the tables a cumulative list reads, made by the
// real table definitions library, and writers of calls and master rows.

#include "dbstru/klvdbstru.h"
#include "dbstru/layouts.h"

#include "platform/store/database.h"
#include "testsupport/tempfolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace cumulativetest {

// The columns of one outgoing call. Fields left empty are written as NULL by addCall; official
// defaults to "H", nod to "1" and the duration to 60 seconds.
struct Call {
    std::string ext;
    klv::Date date;
    std::string dk = "H1";  // tariff id: "N..." international, "M..." mobile, "B..." domestic, else local
    double value = 0;
    int dur = 60;
    std::string official = "H";
    std::string pin;
    std::string acc;
    std::string co;
    std::string nod = "1";

    // Only the extension, date and net value are required; every other column starts at the
    // defaults above.
    Call(std::string e, klv::Date d, double v) : ext(std::move(e)), date(d), value(v) {}
    // Each setter returns the call for chaining, e.g. Call("101", {2024, 3, 11},
    // 50).withDk("M1").withDur(3700).
    Call& withDk(std::string v) { return dk = std::move(v), *this; }
    Call& withDur(int v) { return dur = v, *this; }
    Call& withOfficial(std::string v) { return official = std::move(v), *this; }
    Call& withPin(std::string v) { return pin = std::move(v), *this; }
    Call& withAcc(std::string v) { return acc = std::move(v), *this; }
    Call& withCo(std::string v) { return co = std::move(v), *this; }
    Call& withNod(std::string v) { return nod = std::move(v), *this; }
};

class CumulativeSite : public ::testing::Test {
protected:
    klv::testing::TempFolder tmp;
    std::string shared = tmp.sub("_data");
    std::string site = tmp.sub("_data/SITE1");

    // The tables are made once by the table checks and copied for every test; returns the site.
    std::string copyTables()
    {
        // Function-local statics: the first call builds the tables once for every test in the
        // process, and the comma expression runs makeTables inside the initializer.
        static klv::testing::TempFolder made;
        static const bool ready = (makeTables(made.sub("_data"), made.sub("_data/SITE1")), true);
        (void)ready;
        namespace fs = std::filesystem;
        // Only each folder's store file is copied, so a test sees exactly the tables in that file
        // and starts with none of another test's rows.
        for (const char* folder : {"_data/", "_data/SITE1/"})
            fs::copy_file(made.path() + folder + klv::kStoreFileName, tmp.path() + folder + klv::kStoreFileName);
        return site;
    }

    static void makeTables(const std::string& sharedFolder, const std::string& siteFolder)
    {
        // sys, filter and filtnod go to the shared folder; the rest go to the site folder.
        const char* s = sharedFolder.c_str();
        const char* f = siteFolder.c_str();
        CHKDB_SYSDBF(s);
        CHKDB_FILTER(s);
        CHKDB_FILTNOD(s);
        CHKDB_MELLEK(f);
        CHKDB_CSOPORT(f, "Telephely", 0);
        CHKDB_PIN(f);
        CHKDB_PABX(f);
        CHKDB_COGRP(f, "Központ", "", 0);
        CHKDB_ACCOUNT(f);
        CHKDB_KKRT(f);
        CHKDB_GYUJTOK(f, "gyujto.dbf", true);
        CHKDB_INFO(f, "gyujto.db");
        // TMOBIL and TESZKOZ are made from their layouts rather than by a table check.
        klv::Database db(siteFolder);
        db.exec(klv::layouts::createTableSql("TMOBIL.DBF", klv::layouts::kTMobil));
        db.exec(klv::layouts::createTableSql("TESZKOZ.DB", klv::layouts::kTEszkoz));
    }

    // One connection for the fixture's writes: every closed connection syncs the file.
    klv::Database db{copyTables()};

    // Empty text becomes NULL, so optional columns such as CO, PIN, ACC, a group or a cost
    // centre's parent stay NULL rather than ''.
    static klv::Value text(const std::string& s) { return s.empty() ? klv::Value() : klv::Value(s); }

    // START is 0 and OUT is 'O' for every call written here.
    void addCall(const Call& c)
    {
        db.execute("INSERT INTO \"gyujto.dbf\" (EXT, DDATE, START, DUR, CO, PIN, ACC, OFFICIAL, N_VAL, OUT, NOD, DK) "
                   "VALUES (:ext, :d, 0, :dur, :co, :pin, :acc, :off, :val, 'O', :nod, :dk)",
                   {{"ext", text(c.ext)},
                    {"d", c.date},
                    {"dur", c.dur},
                    {"co", text(c.co)},
                    {"pin", text(c.pin)},
                    {"acc", text(c.acc)},
                    {"off", text(c.official)},
                    {"val", c.value},
                    {"nod", text(c.nod)},
                    {"dk", text(c.dk)}});
    }

    // Valid defaults to 3000-01-01; a test passes an earlier date for a row that stops applying
    // sooner. Nod is always -1.
    void addExtension(const std::string& code, const std::string& name, const std::string& group, double fee,
                      klv::Date valid = {3000, 1, 1})
    {
        db.execute("INSERT INTO \"mellek.dbf\" (Mellek, Nev, Csoport, Elof, Valid, Nod) VALUES (:m, :n, :c, :e, "
                   ":v, -1)",
                   {{"m", code}, {"n", name}, {"c", text(group)}, {"e", fee}, {"v", valid}});
    }

    void addCostCentre(const std::string& code, const std::string& name, const std::string& parent)
    {
        db.execute("INSERT INTO \"CSOPORT.DBF\" (Kod, Nev, Parent) VALUES (:k, :n, :p)",
                   {{"k", text(code)}, {"n", name}, {"p", text(parent)}});
    }

    void addPin(const std::string& code, const std::string& name, const std::string& group,
                klv::Date valid = {3000, 1, 1}, const std::string& personnel = "")
    {
        db.execute("INSERT INTO \"pinkod.dbf\" (Kod, Nev, ID, Valid, Torzsszam) VALUES (:k, :n, :i, :v, :t)",
                   {{"k", code}, {"n", name}, {"i", text(group)}, {"v", valid}, {"t", text(personnel)}});
    }

    void addPort(const std::string& port, const std::string& number, int group, double fee,
                 klv::Date valid = {3000, 1, 1})
    {
        db.execute("INSERT INTO \"PABX4.DBF\" (Port, Telszam, GRP, Elofiz, Valid) VALUES (:p, :t, :g, :e, :v)",
                   {{"p", port}, {"t", number}, {"g", group}, {"e", fee}, {"v", valid}});
    }

    void addTrunkGroup(int id, int parent, const std::string& name)
    {
        db.execute("INSERT INTO \"COGRP.DB\" (id, parent, name) VALUES (:i, :p, :n)",
                   {{"i", id}, {"p", parent}, {"n", name}});
    }

    void addAccount(const std::string& code, const std::string& name)
    {
        db.execute("INSERT INTO \"account.dbf\" (Kod, Nev) VALUES (:k, :n)", {{"k", code}, {"n", name}});
    }

    void addDevice(const std::string& owner, const std::string& device, const std::string& heldBy)
    {
        db.execute("INSERT INTO \"TESZKOZ.DB\" (TULAJDONOS, ESZKOZ, RENDELVE, SZAMLAZANDO) VALUES (:o, :d, "
                   ":r, 'I')",
                   {{"o", owner}, {"d", device}, {"r", heldBy}});
    }

    // IDOPONT takes the moment's day number, not a date value.
    void addMobileBill(const std::string& device, klv::DateTime when, double net)
    {
        db.execute("INSERT INTO \"TMOBIL.DBF\" (ESZKOZ, IDOPONT, NETTO_DIJ) VALUES (:d, :t, :n)",
                   {{"d", device}, {"t", when.dayNumber()}, {"n", net}});
    }

    // The period of the collected calls in gyujto.db.
    void setPeriod(klv::DateTime from, klv::DateTime to)
    {
        // Updates every row of gyujto.db, the table the collected period is read from.
        db.execute("UPDATE \"gyujto.db\" SET KI = :ki, VI = :vi", {{"ki", from}, {"vi", to}});
    }
};

}  // namespace cumulativetest
