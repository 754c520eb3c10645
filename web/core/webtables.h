#pragma once
// The web server's own tables in the shared data folder: its users, their rights, their node
// and unit choices and their preferences. CheckWebTables creates them, brings older layouts up
// to date and seeds them at start-up.

#include <string>

namespace klv {
class Database;
}

namespace klv::web {

inline constexpr const char* kUsersTable = "wwwUsers.db";
inline constexpr const char* kRightsTable = "wwwRight.db";
inline constexpr const char* kUserNodsTable = "wwwuNods.db";   // nodes a user works with
inline constexpr const char* kQueryNodsTable = "wwwfNods.db";  // nodes of the user's last query
inline constexpr const char* kUnitSelTable = "wwwuSel.db";
inline constexpr const char* kPrefsTable = "wwwPref.db";
// The highest user number ever given, so that a number is never given twice: a deleted user's
// number would otherwise return with the next new user and inherit what the old one left.
inline constexpr const char* kLastUserIdTable = "wwwLastId.db";

// Characters of a login name (wwwUsers.db LoginName): a longer name is no user's.
inline constexpr int kLoginNameWidth = 20;

// Number of result columns a user orders and shows (wwwPref.db V0..V16, I0..I16).
inline constexpr int kResultColumns = 17;

struct WebTablesCheck {
    bool ok = false;
    bool singleSite = false;  // user.db OneSys: the site folder is the data folder itself
    std::string error;
};

// user.db OneSys of the data folder's database: a single-site installation.
bool readSingleSite(Database& data);

// Creates, upgrades and seeds the web tables of dataPath in one transaction.
WebTablesCheck CheckWebTables(const std::string& dataPath);

}  // namespace klv::web
