/*
 * Keeps, for one name column of a table, a side table "keys of <table>.<column>" that maps each
 * row's rowid (r) to its compared key (k) and its name (v). The keep and drop texts are statements
 * for the main table's triggers that keep the side table in step, and guard triggers on the side
 * table refuse any write that does not copy the main table. nameOfAnotherSql and nameKeptSql give
 * EXISTS tests for another row with the same key. makeNameKeys builds a side table anew,
 * nameKeysCurrent compares stored schema text, and remakeEveryNameKeys rebuilds or drops each side
 * table found by its name.
 */
#include "dbstru/engine/namekeys.h"

#include "dbstru/engine/ruletext.h"
#include "platform/text/ascii.h"

namespace klv::dbstru {

namespace {

// Every side table's name starts with this; keyTables and dropNameKeysOf find them by it.
constexpr std::string_view kPrefix = "keys of ";
// An SQL string literal, quotes included, used as the abort message of each guard trigger.
constexpr const char* kRefusal = "'A szabályok táblája, nem írható'";

struct SchemaObject {
    const char* type;
    std::string name;
    std::string sql;
};

std::string quoted(const std::string& name) { return quoteIdent(name); }

// The table must come first: makeNameKeys creates wanted[0], fills it, then makes the rest.
std::vector<SchemaObject> wantedObjects(const NameKeys& k)
{
    const std::string keys = quoted(k.keys);
    const std::string table = quoted(k.table);
    const std::string name = quoted(k.column);
    const std::string guard = k.keys + " read only on ";
    return {
        {"table", k.keys, "CREATE TABLE " + keys + " (r INTEGER PRIMARY KEY, k TEXT, v)"},
        {"index", k.keys + " by key", "CREATE INDEX " + quoted(k.keys + " by key") + " ON " + keys + " (k)"},
        {"trigger", guard + "insert",
         "CREATE TRIGGER " + quoted(guard + "insert") + " BEFORE INSERT ON " + keys + " WHEN EXISTS (SELECT 1 FROM "
             + keys + " WHERE r = NEW.r) OR NOT EXISTS (SELECT 1 FROM " + table + " WHERE rowid = NEW.r AND " + name
             + " IS NEW.v) BEGIN SELECT RAISE(ABORT, " + kRefusal + "); END"},
        {"trigger", guard + "update",
         "CREATE TRIGGER " + quoted(guard + "update") + " BEFORE UPDATE ON " + keys + " BEGIN SELECT RAISE(ABORT, "
             + kRefusal + "); END"},
        {"trigger", guard + "delete",
         "CREATE TRIGGER " + quoted(guard + "delete") + " BEFORE DELETE ON " + keys + " WHEN EXISTS (SELECT 1 FROM "
             + table + " WHERE rowid = OLD.r AND " + name + " IS OLD.v) BEGIN SELECT RAISE(ABORT, " + kRefusal
             + "); END"},
    };
}

// "" when the object is absent, so a missing object never equals its wanted SQL.
std::string storedSql(Database& db, const char* type, const std::string& name)
{
    Statement st = db.prepare("SELECT sql FROM sqlite_schema WHERE type = :type AND name = :name");
    st.bind("type", std::string(type)).bind("name", name);
    return st.next() ? st.field(0).text() : std::string();
}

// The key tables of the store, by name.
std::vector<std::string> keyTables(Database& db)
{
    std::vector<std::string> out;
    Statement st = db.prepare("SELECT name FROM sqlite_schema WHERE type = 'table'");
    while (st.next())
        if (const std::string name = st.field(0).text(); startsWithNoCase(name, kPrefix))
            out.push_back(name);
    return out;
}

}  // namespace

NameKeys nameKeysOf(const std::string& table, const std::string& column)
{
    // In one letter case, so that every caller makes the same SQL.
    const std::string t = asciiLowered(table);
    const std::string c = asciiLowered(column);
    // ("Csoport.DBF", "Nev") gives "csoport.dbf", "nev" and "keys of csoport.dbf.nev".
    return {t, c, std::string(kPrefix) + t + "." + c};
}

// A changed name loses its key row, then a key is inserted only where the rowid has none; an
// unchanged name keeps its row, which the insert guard would refuse to add twice.
std::string keepKeyAfterInsert(const NameKeys& k)
{
    const std::string keys = quoted(k.keys);
    const std::string name = "NEW." + quoted(k.column);
    return "DELETE FROM " + keys + " WHERE r = NEW.rowid AND v IS NOT " + name + ";\nINSERT INTO " + keys
        + " (r, k, v) SELECT NEW.rowid, " + comparedNameSql(name) + ", " + name + " WHERE NOT EXISTS (SELECT 1 FROM "
        + keys + " WHERE r = NEW.rowid);\n";
}

std::string keepKeyAfterUpdate(const NameKeys& k)
{
    // When the rowid itself changes, the old rowid's key row goes first.
    return "DELETE FROM " + quoted(k.keys) + " WHERE r = OLD.rowid AND OLD.rowid <> NEW.rowid;\n"
        + keepKeyAfterInsert(k);
}

std::string dropKeyAfterDelete(const NameKeys& k)
{
    return "DELETE FROM " + quoted(k.keys) + " WHERE r = OLD.rowid;\n";
}

// row is an SQL expression of a rowid; true when another rowid has the same key and its main row
// still holds the stored name.
std::string nameOfAnotherSql(const NameKeys& k, const std::string& row)
{
    // A key row whose row no longer holds its name (one an INSERT OR REPLACE removed) is passed over.
    const std::string keys = quoted(k.keys);
    return "EXISTS (SELECT 1 FROM " + keys + " a JOIN " + keys + " b ON b.k = a.k AND b.r <> a.r JOIN "
        + quoted(k.table) + " o ON o.rowid = b.r AND o." + quoted(k.column) + " IS b.v WHERE a.r = " + row + ")";
}

// key is an SQL expression of a compared key; a non-empty self leaves that rowid out.
std::string nameKeptSql(const NameKeys& k, const std::string& key, const std::string& self)
{
    return "EXISTS (SELECT 1 FROM " + quoted(k.keys) + " b JOIN " + quoted(k.table) + " o ON o.rowid = b.r AND o."
        + quoted(k.column) + " IS b.v WHERE b.k = (" + key + ")" + (self.empty() ? "" : " AND b.r <> " + self) + ")";
}

// Exact text comparison: any change to wantedObjects makes every existing side table count as not
// current.
bool nameKeysCurrent(Database& db, const NameKeys& k)
{
    for (const SchemaObject& o : wantedObjects(k))
        if (storedSql(db, o.type, o.name) != o.sql)
            return false;
    return true;
}

void makeNameKeys(Database& db, const NameKeys& k)
{
    const std::vector<SchemaObject> wanted = wantedObjects(k);
    // An index or trigger of these names left elsewhere would make the CREATEs below fail, hence
    // the explicit drops.
    db.exec("DROP TABLE IF EXISTS " + quoted(k.keys));
    for (const SchemaObject& o : wanted) {
        if (std::string_view(o.type) == "trigger")
            db.exec("DROP TRIGGER IF EXISTS " + quoted(o.name));
        if (std::string_view(o.type) == "index")
            db.exec("DROP INDEX IF EXISTS " + quoted(o.name));
    }
    db.exec(wanted[0].sql);
    const std::string name = quoted(k.column);
    // The fill runs while the side table has neither index nor triggers; they are made after it.
    db.exec("INSERT INTO " + quoted(k.keys) + " (r, k, v) SELECT rowid, " + comparedNameSql(name) + ", " + name
            + " FROM " + quoted(k.table));
    for (size_t i = 1; i < wanted.size(); ++i)
        db.exec(wanted[i].sql);
}

void dropNameKeysOf(Database& db, const std::string& table)
{
    // Within the rest no dot may follow, so table "a" does not take "keys of a.b.c", which belongs
    // to table "a.b".
    const std::string prefix = std::string(kPrefix) + asciiLowered(table) + ".";
    for (const std::string& name : keyTables(db))
        if (startsWithNoCase(name, prefix) && name.find('.', prefix.size()) == std::string::npos)
            db.exec("DROP TABLE " + quoted(name));
}

void remakeEveryNameKeys(Database& db)
{
    // The names are collected before the loop, so the drops inside do not disturb the reading
    // statement.
    for (const std::string& name : keyTables(db)) {
        const size_t dot = name.rfind('.');
        const bool named = dot != std::string::npos && dot > kPrefix.size();
        // Split at the last dot: "keys of csoport.dbf.nev" gives "csoport.dbf" and "nev"; with no
        // table part, or a table or column gone, the side table is dropped.
        const std::string table = named ? name.substr(kPrefix.size(), dot - kPrefix.size()) : "";
        const std::string column = named ? name.substr(dot + 1) : "";
        if (table.empty() || !db.tableExists(table) || !db.hasColumn(table, column))
            db.exec("DROP TABLE " + quoted(name));
        else
            makeNameKeys(db, nameKeysOf(table, column));
    }
}

}  // namespace klv::dbstru
