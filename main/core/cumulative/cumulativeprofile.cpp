/*
 * Reads and writes the cumulative-list profiles of the shared database. A profile is one filter.db
 * row plus its child rows in filtco.db (trunk groups) and filtnod.db (nodes), all keyed by
 * Prof_ID. Saving hands the main row to lists::saveCumulativeFilter for its id, then replaces the
 * child rows inside the same transaction. ensureProfileNodes fills an empty node list from the
 * sites of SYS.DBF.
 */
#include "main/core/cumulative/cumulativeprofile.h"

#include "common/numtext.h"
#include "main/core/lists/filterprofiles.h"
#include "platform/store/database.h"

#include <string>

namespace klv::cumulative {

namespace {

// A missing table yields an empty list rather than an error. NULL values are skipped, and rowid
// order keeps the rows in insertion order.
std::vector<int> intColumn(Database& shared, const char* table, const char* column, int id)
{
    std::vector<int> out;
    if (!shared.tableExists(table))
        return out;
    // The identifiers are quoted because table names such as "filtco.db" contain a dot.
    Statement st =
        shared.prepare("SELECT " + quoteIdent(column) + " FROM " + quoteIdent(table) + " WHERE \"Prof_ID\" = :id AND "
                       + quoteIdent(column) + " IS NOT NULL ORDER BY rowid");
    st.bind("id", id);
    while (st.next())
        out.push_back(static_cast<int>(st.field(0).integer()));
    return out;
}

}  // namespace

std::optional<CumulativeProfile> readCumulativeProfile(Database& shared, int id)
{
    if (!shared.tableExists("filter.db"))
        return std::nullopt;
    // If the same id appears more than once, only the first row by rowid is used.
    Statement st = shared.prepare("SELECT * FROM \"filter.db\" WHERE \"Prof_ID\" = :id ORDER BY rowid LIMIT 1");
    st.bind("id", id);
    if (!st.next())
        return std::nullopt;
    CumulativeProfile p;
    p.id = id;
    p.name = st["Profile"].text();
    p.nemzetk = st["Nemzetk"].boolean();
    p.mobil = st["Mobil"].boolean();
    p.belfold = st["Belfold"].boolean();
    p.helyi = st["Helyi"].boolean();
    p.hiv = st["Hiv"].boolean();
    p.mag = st["Mag"].boolean();
    p.ism = st["Ism"].boolean();
    p.pin = st["Pin"].boolean();
    p.tema = st["Tema"].boolean();
    p.nemzIdo = static_cast<int>(st["NemzIdo"].integer());
    p.mobIdo = static_cast<int>(st["MobIdo"].integer());
    p.belfIdo = static_cast<int>(st["BelfIdo"].integer());
    p.helyIdo = static_cast<int>(st["HelyIdo"].integer());
    p.ertekh = st["Ertekh"].real();
    p.tmob = st["TMOB"].boolean();
    // The child lists come from their own tables and are empty when those tables are missing.
    p.trunkGroups = intColumn(shared, "filtco.db", "cogrp", id);
    p.nodes = intColumn(shared, "filtnod.db", "NOD", id);
    return p;
}

std::optional<CumulativeProfile> findCumulativeProfile(Database& shared, const std::string& name)
{
    if (!shared.tableExists("filter.db"))
        return std::nullopt;
    // The name lookup goes through the general profile search; the profile is then re-read by id
    // so the child lists are included.
    const std::optional<lists::FilterProfile> found = lists::findProfile(shared, name);
    if (!found)
        return std::nullopt;
    return readCumulativeProfile(shared, found->id);
}

std::optional<int> saveCumulativeProfile(Database& shared, CumulativeProfile p, const Date& today)
{
    // A name that is empty or all spaces returns before any transaction is opened, so nothing is
    // written.
    if (p.name.find_first_not_of(' ') == std::string::npos)
        return std::nullopt;
    Transaction tx(shared);
    lists::FilterProfile filter;
    filter.name = p.name;
    filter.nemzetk = p.nemzetk;
    filter.mobil = p.mobil;
    filter.belfold = p.belfold;
    filter.helyi = p.helyi;
    filter.nemzIdo = p.nemzIdo;
    filter.mobIdo = p.mobIdo;
    filter.belfIdo = p.belfIdo;
    filter.helyIdo = p.helyIdo;
    filter.hiv = p.hiv;
    filter.mag = p.mag;
    filter.ism = p.ism;
    filter.pin = p.pin;
    filter.tema = p.tema;
    filter.ertekh = p.ertekh;
    filter.tmob = p.tmob;
    // The returned id, of an existing or a new row, keys every child row written below.
    p.id = lists::saveCumulativeFilter(shared, filter, today);
    // The child rows are deleted before the inserts, so the stored lists become exactly p.nodes
    // and p.trunkGroups and duplicates do not pile up.
    shared.execute("DELETE FROM \"filtnod.db\" WHERE \"Prof_ID\" = :id", {{"id", p.id}});
    for (int nod : p.nodes)
        shared.execute("INSERT INTO \"filtnod.db\" (\"Prof_ID\", \"NOD\") VALUES (:id, :nod)",
                       {{"id", p.id}, {"nod", nod}});
    // Trunk-group rows are written only when filtco.db exists.
    if (shared.tableExists("filtco.db")) {
        shared.execute("DELETE FROM \"filtco.db\" WHERE \"Prof_ID\" = :id", {{"id", p.id}});
        for (int group : p.trunkGroups)
            shared.execute("INSERT INTO \"filtco.db\" (\"Prof_ID\", \"cogrp\") VALUES (:id, :g)",
                           {{"id", p.id}, {"g", group}});
    }
    tx.commit();
    return p.id;
}

std::vector<int> siteNodes(Database& shared)
{
    std::vector<int> out;
    if (!shared.tableExists("SYS.DBF"))
        return out;
    Statement st = shared.prepare("SELECT \"Nod\" FROM \"SYS.DBF\" ORDER BY rowid");
    while (st.next()) {
        const std::string nod = st.field(0).text();
        // A node that IsIntStr rejects is stored as -1 so that positions still match the table's
        // rows.
        out.push_back(IsIntStr(nod) ? std::stoi(nod) : -1);
    }
    return out;
}

bool ensureProfileNodes(Database& shared, int id)
{
    // Nothing is changed when filtnod.db is missing or the profile already has node rows.
    if (!shared.tableExists("filtnod.db") || !intColumn(shared, "filtnod.db", "NOD", id).empty())
        return false;
    const std::vector<int> nodes = siteNodes(shared);
    if (nodes.empty())
        return false;
    Transaction tx(shared);
    // One prepared statement is rebound and run for each node, all inside one transaction.
    Statement insert = shared.prepare("INSERT INTO \"filtnod.db\" (\"Prof_ID\", \"NOD\") VALUES (:id, :nod)");
    for (int nod : nodes)
        insert.bind("id", id).bind("nod", nod).run();
    tx.commit();
    return true;
}

}  // namespace klv::cumulative
