#include "main/core/settings/mainsettings.h"

#include "common/pathtext.h"
#include "platform/fs/filecontent.h"
#include "platform/ini/inifile.h"

#include <algorithm>

namespace klv {

namespace {

bool equalsNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

std::string_view stripLineEnd(std::string_view line)
{
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
        line.remove_suffix(1);
    return line;
}

const char* yesNo(bool on) { return on ? "I" : "N"; }

}  // namespace

int defaultMainFormHeight(int toolButtonHeight) { return toolButtonHeight * 4 + toolButtonHeight * 46 / 56; }

std::string defaultSharedDataPath(std::string_view exeDir)
{
    std::string root = CutAtBinFolder(exeDir);
    AddTrailingBackslash(root);
    return root + "_data/";
}

void ensureMainSection(const std::string& iniPath)
{
    const FileRead file = readFileBytes(iniPath);
    if (!file.result)
        throw FileError(file.result.error);
    std::string_view rest = file.bytes;
    if (rest.substr(0, 3) == "\xEF\xBB\xBF")
        rest.remove_prefix(3);
    std::string_view scan = rest;
    while (!scan.empty()) {
        const size_t nl = scan.find('\n');
        const std::string_view line = scan.substr(0, nl);
        if (equalsNoCase(stripLineEnd(line), "[MAIN]"))
            return;
        if (nl == std::string_view::npos)
            break;
        scan.remove_prefix(nl + 1);
    }
    // Keep the file's own line ends for the new line.
    const std::string eol = file.bytes.find("\r\n") != std::string::npos ? "\r\n" : "\n";
    std::string out = file.bytes.substr(0, file.bytes.size() - rest.size());
    out += "[MAIN]" + eol;
    out += rest;
    if (const FsResult written = writeFileAtomic(iniPath, out); !written)
        throw FileError(written.error);
}

void readMainSettings(const IniFile& ini, MainSettings& s, int defaultHeight)
{
    const char* M = kMainSection;
    s.MFormHeight = ini.readInteger(M, "MFormHeight", defaultHeight);
    s.LanguageIndex = std::clamp(ini.readInteger(M, "Language", 0), 0, 2);
    s.SharedDataPath = ini.readString(M, "Path2db", defaultSharedDataPath(s.ExeDir));
    // Every folder of the program is built by appending to this one.
    AddTrailingBackslash(s.SharedDataPath);
    s.PinMask = ini.readString(M, "PinMaszk", "NoPinMask") != "NoPinMask";
    s.CilRemap = ini.readString(M, "CILMap", "N") == "I";
    s.CallTypeMode = ini.readInteger(M, "HivTip", 0);
    if (s.CallTypeMode < 0 || s.CallTypeMode > 2)
        s.CallTypeMode = 0;
    s.ProviderByCostCentre = ini.readString(M, "Varkonda", "N") == "I";
    s.DetailLimitMode = ini.readInteger(M, "ReszletMod", 0);
    s.SapFile = ini.readString(M, "SAPFile", s.ExeDir);
    s.AlcaGateway = ini.readString(M, "AlcaGateWay", "N") == "I";
    s.LoginName = ini.readString(M, "RecentLogin", "");
    // The file keeps no blanks around a value, so the blank in front of the currency is ours.
    const std::string currency = ini.readString(M, "Currency", "Ft");
    s.CurrencyText = currency.empty() ? std::string() : " " + currency;
    s.CallTrack = ini.readBool(M, "CallTrack", false);
    s.UgyfImpFile = ini.readString(M, "UgyfImp", "");
    s.GraphDays = ini.readInteger(M, "GraphDays", 30);
    s.SiteDataPath = s.SharedDataPath;
}

void writeMainSettings(IniFile& ini, const MainSettings& s, std::string_view runTimeCurrency)
{
    const char* M = kMainSection;
    ini.writeInteger(M, "MFormHeight", s.MFormHeight);
    ini.writeInteger(M, "Language", s.LanguageIndex);
    ini.writeString(M, "Path2db", s.SharedDataPath);
    ini.writeString(M, "PinMaszk", s.PinMask ? "I" : "NoPinMask");
    ini.writeString(M, "CILMap", yesNo(s.CilRemap));
    ini.writeInteger(M, "HivTip", s.CallTypeMode);
    ini.writeString(M, "Varkonda", yesNo(s.ProviderByCostCentre));
    ini.writeInteger(M, "ReszletMod", s.DetailLimitMode);
    ini.writeString(M, "SAPFile", s.SapFile);
    ini.writeString(M, "AlcaGateWay", yesNo(s.AlcaGateway));
    ini.writeString(M, "RecentLogin", s.LoginName);
    ini.writeString(M, "Currency", runTimeCurrency);
    ini.writeBool(M, "CallTrack", s.CallTrack);
    ini.writeInteger(M, "GraphDays", s.GraphDays);
}

}  // namespace klv
