#include "calc/import/textimp.h"

#include "calc/calcform.h"
#include "calc/calchelpers.h"
#include "calc/calclog.h"
#include "calc/calcwords.h"
#include "calc/import/roads.h"
#include "calc/import/worktablename.h"
#include "dbstru/klvdbstru.h"
#include "platform/notify/notifier.h"
#include "platform/store/database.h"

#include <memory>
#include <stdexcept>

namespace klv::calc {

namespace {

void createWorkTable(const CalcSettings& s, const std::string& table)
{
    CHKDB_MUNKA(s.siteFolder.c_str(), table.c_str(), false);
    Database site(s.siteFolder);
    if (!site.tableExists(table))
        throw std::runtime_error("The work table could not be created: " + table);
}

void dropWorkTable(const CalcSettings& s, const std::string& table)
{
    try {
        Database site(s.siteFolder);
        site.dropTable(table);
    } catch (const std::exception& e) {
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
    try {
        if (!s.folderError.empty())
            throw std::runtime_error(s.folderError);
        createWorkTable(s, workTable);
        ImportRun run(s, progress, request, workTable);
        run.pins.load(s.siteFolder);

        if (s.textCollection)
            TextRoad(run);
        else
            BufferRoad(run);

        // A failed pricing leaves the PIN lines it used for the next attempt.
        if (!run.pricingFailed())
            run.pins.save(s.siteFolder);
        run.work().commit();
        run.eventLog("[" + s.site.sysName + "] Kimenő:" + std::to_string(run.filedOutgoing())
                     + " Bejövő:" + std::to_string(run.filedIncoming()));
        return static_cast<int>(run.filedOutgoing() + run.filedIncoming());
    } catch (const std::exception& e) {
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
    if (settings && settings->site.found && settings->folderError.empty())
        dropWorkTable(*settings, workTable);
    return result;
}

}  // namespace klv::calc
