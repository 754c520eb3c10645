#include "calc/killdups.h"

#include "dbstru/dupindex.h"
#include "platform/store/database.h"

namespace klv::calc {

namespace {

// The six fields of the rule; NULL equals NULL, as an empty field equals an empty one.
constexpr const char* kSameFields[] = {"EXT", "DDATE", "START", "DUR", "CALLED", "CO"};

std::string qualified(const std::string& schema, const std::string& table)
{
    return (schema.empty() ? std::string() : quoteIdent(schema) + ".") + quoteIdent(table);
}

}  // namespace

void EnsureDupIndex(Database& db, const std::string& table) { layouts::ensureDupIndex(db, table); }

int64_t DupMark(Database& db, const std::string& schema, const std::string& table)
{
    Statement st = db.prepare("SELECT MAX(rowid) FROM " + qualified(schema, table));
    return st.next() ? st.field(0).integer(0) : 0;
}

int64_t KillDups(Database& db, const std::string& schema, const std::string& table, int64_t mark)
{
    const std::string t = qualified(schema, table);
    // The index key first, written as the index writes it, so that the look-up goes through it.
    std::string same = layouts::dupMoment("o") + " IS " + layouts::dupMoment("n");
    for (const char* column : kSameFields)
        same += std::string(" AND o.") + quoteIdent(column) + " IS n." + quoteIdent(column);
    Savepoint sp(db, "klv_killdups");
    const int64_t removed = db.execute("DELETE FROM " + t + " WHERE rowid IN (SELECT n.rowid FROM " + t
                                           + " AS n WHERE n.rowid > :mark AND EXISTS (SELECT 1 FROM " + t
                                           + " AS o WHERE " + same + " AND o.rowid < n.rowid))",
                                       {{"mark", mark}});
    sp.release();
    return removed;
}

}  // namespace klv::calc
