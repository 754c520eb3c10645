// The settings that the main window carries for every window of the desktop program: folders,
// language, the current site, masks and switches, and the [MAIN] section of Kalvora.ini they come
// from. The main window holds them and hands them to the windows it opens.
#pragma once

#include <string>
#include <string_view>

namespace klv {

class IniFile;

inline constexpr const char* kIniFileName = "Kalvora.ini";
inline constexpr const char* kMainSection = "MAIN";

struct MainSettings {
    // Folders, each ending in "/".
    std::string ExeDir;          // program folder: Kalvora.ini, help pages
    std::string SharedDataPath;  // [MAIN] Path2db
    std::string SiteDataPath;    // current site folder (the shared one until a site is chosen)

    int LanguageIndex = 0;  // 0 Hungarian, 1 English, 2 Romanian
    std::string LoginName;  // [MAIN] RecentLogin, then the logged-in user
    std::string SapFile;    // folder of the cumulative list's ERP hand-over
    std::string CurrencyText = " Ft";
    std::string UgyfImpFile;  // customer-number file offered for import at activation
    bool PinMask = false;
    bool CilRemap = false;
    bool ProviderByCostCentre = false;
    bool AlcaGateway = false;
    int CallTypeMode = 0;  // 0..2
    int DetailLimitMode = 0;
    bool CallTrack = false;      // state of the background-pricing check box
    bool BackgroundCalc = true;  // pricing runs without its progress window
    int MFormHeight = 0;         // main window height
    int GraphDays = 30;          // days of the traffic graph

    // Operator data of the site folder and the shared folder's single-site switch.
    bool SingleSite = false;
    std::string OperatorName;
    int VatPercent = 0;
    int NumberMask = 0;
    int PrivateMask = 0;

    // The current site (its sys.dbf row).
    std::string CurSysName;
    int SysID = 0;
    std::string SysTipus;
    std::string SysOnline;
    std::string SysDefKorz;
    std::string SysPrk;
    int SysDefSzolg = 0;
    bool SysDefCoMod = false;
    int SysDefCoMint = 0;
    int SysDefCoMaxt = 0;
    int SysDefCoLevon = 0;
    double SysDefCoElof = 0;
};

// The window height used when Kalvora.ini has none: four tool button heights and 46/56 of one.
int defaultMainFormHeight(int toolButtonHeight);

// The default shared data folder of a program folder: its install root + "_data/".
std::string defaultSharedDataPath(std::string_view exeDir);

// Makes sure the file has a "[MAIN]" line: when no line is "[MAIN]" (in any case), one is put in
// front of the first line. A missing file is created holding that line alone. Throws FileError
// when the file cannot be read or written.
void ensureMainSection(const std::string& iniPath);

// Reads the [MAIN] keys into s (ExeDir must be set); s.SiteDataPath becomes s.SharedDataPath.
void readMainSettings(const IniFile& ini, MainSettings& s, int defaultHeight);
// Writes every [MAIN] key that the program keeps there. Throws FileError when the file cannot be
// written.
void writeMainSettings(IniFile& ini, const MainSettings& s, std::string_view runTimeCurrency);

}  // namespace klv
