/*
 * Rebuilds a table under a new layout and copies rows between tables, always in rowid order.
 * rebuildTable reads the old indexes and columns first, builds the new table under a side name,
 * copies the shared columns, drops the old table's rules and the table, then renames the new one
 * and re-creates the indexes. moveAside and rebuildTable both drop the rules before a table is
 * dropped or renamed, because their triggers and key tables name it.
 */
#include "dbstru/engine/rebuild.h"

#include "dbstru/engine/checkengine.h"
#include "dbstru/engine/tablerules.h"
#include "platform/text/ascii.h"

namespace klv::dbstru {

std::vector<ColumnDef> currentColumns(Database& db, const std::string& table)
{
    std::vector<ColumnDef> out;
    for (const auto& c : db.columns(table))
        out.push_back({c.name, c.declaredType});
    return out;
}

void rebuildTable(Database& db, const std::string& table, const std::vector<ColumnDef>& columns,
                  const std::vector<std::string>& key)
{
    // Read before the drop, which takes the indexes with it.
    const std::vector<IndexInfo> indexes = db.indexes(table);
    const std::vector<ColumnDef> old = currentColumns(db, table);
    const std::string fresh = table + ".klvnew";
    // A side table left over from an earlier rebuild is dropped first.
    db.dropTable(fresh);
    db.exec(layouts::createTableSql(fresh, columns, key));

    // Only the columns that both layouts share, matched in any letter case and in the new order:
    // new {A, b} and old {a, C} copy just A.
    std::string names;
    for (const auto& c : columns)
        for (const auto& o : old)
            if (equalsNoCase(c.name, o.name))
                names += (names.empty() ? "" : ", ") + quoteIdent(c.name);
    if (!names.empty())
        db.exec("INSERT INTO " + quoteIdent(fresh) + " (" + names + ") SELECT " + names + " FROM " + quoteIdent(table)
                + " ORDER BY rowid");
    dropRulesOf(db, table);
    db.dropTable(table);
    db.renameTable(fresh, table);
    for (const auto& i : indexes)
        db.createIndex(table, i);
}

void moveAside(Database& db, const std::string& table, const std::string& backup)
{
    db.dropTable(backup);
    dropRulesOf(db, table);
    db.renameTable(table, backup);
}

void copyRows(Database& db, const std::string& from, const std::string& to,
              const std::vector<std::string>& sourceColumns, const std::vector<std::string>& targetColumns)
{
    if (sourceColumns.size() != targetColumns.size())
        throw DbError("Column lists of a copy differ in length");
    if (targetColumns.empty())
        return;
    std::string select, cols, params;
    for (size_t i = 0; i < targetColumns.size(); ++i) {
        select += (i ? ", " : "") + (sourceColumns[i].empty() ? std::string("NULL") : quoteIdent(sourceColumns[i]));
        cols += (i ? ", " : "") + quoteIdent(targetColumns[i]);
        params += (i ? ", :p" : ":p") + std::to_string(i);
    }
    // SQLite numbers :p0, :p1 ... from 1 in the order they appear, so index i + 1 binds :pi.
    Statement in = db.prepare("INSERT INTO " + quoteIdent(to) + " (" + cols + ") VALUES (" + params + ")");
    Statement rows = db.prepare("SELECT " + select + " FROM " + quoteIdent(from) + " ORDER BY rowid");
    while (rows.next()) {
        for (size_t i = 0; i < targetColumns.size(); ++i)
            in.bind(static_cast<int>(i) + 1, rows.field(static_cast<int>(i)).value());
        in.run();
    }
}

}  // namespace klv::dbstru
