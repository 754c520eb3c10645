// Dropping a table's indexes for a caller that builds them anew.

#include "dbstru/engine/folders.h"
#include "dbstru/tables/tables.h"

namespace klv::dbstru {

void deleteIndexes(const std::string& path, const std::string& tableFile)
{
    const TablePath where = locateTable(path, tableFile);
    Database db(where.folder);
    if (!db.tableExists(where.table))
        throw DbError("Table does not exist: " + tableFile);
    // The key is part of the layout and stays; every other index goes.
    db.dropIndexes(where.table);
}

}  // namespace klv::dbstru
