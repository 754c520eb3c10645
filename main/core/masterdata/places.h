#pragma once
// Place names (helynev.db, shared data folder): what pricing shows as a called number's place.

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

// The id of the place of that exact name (the first one); a name without a place gets a new one
// (MAX + 1), after checkPlaceName. Throws DbError.
int findOrCreatePlace(Database& db, const std::string& name);
// The id of the first place of that exact name.
std::optional<int> findPlace(Database& db, const std::string& name);

class Places {
public:
    explicit Places(std::string sharedDataPath) : folder_(std::move(sharedDataPath)) {}

    // Every place, by name.
    std::vector<Place> all() const;
    // A new place (MAX + 1); returns its id. Both check the name (checkPlaceName).
    int add(const std::string& name);
    void rename(int id, const std::string& name);
    // Refused "@cHasznalt" while a dialling code names the place.
    void remove(int id);

private:
    std::string folder_;
};

}  // namespace klv
