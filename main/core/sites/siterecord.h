// One site record of SYS.DBF (shared data folder): an exchange with its folder, collection
// settings and the defaults given to units that the pricing registers on its own.
#pragma once

#include <string>

namespace klv {

inline constexpr const char* kSysTable = "SYS.DBF";

struct SysRecord {
    std::string SysName;
    std::string Dir;  // site folder name under the shared data folder
    std::string Nod;
    std::string Telszam;
    std::string Tel2;
    std::string TIPUS;   // exchange type (KOZPONT.DB Kozpont)
    std::string ONLINE;  // collection kind "0".."4"
    std::string PRK;
    std::string CITY;  // place (a number as text; empty when not set)
    double DefMelImpd = 1;
    std::string DefMelFizm = "K";
    double DefPinImpd = 1;
    std::string DefPinFizm = "K";
    double DefAccImpd = 1;
    std::string DefAccFizm = "K";
    int DefCoMint = 30;
    int DefCoMaxt = 359999;
    bool DefCoMod = false;
    std::string ROUTE;
    bool Pinfigyel = false;
    bool AccFigyel = false;
    double DefImpDij = 12;
    int ExtWatch = 30;
    bool ImpMod = false;
    double V24 = 1;
    std::string ComPort = "1";
    std::string ComSpeed = "9600";
    bool Manualis = false;
    std::string DefKorz;
    int DLIDO = 0;
    int DLNAP = 0;
    int DLOLD = 0;
    double DefCOElof = 0;
    double DefMelElof = 0;
    int DefCoLevon = 0;
    int DefSzolg = 0;
    int Sys_ID = 0;
};

// The record appended to an empty SYS.DBF at the first start of an installation.
SysRecord firstRunSite(const std::string& name, const std::string& sharedDataPath);

// Payment mode combo index <-> stored letter: 0 "K" cash, 1 "A" transfer, 2 "C" cheque.
std::string PayModeLetter(int index);
int PayModeIndex(const std::string& letter);

}  // namespace klv
