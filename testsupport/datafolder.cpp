/*
 * Lays out a test installation under one temporary folder and, on request, points the process's
 * program and configuration folders at it until the object is destroyed. Sites become sys.dbf rows
 * in the shared folder's database, with their collection folder derived from route and dir.
 */
#include "testsupport/datafolder.h"

#include "platform/fs/paths.h"
#include "platform/ini/inifile.h"
#include "platform/registry/registry.h"
#include "platform/store/database.h"

#include <filesystem>

namespace klv::testing {

DataFolder::DataFolder(bool makeShared)
    : bin(temp.sub("bin")), shared(temp.path() + "_data/"), collection(temp.sub("coll"))
{
    if (makeShared)
        std::filesystem::create_directories(shared);
}

DataFolder::~DataFolder()
{
    // Only what useAsProgram set is reset, so an object that never called it leaves the process's
    // folders as they were.
    if (usedAsProgram_) {
        paths::setProgramFolder(std::nullopt);
        registry::setConfigFolder(std::nullopt);
    }
}

void DataFolder::useAsProgram()
{
    paths::setProgramFolder(bin);
    registry::setConfigFolder(temp.sub("config"));
    usedAsProgram_ = true;
}

void DataFolder::ini(const std::string& section, const std::string& key, const std::string& value) const
{
    IniFile(bin + "Kalvora.ini").writeString(section, key, value);
}

std::string DataFolder::siteFolder(const std::string& dir) const
{
    std::filesystem::create_directories(shared + dir);
    return paths::withTrailingSlash(shared + dir);
}

std::string DataFolder::addSite(const SiteSetup& s, bool makeCollectionFolder) const
{
    // An empty route falls back to coll/; for example dir site1 then gives the folder
    // temp/coll/site1/.
    const std::string route = s.route.empty() ? collection : s.route;
    Database db(shared);
    // Every row gets Nod '01'.
    db.execute(R"(INSERT INTO "sys.dbf" (SysName, Dir, Nod, TIPUS, ONLINE, ROUTE, Sys_ID)
                  VALUES (:name, :dir, '01', :tipus, :online, :route, :id))",
               {{"name", s.name},
                {"dir", s.dir},
                {"tipus", s.tipus},
                {"online", s.online},
                {"route", route},
                {"id", s.sysId}});
    const std::string folder = paths::withTrailingSlash(route + s.dir);
    if (makeCollectionFolder)
        std::filesystem::create_directories(folder);
    return folder;
}

}  // namespace klv::testing
