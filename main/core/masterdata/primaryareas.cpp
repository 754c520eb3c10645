/*
 * Reads and edits the primary-area rows of Primer.db in the shared data folder. Each call opens
 * its own Database on folder_, so nothing is held between calls. Only add runs in a transaction
 * and checks the code before writing. modify and remove act on every row that carries the code and
 * run no checks.
 */
#include "main/core/masterdata/primaryareas.h"

#include "platform/rules/columnfit.h"
#include "platform/rules/namerules.h"
#include "platform/rules/refused.h"
#include "platform/rules/tablerules.h"
#include "platform/store/database.h"

namespace klv {

namespace {

constexpr const char* kPrimerTable = "Primer.db";

}  // namespace

std::vector<PrimaryAreaRow> PrimaryAreas::all() const
{
    Database db(folder_);
    if (!db.tableExists(kPrimerTable))
        return {};
    // Rows of one code come out in insertion order through rowid, since a code may stand on more
    // than one row.
    Statement st = db.prepare(R"(SELECT "Prk", "Hely_id", "Szolg_id" FROM "Primer.db" ORDER BY "Prk", rowid)");
    std::vector<PrimaryAreaRow> out;
    while (st.next())
        out.push_back(
            {st.field(0).text(), static_cast<int>(st.field(1).integer()), static_cast<int>(st.field(2).integer())});
    return out;
}

std::vector<std::string> PrimaryAreas::codes() const
{
    Database db(folder_);
    if (!db.tableExists(kPrimerTable))
        return {};
    // NULL codes are left out, and DISTINCT folds a code listed on several rows into one entry.
    Statement st = db.prepare(R"(SELECT DISTINCT "Prk" FROM "Primer.db" WHERE "Prk" IS NOT NULL ORDER BY "Prk")");
    std::vector<std::string> out;
    while (st.next())
        out.push_back(st.field(0).text());
    return out;
}

void PrimaryAreas::add(RightProof<rights::Primer>, const PrimaryAreaRow& row)
{
    // The table is made by its check (CHKDB_PRIMER), with its rules.
    Database db(folder_);
    Transaction tx(db);
    requireNotBlank(row.code, "@cCodeEmpty");
    requireCodeForm(row.code);
    requireFits(db, kPrimerTable, "Prk", row.code);
    // This check runs inside the transaction and before the insert, so a code already listed is
    // refused under the area's own key before the table's rules are reached.
    if (valueTaken(db, kPrimerTable, "Prk", row.code))
        throw Refused("@cAreaExists");
    try {
        underTableRules([&] {
            db.execute(R"(INSERT INTO "Primer.db" ("Prk", "Hely_id", "Szolg_id") VALUES (:prk, :hely, :szolg))",
                       {{"prk", row.code}, {"hely", row.place}, {"szolg", row.provider}});
        });
    } catch (const Refused& r) {
        // The table's words for a taken code are the window's own.
        throw r.key() == "@cCodeExists" ? Refused("@cAreaExists") : r;
    }
    tx.commit();
}

void PrimaryAreas::modify(RightProof<rights::Primer>, const PrimaryAreaRow& row)
{
    Database db(folder_);
    // Every row with this code gets the new place and provider. A code with no row changes nothing
    // and raises no refusal.
    db.execute(R"(UPDATE "Primer.db" SET "Hely_id" = :hely, "Szolg_id" = :szolg WHERE "Prk" = :prk)",
               {{"hely", row.place}, {"szolg", row.provider}, {"prk", row.code}});
}

void PrimaryAreas::remove(RightProof<rights::Primer>, const std::string& code)
{
    Database db(folder_);
    db.execute(R"(DELETE FROM "Primer.db" WHERE "Prk" = :prk)", {{"prk", code}});
}

}  // namespace klv
