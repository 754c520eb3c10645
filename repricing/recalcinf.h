#pragma once
// The files of a re-pricing in a site folder, named here once: the work table munka.dbf that its
// calls are moved into, the backup of each monthly call table it touches (a table of the site's
// DAT folder named like it with ".bak", backupTableName) and "DAT\Recalc.inf", which lists those
// backups for the pricing library, one full path per line ("<site>/DAT/TO240300.bak").
//
// Only backups of that DAT folder are ever touched: a line that names another folder, or a
// name that is no backup, is passed over.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace klv {

inline constexpr const char* kRecalcInf = "Recalc.inf";
inline constexpr const char* kRepricingWorkTable = "munka.dbf";
// The backups of a DAT folder, as a table pattern.
inline constexpr const char* kRepricingBackups = "T*.bak";

// The monthly table a backup belongs to: "TO240300.bak" -> "TO240300.dbf".
std::string monthTableOfBackup(std::string_view backup);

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

// The path of Recalc.inf in a DAT folder (ending in "/"), in the case it has there.
std::string recalcInfPath(const std::string& datFolder);

// Reads the list; nullopt with error set when the file exists but can't be read.
std::optional<RecalcList> readRecalcList(const std::string& datFolder, std::string* error);

// Writes the list of the backups of these monthly tables anew. Throws FileError.
void writeRecalcList(const std::string& datFolder, const std::vector<std::string>& monthTables);

}  // namespace klv
