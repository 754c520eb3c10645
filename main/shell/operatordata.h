#pragma once
// The operator table user.db (one row): the operator's name for list headers, VAT per cent, the
// masks of called numbers and, in the shared data folder, the single-site switch.

#include <optional>
#include <string>

namespace klv {

class Database;

inline constexpr const char* kOperatorTable = "user.db";

struct OperatorData {
    std::string Name;
    int Afa = 20;
    int Mask = 0;
    int MaskM = 0;
    bool OneSys = false;
};

// The first row of user.db in the database's folder; nullopt when there is no table or no row.
std::optional<OperatorData> readOperator(Database& db);
// Creates user.db and appends its one row: the name, VAT 20, masks 0, single-site off.
void createOperatorTable(Database& db, const std::string& name);
// The organisation registered with the system (the old installation's registry value), else "".
std::string registeredOrganization();

}  // namespace klv
