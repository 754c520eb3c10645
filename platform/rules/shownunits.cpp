#include "platform/rules/shownunits.h"

#include "platform/rules/unitversion.h"
#include "platform/store/database.h"

#include <optional>

namespace klv {

std::string blankSql(const std::string& quotedColumn)
{
    return "(" + quotedColumn + " IS NULL OR TRIM(" + quotedColumn + ") = '')";
}

std::vector<ShownUnit> deleteShownUnits(Database& db, const std::string& tableName, const std::string& keyField,
                                        const std::string& nameField, const std::vector<ShownUnit>& units)
{
    const std::string table = quoteIdent(tableName);
    const std::string key = quoteIdent(keyField);
    const std::string name = "IFNULL(" + quoteIdent(nameField) + ", '')";
    std::vector<ShownUnit> gone;
    Transaction tx(db);
    // The current rows of a unit, with the names they show.
    Statement currentRows = db.prepare("SELECT rowid, " + name + " FROM " + table + " WHERE " + key + " = :unit AND "
                                       + currentVersionSql("\"Valid\""));
    Statement versions = db.prepare("DELETE FROM " + table + " WHERE " + key + " = :unit");
    Statement row = db.prepare("DELETE FROM " + table + " WHERE rowid = :row");
    Statement keyless =
        db.prepare("DELETE FROM " + table + " WHERE rowid = :row AND " + blankSql(key) + " AND " + name + " = :name");
    for (const ShownUnit& unit : units) {
        if (unit.key.empty()) {
            // A row without a key names no unit: the one chosen, where its place still holds it.
            keyless.bind("row", unit.rowId).bind("name", unit.name);
            if (keyless.run() == 0)
                gone.push_back(unit);
            keyless.reset();
            continue;
        }
        // The row chosen is the current row of the unit the list showed: in its place, or, where
        // another writer filled the table anew since, the one row of the unit that shows the same.
        // A row still in its place that shows another name was changed: its twin is no stand-in.
        currentRows.bind("unit", unit.key);
        int64_t rows = 0, alike = 0, alikeRow = 0;
        std::optional<bool> inPlace;  // whether the row in its place shows the name
        while (currentRows.next()) {
            ++rows;
            const int64_t id = currentRows.field(0).integer();
            const bool same = currentRows.field(1).text() == unit.name;
            if (id == unit.rowId)
                inPlace = same;
            if (same) {
                ++alike;
                alikeRow = id;
            }
        }
        currentRows.reset();
        const int64_t chosen = inPlace ? (*inPlace ? unit.rowId : 0) : alike == 1 ? alikeRow : 0;
        if (chosen == 0) {
            // Gone, or changed, or no longer told apart from another: nothing of it goes.
            gone.push_back(unit);
        } else if (rows > 1) {
            // One of a doubled unit's current rows: that row alone.
            row.bind("row", chosen);
            row.run();
            row.reset();
        } else {
            versions.bind("unit", unit.key);
            versions.run();
            versions.reset();
        }
    }
    tx.commit();
    return gone;
}

}  // namespace klv
