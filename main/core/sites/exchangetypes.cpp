/*
 * Reads the Kozpont column of KOZPONT.DB in the shared folder, ordered by rowid or by name.
 */
#include "main/core/sites/exchangetypes.h"

#include "platform/store/database.h"

namespace klv {

std::vector<std::string> exchangeTypes(const std::string& sharedDataPath, bool byName)
{
    std::vector<std::string> out;
    Database db(sharedDataPath);
    // A missing table yields an empty list rather than a DbError.
    if (!db.tableExists("KOZPONT.DB"))
        return out;
    Statement q = db.prepare(byName ? R"(SELECT Kozpont FROM "KOZPONT.DB" ORDER BY Kozpont)"
                                    : R"(SELECT Kozpont FROM "KOZPONT.DB" ORDER BY rowid)");
    while (q.next())
        out.push_back(q["Kozpont"].text());
    return out;
}

}  // namespace klv
