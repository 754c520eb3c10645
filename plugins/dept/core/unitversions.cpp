/*
 * Reads and writes the dated versions of extensions, PIN codes and trunk lines. Each version is a
 * row of the kind's table whose Valid is the last day it holds, and the current version carries
 * kCurrentValid. Writes aimed at a shown version first find its row again through rowOfVersion,
 * which compares the dialog's loaded fields with what readVersions reads now; a row changed or
 * deleted meanwhile is refused with "@cUnitGone" instead of being overwritten. Inserts go through
 * insertRow under the table rules, and the structure rules check extensions and PIN codes before a
 * row is written.
 */
#include "plugins/dept/core/unitversions.h"

#include "platform/rules/columnfit.h"
#include "platform/rules/refused.h"
#include "platform/rules/structurerules.h"
#include "platform/rules/tablerules.h"
#include "platform/rules/unitversion.h"
#include "platform/store/database.h"
#include "platform/text/ascii.h"
#include "platform/text/textform.h"

#include <algorithm>
#include <stdexcept>

namespace klv::dept {

namespace {

using Columns = std::vector<std::pair<std::string, Value>>;

// A row of the version :valid, a last day left empty read as the current version's, as
// readVersions reads it.
std::string shownVersion() { return versionDaySql("\"Valid\"") + " = :valid"; }

Value text(const std::string& s) { return Value(s); }

// The columns a new row (and a new version) is stored with.
Columns newRowColumns(UnitKind kind, const UnitFields& f)
{
    switch (kind) {
    case UnitKind::Extensions:
        return {{"Mellek", text(f.key)}, {"Nev", text(f.name)},  {"Csoport", text(f.group)},
                {"Cim1", text(f.cim1)},  {"Cim2", text(f.cim2)}, {"Fizmod", text(f.fizmod)},
                {"ImpDij", f.impdij},    {"Elof", f.elof},       {"Valid", kCurrentValid},
                {"SAP", text(f.room)},   {"Nod", f.nod},         {"MIdoKezd", f.workStart},
                {"MIdoBef", f.workEnd}};
    case UnitKind::Pins:
        return {{"Kod", text(f.key)},      {"Nev", text(f.name)},
                {"ID", text(f.group)},     {"Cim1", text(f.cim1)},
                {"Cim2", text(f.cim2)},    {"Fizmod", text(f.fizmod)},
                {"ImpDij", f.impdij},      {"Torzsszam", text(f.personalNo)},
                {"Valid", kCurrentValid},  {"Nod", f.nod},
                {"MIdoKezd", f.workStart}, {"MIdoBef", f.workEnd}};
    case UnitKind::Trunks:
        return {{"Port", text(f.key)}, {"Telszam", text(f.name)}, {"Imp", f.measured}, {"TMin", f.tmin},
                {"TMax", f.tmax},      {"Csop", text(f.group)},   {"Elofiz", f.elof},  {"levon", f.levon},
                {"GRP", f.trunkGroup}, {"Valid", kCurrentValid}};
    }
    return {};
}

// The columns the OK of a property dialog writes into a stored version.
Columns updateColumns(UnitKind kind, const UnitFields& f, bool severalUnits, bool trunkGroupToo)
{
    // With severalUnits set, the per-unit texts (name, addresses, personal number, phone number)
    // are left out and only the shared fields are written; a trunk's GRP is then written only when
    // trunkGroupToo is set.
    Columns c;
    switch (kind) {
    case UnitKind::Extensions:
        c = {{"Csoport", text(f.group)}, {"Fizmod", text(f.fizmod)}, {"ImpDij", f.impdij},
             {"Elof", f.elof},           {"SAP", text(f.room)},      {"Nod", f.nod},
             {"MIdoKezd", f.workStart},  {"MIdoBef", f.workEnd}};
        if (!severalUnits)
            c.insert(c.end(), {{"Nev", text(f.name)}, {"Cim1", text(f.cim1)}, {"Cim2", text(f.cim2)}});
        break;
    case UnitKind::Pins:
        c = {{"MIdoKezd", f.workStart},  {"MIdoBef", f.workEnd}, {"ID", text(f.group)},
             {"Fizmod", text(f.fizmod)}, {"ImpDij", f.impdij},   {"Nod", f.nod}};
        if (!severalUnits)
            c.insert(c.end(),
                     {{"Nev", text(f.name)},
                      {"Cim1", text(f.cim1)},
                      {"Cim2", text(f.cim2)},
                      {"Torzsszam", text(f.personalNo)}});
        break;
    case UnitKind::Trunks:
        c = {{"Imp", f.measured},     {"TMin", f.tmin},   {"TMax", f.tmax},
             {"Csop", text(f.group)}, {"Elofiz", f.elof}, {"levon", f.levon}};
        if (!severalUnits)
            c.emplace_back("Telszam", text(f.name));
        if (!severalUnits || trunkGroupToo)
            c.emplace_back("GRP", f.trunkGroup);
        break;
    }
    return c;
}

// The INSERT of a row of these columns, made again only when they change: an import files
// every line with the columns of its header.
const std::string& insertSql(UnitKind kind, const Columns& columns)
{
    // Cached per thread together with the table and column names it was made for. The returned
    // reference holds only until the next call on the same thread, and insertRow prepares it at
    // once.
    thread_local std::string table, sql;
    thread_local std::vector<std::string> made;
    bool same = table == kindInfo(kind).table && made.size() == columns.size();
    for (size_t i = 0; same && i < columns.size(); ++i)
        same = made[i] == columns[i].first;
    if (same)
        return sql;
    std::string names, params;
    made.clear();
    for (size_t i = 0; i < columns.size(); ++i) {
        names += (i ? ", " : "") + quoteIdent(columns[i].first);
        params += i ? ", ?" : "?";
        made.push_back(columns[i].first);
    }
    table = kindInfo(kind).table;
    sql = "INSERT INTO " + quoteIdent(table) + " (" + names + ") VALUES (" + params + ")";
    return sql;
}

void insertRow(Database& site, UnitKind kind, const Columns& columns)
{
    // The key is found among the columns without regard to case and passed to underTableRules with
    // the key field; it stays empty when the columns lack it.
    std::string key;
    for (const auto& [column, value] : columns)
        if (equalsNoCase(column, kindInfo(kind).keyField))
            key = value.toString();
    underTableRules(
        [&] {
            Statement insert = site.prepare(insertSql(kind, columns));
            // Parameters are positional and 1-based, in the order the INSERT lists the columns.
            for (size_t i = 0; i < columns.size(); ++i)
                insert.bind(static_cast<int>(i) + 1, columns[i].second);
            insert.run();
        },
        {{kindInfo(kind).keyField, key}});
}

// The rules of extensions and PIN codes (platform/rules/structurerules.h) over what a write
// stores; trunk lines have rules of their own in their windows.
std::optional<UnitTable> ruledTable(UnitKind kind)
{
    if (kind == UnitKind::Extensions)
        return UnitTable::Extensions;
    if (kind == UnitKind::Pins)
        return UnitTable::PinCodes;
    return std::nullopt;
}

UnitTexts textsOf(const UnitFields& f, bool severalUnits)
{
    UnitTexts t;
    t.group = f.group;
    // When several units change together, only the group is checked; the other texts stay empty.
    if (!severalUnits) {
        t.name = f.name;
        t.addr1 = f.cim1;
        t.addr2 = f.cim2;
        t.sap = f.room;
        t.personalNo = f.personalNo;
    }
    return t;
}

int64_t currentVersionCount(Database& site, UnitKind kind, const std::string& key)
{
    const UnitKindInfo& k = kindInfo(kind);
    // shownVersion also reads an empty Valid as current, so such rows count here, unlike in
    // versionExists, which matches Valid exactly.
    Statement st = site.prepare("SELECT COUNT(*) FROM " + quoteIdent(k.table) + " WHERE " + quoteIdent(k.keyField)
                                + " = :unit AND " + shownVersion());
    st.bind("unit", key).bind("valid", kCurrentValid);
    return st.next() ? st.field(0).integer() : 0;
}

bool versionExists(Database& site, UnitKind kind, const std::string& key, const Date& valid)
{
    const UnitKindInfo& k = kindInfo(kind);
    Statement st = site.prepare("SELECT COUNT(*) FROM " + quoteIdent(k.table) + " WHERE " + quoteIdent(k.keyField)
                                + " = :unit AND \"Valid\" = :valid");
    st.bind("unit", key).bind("valid", valid);
    return st.next() && st.field(0).integer() > 0;
}

// Whether two versions show the same, whatever row they stand in.
bool sameShown(const UnitFields& a, const UnitFields& b)
{
    // Every field except rowId takes part, Valid included.
    return a.key == b.key && a.name == b.name && a.group == b.group && a.cim1 == b.cim1 && a.cim2 == b.cim2
        && a.fizmod == b.fizmod && a.room == b.room && a.personalNo == b.personalNo && a.impdij == b.impdij
        && a.elof == b.elof && a.nod == b.nod && a.workStart == b.workStart && a.workEnd == b.workEnd
        && a.measured == b.measured && a.tmin == b.tmin && a.levon == b.levon && a.tmax == b.tmax
        && a.trunkGroup == b.trunkGroup && a.valid == b.valid;
}

}  // namespace

std::optional<int64_t> rowOfVersion(Database& site, UnitKind kind, const std::string& key, const Date& valid,
                                    std::optional<int64_t> row, const UnitFields* loaded)
{
    // Example: rows 7 and 9 are both current. Asking for row 7, still matching the loaded fields,
    // gives 7; if row 7 changed since, the result is nullopt even when row 9 matches. With no row
    // asked for, the lowest matching rowid wins. When the asked row is gone, a single matching
    // twin stands in, and two matching twins leave it undecided.
    std::vector<UnitFields> rows = readVersions(site, kind, key);
    std::erase_if(rows, [&](const UnitFields& f) { return f.valid != valid; });
    // The row chosen, still in its place: itself, or, changed since, nothing (its twin is no
    // stand-in for it).
    if (row)
        for (const UnitFields& f : rows)
            if (f.rowId == *row)
                return loaded && !sameShown(f, *loaded) ? std::nullopt : row;
    std::erase_if(rows, [&](const UnitFields& f) { return loaded && !sameShown(f, *loaded); });
    if (rows.empty())
        return std::nullopt;
    if (!row)
        return std::min_element(rows.begin(), rows.end(),
                                [](const UnitFields& a, const UnitFields& b) { return a.rowId < b.rowId; })
            ->rowId;
    return rows.size() == 1 ? std::optional<int64_t>(rows.front().rowId) : std::nullopt;
}

namespace {

}  // namespace

std::vector<UnitFields> readVersions(Database& site, UnitKind kind, const std::string& key)
{
    const UnitKindInfo& k = kindInfo(kind);
    // Newest first by version day (an empty Valid counting as current), then by rowid, so a unit's
    // current version leads the list.
    Statement st =
        site.prepare("SELECT rowid AS klv_row, * FROM " + quoteIdent(k.table) + " WHERE " + quoteIdent(k.keyField)
                     + " = :unit ORDER BY " + versionDaySql("\"Valid\"") + " DESC, rowid");
    st.bind("unit", key);
    std::vector<UnitFields> versions;
    while (st.next()) {
        UnitFields f;
        f.key = st[k.keyField].text();
        f.name = st[k.nameField].text();
        f.group = st[k.groupField].text();
        // A null Valid reads as the current version.
        f.valid = st["Valid"].date().value_or(kCurrentValid);
        f.rowId = st["klv_row"].integer();
        switch (kind) {
        case UnitKind::Extensions:
            f.room = st["SAP"].text();
            // Extensions also take every PIN-code field below; the kind test after those fields
            // splits Elof from Torzsszam.
            [[fallthrough]];
        case UnitKind::Pins:
            f.cim1 = st["Cim1"].text();
            f.cim2 = st["Cim2"].text();
            f.fizmod = st["Fizmod"].text();
            f.impdij = st["ImpDij"].real();
            // When these fields are null, Nod falls back to -1, MIdoKezd to 0 and MIdoBef to
            // 86399, the last second of a day.
            f.nod = static_cast<int>(st["Nod"].integer(-1));
            f.workStart = static_cast<int>(st["MIdoKezd"].integer(0));
            f.workEnd = static_cast<int>(st["MIdoBef"].integer(86399));
            if (kind == UnitKind::Extensions)
                f.elof = st["Elof"].real();
            else
                f.personalNo = st["Torzsszam"].text();
            break;
        case UnitKind::Trunks:
            f.measured = st["Imp"].boolean();
            f.tmin = static_cast<int>(st["TMin"].integer());
            f.levon = static_cast<int>(st["levon"].integer());
            f.tmax = static_cast<int>(st["TMax"].integer());
            f.elof = st["Elofiz"].real();
            f.trunkGroup = st["GRP"].integer();
            break;
        }
        versions.push_back(std::move(f));
    }
    return versions;
}

bool keyExists(Database& site, UnitKind kind, const std::string& key)
{
    const UnitKindInfo& k = kindInfo(kind);
    Statement st =
        site.prepare("SELECT COUNT(*) FROM " + quoteIdent(k.table) + " WHERE " + quoteIdent(k.keyField) + " = :unit");
    st.bind("unit", key);
    return st.next() && st.field(0).integer() > 0;
}

void insertUnit(Database& site, UnitKind kind, const UnitFields& fields)
{
    // The rule check and the insert share one transaction.
    Transaction tx(site);
    if (const std::optional<UnitTable> table = ruledTable(kind))
        checkNewUnit(site, *table, fields.key, textsOf(fields, false));
    insertRow(site, kind, newRowColumns(kind, fields));
    tx.commit();
}

void updateVersion(Database& site, UnitKind kind, const std::string& key, const Date& valid, const UnitFields& f,
                   bool severalUnits, bool trunkGroupToo, std::optional<int64_t> row, const UnitFields* loaded)
{
    // The structure rules run before the transaction opens; only finding the row and updating it
    // happen inside the transaction.
    if (const std::optional<UnitTable> table = ruledTable(kind))
        checkUnitChange(site, *table, textsOf(f, severalUnits));
    const UnitKindInfo& k = kindInfo(kind);
    const Columns columns = updateColumns(kind, f, severalUnits, trunkGroupToo);
    std::string set;
    Params values;
    for (size_t i = 0; i < columns.size(); ++i) {
        set += (i ? ", " : "") + quoteIdent(columns[i].first) + " = :c" + std::to_string(i);
        values.emplace_back("c" + std::to_string(i), columns[i].second);
    }
    // One row of the version shown (rowOfVersion): where another writer deleted it, or the unit's
    // rows no longer tell which one it was, nothing changes and the dialog says so.
    Transaction tx(site);
    const std::optional<int64_t> target = rowOfVersion(site, kind, key, valid, row, loaded);
    if (!target)
        throw Refused("@cUnitGone", ": " + key);
    values.emplace_back("target", *target);
    underTableRules(
        [&] { site.execute("UPDATE " + quoteIdent(k.table) + " SET " + set + " WHERE rowid = :target", values); });
    tx.commit();
}

bool keyBreaksRules(const std::string& key) { return codeFault(key) != CodeFault::None; }

void renameUnit(Database& site, UnitKind kind, const std::string& oldKey, const std::string& newKey)
{
    const UnitKindInfo& k = kindInfo(kind);
    // The same key is no change and skips every check.
    if (newKey == oldKey)
        return;
    // The new key must be non-empty, must fit the key column and must be unused by any version;
    // then every version of the old key takes the new one.
    requireCode(newKey, "@cCodeEmpty");
    requireFits(site, k.table, k.keyField, newKey);
    if (keyExists(site, kind, newKey))
        throw Refused("@cCodeExists", ": " + newKey);
    underTableRules(
        [&] {
            site.execute("UPDATE " + quoteIdent(k.table) + " SET " + quoteIdent(k.keyField) + " = :new WHERE "
                             + quoteIdent(k.keyField) + " = :old",
                         {{"new", newKey}, {"old", oldKey}});
        },
        {{k.keyField, newKey}});
}

VersionChange changeVersion(Database& site, UnitKind kind, const std::string& key, const UnitFields& f,
                            const Date& today, std::optional<int64_t> row, const UnitFields* loaded)
{
    const UnitKindInfo& k = kindInfo(kind);
    Transaction tx(site);
    // A version already ending today would share its day with the version closed here, so the
    // change is refused before anything is written.
    if (versionExists(site, kind, key, today))
        return VersionChange::Refused;
    // A unit another writer deleted meanwhile is not made again; one with only older versions
    // takes its new current one.
    if (!keyExists(site, kind, key))
        throw Refused("@cUnitGone", ": " + key);
    const std::optional<int64_t> closed = rowOfVersion(site, kind, key, kCurrentValid, row, loaded);
    // Current rows exist but none of them matches the shown one, so it is unclear which to close.
    // With no current row at all, nothing is closed and the new current row is simply added.
    if (!closed && currentVersionCount(site, kind, key) > 0)
        throw Refused("@cUnitGone", ": " + key);
    if (const std::optional<UnitTable> table = ruledTable(kind))
        checkUnitChange(site, *table, textsOf(f, false));
    // The closed version now ends today, and the new row becomes current from the given fields,
    // with its key forced to the unit's own.
    if (closed)
        site.execute("UPDATE " + quoteIdent(k.table) + " SET \"Valid\" = :today WHERE rowid = :row",
                     {{"today", today}, {"row", *closed}});
    UnitFields current = f;
    current.key = key;
    Columns columns = newRowColumns(kind, current);
    // Only a new trunk version also stores its trunk group number, as text, in KodTbl.
    if (kind == UnitKind::Trunks)
        columns.emplace_back("KodTbl", std::to_string(f.trunkGroup));
    insertRow(site, kind, columns);
    tx.commit();
    return VersionChange::Done;
}

bool deleteVersion(Database& site, UnitKind kind, const std::string& key, const Date& valid)
{
    // The current version is not deleted here; false tells the caller that nothing changed.
    if (valid == kCurrentValid)
        return false;
    const UnitKindInfo& k = kindInfo(kind);
    // Every row of the key that ends on that day is deleted, so a doubled version goes whole; zero
    // rows means the version is no longer there.
    if (site.execute("DELETE FROM " + quoteIdent(k.table) + " WHERE " + quoteIdent(k.keyField)
                         + " = :unit AND \"Valid\" = :valid",
                     {{"unit", key}, {"valid", valid}})
        == 0)
        throw Refused("@cUnitGone", ": " + key);
    return true;
}

VersionChange redateVersion(Database& site, UnitKind kind, const std::string& key, const Date& oldValid,
                            const Date& newValid)
{
    // The current version keeps its day, and an invalid new day is refused; an unchanged day is
    // done without writing.
    if (oldValid == kCurrentValid || !newValid.isValid())
        return VersionChange::Refused;
    if (newValid == oldValid)
        return VersionChange::Done;
    const UnitKindInfo& k = kindInfo(kind);
    Transaction tx(site);
    // A day that another version of the key already ends on is refused, so a redate here never
    // gives two versions the same day.
    if (versionExists(site, kind, key, newValid))
        return VersionChange::Refused;
    if (site.execute("UPDATE " + quoteIdent(k.table) + " SET \"Valid\" = :new WHERE " + quoteIdent(k.keyField)
                         + " = :unit AND \"Valid\" = :old",
                     {{"new", newValid}, {"unit", key}, {"old", oldValid}})
        == 0)
        throw Refused("@cUnitGone", ": " + key);
    tx.commit();
    return VersionChange::Done;
}

RowFiling::Kind fileUnitVersion(Database& site, UnitKind kind, const ImportRow& row)
{
    const std::optional<UnitTable> table = ruledTable(kind);
    // Trunk lines have no structure rules and are not filed through here.
    if (!table)
        throw std::logic_error("No rules of this unit kind");
    const UnitKindInfo& k = kindInfo(kind);
    const std::string key = importedText(row, k.keyField);
    requireNotBlank(key, "@cCodeEmpty");
    requireCodeForm(key);
    Value valid = kCurrentValid;
    // The row's own Valid, matched without regard to case, replaces the current day; when there
    // are several such fields, the last one counts.
    for (const auto& [field, value] : row)
        if (equalsNoCase(field, "Valid"))
            valid = value;
    // A version of the unit that ends on the same day: the same row again, or a second one. Made
    // only when asked: most rows filed are current versions, which the table itself checks.
    const auto sameVersionSql = [&] {
        // IS rather than =, so a null Valid matches a stored null too.
        return "SELECT COUNT(*) FROM " + quoteIdent(k.table) + " WHERE " + quoteIdent(k.keyField)
            + " = :key AND \"Valid\" IS :valid";
    };
    const auto versionThere = [&] {
        Statement version = site.prepare(sameVersionSql());
        version.bind("key", key).bind("valid", valid);
        return version.next() && version.field(0).integer() > 0;
    };
    const auto sameRowThere = [&] {
        // Every imported field must equal the stored one, nulls included, for the row to count as
        // already there.
        std::string sameValues = sameVersionSql();
        for (size_t i = 0; i < row.size(); ++i)
            sameValues += " AND " + quoteIdent(row[i].first) + " IS :v" + std::to_string(i);
        Statement same = site.prepare(sameValues);
        same.bind("key", key).bind("valid", valid);
        for (size_t i = 0; i < row.size(); ++i)
            same.bind("v" + std::to_string(i), row[i].second);
        return same.next() && same.field(0).integer() > 0;
    };
    // A second current version is the table's own rule: it is asked only when the table refuses
    // the row, rather than once more for every row filed.
    const bool current = valid == Value(kCurrentValid);
    // Example: for a dated row whose key and Valid are already stored, a full match of every field
    // gives AlreadyThere, and anything else gives "@cCodeExists" with the key; a current row is
    // first tried as an insert instead.
    if (!current && versionThere()) {
        if (sameRowThere())
            return RowFiling::Kind::AlreadyThere;
        throw Refused("@cCodeExists", ": " + key);
    }
    const bool extension = kind == UnitKind::Extensions;
    // The SAP text is checked only for extensions and the personal number only for PIN codes; the
    // other one is left empty.
    checkUnitChange(site, *table,
                    UnitTexts{.name = importedText(row, "Nev"),
                              .addr1 = importedText(row, "Cim1"),
                              .addr2 = importedText(row, "Cim2"),
                              .sap = extension ? importedText(row, "SAP") : std::string(),
                              .personalNo = extension ? std::string() : importedText(row, "Torzsszam"),
                              .group = importedText(row, k.groupField)});
    try {
        insertRow(site, kind, row);
    } catch (const Refused& r) {
        // Only a "@cCodeExists" refusal of a current row, with a current version really stored,
        // becomes AlreadyThere or a refusal naming the key; every other error passes on unchanged.
        if (!current || r.key() != "@cCodeExists" || !versionThere())
            throw;
        if (sameRowThere())
            return RowFiling::Kind::AlreadyThere;
        throw Refused("@cCodeExists", ": " + key);
    }
    return RowFiling::Kind::Filed;
}

bool mayStore(Database& site, UnitKind kind, const std::string& typedKey, bool isNew, bool severalUnits,
              const std::string& ownKey)
{
    // The cases, in order: several units always pass, and an empty key never does. A new unit
    // needs an unused key. An edited unit passes when its key is unchanged or when its own key
    // already breaks the code rules. Otherwise extensions are refused, and the other kinds need an
    // unused key.
    if (severalUnits)
        return true;
    if (typedKey.empty())
        return false;
    if (isNew)
        return !keyExists(site, kind, typedKey);
    if (typedKey == ownKey || keyBreaksRules(ownKey))
        return true;
    return kind != UnitKind::Extensions && !keyExists(site, kind, typedKey);
}

}  // namespace klv::dept
