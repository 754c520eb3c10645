#pragma once
// Writes priced calls into the monthly call tables of an attached folder, several rows per
// INSERT: a full group of rows bound to one statement of that many rows, the rest of a group (a
// change of table, the end) one row per statement. The rows land in the order given.

#include "calc/filedcall.h"
#include "platform/store/statement.h"

#include <cstdint>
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
    // unchanged until flush() (or a full group) has written the call.
    void add(uint32_t target, const FiledCallView& call);
    // Writes the calls still waiting.
    void flush();

private:
    Statement& statement(uint32_t target, int rows);

    Database& db_;
    std::string schema_;
    std::vector<std::string> tables_;
    int groupRows_;
    std::vector<Statement> grouped_, single_;  // per table, prepared on first use
    std::vector<FiledCallView> waiting_;
    uint32_t waitingTarget_ = 0;
};

}  // namespace klv::calc
