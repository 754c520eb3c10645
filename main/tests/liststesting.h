#pragma once
// A shared data folder and one site folder with the tables the call lists read, made by the real
// table definitions library, and small writers of calls, master rows and register entries.

#include "dbstru/klvdbstru.h"
#include "dbstru/layouts.h"
#include "main/app/dbstrubinding.h"

#include "common/monthtablename.h"
#include "main/core/lists/savedlists.h"
#include "platform/store/database.h"
#include "testsupport/tempfolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace liststest {

struct Call {
    std::string ext;
    klv::Date date;
    int start = 0;  // seconds of the day
    int dur = 60;
    std::string called;
    std::string co;
    double value = 0;
    std::string dk;  // tariff id: "N..." international, "M..." mobile, "B..." domestic, else local
    std::string official = "I";
    std::string pin;
    std::string acc;
    std::string extclass;
    std::string nod;

    Call(std::string e, klv::Date d, int s) : ext(std::move(e)), date(d), start(s) {}
    Call& withDur(int v) { return dur = v, *this; }
    Call& withCalled(std::string v) { return called = std::move(v), *this; }
    Call& withCo(std::string v) { return co = std::move(v), *this; }
    Call& withValue(double v) { return value = v, *this; }
    Call& withDk(std::string v) { return dk = std::move(v), *this; }
    Call& withOfficial(std::string v) { return official = std::move(v), *this; }
    Call& withPin(std::string v) { return pin = std::move(v), *this; }
    Call& withAcc(std::string v) { return acc = std::move(v), *this; }
    Call& withExtclass(std::string v) { return extclass = std::move(v), *this; }
    Call& withNod(std::string v) { return nod = std::move(v), *this; }
};

inline int hms(int h, int m, int s = 0) { return (h * 60 + m) * 60 + s; }

// Writes a call into a table of the call-record or the call-list layout: every field of the call,
// no date for a summary row; with markOo the list layout's OO holds the mark as OFFICIAL does.
inline void insertCall(klv::Database& db, const std::string& table, const Call& c, bool markOo = false)
{
    db.execute("INSERT INTO " + klv::quoteIdent(table)
                   + " (EXT, DDATE, START, DUR, CALLED, CO, N_VAL, DK, OFFICIAL, PIN, ACC, EXTCLASS, NOD"
                   + (markOo ? ", OO" : "")
                   + ") VALUES (:ext, :d, :start, :dur, :called, :co, :val, :dk, :off, :pin, :acc, :cls, :nod"
                   + (markOo ? ", :off" : "") + ")",
               {{"ext", c.ext},
                {"d", c.date.isValid() ? klv::Value(c.date) : klv::Value()},
                {"start", c.start},
                {"dur", c.dur},
                {"called", c.called},
                {"co", c.co},
                {"val", c.value},
                {"dk", c.dk},
                {"off", c.official},
                {"pin", c.pin},
                {"acc", c.acc},
                {"cls", c.extclass},
                {"nod", c.nod}});
}

class ListSite : public ::testing::Test {
protected:
    klv::testing::TempFolder tmp;
    std::string shared = tmp.sub("_data");
    std::string site = tmp.sub("_data/SITE1");
    std::string dat = tmp.sub("_data/SITE1/DAT");
    std::string lst = tmp.sub("_data/SITE1/LST");
    klv::DbstruTableChecks checks;

    ListSite()
    {
        const char* c = shared.c_str();
        CHKDB_SYSDBF(c);
        CHKDB_FILTER(c);
        CHKDB_FILTNOD(c);
        CHKDB_VIEW(c);
        const char* s = site.c_str();
        CHKDB_MELLEK(s);
        CHKDB_CSOPORT(s, "Site", 1);
        CHKDB_PIN(s);
        CHKDB_PABX(s);
        CHKDB_COGRP(s, "Site", "", 1);
        CHKDB_ACCOUNT(s);
        CHKDB_UGYFEL(s);
        CHKDB_DISCNT(s);
        klv::Database db(site);
        db.exec(klv::layouts::createTableSql("TMOBIL.DBF", klv::layouts::kTMobil));
        db.exec(klv::layouts::createTableSql("TESZKOZ.DB", klv::layouts::kTEszkoz));
    }

    // Appends a call to its monthly table (outgoing "TO", incoming "TI").
    void addCall(const Call& c, bool incoming = false)
    {
        const std::string table = (incoming ? "TI" : "TO") + klv::MonthTableName(c.date);
        klv::Database db(dat);
        if (!db.tableExists(table))
            CHKDB_MUNKA(dat.c_str(), table.c_str(), false);
        insertCall(db, table, c);
    }

    // A trunk port (current version) in a trunk group with an area prefix and a service package.
    void addTrunk(const std::string& port, int group, const std::string& prk = "", int package = 1,
                  double subscription = 0, const std::string& number = "")
    {
        klv::Database db(site);
        Params p{{"id", group}};
        klv::Statement q = db.prepare("SELECT 1 FROM \"COGRP.DB\" WHERE id = :id");
        q.bind("id", group);
        if (!q.next())
            db.execute("INSERT INTO \"COGRP.DB\" (id, parent, name, id_szolg, prk) VALUES (:id, 0, 'g', :pk, :prk)",
                       {{"id", group}, {"pk", package}, {"prk", prk}});
        db.execute("INSERT INTO \"PABX4.DBF\" (Port, Telszam, GRP, Elofiz, Valid) VALUES (:p, :t, :g, :e, "
                   "'3000-01-01')",
                   {{"p", port}, {"t", number}, {"g", group}, {"e", subscription}});
    }

    void addCustomer(const std::string& number, bool official)
    {
        klv::Database db(site);
        db.execute("INSERT INTO \"UGYFEL.DBF\" (TELSZAM, TIP) VALUES (:n, :t)", {{"n", number}, {"t", official}});
    }

    std::string one(const std::string& folder, const std::string& sql, const klv::Params& params = {})
    {
        klv::Database db(folder);
        klv::Statement q = db.prepare(sql);
        q.bindAll(params);
        return q.next() ? q.field(0).text() : std::string("<none>");
    }

    // A saved list's own store, and the first field a query of it gives (its tables are
    // "list.dbf" and "list.db").
    klv::Database listStore(const std::string& name, const std::string& folder = {})
    {
        return klv::Database::openFile((folder.empty() ? lst : folder) + klv::lists::listStoreFile(name));
    }
    std::string inList(const std::string& name, const std::string& sql, const std::string& folder = {})
    {
        klv::Database db = listStore(name, folder);
        klv::Statement q = db.prepare(sql);
        return q.next() ? q.field(0).text() : std::string("<none>");
    }

    // The saved lists' stores in the list folder, and the staging folders left beside it.
    size_t listStores() const
    {
        size_t n = 0;
        for (const auto& f : std::filesystem::directory_iterator(lst))
            n += klv::lists::listOfStoreFile(f.path().filename().string()).has_value();
        return n;
    }
    size_t stagingFolders() const
    {
        size_t n = 0;
        for (const std::string& folder : {site, lst})
            for (const auto& f : std::filesystem::directory_iterator(folder))
                n += f.path().filename().string().starts_with(".klvstaging");
        return n;
    }

    using Params = klv::Params;
};

}  // namespace liststest
