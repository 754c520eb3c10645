#include "calc/killdups.h"

#include "platform/store/database.h"

namespace klv::calc {

namespace {

// The date and start first: a day's calls are filed in that order, so the index grows at its
// end and each look-up meets the calls of the same moment.
const std::vector<std::string> kKey = {"DDATE", "START", "EXT", "DUR", "CALLED", "CO"};

std::string qualified(const std::string& schema, const std::string& table)
{
    return (schema.empty() ? std::string() : quoteIdent(schema) + ".") + quoteIdent(table);
}

}  // namespace

void EnsureDupIndex(Database& db, const std::string& table)
{
    if (!db.indexExists(table, "dup"))
        db.createIndex(table, "dup", kKey);
}

int64_t DupMark(Database& db, const std::string& schema, const std::string& table)
{
    Statement st = db.prepare("SELECT MAX(rowid) FROM " + qualified(schema, table));
    return st.next() ? st.field(0).integer(0) : 0;
}

int64_t KillDups(Database& db, const std::string& schema, const std::string& table, int64_t mark)
{
    const std::string t = qualified(schema, table);
    std::string same;
    for (const std::string& column : kKey)
        same += "o." + quoteIdent(column) + " IS n." + quoteIdent(column) + " AND ";
    Savepoint sp(db, "klv_killdups");
    const int64_t removed = db.execute("DELETE FROM " + t + " WHERE rowid IN (SELECT n.rowid FROM " + t
                                           + " AS n WHERE n.rowid > :mark AND EXISTS (SELECT 1 FROM " + t
                                           + " AS o WHERE " + same + "o.rowid < n.rowid))",
                                       {{"mark", mark}});
    sp.release();
    return removed;
}

}  // namespace klv::calc
