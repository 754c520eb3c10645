/*
 * Brings a site folder and the shared folder into shape in a fixed order: the site's subfolders,
 * the listed table checks, the operator record, the exchange layouts, the menu table, the
 * city-code table, the call-table conversions and the mobile tables. Table checks go through
 * TableChecks::run, using TableCheckCall values made by call(). The other steps open a Database on
 * the folder they touch. checkOperator copies the operator record into MainSettings so that the
 * caller sees it.
 */
#include "main/core/sites/sitetables.h"

#include "dbstru/layouts.h"
#include "dbstru/mobiletables.h"
#include "main/core/settings/mainsettings.h"
#include "main/core/users/menurights.h"
#include "platform/fs/paths.h"
#include "platform/notify/notifier.h"
#include "platform/store/database.h"

#include <cstdio>

namespace klv {

namespace {

// Only packs its arguments; texts, flag and number default to empty, so each check names just what
// it needs, e.g. CHKDB_CSOPORT carries the site name and the default package.
TableCheckCall call(std::string name, std::string path, std::vector<std::string> texts = {},
                    std::optional<bool> flag = {}, std::optional<int32_t> number = {})
{
    return TableCheckCall{std::move(name), std::move(path), std::move(texts), flag, number};
}

void ensureFolders(const std::string& S)
{
    for (const char* sub : kSiteSubFolders) {
        // When resolveCaseInsensitive finds a match, that folder is used; otherwise S is joined
        // with the exact name. The first folder that cannot be made stops the loop with FileError.
        const std::string folder = paths::resolveCaseInsensitive(S, sub).value_or(paths::joinPath(S, sub));
        if (const FsResult made = paths::ensureFolder(folder); !made)
            throw FileError(made.error);
    }
}

void checkOperator(MainSettings& s, const SiteTableTexts& texts)
{
    Database db(s.SiteDataPath);
    auto op = readOperator(db);
    // An existing table with no readable row is left as it is; only a missing table leads to the
    // question and its creation.
    if (!op) {
        if (!db.tableExists(kOperatorTable)) {
            const std::string suggestion = registeredOrganization();
            // A cancelled question keeps the suggested name.
            const std::string name = askText("Kalvora", texts.operatorPrompt, suggestion).value_or(suggestion);
            createOperatorTable(db, name);
        }
        // Reads again so that a newly created row is used; an empty OperatorRecord keeps op set if
        // that read still finds nothing.
        op = readOperator(db).value_or(OperatorRecord{});
    }
    s.OperatorName = op->Name;
    s.VatPercent = op->Afa;
    s.NumberMask = op->Mask;
    s.PrivateMask = op->MaskM;
}

void checkCityCodes(TableChecks& checks, const std::string& C, bool firstActivation)
{
    Database db(C);
    if (!db.tableExists("kodnvar.db")) {
        db.exec(layouts::createTableSql("kodnvar.db", layouts::kKodnvar, layouts::kKodnvarKey));
        db.createIndex("kodnvar.db", "Varos", {"Varos"});
        // A table made just now already has its index, so the rebuild below is skipped.
        return;
    }
    if (!firstActivation)
        return;
    // A rebuild of the indexes that may fail without harm: the next check creates what is missing.
    try {
        checks.deleteIndexes(C, "kodnvar.db");
        db.createIndex("kodnvar.db", "Varos", {"Varos"});
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kodnvar.db: %s\n", e.what());
    }
}

void createMobileTables(const std::string& S)
{
    Database db(S);
    layouts::ensureMobileTables(db);
}

}  // namespace

std::vector<TableCheckCall> siteTableChecks(const std::string& S, const std::string& C, const std::string& sysName,
                                            const std::string& sysPrk, int sysDefSzolg)
{
    return {
        call("CHKDB_MUNKA", S, {"munka.dbf"}, false),
        call("CHKDB_GYUJTOK", S, {"gyujto.dbf"}, false),
        call("CHKDB_GYUJTOK", S, {"gyujti.dbf"}, false),
        call("CHKDB_FILTER", C),
        call("CHKDB_FILTNOD", C),
        call("CHKDB_VIEW", C),
        call("CHKDB_INFO", S, {"gyujto.db"}),
        call("CHKDB_INFO", S, {"gyujti.db"}),
        call("CHKDB_GONGY", S, {"gongy.dbf"}, false),
        call("CHKDB_KKRT", S),
        call("CHKDB_BATMAINDB", C),
        call("CHKDB_BATUNITDB", C),
        call("CHKDB_BATMAILDB", C),
        call("CHKDB_BATNODSDB", C),
        call("CHKDB_BATFILEDB", C),
        call("CHKDB_HOTEL", S),
        call("CHKDB_DISCNT", S),
        call("CHKDB_MELLEK", S),
        call("CHKDB_CSOPORT", S, {sysName}, {}, sysDefSzolg),
        call("CHKDB_COGRP", S, {sysName, sysPrk}, {}, sysDefSzolg),
        call("CHKDB_ACCOUNT", S),
        call("CHKDB_PIN", S),
        call("CHKDB_PABX", S),
        call("CHKDB_SZOLGDB", C),
        call("CHKDB_KODOKDB", C),
        call("CHKDB_HELYNEVDB", C),
        call("CHKDB_CSOMDB", C),
        call("CHKDB_IMPTAB", C),
        call("CHKDB_UGYFEL", S),
        call("CHKDB_TELSZCSOP", S),
        call("CHKDB_PPPDSCR", C),
        call("CHKDB_DIJCSOP", C),
        call("CHKDB_ZONEV", C),
    };
}

void checkSiteTables(TableChecks& checks, MainSettings& s, bool firstActivation, const SiteTableTexts& texts)
{
    const std::string& S = s.SiteDataPath;
    const std::string& C = s.SharedDataPath;
    ensureFolders(S);
    for (const TableCheckCall& check : siteTableChecks(S, C, s.CurSysName, s.SysPrk, s.SysDefSzolg))
        checks.run(check);
    checkOperator(s, texts);
    checks.run(call("CHKDB_KOZP", C));
    {
        Database shared(C);
        // menu.db is only created when it is missing; it is never checked or rebuilt here.
        if (!shared.tableExists(kMenuTable))
            createMenuTable(shared);
    }
    checkCityCodes(checks, C, firstActivation);
    checks.run(call("CHKDB_DATCONV", S));
    checks.run(call("CHKDB_LSTCONV", S));
    createMobileTables(S);
}

}  // namespace klv
