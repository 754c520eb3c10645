// List filter profiles: settings (filter.db), site nodes (filtnod.db), trunk groups (filtco.db)
// and column views (view.db).

#include "common/clock.h"
#include "dbstru/engine/checkengine.h"
#include "dbstru/engine/guard.h"
#include "dbstru/engine/singlecheck.h"
#include "dbstru/engine/tablerules.h"
#include "dbstru/tables/tables.h"
#include "platform/text/trim.h"

#include <charconv>

namespace klv::dbstru {

namespace {

// Built once, on the first call, and kept until the program ends, so the pointer that
// profileRuledTables hands out stays valid.
const TableDef& filterDef()
{
    static const TableDef def{
        .columns = {{"Profile", "CHAR(30)"}, {"Prof_ID", "SMALLINT"}, {"dtKezd", "TIMESTAMP"}, {"dtBef", "TIMESTAMP"},
                    {"NKezd", "INTEGER"},    {"NBef", "INTEGER"},     {"Kimeno", "BOOLEAN"},   {"Bejovo", "BOOLEAN"},
                    {"Savos", "BOOLEAN"},    {"Nemzetk", "BOOLEAN"},  {"NemzIdo", "INTEGER"},  {"Belfold", "BOOLEAN"},
                    {"BelfIdo", "INTEGER"},  {"Mobil", "BOOLEAN"},    {"MobIdo", "INTEGER"},   {"Helyi", "BOOLEAN"},
                    {"HelyIdo", "INTEGER"},  {"Ertekh", "FLOAT"},     {"Hiv", "BOOLEAN"},      {"Mag", "BOOLEAN"},
                    {"Ism", "BOOLEAN"},      {"Pin", "BOOLEAN"},      {"Tema", "BOOLEAN"},     {"Allo", "BOOLEAN"},
                    {"AllForm", "SMALLINT"}, {"AllTip", "SMALLINT"},  {"IDOH", "INTEGER"},     {"ORDER1", "SMALLINT"},
                    {"ORDER2", "SMALLINT"},  {"Reszlet", "INTEGER"},  {"TMOB", "BOOLEAN"}},
        // A new installation starts with the profile "Default".
        .seed =
            [](CheckContext&) {
                // Read once, so dtKezd and dtBef of the seeded row hold the same instant. NKezd 0
                // and NBef 86399 match the whole-day window of 0 to 86399 that the site master
                // tables write.
                const DateTime now = Clock::now();
                return std::vector<SeedRow>{
                    {{"Profile", "Default"}, {"Prof_ID", 0},    {"dtKezd", now},   {"dtBef", now},   {"NKezd", 0},
                     {"NBef", 86399},        {"Kimeno", true},  {"Bejovo", false}, {"Savos", false}, {"Nemzetk", true},
                     {"NemzIdo", 0},         {"Belfold", true}, {"BelfIdo", 0},    {"Mobil", true},  {"MobIdo", 0},
                     {"Helyi", true},        {"HelyIdo", 0},    {"Ertekh", 0},     {"Hiv", true},    {"Mag", true},
                     {"Ism", true},          {"Pin", true},     {"Tema", true},    {"Allo", true},   {"AllForm", 0},
                     {"AllTip", 0},          {"IDOH", 0},       {"ORDER1", 0},     {"ORDER2", 0},    {"Reszlet", 0},
                     {"TMOB", true}}};
            },
        .upgrades = {{.column = "TMOB", .add = {{"TMOB", "BOOLEAN"}}}},
        // Profiles are looked up by name, letter case aside.
        .rules = {nameForm("Profile"), uniqueAnyCase("Profile", "@cNameExists")},
    };
    return def;
}

// The profile ids of filter.db, in its reading order.
std::vector<int64_t> profileIds(Database& db)
{
    std::vector<int64_t> ids;
    // Ordering by rowid gives the rows in the order they were stored. The filtnod.db and view.db
    // seeds therefore emit their rows grouped profile by profile in that order. An empty filter.db
    // gives no ids, and those seeds then add no rows.
    Statement st = db.prepare("SELECT \"Prof_ID\" FROM \"filter.db\" ORDER BY rowid");
    while (st.next())
        ids.push_back(st.field(0).integer());
    return ids;
}

// A site node as a number: the trimmed text read as a whole number, -1 when it is not one.
int64_t nodeNumber(std::string_view untrimmed)
{
    // Blanks around the digits do not count: " 12 " reads as 12, while an empty or all-blank field
    // gives -1 here.
    const std::string_view text = trimBlanks(untrimmed);
    if (text.empty())
        return -1;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    // std::from_chars takes a minus sign but not a plus sign, so a leading plus is stepped over:
    // "+7" reads as 7.
    if (*first == '+')
        ++first;
    // The value is parsed into 32 bits. A number outside that range, such as "99999999999", fails
    // with result_out_of_range and gives -1.
    int32_t value = 0;
    const auto [end, ec] = std::from_chars(first, last, value);
    // The whole text must be used. "1a" stops at 'a', so end differs from last and the result is
    // -1. A lone "+" leaves an empty range and also gives -1.
    return ec == std::errc() && end == last && first != last ? value : -1;
}

const TableDef& filtnodDef()
{
    static const TableDef def{
        .columns = {{"Prof_ID", "SMALLINT"}, {"NOD", "INTEGER"}},
        // Every profile covers every site to begin with.
        .seed =
            [](CheckContext& c) {
                // Nod is a CHAR(2) column of SYS.DBF, so each value goes through nodeNumber; a
                // blank or non-numeric node joins the list as -1. The block ends this statement
                // before profileIds opens its own.
                std::vector<int64_t> nodes;
                {
                    Statement st = c.db.prepare("SELECT \"Nod\" FROM \"SYS.DBF\" ORDER BY rowid");
                    while (st.next())
                        nodes.push_back(nodeNumber(st.field(0).text()));
                }
                std::vector<SeedRow> rows;
                // One row is made for each pair of profile and node. For example, 2 profiles and 3
                // nodes give 6 rows, with the 3 nodes of the first profile first.
                for (int64_t profile : profileIds(c.db))
                    for (int64_t node : nodes)
                        rows.push_back({{"Prof_ID", profile}, {"NOD", node}});
                return rows;
            },
    };
    return def;
}

const TableDef& filtcoDef()
{
    static const TableDef def{.columns = {{"Prof_ID", "SMALLINT"}, {"cogrp", "INTEGER"}}};
    return def;
}

const TableDef& viewDef()
{
    // The columns come from a lambda that runs once: I0 to I16 as SMALLINT, V0 to V16 as BOOLEAN,
    // then EXTN, PINN, PINS and PROF_ID, 38 columns in all.
    static const TableDef def{
        .columns =
            [] {
                std::vector<ColumnDef> c;
                for (int i = 0; i <= 16; ++i)
                    c.push_back({"I" + std::to_string(i), "SMALLINT"});
                for (int i = 0; i <= 16; ++i)
                    c.push_back({"V" + std::to_string(i), "BOOLEAN"});
                for (const char* sw : {"EXTN", "PINN", "PINS"})
                    c.push_back({sw, "BOOLEAN"});
                c.push_back({"PROF_ID", "SMALLINT"});
                return c;
            }(),
        // Each profile starts with the 17 list columns in their own order, all shown.
        .seed =
            [](CheckContext& c) {
                std::vector<SeedRow> rows;
                for (int64_t profile : profileIds(c.db)) {
                    SeedRow row;
                    for (int i = 0; i <= 16; ++i)
                        row.emplace_back("I" + std::to_string(i), i);
                    for (int i = 0; i <= 16; ++i)
                        row.emplace_back("V" + std::to_string(i), true);
                    for (const char* sw : {"EXTN", "PINN", "PINS"})
                        row.emplace_back(sw, true);
                    row.emplace_back("PROF_ID", profile);
                    rows.push_back(std::move(row));
                }
                return rows;
            },
        .upgrades = {{.column = "PINS", .add = {{"PINS", "BOOLEAN"}}}},
    };
    return def;
}

}  // namespace

// filter.db is the only table here with rules. chkRules joins this list with the site and tariff
// lists and keeps the rules of all of them.
std::vector<RuledTable> profileRuledTables() { return {{"filter.db", "filter.db: ", &filterDef()}}; }

void chkFilter(const std::string& path) { checkOne("filter.db: ", path, "filter.db", filterDef()); }

void chkFiltnod(const std::string& path)
{
    // filtco.db has no check function of its own; it is checked here, right after filtnod.db,
    // under its own prefix.
    checkOne("filtnod.db: ", path, "filtnod.db", filtnodDef());
    checkOne("filtco.db: ", path, "filtco.db", filtcoDef());
}

void chkView(const std::string& path) { checkOne("view.db: ", path, "view.db", viewDef()); }

}  // namespace klv::dbstru
