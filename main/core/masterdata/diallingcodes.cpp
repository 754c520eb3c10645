/*
 * Lists and edits dialling codes in kodok.db, each tied by Hely_ID to a place name in helynev.db.
 * codeKindCondition turns a code kind into an SQL condition, and lines() puts it after WHERE. add
 * and setPlace find or make the place through findOrCreatePlace inside the same transaction as the
 * write to the code; add first runs checkNewCode.
 */
#include "main/core/masterdata/diallingcodes.h"

#include "main/core/masterdata/places.h"
#include "platform/rules/columnfit.h"
#include "platform/rules/namerules.h"
#include "platform/rules/refused.h"
#include "platform/rules/tablerules.h"
#include "platform/store/database.h"

namespace klv {

std::string codeKindCondition(CodeKind kind, const std::string& column)
{
    // "06" is National, "0036" International and "36" Local; COALESCE makes an empty or NULL code
    // count as Local, and All returns "1", a condition every row meets.
    const std::string first = "substr(" + column + ", 1, 1)", two = "substr(" + column + ", 1, 2)";
    switch (kind) {
    case CodeKind::Local:
        return "COALESCE(" + first + ", '') <> '0'";
    case CodeKind::National:
        return first + " = '0' AND " + two + " <> '00'";
    case CodeKind::International:
        return two + " = '00'";
    case CodeKind::All:
        break;
    }
    return "1";
}

void checkNewCode(Database& db, const std::string& code)
{
    // Refusals come in this order: blank, code form, length, then a stored code, whose text the
    // message carries.
    requireNotBlank(code, "@cCodeEmpty");
    requireCodeForm(code);
    requireFits(db, "kodok.db", "KOD", code);
    if (valueTaken(db, "kodok.db", "KOD", code))
        throw Refused("@cCodeExists", ": " + code);
}

std::vector<CodeLine> DiallingCodes::lines(CodeKind kind, CodeOrder order) const
{
    Database db(folder_);
    Statement st = db.prepare(R"(SELECT k."KOD", h."Hely" FROM "kodok.db" k
                                 LEFT JOIN "helynev.db" h ON h."Hely_ID" = k."Hely_ID" WHERE )"
                              + codeKindCondition(kind, R"(k."KOD")")
                              + (order == CodeOrder::Name ? R"( ORDER BY h."Hely", k."KOD")" : R"( ORDER BY k."KOD")"));
    std::vector<CodeLine> out;
    while (st.next())
        out.push_back({st.field(0).text(), st.field(1).text()});
    return out;
}

std::vector<std::string> DiallingCodes::placeNames() const
{
    Database db(folder_);
    Statement st = db.prepare(R"(SELECT "Hely" FROM "helynev.db" ORDER BY "Hely")");
    std::vector<std::string> out;
    while (st.next())
        out.push_back(st.field(0).text());
    return out;
}

bool DiallingCodes::exists(const std::string& code) const
{
    Database db(folder_);
    // Tests the whole table, so a code that a kind filter hides still counts.
    return valueTaken(db, "kodok.db", "KOD", code);
}

void DiallingCodes::add(RightProof<rights::TavKod> right, const std::string& code, const std::string& placeName)
{
    Database db(folder_);
    Transaction tx(db);
    // The checks run before the place is found or made, so a refused code never reaches
    // findOrCreatePlace.
    checkNewCode(db, code);
    const int place = findOrCreatePlace(right, db, placeName);
    underTableRules(
        [&] {
            db.execute(R"(INSERT INTO "kodok.db" ("KOD", "Hely_ID") VALUES (:kod, :hely))",
                       {{"kod", code}, {"hely", place}});
        },
        {{"KOD", code}});
    tx.commit();
}

void DiallingCodes::setPlace(RightProof<rights::TavKod> right, const std::string& code, const std::string& placeName)
{
    Database db(folder_);
    Transaction tx(db);
    const int place = findOrCreatePlace(right, db, placeName);
    // A code that is not stored matches no row.
    db.execute(R"(UPDATE "kodok.db" SET "Hely_ID" = :hely WHERE "KOD" = :kod)", {{"hely", place}, {"kod", code}});
    tx.commit();
}

void DiallingCodes::remove(RightProof<rights::TavKod>, const std::string& code)
{
    Database db(folder_);
    // Deletes without a transaction; the place name stays in helynev.db.
    db.execute(R"(DELETE FROM "kodok.db" WHERE "KOD" = :kod)", {{"kod", code}});
}

}  // namespace klv
