#pragma once
// Removal of duplicate calls from a monthly call table: of the rows equal in extension, date,
// start, duration, called number and trunk port the first one stays, and the table then holds
// its rows in the order of those six fields.

#include <string>

namespace klv {
class Database;
}

namespace klv::calc {

// table: the table's name, with the alias of an attached database in front where it lives
// there ("dat"). Runs in one savepoint: on an error the table is left as it was.
void KillDups(Database& db, const std::string& schema, const std::string& table);

}  // namespace klv::calc
