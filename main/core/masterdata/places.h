#pragma once
// Place names (helynev.db, shared data folder): what pricing shows as a called number's place.

#include "platform/rights/rightproof.h"
#include "platform/rules/namerules.h"

#include <optional>
#include <string>
#include <vector>

namespace klv {

class Database;

struct Place {
    int id = 0;
    std::string name;
};

// A place name: not blank (Refused "@cPlaceEmpty": a place without a name names no call), no ";"
// (the code file writes it unquoted between ";": "@cPlaceSemicolon"), and no longer than its
// column ("@cTooLong").
void checkPlaceName(Database& db, const std::string& name);

// The place names of helynev.db as one writer sees them: every way of making or naming a place
// goes through here, so that a place's name passes checkPlaceName and is no other place's,
// letter case aside ("@cPlaceExists"). A writer of many places keeps one across its writes.
class PlaceNames {
public:
    // Reads the names. Throws DbError.
    explicit PlaceNames(Database& db);

    // The id of the place of that exact name (the first one), else of that name in another case.
    std::optional<int> find(const std::string& name) const;
    // The place of that name (find), made (MAX + 1) when there is none; a name checkPlaceName
    // refuses is refused here too.
    int findOrCreate(RightProof<rights::TavKod>, const std::string& name);
    // A new place: with the given id, or MAX + 1. Returns its id.
    int insert(RightProof<rights::TavKod>, const std::string& name, std::optional<int> id = std::nullopt);
    // A place keeps its own name, in any case.
    void rename(RightProof<rights::TavKod>, int id, const std::string& name);

private:
    Database& db_;
    NameIndex names_;
};

// PlaceNames(db).findOrCreate(name). Throws DbError.
int findOrCreatePlace(RightProof<rights::TavKod>, Database& db, const std::string& name);
// The id of the first place of that exact name.
std::optional<int> findPlace(Database& db, const std::string& name);

class Places {
public:
    explicit Places(std::string sharedDataPath) : folder_(std::move(sharedDataPath)) {}

    // Every place, by name.
    std::vector<Place> all() const;
    // A new place (MAX + 1); returns its id. Both keep the rules of PlaceNames.
    int add(RightProof<rights::TavKod>, const std::string& name);
    void rename(RightProof<rights::TavKod>, int id, const std::string& name);
    // Refused "@cHasznalt" while a dialling code names the place.
    void remove(RightProof<rights::TavKod>, int id);

private:
    std::string folder_;
};

}  // namespace klv
