#include "calc/killdups.h"

#include "dbstru/dupindex.h"
#include "platform/store/database.h"

#include <algorithm>

namespace klv::calc {

namespace {

// The six fields of the rule; NULL equals NULL, as an empty field equals an empty one.
constexpr const char* kSameFields[] = {"EXT", "DDATE", "START", "DUR", "CALLED", "CO"};

std::string qualified(const std::string& schema, const std::string& table)
{
    return (schema.empty() ? std::string() : quoteIdent(schema) + ".") + quoteIdent(table);
}

// The page cache of the schema while calls are filed into a month that holds `calls` already.
// The new calls land all over the duplicate index (about 16 to 24 bytes a call); when its pages
// do not fit, the cache spills them into the write-ahead log and reads them back again and again,
// and filing into a full month costs far more than filing into an empty one. The cache holds the
// whole index up to a bound, so that memory stays modest for the largest months.
constexpr int64_t kCacheBytesPerCall = 32;
constexpr int64_t kMaxCacheKb = 64 * 1024;

int64_t pragmaValue(Database& db, const std::string& pragma)
{
    Statement st = db.prepare(pragma);
    return st.next() ? st.field(0).integer(0) : 0;
}

void fitCacheToIndex(Database& db, const std::string& schema, int64_t calls)
{
    const std::string prefix = "PRAGMA " + (schema.empty() ? std::string() : quoteIdent(schema) + ".");
    // A negative size is in kilobytes, a positive one in pages.
    const int64_t size = pragmaValue(db, prefix + "cache_size");
    const int64_t currentKb = size < 0 ? -size : size * pragmaValue(db, prefix + "page_size") / 1024;
    const int64_t wantedKb = DupCacheKb(calls);
    if (wantedKb > currentKb)
        db.exec(prefix + "cache_size=-" + std::to_string(wantedKb));
}

}  // namespace

int64_t DupCacheKb(int64_t calls) { return std::min(kMaxCacheKb, calls * kCacheBytesPerCall / 1024); }

void EnsureDupIndex(Database& db, const std::string& table) { layouts::ensureDupIndex(db, table); }

int64_t DupMark(Database& db, const std::string& schema, const std::string& table)
{
    Statement st = db.prepare("SELECT MAX(rowid) FROM " + qualified(schema, table));
    const int64_t mark = st.next() ? st.field(0).integer(0) : 0;
    fitCacheToIndex(db, schema, mark);
    return mark;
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
