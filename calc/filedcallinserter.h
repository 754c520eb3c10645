#pragma once
// Writes priced calls into the monthly call tables of an attached folder, several rows per
// INSERT: each table's calls wait in a group of their own (incoming and outgoing calls come
// mixed), a full group is bound to one statement of that many rows, and what is left at a flush
// is written one row per statement. A text column that is blank in every row of a group is
// written as NULL by the statement itself instead of being bound row by row. Each table gets its
// rows in the order given.

#include "calc/filedcall.h"
#include "platform/store/statement.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace klv {
class Database;
}

namespace klv::calc {

class FiledCallInserter {
public:
    static constexpr int kRowsPerStatement = 32;

    // tables: the monthly tables of schema, numbered as add() names them.
    FiledCallInserter(Database& db, std::string schema, std::vector<std::string> tables,
                      int rowsPerStatement = kRowsPerStatement);

    // Takes a call for the table numbered target. Its texts are bound where they lie: they stay
    // unchanged until flush() (or its full group) has written the call.
    void add(uint32_t target, const FiledCallView& call);
    // Writes the calls still waiting.
    void flush();

private:
    // A group's statement by the columns it writes as NULL; a table gets only a few of them.
    static constexpr size_t kStatementsPerTable = 4;
    // nullColumns: the columns the statement writes as NULL; 0 when it is one that binds all.
    Statement& groupStatement(uint32_t target, uint32_t& nullColumns);
    Statement& singleStatement(uint32_t target);

    Database& db_;
    std::string schema_;
    std::vector<std::string> tables_;
    int groupRows_;
    std::vector<std::map<uint32_t, Statement>> grouped_, single_;  // per table, prepared on first use
    std::vector<std::vector<FiledCallView>> waiting_;              // per table
};

}  // namespace klv::calc
