/*
 * Finds a site's DAT store, takes the site's re-pricing lock through FileLock, and puts re-pricing
 * backups back in place of their monthly tables. restoreAbandonedRepricing chains these steps: it
 * lists backups first, then tries the lock, and restores only when it gets the lock.
 */
#include "platform/fs/repricingbackups.h"

#include "platform/fs/paths.h"
#include "platform/store/database.h"

namespace klv {

namespace {

constexpr const char* kWorkTable = "munka.dbf";
constexpr const char* kRecalcInf = "Recalc.inf";

std::optional<std::string> datStore(const std::string& siteFolder)
{
    // DAT counts only when it holds the store file; otherwise the site is treated as having no
    // backups.
    const auto dat = paths::resolveCaseInsensitive(siteFolder, "DAT");
    if (!dat || !paths::fileExists(paths::joinPath(*dat, kStoreFileName)))
        return std::nullopt;
    return paths::withTrailingSlash(*dat);
}

std::string monthTableOf(const std::string& backup)
{
    // rfind takes the last dot, so "TO240300.bak" gives "TO240300.dbf"; a name without a dot
    // simply gets ".dbf" appended.
    const size_t dot = backup.rfind('.');
    return (dot == std::string::npos ? backup : backup.substr(0, dot)) + ".dbf";
}

}  // namespace

std::optional<RepricingLock> RepricingLock::acquire(const std::string& siteFolder, std::chrono::milliseconds wait,
                                                    const std::function<void()>& whileWaiting)
{
    auto lock = FileLock::acquire(paths::joinPath(siteFolder, kRepricingLockFile), wait, whileWaiting);
    if (!lock)
        return std::nullopt;
    return RepricingLock(std::move(*lock));
}

std::vector<std::string> repricingBackups(const std::string& siteFolder)
{
    const auto dat = datStore(siteFolder);
    if (!dat)
        return {};
    return Database(*dat).listTables("T*.bak");
}

std::vector<std::string> restoreRepricingBackups(const std::string& siteFolder, const RepricingLock&)
{
    std::vector<std::string> restored;
    if (const auto dat = datStore(siteFolder)) {
        // The list goes first: without it the backups are still found and put back by name.
        if (const auto list = paths::findCaseInsensitive(*dat, kRecalcInf))
            if (const FsResult removed = paths::removeFile(*list); !removed)
                throw FileError(removed.error);
        Database db(*dat);
        Transaction tx(db);
        for (const std::string& backup : db.listTables("T*.bak")) {
            const std::string table = monthTableOf(backup);
            // The monthly table is dropped so the backup can take its name by rename; both steps
            // run inside tx.
            db.dropTable(table);
            db.renameTable(backup, table);
            restored.push_back(table);
        }
        tx.commit();
    }
    // The work table lies in the site folder, not in DAT, and is emptied even when there is no DAT
    // store.
    Database site(siteFolder);
    if (site.tableExists(kWorkTable))
        site.emptyTable(kWorkTable);
    return restored;
}

AbandonedRepricing restoreAbandonedRepricing(const std::string& siteFolder)
{
    AbandonedRepricing result;
    // Listing first means a site without backups never touches the lock file.
    if (repricingBackups(siteFolder).empty())
        return result;
    // With the default wait of zero, the lock is tried once. If another program holds it, the site
    // is reported as running and nothing is restored.
    const auto lock = RepricingLock::acquire(siteFolder);
    if (!lock) {
        result.running = true;
        return result;
    }
    result.restored = restoreRepricingBackups(siteFolder, *lock);
    return result;
}

}  // namespace klv
