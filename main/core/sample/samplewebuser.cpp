/*
 * Adds the sample's web user and points the web server at the sample's address and port.
 * addSampleWebUser writes the user, its rights, its unit grants and its node in one transaction of
 * the shared folder, reading the units from the site folder's tables. setSampleWebServer returns
 * the page address as the options read back after any change.
 */
#include "main/core/sample/samplewebuser.h"

#include "main/core/sample/samplecalendar.h"
#include "main/core/sites/siterecord.h"
#include "platform/ini/inifile.h"
#include "platform/store/database.h"
#include "web/core/pages.h"
#include "web/core/prefs.h"
#include "web/core/rights.h"
#include "web/core/sites.h"
#include "web/core/websettings.h"
#include "web/core/webtables.h"
#include "web/core/webusers.h"

#include <vector>

namespace klv {

void addSampleWebUser(const std::string& sharedFolder, const SysRecord& site, const std::string& siteFolder,
                      const SampleCalendar& calendar)
{
    // The web server's tables must exist before the user is added, so their check comes first and
    // a failure is thrown as DbError naming the folder.
    const web::WebTablesCheck tables = web::CheckWebTables(sharedFolder);
    if (!tables.ok)
        throw DbError("The web server's tables cannot be made in " + sharedFolder + ": " + tables.error);

    web::UserPrefs prefs = web::defaultPrefs();
    prefs.lastStart = calendar.firstDay();
    prefs.lastEnd = calendar.lastDay();
    prefs.minValue = 0;  // every call, also those that cost nothing

    Database data(sharedFolder);
    Database units(siteFolder);
    Transaction t(data);
    const int user = web::addUser(data, kSampleWebName, kSampleWebLogin, kSampleWebPassword, prefs);
    web::saveRightBits(data, user,
                       web::kRightDetails | web::kRightOutgoing | web::kRightIncoming | web::kRightExtensions
                           | web::kRightPins | web::kRightDepartments | web::kRightAccounts | web::kRightTrunkGroups);
    // Walks every unit kind from kUnitExtension to kUnitTrunkGroup as consecutive numbers. Each
    // unit is granted, but only the extensions are saved as the user's selection.
    for (int kind = web::kUnitExtension; kind <= web::kUnitTrunkGroup; ++kind) {
        std::vector<std::string> codes;
        for (const web::UnitEntry& unit : web::siteUnits(units, kind)) {
            web::grantUnit(data, user, kind, unit.code, site.Sys_ID);
            codes.push_back(unit.code);
        }
        if (kind == web::kUnitExtension)
            web::SaveUnitSelection(data, user, kind, codes);
    }
    web::setUserNodes(data, user, {web::nodeNumber(site.Nod)});
    t.commit();
}

std::string setSampleWebServer(const std::string& exeDir)
{
    IniFile options(web::optionsFilePath(exeDir));
    // The sample values go in only when both entries are empty. If either is set, the options stay
    // as they are.
    if (options.readString("Config", "ServIP").empty() && options.readString("Config", "Port").empty()) {
        options.writeString("Config", "ServIP", kSampleWebAddress);
        options.writeString("Config", "Port", kSampleWebPort);
    }
    const web::WebSettings web = web::readWebSettings(options, web::webBaseFolder(exeDir));
    const std::string host = web.ServIP == "0.0.0.0" ? kSampleWebAddress : web.ServIP;
    return "http://" + host + (web.Port == "80" ? "" : ":" + web.Port) + "/";
}

}  // namespace klv
