/*
 * Keeps the charge groups and the ten zone names of the shared data folder. Both are named rows
 * whose names must be filled, fit their column and be unique letter case aside; checkGroup applies
 * this to groups and renameZone to zones, each through a NameIndex over the table's ids and names.
 * Writes open their own Database and, except remove, run checks and statement in one Transaction
 * committed at the end.
 */
#include "main/core/masterdata/chargegroups.h"

#include "main/core/masterdata/nextid.h"
#include "platform/rules/columnfit.h"
#include "platform/rules/namerules.h"
#include "platform/rules/tablerules.h"
#include "platform/store/database.h"

namespace klv {

namespace {

// A group's name tells it from the others, letter case aside, as the window's list finds it.
void checkGroup(Database& db, std::optional<int> id, const std::string& name, const std::string& sapCode)
{
    requireName(name);
    requireFits(db, "DIJCSOP.DB", "Nev", name);
    requireFits(db, "DIJCSOP.DB", "SAP_KOD", sapCode);
    // id is nullopt for a new group and the group's own id on update, so the group's current name
    // does not count as taken by another.
    NameIndex(db, R"(SELECT "ID", "Nev" FROM "DIJCSOP.DB")", Letters::AnyCase).requireFree(name, id, "@cNameExists");
}

}  // namespace

std::vector<ChargeGroup> ChargeGroups::all() const
{
    Database db(folder_);
    // Ties of name fall back to ID, giving a fixed order.
    Statement st = db.prepare(R"(SELECT "ID", "Nev", "SAP_KOD" FROM "DIJCSOP.DB" ORDER BY "Nev", "ID")");
    std::vector<ChargeGroup> out;
    while (st.next())
        out.push_back({static_cast<int>(st.field(0).integer()), st.field(1).text(), st.field(2).text()});
    return out;
}

int ChargeGroups::add(RightProof<rights::Dij>, const std::string& name, const std::string& sapCode)
{
    Database db(folder_);
    Transaction tx(db);
    checkGroup(db, std::nullopt, name, sapCode);
    // The id is taken after the checks and inside the transaction, so it is the next number at the
    // moment of the insert.
    const int id = nextId(db, "DIJCSOP.DB", "ID");
    underTableRules(
        [&] {
            db.execute(R"(INSERT INTO "DIJCSOP.DB" ("ID", "Nev", "SAP_KOD") VALUES (:id, :nev, :sap))",
                       {{"id", id}, {"nev", name}, {"sap", sapCode}});
        },
        {{"Nev", name}});
    tx.commit();
    return id;
}

void ChargeGroups::update(RightProof<rights::Dij>, int id, const std::string& name, const std::string& sapCode)
{
    Database db(folder_);
    Transaction tx(db);
    checkGroup(db, id, name, sapCode);
    underTableRules(
        [&] {
            db.execute(R"(UPDATE "DIJCSOP.DB" SET "Nev" = :nev, "SAP_KOD" = :sap WHERE "ID" = :id)",
                       {{"nev", name}, {"sap", sapCode}, {"id", id}});
        },
        {{"Nev", name}});
    tx.commit();
}

void ChargeGroups::remove(RightProof<rights::Dij>, int id)
{
    Database db(folder_);
    // No transaction or checks: a single delete by ID, and a missing id deletes nothing.
    db.execute(R"(DELETE FROM "DIJCSOP.DB" WHERE "ID" = :id)", {{"id", id}});
}

std::vector<ZoneName> ChargeGroups::zones() const
{
    Database db(folder_);
    Statement st = db.prepare(R"(SELECT "ID", "Nev" FROM "tblZName.DB" ORDER BY "ID")");
    std::vector<ZoneName> out;
    // The zone id is read as text, kept as the digit string.
    while (st.next())
        out.push_back({st.field(0).text(), st.field(1).text()});
    return out;
}

void ChargeGroups::renameZone(RightProof<rights::Dij>, const std::string& digit, const std::string& name)
{
    Database db(folder_);
    Transaction tx(db);
    requireName(name);
    requireFits(db, "tblZName.DB", "Nev", name);
    // The zones are told apart by name as the groups are; the digit is the row's key.
    NameIndex(db, R"(SELECT CAST("ID" AS INTEGER), "Nev" FROM "tblZName.DB")", Letters::AnyCase)
        .requireFree(name, digit.size() == 1 && digit[0] >= '0' && digit[0] <= '9' ? digit[0] - '0' : -1,
                     "@cNameExists");
    underTableRules(
        [&] {
            // The update matches the id by the digit text as given.
            db.execute(R"(UPDATE "tblZName.DB" SET "Nev" = :nev WHERE "ID" = :id)", {{"nev", name}, {"id", digit}});
        },
        {{"Nev", name}});
    tx.commit();
}

}  // namespace klv
