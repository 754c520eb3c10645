/*
 * Writes the administration pages' new, changed and deleted extensions, PIN codes and departments
 * into a site's master tables, and turns every refusal into the sentence the form shows.
 * Extensions and PIN codes share insertUnit and updateUnit, steered by a Kind that names the
 * table, its key column and the noun used in messages. Each write first trims the posted texts,
 * then runs the structure-rule check, which throws Refused, then runs the SQL inside
 * underTableRules. A Refused from either step is caught and worded by pageWords, and the function
 * returns before any commit. Success returns nullopt.
 */
#include "web/core/masterstore.h"

#include "common/utf8text.h"
#include "platform/rules/refused.h"
#include "platform/rules/structurerules.h"
#include "platform/rules/tablerules.h"
#include "platform/rules/unitversion.h"
#include "platform/store/database.h"
#include "platform/text/ascii.h"
#include "platform/text/textform.h"

#include <stdexcept>

namespace klv::web {

namespace {

// Only the three constants below are passed; insertUnit and updateUnit tell an extension from a
// PIN code by comparing the Kind's address with kExtensions, so a copy of kExtensions would be
// taken for PIN codes.
struct Kind {
    const char* table;
    const char* key;
    const char* noun;  // what the form makes: "mellék", "pinkód", "költséghely"
};

const Kind kExtensions{"mellek.dbf", "Mellek", "mellék"};
const Kind kPinCodes{"pinkod.dbf", "Kod", "pinkód"};
const Kind kDepartments{"CSOPORT.DBF", "Kod", "költséghely"};

// Throws rather than returning a message, so a missing table reaches the caller as an exception
// and not as form text.
void requireTable(Database& site, const Kind& kind)
{
    if (!site.tableExists(kind.table))
        throw std::runtime_error(std::string("Hiányzó tábla: ") + kind.table);
}

// The field a text too long was typed into, as the form calls it.
std::string fieldWords(const std::string& column)
{
    // Column names from all three tables share one list, matched without regard to case. Csoport
    // and ID are the department column of extensions and of PIN codes, so both read as the
    // department code.
    static const std::pair<const char*, const char*> words[] = {
        {"Mellek", "A kód"},
        {"Kod", "A kód"},
        {"Nev", "A név"},
        {"Cim1", "A cím"},
        {"Cim2", "A cím második sora"},
        {"SAP", "A szobaszám"},
        {"SAP_code", "A könyvelési kód"},
        {"eMail", "Az e-mail cím"},
        {"Csoport", "A költséghely kódja"},
        {"ID", "A költséghely kódja"},
    };
    for (const auto& [name, text] : words)
        if (equalsNoCase(column, name))
            return text;
    // A column not listed is named as it stands.
    return "A(z) " + column + " mező";
}

// A refusal of the rules in the words of the pages; tail says what did not happen.
std::string pageWords(const Refused& r, const Kind& kind, const std::string& tail)
{
    // The detail of a text too long is the column's width, ": " and the text.
    const std::string& detail = r.detail();
    // The whole detail when it has no ": ", so keys whose detail carries no prefix still show it.
    const auto afterColon = [&detail] {
        const size_t colon = detail.find(": ");
        return colon == std::string::npos ? detail : detail.substr(colon + 2);
    };
    // Keys are tried in turn. One not listed falls through to the end, where the raw key, detail
    // and tail are simply joined.
    if (r.key() == "@cCodeEmpty")
        return "Üres a kód" + tail;
    if (r.key() == "@cCodeBlanks")
        return "A kód elején vagy végén szóköz áll (" + afterColon() + ")" + tail;
    if (r.key() == "@cCodeControl")
        return "A kód vezérlőkaraktert, láthatatlan karaktert vagy különleges szóközt tartalmaz (" + afterColon() + ")"
            + tail;
    if (r.key() == "@cNameControl")
        return "A név vezérlőkaraktert, láthatatlan karaktert vagy sortörést tartalmaz (" + afterColon() + ")" + tail;
    if (r.key() == "@cCodeCompat")
        return "A kód egy másik karakter változatát tartalmazza (széles számjegyet, ligatúrát, felső indexet ...) ("
            + afterColon() + ")" + tail;
    if (r.key() == "@cCodeScripts")
        return "A kód latin, görög vagy cirill betűket vegyesen tartalmaz (" + afterColon() + ")" + tail;
    if (r.key() == "@cCodeExists")
        return "Már létezik ilyen kódú " + std::string(kind.noun) + " (" + afterColon() + ")" + tail;
    if (r.key() == "@cNameEmpty")
        return "Üres a név" + tail;
    if (r.key() == "@cNameExists")
        return "Már létezik ilyen nevű " + std::string(kind.noun) + " (" + afterColon() + ")" + tail;
    // The width is the detail up to its first ':'. The typed length is counted in UTF-8
    // characters, not bytes. For example, detail "30: " followed by a 35-character name becomes "A
    // név legfeljebb 30 karakter lehet, a beírt 35 karakteres" plus the tail.
    if (r.key() == "@cTooLong")
        return fieldWords(r.field()) + " legfeljebb " + detail.substr(0, detail.find(':')) + " karakter lehet, a beírt "
            + std::to_string(utf8Length(afterColon())) + " karakteres" + tail;
    return r.key() + detail + tail;
}

// Each tail begins with a comma, so the messages it ends carry no punctuation of their own.
std::string notMade(const Kind& kind) { return std::string(", az új ") + kind.noun + " nem jött létre."; }
std::string notChanged(const Kind& kind) { return std::string(", a ") + kind.noun + " nem változott."; }

// An edit that found no row to change: the unit was deleted, or its current version ended, since
// the form was shown.
std::string noCurrentVersion(const Kind& kind, const std::string& code)
{
    return "Nincs " + code + " kódú aktuális " + kind.noun + notChanged(kind);
}

// A typed text loses the spaces around it (textform.h); a control character stays, for its rule.
std::string typed(const std::string& text) { return std::string(withoutSpaces(text)); }

// The form as it is to be stored: every text without the spaces around it.
UnitForm stored(UnitForm u)
{
    // The code is not part of the form and is trimmed on its own. nod, factor and fee are not
    // texts and pass unchanged.
    for (std::string* t : {&u.name, &u.addr1, &u.addr2, &u.sap, &u.dept})
        *t = typed(*t);
    return u;
}

DepartmentForm stored(DepartmentForm d)
{
    for (std::string* t : {&d.name, &d.addr1, &d.addr2, &d.sap, &d.email})
        *t = typed(*t);
    return d;
}

// sap is handed over only for extensions, so the PIN-code rules never see a room number.
UnitTexts unitTexts(const UnitForm& u, bool extension)
{
    UnitTexts t;
    t.name = u.name;
    t.addr1 = u.addr1;
    t.addr2 = u.addr2;
    t.group = u.dept;
    if (extension)
        t.sap = u.sap;
    return t;
}

GroupTexts groupTexts(const DepartmentForm& d)
{
    GroupTexts t;
    t.name = d.name;
    t.addr1 = d.addr1;
    t.addr2 = d.addr2;
    t.email = d.email;
    t.sap = d.sap;
    return t;
}

// Checked inside the transaction that writes the row, so that two forms posted at once cannot
// both make the same code.
std::optional<std::string> insertUnit(Database& site, const Kind& kind, const std::string& typedCode,
                                      const UnitForm& posted)
{
    // Compared by address, as noted at Kind.
    const bool extension = &kind == &kExtensions;
    requireTable(site, kind);
    const std::string code = typed(typedCode);
    const UnitForm unit = stored(posted);
    // Opened before the check so that the check and the insert run in the same transaction. The
    // early returns below leave it uncommitted.
    Transaction tx(site);
    try {
        checkNewUnit(site, extension ? UnitTable::Extensions : UnitTable::PinCodes, code, unitTexts(unit, extension));
    } catch (const Refused& r) {
        return pageWords(r, kind, notMade(kind));
    }
    // An absent factor is stored as 1 and an absent fee as 0. kCurrentVersion in Valid makes the
    // new row the code's current version.
    Params p{{"code", code},
             {"Nev", unit.name},
             {"Cim1", unit.addr1},
             {"Cim2", unit.addr2},
             {"Nod", unit.nod},
             {"dept", unit.dept},
             {"ImpDij", unit.factor.value_or(1.0)},
             {"valid", kCurrentVersion},
             {"Fizmod", "K"}};
    // The key column and the department column differ by table: Csoport for extensions, ID for PIN
    // codes. The bound :dept fills whichever one is named.
    std::string cols = quoteIdent(kind.key) + ", \"Nev\", \"Cim1\", \"Cim2\", \"Nod\", "
        + quoteIdent(extension ? "Csoport" : "ID") + ", \"ImpDij\", \"Valid\", \"Fizmod\", \"MIdoKezd\", \"MIdoBef\"";
    std::string vals = ":code, :Nev, :Cim1, :Cim2, :Nod, :dept, :ImpDij, :valid, :Fizmod, 0, 86399";
    if (extension) {
        cols += ", \"SAP\", \"Elof\", \"Beszedjegy\", \"LastCall\"";
        vals += ", :SAP, :Elof, 0, :last";
        p.emplace_back("SAP", unit.sap);
        p.emplace_back("Elof", unit.fee.value_or(0.0));
        p.emplace_back("last", Date{2000, 1, 1});
    }
    try {
        // A Refused thrown by the table rules during the insert is worded like one from the check,
        // and nothing is committed.
        underTableRules(
            [&] { site.execute("INSERT INTO " + quoteIdent(kind.table) + " (" + cols + ") VALUES (" + vals + ")", p); },
            {{kind.key, code}});
    } catch (const Refused& r) {
        return pageWords(r, kind, notMade(kind));
    }
    // Reached only when both the check and the insert passed.
    tx.commit();
    return std::nullopt;
}

std::optional<std::string> updateUnit(Database& site, const Kind& kind, const std::string& code,
                                      std::optional<int64_t> row, const UnitForm& posted)
{
    const bool extension = &kind == &kExtensions;
    requireTable(site, kind);
    const UnitForm unit = stored(posted);
    try {
        // No code is passed, since an edit cannot change it. Unlike the inserts, this function
        // opens no transaction.
        checkUnitChange(site, extension ? UnitTable::Extensions : UnitTable::PinCodes, unitTexts(unit, extension));
    } catch (const Refused& r) {
        return pageWords(r, kind, notChanged(kind));
    }
    Params p{{"Nev", unit.name}, {"Cim1", unit.addr1}, {"Cim2", unit.addr2}, {"Nod", unit.nod}, {"dept", unit.dept}};
    std::string sets = "\"Nev\" = :Nev, \"Cim1\" = :Cim1, \"Cim2\" = :Cim2, \"Nod\" = :Nod, "
        + quoteIdent(extension ? "Csoport" : "ID") + " = :dept";
    if (extension) {
        sets += ", \"SAP\" = :SAP";
        p.emplace_back("SAP", unit.sap);
    }
    // factor, and fee below, go into SET only when posted, so an absent value keeps the stored
    // one.
    if (unit.factor) {
        sets += ", \"ImpDij\" = :ImpDij";
        p.emplace_back("ImpDij", *unit.factor);
    }
    if (extension && unit.fee) {
        sets += ", \"Elof\" = :Elof";
        p.emplace_back("Elof", *unit.fee);
    }
    // One row: the current version the form showed. An older site may hold the current version of
    // a code twice; each is changed on its own.
    const std::optional<int64_t> shown = shownUnitRow(site, extension, code, row);
    // The code has no current version, as with a missing table; the message is the same one
    // returned when the update changes nothing.
    if (!shown)
        return noCurrentVersion(kind, code);
    p.emplace_back("row", *shown);
    int64_t changed = 0;
    try {
        underTableRules(
            [&] {
                // Keyed by rowid, so exactly one row changes even where the code has two current
                // versions.
                changed = site.execute("UPDATE " + quoteIdent(kind.table) + " SET " + sets + " WHERE rowid = :row", p);
            },
            {{"Nev", unit.name}});
    } catch (const Refused& r) {
        return pageWords(r, kind, notChanged(kind));
    }
    // The row found above was gone or no longer matched by the time of the update.
    if (changed == 0)
        return noCurrentVersion(kind, code);
    return std::nullopt;
}

}  // namespace

std::optional<std::string> insertExtension(Database& site, const std::string& code, const UnitForm& unit)
{
    return insertUnit(site, kExtensions, code, unit);
}

std::optional<std::string> insertPinCode(Database& site, const std::string& code, const UnitForm& unit)
{
    return insertUnit(site, kPinCodes, code, unit);
}

// `ORDER BY rowid <> :row` puts the shown row first, since false sorts before true, and then
// orders by rowid. An absent row binds -1. With current versions at rowids 7 and 12, row 12 gives
// 12, and row 5 or none gives 7. A missing table gives nullopt instead of throwing.
std::optional<int64_t> shownUnitRow(Database& site, bool extension, const std::string& code, std::optional<int64_t> row)
{
    const Kind& kind = extension ? kExtensions : kPinCodes;
    if (!site.tableExists(kind.table))
        return std::nullopt;
    Statement st =
        site.prepare("SELECT rowid FROM " + quoteIdent(kind.table) + " WHERE " + quoteIdent(kind.key) + " = :unit AND "
                     + currentVersionSql("\"Valid\"") + " ORDER BY rowid <> :row, rowid LIMIT 1");
    st.bind("unit", code).bind("row", row.value_or(-1));
    if (!st.next())
        return std::nullopt;
    return st.field(0).integer();
}

std::optional<std::string> updateExtension(Database& site, const std::string& code, std::optional<int64_t> row,
                                           const UnitForm& unit)
{
    return updateUnit(site, kExtensions, code, row, unit);
}

std::optional<std::string> updatePinCode(Database& site, const std::string& code, std::optional<int64_t> row,
                                         const UnitForm& unit)
{
    return updateUnit(site, kPinCodes, code, row, unit);
}

std::optional<std::string> insertDepartment(Database& site, const std::string& typedCode, const DepartmentForm& posted)
{
    requireTable(site, kDepartments);
    const std::string code = typed(typedCode);
    const DepartmentForm dept = stored(posted);
    Transaction tx(site);
    try {
        checkNewGroup(site, code, groupTexts(dept));
    } catch (const Refused& r) {
        return pageWords(r, kDepartments, notMade(kDepartments));
    }
    try {
        underTableRules(
            [&] {
                // Besides the posted fields, the row takes fixed values for Fizmod, the four
                // limits and Aktiv. The fee is 0 when it is not posted.
                site.execute("INSERT INTO \"CSOPORT.DBF\" (\"Kod\", \"Nev\", \"Cim1\", \"Cim2\", \"SAP_code\", "
                             "\"eMail\", \"Parent\", "
                             "\"Elof\", \"Fizmod\", \"N_lim_min\", \"N_lim_max\", \"H_lim_min\", \"H_lim_max\", "
                             "\"Aktiv\") VALUES "
                             "(:Kod, :Nev, :Cim1, :Cim2, :SAP_code, :eMail, :Parent, :Elof, 'K', 0, 0, 0, 0, 1)",
                             {{"Kod", code},
                              {"Nev", dept.name},
                              {"Cim1", dept.addr1},
                              {"Cim2", dept.addr2},
                              {"SAP_code", dept.sap},
                              {"eMail", dept.email},
                              {"Parent", dept.parent},
                              {"Elof", dept.fee.value_or(0.0)}});
            },
            {{"Kod", code}, {"Nev", dept.name}});
    } catch (const Refused& r) {
        return pageWords(r, kDepartments, notMade(kDepartments));
    }
    tx.commit();
    return std::nullopt;
}

std::optional<std::string> updateDepartment(Database& site, const std::string& code, const DepartmentForm& posted)
{
    requireTable(site, kDepartments);
    const DepartmentForm dept = stored(posted);
    Transaction tx(site);
    try {
        checkGroupChange(site, code, groupTexts(dept));
    } catch (const Refused& r) {
        return pageWords(r, kDepartments, notChanged(kDepartments));
    }
    Params p{{"Nev", dept.name},     {"Cim1", dept.addr1},  {"Cim2", dept.addr2},
             {"SAP_code", dept.sap}, {"eMail", dept.email}, {"Parent", dept.parent}};
    std::string sets = "\"Nev\" = :Nev, \"Cim1\" = :Cim1, \"Cim2\" = :Cim2, \"SAP_code\" = :SAP_code, \"eMail\" = "
                       ":eMail, \"Parent\" = :Parent";
    if (dept.fee) {
        sets += ", \"Elof\" = :Elof";
        p.emplace_back("Elof", *dept.fee);
    }
    // An empty code selects the department whose Kod is NULL, and :k is then neither bound nor
    // used.
    if (!code.empty())
        p.emplace_back("k", code);
    int64_t changed = 0;
    try {
        underTableRules(
            [&] {
                changed = site.execute("UPDATE \"CSOPORT.DBF\" SET " + sets + " WHERE "
                                           + (code.empty() ? "\"Kod\" IS NULL" : "\"Kod\" = :k"),
                                       p);
            },
            {{"Nev", dept.name}});
    } catch (const Refused& r) {
        return pageWords(r, kDepartments, notChanged(kDepartments));
    }
    // The department vanished before the update; the transaction is left uncommitted.
    if (changed == 0)
        return "Nincs ilyen költséghely" + (code.empty() ? std::string() : " (" + code + ")")
            + notChanged(kDepartments);
    tx.commit();
    return std::nullopt;
}

// Deletes by key alone, so every version of the code goes. No transaction is opened here.
bool deleteUnit(Database& site, bool extension, const std::string& code)
{
    const Kind& kind = extension ? kExtensions : kPinCodes;
    if (!site.tableExists(kind.table))
        return false;
    site.execute("DELETE FROM " + quoteIdent(kind.table) + " WHERE " + quoteIdent(kind.key) + " = :u", {{"u", code}});
    return true;
}

// Sub-departments are moved to parent first. Then the extension, PIN code and PABX4.DBF rows that
// point at code are moved to unitsTo in whichever of those tables exist. The department row is
// deleted last. All four steps share one transaction, committed at the end.
void deleteDepartment(Database& site, const std::string& code, const std::string& parent, const std::string& unitsTo)
{
    Transaction tx(site);
    site.execute("UPDATE \"CSOPORT.DBF\" SET \"Parent\" = :p WHERE \"Parent\" = :d", {{"p", parent}, {"d", code}});
    for (const auto& [table, column] :
         {std::pair{"mellek.dbf", "Csoport"}, std::pair{"pinkod.dbf", "ID"}, std::pair{"PABX4.DBF", "Csop"}})
        if (site.tableExists(table))
            site.execute("UPDATE " + quoteIdent(table) + " SET " + quoteIdent(column) + " = :p WHERE "
                             + quoteIdent(column) + " = :d",
                         {{"p", unitsTo}, {"d", code}});
    site.execute("DELETE FROM \"CSOPORT.DBF\" WHERE \"Kod\" = :d", {{"d", code}});
    tx.commit();
}

}  // namespace klv::web
