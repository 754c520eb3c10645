// The operator table user.db (one row): the operator's name, address and numbers for list headers,
// VAT per cent, the masks of called numbers and, in the shared data folder, the single-site switch.
#pragma once

#include "platform/rights/rightproof.h"

#include <optional>
#include <string>

namespace klv {

class Database;

inline constexpr const char* kOperatorTable = "user.db";

struct OperatorRecord {
    std::string Name, Addr, Addr2, Tel, AA, SZJ, Bszlsz;
    int Afa = 20;
    int Mask = 0;
    int MaskM = 0;
    bool OneSys = false;
};

// The first row of user.db in the database's folder; nullopt when there is no table or no row.
std::optional<OperatorRecord> readOperator(Database& db);
// One UPDATE of every row, as the operator settings window saves it. Throws DbError.
void writeOperatorRecord(RightProof<rights::WorkPref>, Database& db, const OperatorRecord& r);

// A mask: how many trailing digits of a number are shown as "*", 0 to 6.
inline bool validMask(int mask) { return mask >= 0 && mask <= 6; }
// Creates user.db and appends its one row: the name, VAT 20, masks 0, single-site off.
void createOperatorTable(Database& db, const std::string& name);
// The organisation registered with the system (the old installation's registry value), else "".
std::string registeredOrganization();

}  // namespace klv
