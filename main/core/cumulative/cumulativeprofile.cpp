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
    p.nemzIdo = static_cast<int>(st["NemzIdo"].integer());
    p.mobIdo = static_cast<int>(st["MobIdo"].integer());
    p.belfIdo = static_cast<int>(st["BelfIdo"].integer());
    p.helyIdo = static_cast<int>(st["HelyIdo"].integer());
    p.ertekh = st["Ertekh"].real();
    p.tmob = st["TMOB"].boolean();
    p.trunkGroups = intColumn(shared, "filtco.db", "cogrp", id);
    p.nodes = intColumn(shared, "filtnod.db", "NOD", id);
    return p;
}

std::optional<CumulativeProfile> findCumulativeProfile(Database& shared, const std::string& name)
{
    if (!shared.tableExists("filter.db"))
        return std::nullopt;
    Statement st =
        shared.prepare("SELECT \"Prof_ID\" FROM \"filter.db\" WHERE \"Profile\" = :name ORDER BY rowid LIMIT 1");
    st.bind("name", name);
    if (!st.next())
        return std::nullopt;
    return readCumulativeProfile(shared, static_cast<int>(st.field(0).integer()));
}

std::optional<int> saveCumulativeProfile(Database& shared, CumulativeProfile p, const Date& today)
{
    if (p.name.empty())
        return std::nullopt;
    Transaction tx(shared);
    const std::optional<CumulativeProfile> known = findCumulativeProfile(shared, p.name);
    const Params values{{"name", p.name},       {"nemzetk", p.nemzetk}, {"mobil", p.mobil},   {"belfold", p.belfold},
                        {"helyi", p.helyi},     {"nemzIdo", p.nemzIdo}, {"mobIdo", p.mobIdo}, {"belfIdo", p.belfIdo},
                        {"helyIdo", p.helyIdo}, {"hiv", p.hiv},         {"mag", p.mag},       {"ism", p.ism},
                        {"pin", p.pin},         {"tema", p.tema},       {"ertekh", p.ertekh}, {"tmob", p.tmob}};
    if (known) {
        p.id = known->id;
        Params update = values;
        update.push_back({"id", p.id});
        shared.execute("UPDATE \"filter.db\" SET \"Nemzetk\" = :nemzetk, \"Mobil\" = :mobil, \"Belfold\" = :belfold, "
                       "\"Helyi\" = :helyi, \"NemzIdo\" = :nemzIdo, \"MobIdo\" = :mobIdo, \"BelfIdo\" = :belfIdo, "
                       "\"HelyIdo\" = :helyIdo, \"Hiv\" = :hiv, \"Mag\" = :mag, \"Ism\" = :ism, \"Pin\" = :pin, "
                       "\"Tema\" = :tema, \"Ertekh\" = :ertekh, \"TMOB\" = :tmob WHERE \"Prof_ID\" = :id AND "
                       "\"Profile\" = :name",
                       update);
    } else {
        Statement top = shared.prepare("SELECT MAX(\"Prof_ID\") FROM \"filter.db\"");
        p.id = top.next() && !top.field(0).isNull() ? static_cast<int>(top.field(0).integer()) + 1 : 0;
        Params insert = values;
        insert.push_back({"id", p.id});
        insert.push_back({"today", DateTime{today, {}}});
        shared.execute(
            "INSERT INTO \"filter.db\" (\"Profile\", \"Prof_ID\", \"dtKezd\", \"dtBef\", \"NKezd\", \"NBef\", "
            "\"Kimeno\", \"Bejovo\", \"Savos\", \"Nemzetk\", \"NemzIdo\", \"Belfold\", \"BelfIdo\", "
            "\"Mobil\", \"MobIdo\", \"Helyi\", \"HelyIdo\", \"Ertekh\", \"Hiv\", \"Mag\", \"Ism\", \"Pin\", "
            "\"Tema\", \"Allo\", \"AllForm\", \"AllTip\", \"IDOH\", \"ORDER1\", \"ORDER2\", \"Reszlet\", "
            "\"TMOB\") VALUES (:name, :id, :today, :today, 0, 86340, 1, 1, 0, :nemzetk, :nemzIdo, :belfold, "
            ":belfIdo, :mobil, :mobIdo, :helyi, :helyIdo, :ertekh, :hiv, :mag, :ism, :pin, :tema, 1, 0, 0, 0, "
            "0, 0, 0, :tmob)",
            insert);
    }
    shared.execute("DELETE FROM \"filtnod.db\" WHERE \"Prof_ID\" = :id", {{"id", p.id}});
    for (int nod : p.nodes)
        shared.execute("INSERT INTO \"filtnod.db\" (\"Prof_ID\", \"NOD\") VALUES (:id, :nod)",
                       {{"id", p.id}, {"nod", nod}});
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
