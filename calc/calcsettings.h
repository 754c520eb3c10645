#pragma once
// Settings of one Calcit or TextImp call: Kalvora.ini of the host's program folder, the operator
// row of user.db and the site row of sys.dbf. Read anew at the start of every call.

#include <string>

namespace klv::calc {

struct SiteRecord {
    bool found = false;
    int sysId = 0;
    std::string sysName, dir, route, nod, defKorz, tipus, online;
    std::string defMelFizm, defPinFizm;
    int defSzolg = 0;
    int64_t defCoMint = 0, defCoMaxt = 0, defCoLevon = 0;
    double defMelImpd = 0, defPinImpd = 0, defAccImpd = 0;
    double v24 = 0, defMelElof = 0, defCoElof = 0, defImpDij = 0;
    bool pinFigyel = false, accFigyel = false, defCoMod = false, impMod = false;
};

struct OperatorRecord {
    std::string name, addr, addr2;
    int afa = 0;
    bool oneSys = false;
};

struct CalcSettings {
    std::string programFolder;  // ends with "/"
    int maxLogSize = 10000;
    bool monitor = true;
    bool chkDups = false;
    std::string dbFolder;  // shared data folder, ends with "/"
    int hivTip = 0;
    int language = 0;
    bool cilMap = false;
    bool varkonda = false;
    std::string currency = " Ft";
    OperatorRecord op;
    SiteRecord site;
    std::string siteFolder;        // ends with "/"
    std::string collectionFolder;  // route + site folder name; empty when it cannot be made
    bool textCollection = true;    // raw text files, not buffer read-outs
    // Why the site or collection folder could not be made from the site row (a folder name
    // leading out of its parent, a collection root that is no absolute folder); empty when fine.
    std::string folderError;
};

// Reads the settings. Errors of user.db and sys.dbf are shown to the user and the call goes on
// with what was read.
CalcSettings LoadCalcSettings(const std::string& programFolder, int sysId);

// Writes the check box states back to Kalvora.ini [CALC] when they differ from what was read.
void SaveCalcSwitches(const CalcSettings& settings, bool monitor, bool chkDups);

}  // namespace klv::calc
