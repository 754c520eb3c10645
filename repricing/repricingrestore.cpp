/*
 * Puts a re-pricing's backups back in place of their monthly tables, and finds re-pricings whose
 * program died. restore serves both restoreRepricingBackups overloads. It empties the work table,
 * removes Recalc.inf, then swaps each chosen backup for its month in one transaction.
 * restoreDeadRepricing runs that under the site's re-pricing lock, and restoreDeadRepricings runs
 * it over many sites. restoreDeadRepricingsTold reports each outcome through the event log and a
 * teller.
 */
#include "repricing/repricingrestore.h"

#include "platform/fs/paths.h"
#include "platform/fs/sitelock.h"
#include "platform/log/eventlog.h"
#include "platform/store/database.h"
#include "platform/tableio/tableimport.h"
#include "platform/words/wordtable.h"
#include "repricing/recalcinf.h"

#include <set>

namespace klv {

namespace {

const WordTable& restoreWords()
{
    // One key with its text in each language, in the order Hungarian, English, Romanian.
    static const WordTable words{
        {"@cRepricingUndone", "Egy félbeszakadt újraszámlázás visszavonva, a havi hívástáblák olyanok, mint előtte: ",
         "A re-pricing that broke off was undone; its monthly tables are as before it: ",
         "O recalculare întreruptă a fost anulată; tabelele lunare sunt ca înainte de ea: "},
    };
    return words;
}

std::optional<std::string> datStore(const std::string& siteFolder)
{
    const auto dat = paths::resolveCaseInsensitive(siteFolder, "DAT");
    // A DAT folder counts only when its store file exists; otherwise there is nothing to list or
    // restore.
    if (!dat || !paths::fileExists(paths::joinPath(*dat, kStoreFileName)))
        return std::nullopt;
    return paths::withTrailingSlash(*dat);
}

std::vector<std::string> restore(const std::string& siteFolder, const std::vector<std::string>* only)
{
    {
        // The site store goes out of scope before DAT's is opened. If emptying fails here, for
        // example because another program keeps the store busy, the exception leaves every month
        // and backup as it was.
        Database site(siteFolder);
        if (site.tableExists(kRepricingWorkTable))
            site.emptyTable(kRepricingWorkTable);
    }
    const auto dat = datStore(siteFolder);
    if (!dat)
        return {};
    // The list goes before the tables: without it the backups are still found by name.
    if (const auto list = paths::findCaseInsensitive(*dat, kRecalcInf))
        if (const FsResult removed = paths::removeFile(*list); !removed)
            throw FileError(removed.error);
    Database db(*dat);
    std::vector<std::string> backups;
    // With a list, months without a backup are passed over. Without one, every T*.bak of DAT
    // counts, whoever made it.
    if (only) {
        for (const std::string& table : *only)
            if (db.tableExists(backupTableName(table)))
                backups.push_back(backupTableName(table));
    } else {
        backups = db.listTables(kRepricingBackups);
    }
    std::vector<std::string> restored;
    // Each month is dropped and its backup renamed in one transaction, so "TO240300.bak" becomes
    // "TO240300.dbf". A failure part way leaves every backup for the next restore.
    Transaction tx(db);
    for (const std::string& backup : backups) {
        const std::string table = monthTableOfBackup(backup);
        db.dropTable(table);
        db.renameTable(backup, table);
        restored.push_back(table);
    }
    tx.commit();
    return restored;
}

}  // namespace

std::vector<std::string> repricingBackups(const std::string& siteFolder)
{
    const auto dat = datStore(siteFolder);
    if (!dat)
        return {};
    return Database(*dat).listTables(kRepricingBackups);
}

std::vector<std::string> restoreRepricingBackups(const std::string& siteFolder) { return restore(siteFolder, nullptr); }

std::vector<std::string> restoreRepricingBackups(const std::string& siteFolder,
                                                 const std::vector<std::string>& monthTables)
{
    return restore(siteFolder, &monthTables);
}

DeadRepricing restoreDeadRepricing(const std::string& siteFolder, const std::function<void()>& beforeRestore)
{
    DeadRepricing result;
    // The first check runs without the lock, so a site with no backups is never locked. The second
    // runs under it, as another program may have restored them in between.
    if (repricingBackups(siteFolder).empty())
        return result;
    const auto lock = SiteLock::acquire(siteFolder, SiteLockKind::Repricing);
    // The lock is held elsewhere: the backups belong to a live re-pricing and stay.
    if (!lock) {
        result.running = true;
        return result;
    }
    // Put back meanwhile by another program: nothing is left to do.
    if (repricingBackups(siteFolder).empty())
        return result;
    if (beforeRestore)
        beforeRestore();
    result.restored = restoreRepricingBackups(siteFolder);
    return result;
}

std::vector<SiteRestore> restoreDeadRepricings(const std::vector<RepricedSite>& sites)
{
    std::vector<SiteRestore> out;
    std::set<std::string> seen;
    for (const RepricedSite& site : sites) {
        // Folders are compared with a trailing slash, so "x" and "x/" are one site, and the first
        // name given wins.
        if (!seen.insert(paths::withTrailingSlash(site.folder)).second)
            continue;
        SiteRestore r{site, {}, {}};
        try {
            r.outcome = restoreDeadRepricing(site.folder);
        } catch (const std::exception& e) {
            r.error = e.what();
        }
        // Sites with nothing restored, including those whose re-pricing is running, are left out.
        if (!r.outcome.restored.empty() || !r.error.empty())
            out.push_back(std::move(r));
    }
    return out;
}

void restoreDeadRepricingsTold(const std::vector<RepricedSite>& sites, const std::string& sharedDataPath,
                               const std::string& user, int language, const RestoreTeller& tell)
{
    EventLog events(sharedDataPath);
    for (const SiteRestore& r : restoreDeadRepricings(sites)) {
        if (!r.error.empty()) {
            // Failures are told with the site name but are not written to the event log.
            tell("[" + r.site.name + "] " + r.error, true);
            continue;
        }
        const std::string text = repricingUndoneText(r.site.name, r.outcome.restored, language);
        events.write(user, text);
        tell(text, false);
    }
}

std::string repricingUndoneText(const std::string& siteName, const std::vector<std::string>& monthTables, int language)
{
    std::string tables;
    for (const std::string& t : monthTables)
        tables += (tables.empty() ? "" : ", ") + t;
    return "[" + siteName + "] " + restoreWords().text("@cRepricingUndone", language) + tables;
}

}  // namespace klv
