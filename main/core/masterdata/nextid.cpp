/*
 * Derives a new row identifier from the largest value stored in a column.
 */
#include "main/core/masterdata/nextid.h"

#include "platform/store/database.h"

namespace klv {

int nextId(Database& db, const std::string& table, const std::string& column)
{
    Statement st = db.prepare("SELECT MAX(" + quoteIdent(column) + ") FROM " + quoteIdent(table));
    // With a largest value of 7 the result is 8.
    return static_cast<int>(st.next() ? st.field(0).integer(0) : 0) + 1;
}

}  // namespace klv
