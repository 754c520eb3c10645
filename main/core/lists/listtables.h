#pragma once
// Tables of the list layouts made in a named schema of a connection: the temporary work table of
// a list run ("temp") or a saved list in an attached LST database.

#include "dbstru/layouts.h"

#include <span>
#include <string>

namespace klv {
class Database;
}

namespace klv::lists {

// CREATE TABLE schema."table" with the columns of the layout. Throws DbError.
void createTableIn(Database& db, const std::string& schema, const std::string& table,
                   std::span<const layouts::Column> columns);

}  // namespace klv::lists
