/*
 * Fills the six maps of a Lookups from the tables of one folder. Each table is read in rowid
 * order, and try_emplace keeps the first row of a key, so later rows with the same key are
 * ignored. clear empties all six maps.
 */
#include "main/core/calls/lookups.h"

#include "platform/store/database.h"

namespace klv {

void Lookups::clear()
{
    pin.clear();
    ext.clear();
    ktg.clear();
    co.clear();
    acc.clear();
    ugyf.clear();
}

namespace {

void loadNames(Database& db, const char* table, const char* key, std::unordered_map<std::string, std::string>& out)
{
    // A missing table is not an error; its map just stays empty.
    if (!db.tableExists(table))
        return;
    Statement q = db.prepare("SELECT " + quoteIdent(key) + " AS K, nev FROM " + quoteIdent(table) + " ORDER BY rowid");
    while (q.next())
        out.try_emplace(q["K"].text(), q["nev"].text());
}

}  // namespace

Lookups loadLookups(const std::string& folder)
{
    Lookups l;
    Database db(folder);
    loadNames(db, "pinkod.dbf", "kod", l.pin);
    loadNames(db, "mellek.dbf", "mellek", l.ext);
    loadNames(db, "csoport.dbf", "kod", l.ktg);
    if (db.tableExists("pabx4.dbf")) {
        // The area prefix comes from cogrp.db only when that table exists; the LEFT JOIN keeps
        // ports whose group has no matching row.
        const bool groups = db.tableExists("cogrp.db");
        // Ordered by the port table's rowid, so the first row of each port wins, as in loadNames.
        Statement q = db.prepare(groups ? R"(SELECT p.port, p.telszam, g.prk FROM "pabx4.dbf" p
                                             LEFT JOIN "cogrp.db" g ON p.grp = g.id ORDER BY p.rowid)"
                                        : R"(SELECT port, telszam FROM "pabx4.dbf" ORDER BY rowid)");
        while (q.next())
            l.co.try_emplace(q["port"].text(), PortEntry{q["telszam"].text(), q["prk"].text()});
    }
    loadNames(db, "account.dbf", "kod", l.acc);
    if (db.tableExists("ugyfel.dbf")) {
        Statement q = db.prepare(R"(SELECT telszam, nev, cim FROM "ugyfel.dbf" ORDER BY rowid)");
        while (q.next())
            l.ugyf.try_emplace(q["telszam"].text(), CustomerEntry{q["nev"].text(), q["cim"].text()});
    }
    return l;
}

}  // namespace klv
