#pragma once
// "DAT\Recalc.inf" of a re-pricing: the backup copies of the monthly call tables whose calls
// were moved into the work table, one full path per line ("<site>/DAT/TO240300.bak"). The
// backup of a table is a table of the site's DAT folder named like it with ".bak".
//
// Only backups of that DAT folder are ever touched: a line that names another folder, or a
// name that is no backup, is passed over.

#include <optional>
#include <string>
#include <vector>

namespace klv::calc {

struct RecalcBackup {
    std::string backupTable;  // "TO240300.bak"
    std::string monthTable;   // "TO240300.dbf"
};

struct RecalcList {
    bool exists = false;  // a missing file lists nothing
    // The file as read (device, file number, change time, size): a list written anew, even with
    // the same lines, is another re-pricing's.
    std::string identity;
    std::vector<RecalcBackup> backups;
    std::vector<std::string> rejected;  // lines passed over, as written
};

// The path of Recalc.inf in a DAT folder.
std::string recalcInfPath(const std::string& datFolder);

// Reads the list; nullopt with error set when the file exists but can't be read.
std::optional<RecalcList> readRecalcList(const std::string& datFolder, std::string* error);

}  // namespace klv::calc
