#include "main/core/cumulative/cumulativeprofile.h"

#include "common/numtext.h"
#include "platform/store/database.h"

#include <string>

namespace klv::cumulative {

namespace {

std::vector<int> intColumn(Database& shared, const char* table, const char* column, int id)
{
    std::vector<int> out;
    if (!shared.tableExists(table))
        return out;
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
    p.ertekh = st["Ertekh"].real();
    p.tmob = st["TMOB"].boolean();
    p.trunkGroups = intColumn(shared, "filtco.db", "cogrp", id);
    p.nodes = intColumn(shared, "filtnod.db", "NOD", id);
    return p;
}

std::vector<int> siteNodes(Database& shared)
{
    std::vector<int> out;
    if (!shared.tableExists("SYS.DBF"))
        return out;
    Statement st = shared.prepare("SELECT \"Nod\" FROM \"SYS.DBF\" ORDER BY rowid");
    while (st.next()) {
        const std::string nod = st.field(0).text();
        out.push_back(IsIntStr(nod) ? std::stoi(nod) : -1);
    }
    return out;
}

bool ensureProfileNodes(Database& shared, int id)
{
    if (!shared.tableExists("filtnod.db") || !intColumn(shared, "filtnod.db", "NOD", id).empty())
        return false;
    const std::vector<int> nodes = siteNodes(shared);
    if (nodes.empty())
        return false;
    Transaction tx(shared);
    Statement insert = shared.prepare("INSERT INTO \"filtnod.db\" (\"Prof_ID\", \"NOD\") VALUES (:id, :nod)");
    for (int nod : nodes)
        insert.bind("id", id).bind("nod", nod).run();
    tx.commit();
    return true;
}

}  // namespace klv::cumulative
