// The tariff model: tariff tables, service providers and packages, dialling codes and places,
// charge groups, zone names, primary areas.

#include "dbstru/engine/checkengine.h"
#include "dbstru/engine/guard.h"
#include "dbstru/engine/rebuild.h"
#include "dbstru/engine/singlecheck.h"
#include "dbstru/engine/tablerules.h"
#include "dbstru/tables/tables.h"
#include "platform/text/ascii.h"

namespace klv::dbstru {

namespace {

// Builds the tblDij.db layout once, in order: five leading columns, A0 to A9, Kedv, Egyseghossz,
// ZONAK, I0 to I9, then six closing columns, so 5 + 10 + 3 + 10 + 6 = 34 columns, the count the
// creation test expects. Both tariffDef and rebuildTariff read this same vector.
const std::vector<ColumnDef>& tariffColumns()
{
    // The lambda runs on the first call only; each later call returns the same static vector.
    static const std::vector<ColumnDef> cols = [] {
        std::vector<ColumnDef> c{
            {"Szolg_ID", "INTEGER"}, {"Pr_ID", "INTEGER"}, {"VALID", "DATE"}, {"ID", "CHAR(4)"}, {"DESR", "CHAR(20)"}};
        for (int i = 0; i <= 9; ++i)
            c.push_back({"A" + std::to_string(i), "FLOAT"});
        c.push_back({"Kedv", "SMALLINT"});
        c.push_back({"Egyseghossz", "INTEGER"});
        c.push_back({"ZONAK", "CHAR(48)"});
        for (int i = 0; i <= 9; ++i)
            c.push_back({"I" + std::to_string(i), "FLOAT"});
        c.insert(c.end(),
                 {{"IMOD", "SMALLINT"},
                  {"ITIME", "TIME"},
                  {"ELSO_IMP", "BOOLEAN"},
                  {"ELSO_SEC", "SMALLINT"},
                  {"ELSO_DIJ", "CHAR(1)"},
                  {"DIJCSOP", "SMALLINT"}});
        return c;
    }();
    return cols;
}

// Older tariff tables had VALID elsewhere than in the third place, where the key needs it.
bool tariffLayoutOld(CheckContext& c)
{
    // The columns of the existing table in stored order, so index 2 is the third column.
    const auto cols = c.db.columns(c.table);
    // A table with fewer than three columns also counts as old, which keeps cols[2] from being
    // read out of range. The name compare ignores case, so "valid" in third place counts as
    // current.
    return cols.size() < 3 || !equalsNoCase(cols[2].name, "VALID");
}

// The old table stays as tblDij_bak.db; its rows come over by column name, a missing charge
// group as 0.
void rebuildTariff(CheckContext& c)
{
    // The old layout is read before the table is moved aside, because afterwards c.table names the
    // new table.
    const std::vector<ColumnDef> old = currentColumns(c.db, c.table);
    const auto has = [&old](std::string_view name) {
        for (const auto& o : old)
            if (equalsNoCase(o.name, name))
                return true;
        return false;
    };
    // Without VALID the new key (Szolg_ID, Pr_ID, VALID) could not be filled, so the rebuild
    // throws before anything has been moved.
    if (!has("VALID"))
        throw DbError("Field 'VALID' not found");
    moveAside(c.db, c.table, "tblDij_bak.db");
    // The new table takes the old name with the full layout and the three-column key.
    c.db.exec(layouts::createTableSql(c.table, tariffColumns(), {"Szolg_ID", "Pr_ID", "VALID"}));
    // Only columns of the new layout that the old table also has are copied, under the same names
    // on both sides and in the new order. Old columns the new layout lacks are left behind in
    // tblDij_bak.db.
    std::vector<std::string> names;
    for (const auto& col : tariffColumns())
        if (has(col.name))
            names.push_back(col.name);
    copyRows(c.db, "tblDij_bak.db", c.table, names, names);
    // This runs after the copy, so it sets every copied row's charge group to 0.
    if (!has("DIJCSOP"))
        c.db.exec("UPDATE " + c.quotedTable() + " SET \"DIJCSOP\" = 0");
}

// The upgrade runs only when tariffLayoutOld reports the old layout. The unique rule checks ID
// only against rows with the same Szolg_ID and a different Pr_ID. For example, rows (Szolg_ID 1,
// Pr_ID 5, ID "A1") and (1, 6, "A1") break it, while two VALID versions of (1, 5) may share "A1".
// The where clause exempts NULL IDs and all-space IDs, since COALESCE turns NULL into '' before
// the trim.
const TableDef& tariffDef()
{
    static const TableDef def{
        .columns = tariffColumns(),
        .key = {"Szolg_ID", "Pr_ID", "VALID"},
        .upgrades = {{.due = tariffLayoutOld, .run = rebuildTariff}},
        // The ID names one tariff of a package, whatever the version; its name is a name.
        .rules = {codeForm("ID"),
                  {.kind = TableRule::Kind::Unique,
                   .column = "ID",
                   .key = "@cIdExists",
                   .same = {"Szolg_ID"},
                   .differ = {"Pr_ID"},
                   .where = "TRIM(COALESCE({R}.\"ID\", ''), ' ') <> ''"},
                  nameForm("DESR")},
    };
    return def;
}

// The sz_kod index on SZ_KOD is the one the creation test expects as "sz_kod(sz_kod)". Names must
// be present, well formed and unique, and SZ_KOD must have the code form.
const TableDef& szolgDef()
{
    static const TableDef def{
        .columns = {{"SZ_AZON", "INTEGER"}, {"SZ_NEV", "CHAR(30)"}, {"SZ_KOD", "CHAR(4)"}},
        .key = {"SZ_AZON"},
        .indexes = {{"sz_kod", {"SZ_KOD"}}},
        .rules = {notBlank("SZ_NEV", "@cNameEmpty"), nameForm("SZ_NEV"), unique("SZ_NEV", "@cNameExists"),
                  codeForm("SZ_KOD")},
    };
    return def;
}

// No key, index or rule, so only the two columns are kept. For the same reason szolgx.db is absent
// from tariffRuledTables.
const TableDef& szolgxDef()
{
    static const TableDef def{.columns = {{"Szolg_id", "INTEGER"}, {"Csom_id", "INTEGER"}}};
    return def;
}

const TableDef& szolgnDef()
{
    static const TableDef def{
        .columns = {{"Szolg_id", "INTEGER"}, {"Nev", "CHAR(40)"}},
        .key = {"Szolg_id"},
        .rules = {notBlank("Nev", "@cNameEmpty"), nameForm("Nev"), unique("Nev", "@cNameExists")}};
    return def;
}

// The key is the pair (Hely_ID, SP_ID), so a place may appear once for each SP_ID.
const TableDef& csomagDef()
{
    static const TableDef def{
        .columns = {{"Hely_ID", "INTEGER"},
                    {"SP_ID", "INTEGER"},
                    {"Hely_ID_Mod", "INTEGER"},
                    {"PR_Kod", "CHAR(4)"},
                    {"Sp_mod", "INTEGER"}},
        .key = {"Hely_ID", "SP_ID"},
        .rules = {widthsOnly()},
    };
    return def;
}

const TableDef& kodokDef()
{
    static const TableDef def{
        .columns = {{"KOD", "CHAR(16)"}, {"Hely_ID", "INTEGER"}},
        .key = {"KOD"},
        // The key keeps a code once too; the rule says it in words.
        .rules = {notBlank("KOD", "@cCodeEmpty"), codeForm("KOD"), unique("KOD", "@cCodeExists")}};
    return def;
}

// The columns and key come from shared layout arrays. The key array is copied element by element
// into the vector.
const TableDef& kodnvarDef()
{
    static const TableDef def{
        .columns = columnDefs(layouts::kKodnvar),
        .key = {std::begin(layouts::kKodnvarKey), std::end(layouts::kKodnvarKey)},
        .rules = {notBlank("KOD", "@cCodeEmpty"), codeForm("KOD"), unique("KOD", "@cCodeExists")}};
    return def;
}

// No rules, so kodbelf.db is not among the ruled tables and chkRules makes nothing for it.
const TableDef& kodbelfDef()
{
    static const TableDef def{.columns = {{"KORZET", "CHAR(4)"}, {"TOL", "CHAR(7)"}, {"HELY_ID", "INTEGER"}},
                              .key = {"KORZET", "TOL"}};
    return def;
}

// uniqueAnyCase makes "Pecs" and "PECS" clash. A ';' anywhere in Hely is reported with its own
// message.
const TableDef& helynevDef()
{
    static const TableDef def{.columns = {{"Hely_ID", "INTEGER"}, {"Hely", "CHAR(30)"}},
                              .key = {"Hely_ID"},
                              .rules = {notBlank("Hely", "@cPlaceEmpty"), nameForm("Hely"),
                                        noCharacter("Hely", ";", "@cPlaceSemicolon"),
                                        uniqueAnyCase("Hely", "@cPlaceExists")}};
    return def;
}

// There is no key. The upgrade adds SAP_KOD to a table that lacks it, and the seed supplies one
// row, matching the single row the creation test counts.
const TableDef& dijcsopDef()
{
    static const TableDef def{
        .columns = {{"ID", "INTEGER"}, {"Nev", "CHAR(40)"}, {"SAP_KOD", "CHAR(4)"}},
        .seed =
            [](CheckContext&) {
                // The four spaces fill CHAR(4) exactly, and ID 0 carries the placeholder name
                // "-------".
                return std::vector<SeedRow>{{{"ID", 0}, {"Nev", "-------"}, {"SAP_KOD", "    "}}};
            },
        .upgrades = {{.column = "SAP_KOD", .add = {{"SAP_KOD", "CHAR(4)"}}}},
        .rules = {notBlank("Nev", "@cNameEmpty"), nameForm("Nev"), uniqueAnyCase("Nev", "@cNameExists")},
    };
    return def;
}

// The seed gives ten rows, IDs '0' to '9', each a single character that fits CHAR(1).
const TableDef& zoneNamesDef()
{
    static const TableDef def{
        .columns = {{"ID", "CHAR(1)"}, {"Nev", "CHAR(40)"}},
        .seed =
            [](CheckContext&) {
                std::vector<SeedRow> rows;
                for (char digit = '0'; digit <= '9'; ++digit)
                    rows.push_back({{"ID", std::string(1, digit)}, {"Nev", std::string("Zona ") + digit}});
                return rows;
            },
        .rules = {notBlank("Nev", "@cNameEmpty"), nameForm("Nev"), uniqueAnyCase("Nev", "@cNameExists")},
    };
    return def;
}

// There is no key, so a duplicate Prk is caught only by the unique rule.
const TableDef& primerDef()
{
    static const TableDef def{
        .columns = columnDefs(layouts::kPrimer),
        .rules = {notBlank("Prk", "@cCodeEmpty"), codeForm("Prk"), unique("Prk", "@cCodeExists")}};
    return def;
}

}  // namespace

// Lists the ten tariff tables that carry rules. Each prefix is the one its own check passes to
// checkOne, even where the case differs from the file name, as with "DIJCSOP.DB" and "dijcsop.db:
// ".
std::vector<RuledTable> tariffRuledTables()
{
    return {{"tblDij.db", "tblDij.db: ", &tariffDef()},        {"szolg.db", "Szolg.db: ", &szolgDef()},
            {"szolgn.db", "Szolgn.db: ", &szolgnDef()},        {"csomag.db", "Csomag.db: ", &csomagDef()},
            {"kodok.db", "Kodok.db: ", &kodokDef()},           {"kodnvar.db", "kodnvar.db: ", &kodnvarDef()},
            {"helynev.db", "Helynev.db: ", &helynevDef()},     {"DIJCSOP.DB", "dijcsop.db: ", &dijcsopDef()},
            {"tblZName.DB", "tblZName.db: ", &zoneNamesDef()}, {"Primer.db", "Primer.db: ", &primerDef()}};
}

void chkImptab(const std::string& path) { checkOne("tblDij.db: ", path, "tblDij.db", tariffDef()); }

void chkSzolg(const std::string& path)
{
    // Each of the three tables goes through its own checkOne with its own prefix, unlike the
    // single shared handler in chkKodok.
    checkOne("Szolg.db: ", path, "szolg.db", szolgDef());
    checkOne("Szolgx.db: ", path, "szolgx.db", szolgxDef());
    checkOne("Szolgn.db: ", path, "szolgn.db", szolgnDef());
}

void chkCsom(const std::string& path) { checkOne("Csomag.db: ", path, "csomag.db", csomagDef()); }

void chkKodok(const std::string& path)
{
    // One handler for the three code tables: a failure leaves the later ones for the next call.
    std::vector<std::string> codes, cities;
    guarded("Kodok.db: ", [&] {
        // One connection serves all three code tables.
        Database db(path);
        const CheckArgs args{.path = path};
        // Each list of rows breaking the rules is captured here but told only after the guarded
        // block. If a later table fails, the lists already filled are still reported.
        codes = checkTable(db, "kodok.db", kodokDef(), args);
        cities = checkTable(db, "kodnvar.db", kodnvarDef(), args);
        // kodbelf.db has no rules, so its result is discarded.
        checkTable(db, "kodbelf.db", kodbelfDef(), args);
    });
    // This runs outside the handler, so a list left empty by an earlier failure simply tells
    // nothing.
    tellRowsBreakingRules("Kodok.db: ", codes);
    tellRowsBreakingRules("kodnvar.db: ", cities);
}

void chkHelynev(const std::string& path) { checkOne("Helynev.db: ", path, "helynev.db", helynevDef()); }

void chkDijcsop(const std::string& path) { checkOne("dijcsop.db: ", path, "DIJCSOP.DB", dijcsopDef()); }

void chkZonev(const std::string& path) { checkOne("tblZName.db: ", path, "tblZName.DB", zoneNamesDef()); }

void chkPrimer(const std::string& path) { checkOne("Primer.db: ", path, "Primer.db", primerDef()); }

}  // namespace klv::dbstru
