#include "calc/killdups.h"

#include "platform/store/database.h"

namespace klv::calc {

void KillDups(Database& db, const std::string& schema, const std::string& table)
{
    const std::string qualified = (schema.empty() ? std::string() : quoteIdent(schema) + ".") + quoteIdent(table);
    const std::string key = "EXT, DDATE, START, DUR, CALLED, CO";
    Savepoint sp(db, "klv_killdups");
    db.exec("DROP TABLE IF EXISTS temp.klv_dups");
    db.exec("CREATE TEMP TABLE klv_dups AS SELECT * FROM " + qualified + " WHERE rowid IN (SELECT MIN(rowid) FROM "
            + qualified + " GROUP BY " + key + ") ORDER BY " + key + ", rowid");
    db.exec("DELETE FROM " + qualified);
    db.exec("INSERT INTO " + qualified + " SELECT * FROM temp.klv_dups ORDER BY rowid");
    db.exec("DROP TABLE temp.klv_dups");
    sp.release();
}

}  // namespace klv::calc
