#pragma once
// The web users and their rights as the server's operator keeps them in the user and rights
// windows: wwwUsers.db, wwwRight.db and wwwPref.db of the data folder. Passwords are kept as
// salted digests; a user number is never given twice.

#include "web/core/prefs.h"

#include <optional>
#include <string>
#include <vector>

namespace klv {
class Database;
}

namespace klv::web {

struct WebUser {
    int userId = 0;
    std::string name;
    std::string login;
    int rights = 0;
};

// Every user, ordered by name.
std::vector<WebUser> listUsers(Database& data);
std::optional<WebUser> findUser(Database& data, int userId);

// Adds a user with no rights and the preferences given (by default those a new user starts
// with); returns its number, one above the highest number ever given.
int addUser(Database& data, const std::string& name, const std::string& login, const std::string& password,
            const UserPrefs& prefs = defaultPrefs());
void renameUser(Database& data, int userId, const std::string& name, const std::string& login);
// Removes the user with its unit rights and preferences; its remembered choices stay.
void deleteUser(Database& data, int userId);
void setPassword(Database& data, int userId, const std::string& password);
// Replaces the nodes (sites) the user works with; the query form offers the units of these.
void setUserNodes(Database& data, int userId, const std::vector<int>& nodes);

// The right bits of the nine check items (item i stands for the bit 256 >> i) that count: items
// 2..8 only while item 0 or 1 is checked, items 4..8 only while item 2 or 3 counts as well.
int effectiveRights(int checkedBits);
bool itemEnabled(int item, int checkedBits);
// Stores the right bits that count and drops the unit rights (of every site) of each unit
// kind 4..8 whose item does not count.
int saveRightBits(Database& data, int userId, int checkedBits);

struct UnitEntry {
    std::string code;
    std::string name;
};
// The units of a kind (4..8) in a site's master tables, current versions, ordered by name.
std::vector<UnitEntry> siteUnits(Database& site, int kind);
// The codes of the user's unit rights of a kind in a site.
std::vector<std::string> grantedUnits(Database& data, int userId, int kind, int site);
void grantUnit(Database& data, int userId, int kind, const std::string& code, int site);
void revokeUnit(Database& data, int userId, int kind, const std::string& code, int site);

}  // namespace klv::web
