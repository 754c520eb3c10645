/*
 * Reads four code-to-text tables from the list folder's database once, when the lookups are built,
 * and then answers every lookup from memory. Each table's key and value columns are read in rowid
 * order into a map, and the first row of a code wins. A missing table or column leaves that map
 * empty.
 */
#include "export/core/namelookups.h"

#include "platform/store/database.h"

namespace klv::exporter {

NameLookups::NameLookups(Database& db)
    : pins_(load(db, "pinkod.dbf", "KOD", "NEV")),
      extensions_(load(db, "mellek.dbf", "MELLEK", "NEV")),
      ports_(load(db, "pabx4.dbf", "PORT", "TELSZAM")),
      costCentres_(load(db, "csoport.dbf", "KOD", "NEV"))
{
}

NameLookups::Map NameLookups::load(Database& db, const char* table, const char* key, const char* value)
{
    Map map;
    if (!db.tableExists(table) || !db.hasColumn(table, key) || !db.hasColumn(table, value))
        return map;
    Statement st = db.prepare("SELECT " + quoteIdent(key) + ", " + quoteIdent(value) + " FROM " + quoteIdent(table)
                              + " ORDER BY rowid");
    // try_emplace keeps an earlier entry, so a later row with the same code does not replace the
    // first row's text.
    while (st.next())
        map.try_emplace(st.field(0).text(), st.field(1).text());
    return map;
}

std::optional<std::string> NameLookups::find(const Map& map, std::string_view code)
{
    // An empty code finds nothing, even where a table holds an empty key.
    if (code.empty())
        return std::nullopt;
    auto it = map.find(std::string(code));
    if (it == map.end())
        return std::nullopt;
    return it->second;
}

}  // namespace klv::exporter
