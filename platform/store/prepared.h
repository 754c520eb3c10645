#pragma once
// The store's own record of one prepared statement (shared by the cache and Statement handles).

#include <sqlite3.h>

#include <string>
#include <vector>

namespace klv {

struct PreparedStatement {
    sqlite3_stmt* stmt = nullptr;  // null once the database has closed
    std::string sql;
    bool inUse = false;
    bool writes = false;                  // the statement changes rows: bound text is cleaned
    std::vector<int> widthByParam;        // per parameter position: CHAR width of its target column, 0 none
    std::vector<std::string> paramNames;  // per parameter position, without the ':'
    size_t nextParamGuess = 1;            // callers mostly bind in the statement's order
    // Per parameter position: the bound text. SQLite reads it in place, so a loop that binds
    // thousands of rows allocates nothing per row.
    std::vector<std::string> boundText;
    // Field lookup by name, built on first use.
    std::vector<std::string> upperNames;
    int namesForCount = -1;

    ~PreparedStatement()
    {
        if (stmt)
            sqlite3_finalize(stmt);
    }
};

}  // namespace klv
