/*
 * Builds the first-run site record, overriding a few struct defaults, and converts payment modes
 * between combo index and stored letter.
 */
#include "main/core/sites/siterecord.h"

namespace klv {

SysRecord firstRunSite(const std::string& name, const std::string& sharedDataPath)
{
    SysRecord r;
    r.SysName = name;
    r.Nod = "00";
    r.TIPUS = "A4200";
    r.ONLINE = "0";
    r.ComSpeed = "19200";
    r.DefKorz = "1";
    r.ROUTE = sharedDataPath;
    r.Sys_ID = 0;
    return r;
}

std::string PayModeLetter(int index)
{
    switch (index) {
    case 1:
        return "A";
    case 2:
        return "C";
    // Index 0 and any unknown index fall back to "K", just as an unknown letter gives index 0.
    default:
        return "K";
    }
}

int PayModeIndex(const std::string& letter)
{
    if (letter == "A")
        return 1;
    if (letter == "C")
        return 2;
    return 0;
}

}  // namespace klv
