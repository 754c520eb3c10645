/*
 * Reads and writes the operator record kept in a database's user.db table. Reading takes the first
 * row by rowid into an OperatorRecord, and gives nullopt when the table or the row is missing.
 * Writing puts every field of the record back with a single UPDATE.
 */
#include "main/shell/operatorrecord.h"

#include "main/shell/operatordata.h"
#include "platform/store/database.h"

namespace klv {

std::optional<OperatorRecord> readOperatorRecord(Database& db)
{
    if (!db.tableExists(kOperatorTable))
        return std::nullopt;
    Statement q = db.prepare(R"(SELECT * FROM "user.db" ORDER BY rowid LIMIT 1)");
    if (!q.next())
        return std::nullopt;
    OperatorRecord r;
    r.Name = q["Name"].text();
    r.Addr = q["Addr"].text();
    r.Addr2 = q["Addr2"].text();
    r.Tel = q["Tel"].text();
    r.AA = q["Aa"].text();
    r.SZJ = q["SzJ"].text();
    r.Bszlsz = q["Bszlsz"].text();
    // The numeric columns are read with 0 passed as the fallback, and only OneSys is read as a
    // boolean.
    r.Afa = static_cast<int>(q["Afa"].integer(0));
    r.Mask = static_cast<int>(q["Mask"].integer(0));
    r.MaskM = static_cast<int>(q["MaskM"].integer(0));
    r.OneSys = q["OneSys"].boolean();
    return r;
}

void writeOperatorRecord(Database& db, const OperatorRecord& r)
{
    // The UPDATE has no WHERE clause, so every row of user.db gets these values. With no row
    // nothing is written, and readOperatorRecord keeps returning nullopt.
    db.execute(R"(UPDATE "user.db" SET "NAME" = :name, "ADDR" = :addr, "ADDR2" = :addr2, "TEL" = :tel, "AA" = :aa,
                  "SZJ" = :szj, "BSZLSZ" = :bszlsz, "AFA" = :afa, "MASK" = :mask, "MASKM" = :maskm, "ONESYS" = :onesys)",
               {{"name", r.Name},
                {"addr", r.Addr},
                {"addr2", r.Addr2},
                {"tel", r.Tel},
                {"aa", r.AA},
                {"szj", r.SZJ},
                {"bszlsz", r.Bszlsz},
                {"afa", r.Afa},
                {"mask", r.Mask},
                {"maskm", r.MaskM},
                {"onesys", r.OneSys}});
}

}  // namespace klv
