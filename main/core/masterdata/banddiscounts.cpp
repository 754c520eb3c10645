/*
 * Keeps the band discount rules of a site folder, one row per rule, found by name rather than by a
 * key. Writes check the name through checkName and run their statement under the table rules; rows
 * of one name are changed or deleted together, a NULL name matching the empty name. Unlike the
 * other tables here, these calls use no Transaction.
 */
#include "main/core/masterdata/banddiscounts.h"

#include "platform/rules/columnfit.h"
#include "platform/rules/namerules.h"
#include "platform/rules/refused.h"
#include "platform/rules/tablerules.h"
#include "platform/store/database.h"

namespace klv {

namespace {

Params rowParams(const BandDiscountRow& row)
{
    // The keys match the placeholders of both the INSERT in add and the UPDATE in modify, which
    // adds "old" to the same list.
    return {{"name", row.name},
            {"kod", row.package},
            {"srng", row.rule.startRange},
            {"sdisc", row.rule.startDiscount},
            {"nrng", row.rule.nextRange},
            {"ndisc", row.rule.nextDiscount}};
}

// A rule is applied and found by its name: a rule without one would never be applied.
void checkName(Database& db, const BandDiscountRow& row)
{
    requireName(row.name);
    requireFits(db, "discnt.dbf", "Name", row.name);
}

}  // namespace

std::vector<BandDiscountRow> BandDiscounts::all() const
{
    Database db(folder_);
    Statement st = db.prepare(
        R"(SELECT "Name", "Kod", "StartRng", "StartDisc", "NextRng", "NextDisc" FROM "discnt.dbf" ORDER BY rowid)");
    std::vector<BandDiscountRow> out;
    while (st.next())
        out.push_back({st.field(0).text(),
                       static_cast<int>(st.field(1).integer()),
                       {st.field(2).real(), st.field(3).real(), st.field(4).real(), st.field(5).real()}});
    return out;
}

void BandDiscounts::add(RightProof<rights::DisCount>, const BandDiscountRow& row)
{
    // The package is checked before the folder's database is opened, so a rule without one costs
    // no store access.
    if (row.package <= 0)
        throw Refused("@cNoPackage");
    Database db(folder_);
    checkName(db, row);
    // No check for an existing name: two rules may share one.
    underTableRules(
        [&] {
            db.execute(R"(INSERT INTO "discnt.dbf" ("Name", "Kod", "StartRng", "StartDisc", "NextRng", "NextDisc")
                          VALUES (:name, :kod, :srng, :sdisc, :nrng, :ndisc))",
                       rowParams(row));
        },
        {{"Name", row.name}});
}

int BandDiscounts::modify(RightProof<rights::DisCount>, const std::string& oldName, const BandDiscountRow& row)
{
    Params p = rowParams(row);
    p.emplace_back("old", oldName);
    Database db(folder_);
    checkName(db, row);
    return static_cast<int>(underTableRules(
        [&] {
            return db.execute(R"(UPDATE "discnt.dbf" SET "Name" = :name, "Kod" = :kod, "StartRng" = :srng,
                                 "StartDisc" = :sdisc, "NextRng" = :nrng, "NextDisc" = :ndisc
                                 WHERE COALESCE("Name", '') = COALESCE(:old, ''))",
                              p);
        },
        {{"Name", row.name}}));
}

int BandDiscounts::remove(RightProof<rights::DisCount>, const std::string& name)
{
    Database db(folder_);
    return static_cast<int>(
        db.execute(R"(DELETE FROM "discnt.dbf" WHERE COALESCE("Name", '') = COALESCE(:name, ''))", {{"name", name}}));
}

}  // namespace klv
