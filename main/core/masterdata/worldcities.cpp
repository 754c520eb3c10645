/*
 * Checks a city row's code before the grid writes it (present, well formed, fitting its column,
 * held by no other row), and keeps the name index on the shared city table, opening its own
 * database connection for that.
 */
#include "main/core/masterdata/worldcities.h"

#include "platform/rules/columnfit.h"
#include "platform/rules/namerules.h"
#include "platform/rules/refused.h"
#include "platform/store/database.h"

namespace klv {

void checkCityRow(Database& db, int64_t rowId, const std::string& code)
{
    requireNotBlank(code, "@cNoKod");
    requireCodeForm(code);
    requireFits(db, kCityTable, "KOD", code);
    // The row's own rowid goes in as the condition, so that a row saved again with its unchanged
    // code does not find that code taken.
    if (valueTaken(db, kCityTable, "KOD", code, "rowid = :klv_row", {{"klv_row", rowId}}))
        throw Refused("@cCodeExists", ": " + code);
}

void ensureCityNameIndex(const std::string& sharedDataPath)
{
    Database db(sharedDataPath);
    if (!db.indexExists(kCityTable, kCityNameIndex))
        db.createIndex(kCityTable, kCityNameIndex, {"VAROS"});
}

}  // namespace klv
