#pragma once
// The whole operator row of user.db as the operator settings window edits it.

#include <optional>
#include <string>

namespace klv {

class Database;

struct OperatorRecord {
    std::string Name, Addr, Addr2, Tel, AA, SZJ, Bszlsz;
    int Afa = 20;
    int Mask = 0;
    int MaskM = 0;
    bool OneSys = false;
};

// The first row; nullopt when the table or its row is missing. Throws DbError.
std::optional<OperatorRecord> readOperatorRecord(Database& db);
// One UPDATE of every row. Throws DbError.
void writeOperatorRecord(Database& db, const OperatorRecord& r);

// A mask: how many trailing digits of a number are shown as "*", 0 to 6.
inline bool validMask(int mask)
{
    return mask >= 0 && mask <= 6;
}

}  // namespace klv
