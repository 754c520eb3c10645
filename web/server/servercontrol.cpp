#include "web/server/servercontrol.h"

#include "dbstru/klvdbstru.h"
#include "platform/fs/filelock.h"
#include "platform/fs/paths.h"
#include "platform/fs/stagingfolder.h"
#include "platform/log/eventlog.h"
#include "platform/store/database.h"
#include "platform/words/language.h"
#include "repricing/repricingrestore.h"
#include "web/core/formfields.h"
#include "web/core/queryrunner.h"
#include "web/core/sites.h"
#include "web/core/weblog.h"
#include "web/core/webtables.h"
#include "web/server/openfiles.h"
#include "web/server/processmemory.h"

#include <algorithm>
#include <filesystem>

namespace klv::web {

ServerControl::ServerControl(WebLog& log, ListenerLimits limits) : log_(log), limits_(limits) {}

ServerControl::~ServerControl() { stop(); }

bool ServerControl::startUp(const WebSettings& settings)
{
    if (!paths::folderExists(settings.DataPath)) {
        log_.log("A(z) " + settings.DataPath + " adatbázis mappa nem létezik.");
        return false;
    }
    const WebTablesCheck check = CheckWebTables(settings.DataPath);
    if (!check.ok) {
        log_.log("Falális hiba! Nem sikerült létrehozni a rendszer táblákat\r\na(z) " + settings.DataPath
                 + " nevű mappában.");
        log_.log(check.error);
        return false;
    }
    singleSite_ = check.singleSite;
    restoreDeadRepricings(settings.DataPath);
    return start(settings);
}

void ServerControl::restoreDeadRepricings(const std::string& dataPath)
{
    // The queries read the monthly call tables: a re-pricing whose program died left some of
    // them short of the calls it had moved out.
    std::vector<RepricedSite> sites;
    try {
        Database data(dataPath);
        for (const SiteRow& row : readSites(data, SiteOrder::ById)) {
            try {
                sites.push_back({row.name, singleSite_ ? dataPath : GetSystemDataDir(dataPath, data, row.sysId)});
            } catch (const std::exception& e) {
                log_.log("[" + row.name + "] " + e.what());
            }
        }
    } catch (const std::exception& e) {
        log_.log(e.what());
        return;
    }
    restoreDeadRepricingsTold(sites, dataPath, "klvnet", kHungarian,
                              [this](const std::string& line, bool) { log_.log(line); });
    // The rules of the tables, made again where an outside tool dropped them; the rows they name
    // go to the event log.
    setProgramEventLog(dataPath, "klvnet");
    CHKDB_RULES(dataPath.c_str());
    for (const RepricedSite& site : sites)
        if (site.folder != dataPath)
            CHKDB_RULES(site.folder.c_str());
    // A collection killed mid-way left its staging folder: the room goes back.
    for (const RepricedSite& site : sites)
        for (const std::string& error : removeAbandonedStagings(site.folder).errors)
            log_.log("[" + site.name + "] " + error);
}

bool ServerControl::start(const WebSettings& settings)
{
    if (listening())
        return true;
    lastAddress_ = settings.ServIP;
    lastPort_ = settings.Port;
    const auto refuse = [&](const std::string& why) {
        log_.log("**** Unable to start server ****");
        log_.log("**** " + why + " ****");
        return false;
    };
    // The document root is open to every browser: it must not reach the tables.
    if (foldersOverlap(settings.DocDir, settings.DataPath))
        return refuse("A dokumentum mappa és az adatbázis mappa nem lehet egymásban: " + settings.DocDir + ", "
                      + settings.DataPath);
    if (const FsResult made = paths::ensureFolder(paths::joinPath(settings.DocDir, "tmp")); !made)
        return refuse(made.error);
    const auto port = wholeNumber(settings.Port);
    if (!port || *port < 0 || *port > 65535)
        return refuse("Érvénytelen port: " + settings.Port);
    // Work folders of sessions of an earlier run are of no use any more; those of another copy of
    // the server on this data folder (it holds their lock) are its running queries'.
    workLock_.reset();
    try {
        if (auto lock = FileLock::acquire(paths::joinPath(settings.DataPath, "_wwwtmp.lck")))
            workLock_.emplace(std::move(*lock));
        else
            log_.log("A munkamappákat (_wwwtmp) a szerver egy másik példánya használja, megmaradnak");
    } catch (const std::exception& e) {
        log_.log(e.what());
        log_.log("A munkamappák (_wwwtmp) zárolás nélkül nem törölhetők, megmaradnak");
    }
    if (workLock_) {
        std::error_code ec;
        std::filesystem::remove_all(paths::joinPath(settings.DataPath, "_wwwtmp"), ec);
    }

    WebConfig config;
    config.dataPath = settings.DataPath;
    config.docDir = settings.DocDir;
    config.templateDir = settings.TemplateDir;
    config.defaultDoc = settings.DefaultDocLogin;
    config.timeOut = clampTimeOut(settings.TimeOut);
    config.displayHeader = settings.DisplayHeader;
    config.singleSite = singleSite_;
    core_ = std::make_unique<WebCore>(config, log_);
    // The bound on memory is the process's: what it holds already and its query workers come off.
    const ListenerLimits limits = fitToMemory(limits_, residentBytes(), queriesAtOnce(config.workers));
    auto listener =
        std::make_unique<HttpListener>([core = core_.get()](const WebRequest& r) { return core->handle(r); }, limits);
    listener->setRefusalLog([this](std::string_view peer, int status, std::string_view why, std::string_view request) {
        log_.logRefusal(peer, status, why, request);
    });
    std::string error;
    int code = 0;
    if (!listener->start(settings.ServIP, *port, error, code)) {
        core_.reset();
        workLock_.reset();
        log_.log("**** Unable to start server ****");
        if (code == EADDRINUSE)
            log_.log("**** Port " + settings.Port + " already used by another application ****");
        else
            log_.log("**** " + error + " ****");
        return false;
    }
    listener_ = std::move(listener);
    // The store connections kept between pages hold open files (the store, its write-ahead log and
    // index) beside those the listener counts and those kept for the program: as many as the limit
    // on open files leaves over, at least one, at most one an answer built at once.
    const long spare = openFilesLimit() - openFilesNow() - listener_->limits().maxFiles - kReservedFiles;
    core_->stores().setMostIdle(
        static_cast<size_t>(std::clamp<long>(spare / 3, 1, std::max(1, listener_->limits().threads))));
    log_.log("Server is waiting for connections on port " + std::to_string(listener_->port()));
    if (listener_->limits().maxConnections < limits_.maxConnections)
        log_.log("Open files allowed: " + std::to_string(openFilesLimit()) + ", so at most "
                 + std::to_string(listener_->limits().maxConnections) + " connections at once");
    return true;
}

void ServerControl::stop()
{
    if (!listener_)
        return;
    listener_->stop();
    listener_.reset();
    core_->queries().stop();
    core_.reset();
    workLock_.reset();
    log_.log("Server stopped");
}

int ServerControl::port() const { return listener_ ? listener_->port() : 0; }

int ServerControl::openConnections() const { return listener_ ? listener_->openConnections() : 0; }

int ServerControl::runningQueries() const { return core_ ? core_->queries().running() : 0; }

}  // namespace klv::web
