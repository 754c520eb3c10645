#include "calc/filedbefore.h"

#include "dbstru/dupindex.h"
#include "platform/store/database.h"
#include "platform/text/ascii.h"

namespace klv::calc {

namespace {

// The duplicate rule's six fields, and the PIN and account codes that the record carries and
// the rule leaves aside: a record read again is alike in all, two records that differ in them
// are two calls.
constexpr const char* kSameFields[] = {"EXT", "DDATE", "START", "DUR", "CALLED", "CO", "PIN", "ACC"};

std::string qualified(const std::string& schema, const std::string& table)
{
    return (schema.empty() ? std::string() : quoteIdent(schema) + ".") + quoteIdent(table);
}

}  // namespace

int64_t LatestFiledMoment(Database& db, const std::string& schema, const std::string& table)
{
    Statement st = db.prepare("SELECT MAX(" + layouts::dupMoment("") + ") FROM " + qualified(schema, table));
    return st.next() && !st.field(0).isNull() ? st.field(0).integer() : -1;
}

int64_t PassOverFiledBefore(Database& db, const std::string& schema, const std::string& table, int64_t mark,
                            int64_t latest, std::vector<PassedCall>* passedCalls)
{
    if (latest < 0)
        return 0;  // nothing was filed before
    const std::string t = qualified(schema, table);
    std::string key;
    for (const char* column : kSameFields)
        key += std::string(", ") + quoteIdent(column);
    Savepoint sp(db, "klv_filedbefore");
    // The new calls that may repeat one filed before: none later than every call filed before.
    db.exec("DROP TABLE IF EXISTS temp.klv_new; DROP TABLE IF EXISTS temp.klv_old; DROP TABLE IF EXISTS "
            "temp.klv_passed");
    db.execute("CREATE TEMP TABLE klv_new AS SELECT rowid AS r, " + layouts::dupMoment("") + " AS m" + key + " FROM "
                   + t + " WHERE rowid > :mark AND " + layouts::dupMoment("") + " <= :latest",
               {{"mark", mark}, {"latest", latest}});
    int64_t passed = 0;
    Statement any = db.prepare("SELECT 1 FROM temp.klv_new LIMIT 1");
    if (any.next()) {
        any.reset();
        db.exec("CREATE INDEX temp.klv_new_key ON klv_new (m, \"EXT\")");
        // The calls filed before at those moments, counted by kind: one pass over the table.
        db.execute("CREATE TEMP TABLE klv_old AS SELECT " + layouts::dupMoment("") + " AS m" + key
                       + ", COUNT(*) AS n FROM " + t + " WHERE rowid <= :mark AND " + layouts::dupMoment("")
                       + " IN (SELECT m FROM temp.klv_new) GROUP BY m" + key,
                   {{"mark", mark}});
        std::string sameNew = "c2.m = c.m", sameOld = "o.m = c.m";
        for (const char* column : kSameFields) {
            const std::string q = quoteIdent(column);
            sameNew += " AND c2." + q + " IS c." + q;
            sameOld += " AND o." + q + " IS c." + q;
        }
        // The n-th alike of the new calls goes when the table held at least n such calls before.
        db.exec("CREATE TEMP TABLE klv_passed AS SELECT c.r AS r FROM temp.klv_new AS c JOIN temp.klv_old AS o ON "
                + sameOld + " WHERE o.n >= (SELECT COUNT(*) FROM temp.klv_new AS c2 WHERE " + sameNew
                + " AND c2.r <= c.r)");
        if (passedCalls) {
            Statement st = db.prepare("SELECT \"EXT\", \"DDATE\", \"START\", \"DUR\", \"CALLED\" FROM " + t
                                      + " WHERE rowid IN (SELECT r FROM temp.klv_passed)");
            while (st.next())
                passedCalls->push_back(PassedCall{st.field(0).text(), st.field(4).text(),
                                                  Date::fromIso(st.field(1).text()).value_or(Date{}),
                                                  st.field(2).integer(), st.field(3).integer()});
        }
        passed = db.execute("DELETE FROM " + t + " WHERE rowid IN (SELECT r FROM temp.klv_passed)");
    }
    db.exec("DROP TABLE IF EXISTS temp.klv_new; DROP TABLE IF EXISTS temp.klv_old; DROP TABLE IF EXISTS "
            "temp.klv_passed");
    sp.release();
    return passed;
}

bool isIncomingTable(const std::string& table) { return startsWithNoCase(table, "TI"); }

}  // namespace klv::calc
