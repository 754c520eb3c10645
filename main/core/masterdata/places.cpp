/*
 * Keeps the place names of helynev.db. checkPlaceName holds the rules every stored name must pass,
 * and findPlace matches a name exactly. PlaceNames wraps one open Database and a names_ lookup
 * built from all rows with Letters::AnyCase; find tries names_ after the exact match, and insert
 * and rename keep it in step. Places opens the shared folder per call and gives add and rename
 * their own transaction. findOrCreatePlace builds a PlaceNames on the caller's database and so
 * works inside the caller's transaction.
 */
#include "main/core/masterdata/places.h"

#include "main/core/masterdata/nextid.h"
#include "platform/rules/columnfit.h"
#include "platform/rules/namerules.h"
#include "platform/rules/refused.h"
#include "platform/rules/tablerules.h"
#include "platform/store/database.h"

namespace klv {

void checkPlaceName(Database& db, const std::string& name)
{
    requireName(name, "@cPlaceEmpty");
    // The refusal carries the name after ": ".
    if (name.find(';') != std::string::npos)
        throw Refused("@cPlaceSemicolon", ": " + name);
    requireFits(db, "helynev.db", "Hely", name);
}

std::optional<int> findPlace(Database& db, const std::string& name)
{
    // When several rows share a name, the earliest by rowid wins.
    Statement st = db.prepare(R"(SELECT "Hely_ID" FROM "helynev.db" WHERE "Hely" = :nev ORDER BY rowid LIMIT 1)");
    st.bind("nev", name);
    if (!st.next())
        return std::nullopt;
    return static_cast<int>(st.field(0).integer());
}

PlaceNames::PlaceNames(Database& db)
    : db_(db), names_(db, R"(SELECT "Hely_ID", "Hely" FROM "helynev.db")", Letters::AnyCase)
{
}

std::optional<int> PlaceNames::find(const std::string& name) const
{
    // An exact stored match is preferred; names_ is consulted only when there is none.
    if (const auto exact = findPlace(db_, name))
        return exact;
    if (const auto other = names_.find(name))
        return static_cast<int>(*other);
    return std::nullopt;
}

int PlaceNames::findOrCreate(RightProof<rights::TavKod> right, const std::string& name)
{
    // A blank name finds no place, not even one stored without a name.
    checkPlaceName(db_, name);
    if (const auto id = find(name))
        return *id;
    return insert(right, name);
}

int PlaceNames::insert(RightProof<rights::TavKod>, const std::string& name, std::optional<int> id)
{
    checkPlaceName(db_, name);
    // No id is exempt here, while rename passes its own id, so a place renamed to its current name
    // passes.
    names_.requireFree(name, std::nullopt, "@cPlaceExists");
    // A caller-given id is used as is; otherwise the largest Hely_ID plus one, e.g. 41 gives 42.
    const int newId = id ? *id : nextId(db_, "helynev.db", "Hely_ID");
    underTableRules(
        [&] {
            db_.execute(R"(INSERT INTO "helynev.db" ("Hely_ID", "Hely") VALUES (:id, :nev))",
                        {{"id", newId}, {"nev", name}});
        },
        {{"Hely", name}});
    // Reached only after the insert succeeded, so a refused or failed insert leaves names_
    // unchanged.
    names_.set(newId, name);
    return newId;
}

void PlaceNames::rename(RightProof<rights::TavKod>, int id, const std::string& name)
{
    checkPlaceName(db_, name);
    names_.requireFree(name, id, "@cPlaceExists");
    underTableRules(
        [&] {
            db_.execute(R"(UPDATE "helynev.db" SET "Hely" = :nev WHERE "Hely_ID" = :id)", {{"nev", name}, {"id", id}});
        },
        {{"Hely", name}});
    names_.set(id, name);
}

int findOrCreatePlace(RightProof<rights::TavKod> right, Database& db, const std::string& name)
{
    // A temporary PlaceNames is built on every call, so names_ is loaded afresh each time.
    return PlaceNames(db).findOrCreate(right, name);
}

std::vector<Place> Places::all() const
{
    Database db(folder_);
    Statement st = db.prepare(R"(SELECT "Hely_ID", "Hely" FROM "helynev.db" ORDER BY "Hely", "Hely_ID")");
    std::vector<Place> out;
    while (st.next())
        out.push_back({static_cast<int>(st.field(0).integer()), st.field(1).text()});
    return out;
}

int Places::add(RightProof<rights::TavKod> right, const std::string& name)
{
    Database db(folder_);
    Transaction tx(db);
    const int id = PlaceNames(db).insert(right, name);
    tx.commit();
    return id;
}

void Places::rename(RightProof<rights::TavKod> right, int id, const std::string& name)
{
    Database db(folder_);
    Transaction tx(db);
    PlaceNames(db).rename(right, id, name);
    tx.commit();
}

void Places::remove(RightProof<rights::TavKod>, int id)
{
    Database db(folder_);
    Statement used = db.prepare(R"(SELECT COUNT(*) FROM "kodok.db" WHERE "Hely_ID" = :id)");
    used.bind("id", id);
    // Any kodok.db row using the place refuses the delete; the check and the delete run without a
    // transaction.
    if (used.next() && used.field(0).integer() > 0)
        throw Refused("@cHasznalt");
    db.execute(R"(DELETE FROM "helynev.db" WHERE "Hely_ID" = :id)", {{"id", id}});
}

}  // namespace klv
