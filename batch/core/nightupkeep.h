#pragma once
// The night upkeep of minute 00:00: the master tables of every site packed, the event log
// trimmed to its last 365 days, the VAT per cent read again.
//
// Packing a table here means rebuilding its indexes (REINDEX) and, once the site's five tables
// are done, compacting the folder's database file (VACUUM), which drops the space of deleted rows.

#include "batch/core/batlog.h"
#include "common/datetime.h"

#include <string>
#include <vector>

namespace klv::batch {

// The site master tables that are packed, in this order.
inline constexpr const char* kPackedTables[] = {"csoport.dbf", "mellek.dbf", "pinkod.dbf", "pabx4.dbf", "account.dbf"};

class NightUpkeep {
public:
    NightUpkeep(std::string sharedDataPath, const BatchLog& log);

    // Packs the five tables of each site of sys.dbf, in site order. An error while reading the
    // sites is logged as "Pack hiba: ..." and ends the packing; a table's error is logged as
    // "Pack hiba [table]: ..." and the next table follows; a missing site folder is skipped.
    // Returns "folder + table" of every table packed, in order.
    std::vector<std::string> PackSystemTables();

    // Rebuilds one table's indexes; false (logged) on an error.
    bool PackTable(const std::string& table, const std::string& folder);

    // Deletes the event-log rows dated before today 00:00 minus 365 days. Throws DbError.
    void TrimEventLog(const Date& today);

    // All three steps; the trim's and the VAT reading's errors leave to the caller.
    // Returns the VAT per cent read again.
    int Run(const Date& today);

private:
    void compact(const std::string& folder);

    std::string shared_;
    const BatchLog& log_;
};

}  // namespace klv::batch
