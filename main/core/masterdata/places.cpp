#include "main/core/masterdata/places.h"

#include "main/core/masterdata/columnfit.h"
#include "main/core/masterdata/nextid.h"
#include "main/core/masterdata/refused.h"
#include "platform/store/database.h"
#include "platform/text/trim.h"

namespace klv {

void checkPlaceName(Database& db, const std::string& name)
{
    if (trimBlanks(name).empty())
        throw Refused("@cPlaceEmpty");
    if (name.find(';') != std::string::npos)
        throw Refused("@cPlaceSemicolon", ": " + name);
    requireFits(db, "helynev.db", "Hely", name);
}

std::optional<int> findPlace(Database& db, const std::string& name)
{
    Statement st = db.prepare(R"(SELECT "Hely_ID" FROM "helynev.db" WHERE "Hely" = :nev ORDER BY rowid LIMIT 1)");
    st.bind("nev", name);
    if (!st.next())
        return std::nullopt;
    return static_cast<int>(st.field(0).integer());
}

int findOrCreatePlace(Database& db, const std::string& name)
{
    if (const auto id = findPlace(db, name))
        return *id;
    checkPlaceName(db, name);
    const int id = nextId(db, "helynev.db", "Hely_ID");
    db.execute(R"(INSERT INTO "helynev.db" ("Hely_ID", "Hely") VALUES (:id, :nev))", {{"id", id}, {"nev", name}});
    return id;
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

int Places::add(const std::string& name)
{
    Database db(folder_);
    checkPlaceName(db, name);
    const int id = nextId(db, "helynev.db", "Hely_ID");
    db.execute(R"(INSERT INTO "helynev.db" ("Hely_ID", "Hely") VALUES (:id, :nev))", {{"id", id}, {"nev", name}});
    return id;
}

void Places::rename(int id, const std::string& name)
{
    Database db(folder_);
    checkPlaceName(db, name);
    db.execute(R"(UPDATE "helynev.db" SET "Hely" = :nev WHERE "Hely_ID" = :id)", {{"nev", name}, {"id", id}});
}

void Places::remove(int id)
{
    Database db(folder_);
    Statement used = db.prepare(R"(SELECT COUNT(*) FROM "kodok.db" WHERE "Hely_ID" = :id)");
    used.bind("id", id);
    if (used.next() && used.field(0).integer() > 0)
        throw Refused("@cHasznalt");
    db.execute(R"(DELETE FROM "helynev.db" WHERE "Hely_ID" = :id)", {{"id", id}});
}

}  // namespace klv
