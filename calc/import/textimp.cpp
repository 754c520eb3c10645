#include "calc/import/textimp.h"

#include "calc/calcform.h"
#include "calc/calchelpers.h"
#include "calc/calclog.h"
#include "calc/calcwords.h"
#include "calc/calltables.h"
#include "calc/import/heldwarnings.h"
#include "calc/import/importfiles.h"
#include "calc/import/roads.h"
#include "calc/import/worktablename.h"
#include "calc/repricingwait.h"
#include "common/textreplace.h"
#include "dbstru/klvdbstru.h"
#include "platform/fs/paths.h"
#include "platform/fs/sitelock.h"
#include "platform/notify/notifier.h"
#include "platform/store/database.h"
#include "repricing/repricingwait.h"

#include <memory>
#include <stdexcept>

namespace klv::calc {

namespace {

constexpr int64_t kFreeBytesGivenBack = int64_t{64} << 20;

// The pages a large import freed in a store (a large file's calls that waited in the work table,
// a filing rolled back) go back to the file system rather than stay in the store as free pages,
// once they are many and a good part of the file. Another program reading the store at the
// moment makes it wait for a later import; that is noted, never an error.
void giveBackFreePages(Database& db, const CalcSettings& s)
{
    const auto pragma = [&db](const char* sql) {
        Statement st = db.prepare(sql);
        return st.next() ? st.field(0).integer() : int64_t{0};
    };
    const int64_t pageSize = pragma("PRAGMA page_size");
    const int64_t freeBytes = pragma("PRAGMA freelist_count") * pageSize;
    if (freeBytes < kFreeBytesGivenBack || freeBytes * 4 < pragma("PRAGMA page_count") * pageSize)
        return;
    // In the program's language, as the lines of klvcalc.log around it.
    const auto told = [&](const char* key) {
        const std::string text = ReplaceAllStr(calcWords().text(key, s.language), "%1", db.file());
        return "(TextImp) " + ReplaceAllStr(text, "%2", std::to_string(freeBytes >> 20));
    };
    try {
        db.exec("VACUUM");
        WriteCalcLog(s.dbFolder, told("@cFreePagesBack"));
    } catch (const std::exception& e) {
        WriteCalcLog(s.dbFolder, ReplaceAllStr(told("@cFreePagesStay"), "%3", e.what()));
    }
}

// The import's private work table in the site folder, dropped again whatever happens.
class PrivateWorkTable {
public:
    // site: a connection to the site's store that outlives this object.
    PrivateWorkTable(const CalcSettings& s, Database& site, std::string table)
        : s_(s), site_(site), table_(std::move(table))
    {
        CHKDB_MUNKA(s_.siteFolder.c_str(), table_.c_str(), false);
        if (!site_.tableExists(table_))
            throw std::runtime_error(ReplaceAllStr(calcWords().text("@cNoWorkTable", s_.language), "%1", table_));
    }
    ~PrivateWorkTable()
    {
        try {
            site_.dropTable(table_);
            giveBackFreePages(site_, s_);
        } catch (const std::exception& e) {
            WriteCalcLog(s_.dbFolder, std::string("(TextImp) ") + e.what());
        }
    }
    PrivateWorkTable(const PrivateWorkTable&) = delete;
    PrivateWorkTable& operator=(const PrivateWorkTable&) = delete;

private:
    const CalcSettings& s_;
    Database& site_;
    std::string table_;
};

// The work tables of importers that died: each holds a whole file's rows, and nobody else would
// ever drop them. Called under the site's lock.
void dropStrayWorkTables(const CalcSettings& s, Database& site)
{
    try {
        for (const std::string& table : site.listTables("tmp_*")) {
            const auto pid = WorkTableProcess(table);
            if (!pid || processRuns(*pid))
                continue;
            site.dropTable(table);
            WriteCalcLog(s.dbFolder, "(TextImp) Dropped the work table of an import that ended: " + table);
        }
    } catch (const std::exception& e) {
        // The import itself does not depend on it: noted, and tried again at the next import.
        WriteCalcLog(s.dbFolder, std::string("(TextImp) ") + e.what());
    }
}

}  // namespace

int ImportByExchangeType(const CalcSettings& s, CalcProgress& progress, const TextImpRequest& request,
                         const std::string& workTable)
{
    progress.startImport();
    if (Trim(s.site.tipus).empty()) {
        showError(calcWords().text("@cWrongType", s.language));
        return 0;
    }
    // Declared outside the run: its warnings are shown also when the run ends by an error, once
    // the run's transactions have gone with it.
    HeldWarnings held;
    try {
        if (!s.folderError.empty()) {
            WriteCalcLog(s.dbFolder, "(TextImp) [" + s.site.sysName + "] " + s.folderError);
            throw std::runtime_error(s.folderError);
        }
        const auto lock = SiteLock::acquire(s.siteFolder, SiteLockKind::Import, request.lockWait,
                                            [&progress] { progress.processEvents(); });
        if (!lock) {
            // A re-pricing holds the site while it prices its calls: the same wait as beside its
            // months moved out.
            if (const SiteLockState repricing = repricingLockState(s.siteFolder); repricing.held) {
                tellRepricingWait(s, repricing, {});
                return 0;
            }
            const std::string text = "[" + s.site.sysName + "] " + calcWords().text("@cSiteBusy", s.language);
            WriteCalcLog(s.dbFolder, "(TextImp) " + text);
            showWarning(text);
            return 0;
        }
        // Held while the import runs: the import's other connections to the stores then open and
        // close without checkpointing each store's log and making it anew every time.
        const Database keptShared(s.dbFolder);
        Database site(s.siteFolder);
        dropStrayWorkTables(s, site);
        const PrivateWorkTable work(s, site, workTable);
        ImportRun run(s, progress, request, workTable);
        run.ctx().held = &held;
        run.pins.load(run.siteFolder());

        if (s.textCollection)
            TextRoad(run);
        else
            BufferRoad(run);

        // A failed pricing leaves the PIN lines it used for the next attempt.
        if (!run.pricingFailed())
            run.pins.save(run.siteFolder());
        run.work().commit();
        held.show();
        if (const std::string dat = datFolderOf(s.siteFolder);
            paths::fileExists(paths::joinPath(dat, kStoreFileName))) {
            Database store(dat);
            giveBackFreePages(store, s);
        }
        run.eventLog("[" + s.site.sysName + "] Kimenő:" + std::to_string(run.filedOutgoing())
                     + " Bejövő:" + std::to_string(run.filedIncoming()));
        return static_cast<int>(run.filedOutgoing() + run.filedIncoming());
    } catch (const RefusedInput& e) {
        const std::string text =
            "[" + s.site.sysName + "] " + FillArgs(calcWords().text("@cRefusedInput", s.language), {e.name, e.reason});
        WriteCalcLog(s.dbFolder, "(TextImp) " + text);
        held.show();
        showError(text);
        return 0;
    } catch (const std::exception& e) {
        held.show();
        showError(e.what());
        return 0;
    }
}

int TextImp(const TextImpRequest& request)
{
    const std::string workTable = PrivateWorkTableName();
    std::unique_ptr<CalcSettings> settings;
    int result = 0;
    try {
        settings = std::make_unique<CalcSettings>(LoadCalcSettings(request.programFolder, request.sysId));
        std::unique_ptr<TCalcForm> form;
        std::unique_ptr<CalcProgress> headless;
        CalcProgress* progress = nullptr;
        if (request.showForm && isGuiHost()) {
            form = std::make_unique<TCalcForm>(settings->monitor, settings->chkDups, false, settings->language);
            form->show();
            progress = form.get();
        } else {
            headless = std::make_unique<CalcProgress>(settings->monitor, settings->chkDups);
            progress = headless.get();
        }
        progress->processEvents();
        result = ImportByExchangeType(*settings, *progress, request, workTable);
        progress->processEvents();
        SaveCalcSwitches(*settings, progress->monitorOn(), progress->killDupOn());
        if (form)
            form->hide();
        progress->processEvents();
    } catch (const std::exception& e) {
        showError(e.what());
        result = 0;
    }
    return result;
}

}  // namespace klv::calc
