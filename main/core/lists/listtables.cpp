#include "main/core/lists/listtables.h"

#include "platform/store/database.h"

namespace klv::lists {

void createTableIn(Database& db, const std::string& schema, const std::string& table,
                   std::span<const layouts::Column> columns)
{
    // The layout's own statement, with the schema put in front of the table's name.
    const std::string create = layouts::createTableSql(table, columns);
    const std::string head = "CREATE TABLE ";
    db.exec(head + quoteIdent(schema) + "." + create.substr(head.size()));
}

}  // namespace klv::lists
