/*
 * Runs the nightly maintenance. For each site it resolves the folder, reindexes the five
 * kPackedTables in that folder's store and vacuums the store if at least one reindex succeeded. It
 * then deletes event-log rows older than 365 days and reads the VAT per cent again. Packing errors
 * are logged and the work goes on; errors from the trim and the VAT reading leave Run to the
 * caller.
 */
#include "batch/core/nightupkeep.h"

#include "batch/core/siterows.h"
#include "platform/fs/paths.h"
#include "platform/store/database.h"

namespace klv::batch {

NightUpkeep::NightUpkeep(std::string sharedDataPath, const BatchLog& log)
    : shared_(std::move(sharedDataPath)), log_(log)
{
}

std::vector<std::string> NightUpkeep::PackSystemTables()
{
    std::vector<std::string> packed;
    std::vector<SiteRow> sites;
    bool oneSys = false;
    try {
        sites = readSites(shared_);
        oneSys = readOperatorRow(shared_).oneSys;
    } catch (const std::exception& e) {
        log_.logError(std::string("Pack hiba: ") + e.what());
        return packed;
    }
    for (const SiteRow& site : sites) {
        const auto folder = siteFolder(shared_, site.dir, oneSys);
        // When siteFolder returns nothing, the error is logged and only that site is skipped.
        if (!folder) {
            log_.logError("Pack hiba [" + site.dir + "]: a mappa a közös adatmappán kívül esik");
            continue;
        }
        if (!paths::folderExists(*folder))
            continue;
        bool any = false;
        for (const char* table : kPackedTables) {
            if (PackTable(table, *folder)) {
                packed.push_back(*folder + table);
                any = true;
            }
        }
        // VACUUM runs only after at least one successful reindex, so a folder whose five tables
        // all failed is not compacted.
        if (any)
            compact(*folder);
    }
    return packed;
}

bool NightUpkeep::PackTable(const std::string& table, const std::string& folder)
{
    try {
        Database db(folder);
        // A missing table is turned into an error so that it is logged and is not reported as
        // packed.
        if (!db.tableExists(table))
            throw DbError("no such table: " + table);
        db.exec("REINDEX " + quoteIdent(table));
        return true;
    } catch (const std::exception& e) {
        log_.logError("Pack hiba [" + table + "]: " + e.what());
        return false;
    }
}

void NightUpkeep::compact(const std::string& folder)
{
    try {
        Database db(folder);
        db.exec("VACUUM");
    } catch (const std::exception& e) {
        log_.logError("Pack hiba [" + paths::joinPath(folder, kStoreFileName) + "]: " + e.what());
    }
}

void NightUpkeep::TrimEventLog(const Date& today)
{
    Database db(shared_);
    // The cut is today's midnight minus 365 days. A row dated exactly at the cut stays, because
    // the comparison is strict.
    db.execute(R"(DELETE FROM "log.db" WHERE DT < :cut)", {{"cut", DateTime{today.addDays(-365), Time{}}}});
}

int NightUpkeep::Run(const Date& today)
{
    PackSystemTables();
    TrimEventLog(today);
    // The operator row is read without a catch, unlike during packing, so its errors reach Run's
    // caller.
    return readOperatorRow(shared_).vatPercent;
}

}  // namespace klv::batch
