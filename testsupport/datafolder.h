// An installation of the system in a temporary folder, as the tests of every program set it up:
// the program folder bin/ with its Kalvora.ini, the shared data folder _data/ and a collection
// root coll/; sites go into sys.dbf of the shared data folder (made by the table checks
// beforehand) with their folders.
#pragma once

#include "testsupport/tempfolder.h"

#include <string>

namespace klv::testing {

// One row of sys.dbf: a site with its folder, exchange type and collection folder.
struct SiteSetup {
    int sysId = 1;
    std::string name = "Központ";
    std::string dir = "site1";
    std::string tipus = "TESTPBX";
    std::string online = "0";
    std::string route;  // the collection root; empty: the installation's coll/
};

class DataFolder {
public:
    // makeShared: the shared data folder exists at once (a first start makes it otherwise).
    explicit DataFolder(bool makeShared = true);
    // Puts back the program folder and the registry folder when useAsProgram set them.
    ~DataFolder();
    DataFolder(const DataFolder&) = delete;
    DataFolder& operator=(const DataFolder&) = delete;

    // Makes bin/ the program folder of this process and gives the registry stand-in a folder of
    // its own, until this object goes.
    void useAsProgram();

    // Writes a key of bin/Kalvora.ini.
    void ini(const std::string& section, const std::string& key, const std::string& value) const;
    // A site folder under the shared data folder (made when missing), ending in "/".
    std::string siteFolder(const std::string& dir = "site1") const;
    // Adds the site's sys.dbf row and returns its collection folder (route + dir), which is made
    // unless told otherwise.
    std::string addSite(const SiteSetup& site, bool makeCollectionFolder = true) const;

    TempFolder temp;
    std::string bin;         // the program folder, ending in "/"
    std::string shared;      // the shared data folder, ending in "/"
    std::string collection;  // the collection root, ending in "/"

private:
    bool usedAsProgram_ = false;
};

}  // namespace klv::testing
