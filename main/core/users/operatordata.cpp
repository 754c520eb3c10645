/*
 * Reads, writes and creates the single-row operator table user.db, and reads the organisation name
 * held in the system registry.
 */
#include "main/core/users/operatordata.h"

#include "dbstru/layouts.h"
#include "platform/registry/registry.h"
#include "platform/store/database.h"

namespace klv {

std::optional<OperatorRecord> readOperator(Database& db)
{
    if (!db.tableExists(kOperatorTable))
        return std::nullopt;
    // Only the first row by rowid is read, even if the table holds more.
    Statement q = db.prepare(R"(SELECT * FROM "user.db" ORDER BY rowid LIMIT 1)");
    if (!q.next())
        return std::nullopt;
    OperatorRecord d;
    d.Name = q["Name"].text();
    d.Addr = q["Addr"].text();
    d.Addr2 = q["Addr2"].text();
    d.Tel = q["Tel"].text();
    d.AA = q["Aa"].text();
    d.SZJ = q["SzJ"].text();
    d.Bszlsz = q["Bszlsz"].text();
    d.Afa = static_cast<int>(q["Afa"].integer(0));
    d.Mask = static_cast<int>(q["Mask"].integer(0));
    d.MaskM = static_cast<int>(q["MaskM"].integer(0));
    d.OneSys = q["OneSys"].boolean();
    return d;
}

void writeOperatorRecord(RightProof<rights::WorkPref>, Database& db, const OperatorRecord& r)
{
    // There is no WHERE clause: every row is set to the same values, and an empty table stays
    // empty.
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

void createOperatorTable(Database& db, const std::string& name)
{
    // The transaction makes the table and its one row appear together or not at all.
    Transaction tx(db);
    db.exec(layouts::createTableSql(kOperatorTable, layouts::kUserDb));
    // Address, phone, service number and bank account start empty (NULL, as the store keeps empty texts).
    db.execute(R"(INSERT INTO "user.db" ("Name", "Mask", "MaskM", "Szsorsz", "Afa", "OneSys")
                  VALUES (:name, 0, 0, 0, 20, 0))",
               {{"name", name}});
    tx.commit();
}

std::string registeredOrganization()
{
    using registry::Root;
    // The Windows key is tried before the Windows NT key; the first that holds the value wins,
    // else the result is empty.
    for (const char* key :
         {R"(SOFTWARE\Microsoft\Windows\CurrentVersion)", R"(SOFTWARE\Microsoft\Windows NT\CurrentVersion)"})
        if (registry::valueExists(Root::LocalMachine, key, "RegisteredOrganization"))
            return registry::readString(Root::LocalMachine, key, "RegisteredOrganization");
    return {};
}

}  // namespace klv
