/*
 * Builds the settings of one call. Kalvora.ini gives the switches and folders, and the shared
 * database gives the operator and site rows. From these the site folder and the collection folder
 * are made. Database and folder errors are shown, kept in folderError, and loading goes on with
 * what was read. SaveCalcSwitches writes the two check box states back to the same ini file.
 */
#include "calc/calcsettings.h"

#include "calc/calchelpers.h"
#include "calc/calclog.h"
#include "common/pathtext.h"
#include "platform/fs/collectionfolder.h"
#include "platform/fs/fswords.h"
#include "platform/fs/paths.h"
#include "platform/fs/sitefolders.h"
#include "platform/ini/inifile.h"
#include "platform/notify/notifier.h"
#include "platform/store/database.h"

#include <stdexcept>

namespace klv::calc {

namespace {

constexpr const char* kIniName = "Kalvora.ini";

std::string iniPath(const std::string& programFolder)
{
    // The ini file is found whatever the case of its name; when none exists, the plain name in the
    // program folder is used.
    if (auto found = paths::findCaseInsensitive(programFolder, kIniName))
        return *found;
    return paths::joinPath(programFolder, kIniName);
}

void readOperator(Database& db, OperatorRecord& op)
{
    Statement st = db.prepare("SELECT * FROM \"user.db\" LIMIT 1");
    // Only the first row is read; an empty table leaves the defaults.
    if (!st.next())
        return;
    op.name = st["name"].text();
    op.addr = st["addr"].text();
    op.addr2 = st["addr2"].text();
    op.afa = static_cast<int>(st["afa"].integer());
    op.oneSys = st["onesys"].boolean();
}

void readSite(Database& db, int sysId, SiteRecord& s)
{
    Statement st = db.prepare("SELECT * FROM \"sys.dbf\" WHERE Sys_ID = :id");
    st.bind("id", sysId);
    // found stays false when no row has this Sys_ID, and then LoadCalcSettings makes no collection
    // folder.
    if (!st.next())
        return;
    s.found = true;
    s.sysId = sysId;
    s.sysName = st["SysName"].text();
    s.dir = st["Dir"].text();
    s.route = st["route"].text();
    s.nod = st["nod"].text();
    s.defKorz = st["DefKorz"].text();
    s.tipus = st["Tipus"].text();
    s.online = st["Online"].text();
    s.defMelFizm = st["DefMelFizm"].text();
    s.defPinFizm = st["DefPinFizm"].text();
    s.defSzolg = static_cast<int>(st["DefSzolg"].integer());
    s.defCoMint = st["DefCoMint"].integer();
    s.defCoMaxt = st["DefCoMaxt"].integer();
    s.defCoLevon = st["DefCoLevon"].integer();
    s.defMelImpd = st["DefMelImpd"].real();
    s.defPinImpd = st["DefPinImpd"].real();
    s.defAccImpd = st["DefAccImpd"].real();
    s.v24 = st["V24"].real();
    s.defMelElof = st["DefMelElof"].real();
    s.defCoElof = st["DefCoElof"].real();
    s.defImpDij = st["DefImpDij"].real();
    s.pinFigyel = st["PinFigyel"].boolean();
    s.accFigyel = st["AccFigyel"].boolean();
    s.defCoMod = st["DefCoMod"].boolean();
    s.impMod = st["ImpMod"].boolean();
}

// The site folder under the shared folder; a folder name from the site row may not lead out of it.
std::string siteFolderOf(const CalcSettings& s)
{
    // A single-site operator keeps the site's data in the shared folder itself.
    if (s.op.oneSys)
        return s.dbFolder;
    const auto folder = siteFolderFor(s.dbFolder, s.site.dir);
    if (!folder)
        throw std::runtime_error(invalidSiteFolderText(Trim(s.site.dir)));
    return *folder;
}

}  // namespace

CalcSettings LoadCalcSettings(const std::string& programFolder, int sysId)
{
    CalcSettings s;
    s.programFolder = paths::withTrailingSlash(programFolder);
    IniFile ini(iniPath(s.programFolder));
    s.maxLogSize = ini.readInteger("MAIN", "MaxLogSize", 10000);
    s.monitor = ini.readBool("CALC", "Monitor", true);
    s.chkDups = ini.readBool("CALC", "ChkDups", false);
    // The default database folder is the program folder cut at its bin folder, with "_data" added.
    const std::string defaultDb = CutAtBinFolder(s.programFolder) + "_data";
    s.dbFolder = AddSlash(paths::toSlashes(ini.readString("MAIN", "Path2DB", defaultDb)));
    s.hivTip = ini.readInteger("MAIN", "HivTip", 0);
    s.language = ini.readInteger("MAIN", "Language", 0);
    s.cilMap = ini.readString("MAIN", "CILMap", "N") == "I";
    s.varkonda = ini.readString("MAIN", "Varkonda", "N") == "I";
    // The currency is stored with one leading blank: "Ft" gives " Ft".
    s.currency = " " + Trim(ini.readString("MAIN", "Currency", "Ft"));
    // siteFolder stays the database folder when the database or the site row cannot be read.
    s.siteFolder = s.dbFolder;

    try {
        Database db(s.dbFolder);
        readOperator(db, s.op);
        readSite(db, sysId, s.site);
        s.siteFolder = siteFolderOf(s);
    } catch (const std::exception& e) {
        s.folderError = e.what();
        showError(e.what());
    }
    if (s.site.found) {
        const CollectionFolder collection = collectionFolderOf(s.site.route, s.site.dir);
        s.collectionFolder = collection.folder;
        // A database or site folder error is kept over the collection folder's error.
        if (s.folderError.empty())
            s.folderError = collection.error;
    }
    // With no site row, online is empty and text collection is assumed.
    s.textCollection = s.site.online != "1";
    return s;
}

void SaveCalcSwitches(const CalcSettings& settings, bool monitor, bool chkDups)
{
    // Unchanged switches leave the ini file untouched.
    if (monitor == settings.monitor && chkDups == settings.chkDups)
        return;
    try {
        IniFile ini(iniPath(settings.programFolder));
        ini.writeBool("CALC", "Monitor", monitor);
        ini.writeBool("CALC", "ChkDups", chkDups);
    } catch (const std::exception& e) {
        // A failed write is only logged, and the caller's result is not affected.
        WriteCalcLog(settings.dbFolder, std::string("(CalcForm) ") + e.what());
    }
}

}  // namespace klv::calc
