#include "calc/filedbefore.h"

#include "dbstru/dupindex.h"
#include "platform/store/database.h"
#include "platform/text/ascii.h"

namespace klv::calc {

namespace {

constexpr const char* kSameFields[] = {"EXT", "DDATE", "START", "DUR", "CALLED", "CO"};

std::string qualified(const std::string& schema, const std::string& table)
{
    return (schema.empty() ? std::string() : quoteIdent(schema) + ".") + quoteIdent(table);
}

// The rule's fields of alias equal those of n; the index key first, as the index writes it.
std::string alike(const char* alias)
{
    std::string same = layouts::dupMoment(alias) + " IS " + layouts::dupMoment("n");
    for (const char* column : kSameFields)
        same += std::string(" AND ") + alias + "." + quoteIdent(column) + " IS n." + quoteIdent(column);
    return same;
}

}  // namespace

int64_t LatestFiledMoment(Database& db, const std::string& schema, const std::string& table)
{
    Statement st = db.prepare("SELECT MAX(" + layouts::dupMoment("") + ") FROM " + qualified(schema, table));
    return st.next() && !st.field(0).isNull() ? st.field(0).integer() : -1;
}

int64_t PassOverFiledBefore(Database& db, const std::string& schema, const std::string& table, int64_t mark,
                            int64_t latest)
{
    if (latest < 0)
        return 0;  // nothing was filed before
    const std::string t = qualified(schema, table);
    Savepoint sp(db, "klv_filedbefore");
    const int64_t passed =
        db.execute("DELETE FROM " + t + " WHERE rowid IN (SELECT n.rowid FROM " + t + " AS n WHERE n.rowid > :mark AND "
                       + layouts::dupMoment("n") + " <= :latest AND (SELECT COUNT(*) FROM " + t + " AS o WHERE "
                       + alike("o") + " AND o.rowid <= :mark) >= (SELECT COUNT(*) FROM " + t + " AS m WHERE "
                       + alike("m") + " AND m.rowid > :mark AND m.rowid <= n.rowid))",
                   {{"mark", mark}, {"latest", latest}});
    sp.release();
    return passed;
}

bool isIncomingTable(const std::string& table) { return startsWithNoCase(table, "TI"); }

}  // namespace klv::calc
