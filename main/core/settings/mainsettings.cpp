/*
 * Maps MainSettings to and from the [MAIN] section of the ini file, and can insert a missing
 * [MAIN] header into the raw file. Switches are stored as the letters "I" and "N", while PinMaszk
 * uses "NoPinMask" for off. readMainSettings needs ExeDir for its defaults and ends by pointing
 * SiteDataPath at the shared folder.
 */
#include "main/core/settings/mainsettings.h"

#include "common/pathtext.h"
#include "common/textlines.h"
#include "platform/fs/filecontent.h"
#include "platform/ini/inifile.h"
#include "platform/text/ascii.h"

#include <algorithm>

namespace klv {

namespace {

const char* yesNo(bool on) { return on ? "I" : "N"; }

}  // namespace

// With a 28-pixel button: 28 * 4 = 112, plus 28 * 46 / 56 = 23, giving 135.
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
    // A UTF-8 byte order mark is skipped for the search but kept in the output, since `out` begins
    // with the bytes in front of `rest`, so the new line goes after it.
    if (rest.substr(0, 3) == "\xEF\xBB\xBF")
        rest.remove_prefix(3);
    for (const std::string& line : splitTextLines(rest))
        if (equalsNoCase(line, "[MAIN]"))
            return;
    // Keep the file's own line ends for the new line.
    const size_t firstEnd = rest.find_first_of("\r\n");
    // Takes the line-end sequence found at the first break, so a CRLF file gets "\r\n"; a file
    // with no line break gets "\n".
    const std::string eol = firstEnd == std::string_view::npos
        ? std::string("\n")
        : std::string(rest.substr(firstEnd, lineEndAt(rest, firstEnd)));
    std::string out = file.bytes.substr(0, file.bytes.size() - rest.size());
    out += "[MAIN]" + eol;
    out += rest;
    // The whole file is rewritten through writeFileAtomic, and a failed write is raised as
    // FileError.
    if (const FsResult written = writeFileAtomic(iniPath, out); !written)
        throw FileError(written.error);
}

void readMainSettings(const IniFile& ini, MainSettings& s, int defaultHeight)
{
    const char* M = kMainSection;
    s.MFormHeight = ini.readInteger(M, "MFormHeight", defaultHeight);
    // Clamped rather than reset: a stored 5 becomes 2 and -1 becomes 0.
    s.LanguageIndex = std::clamp(ini.readInteger(M, "Language", 0), 0, 2);
    s.SharedDataPath = ini.readString(M, "Path2db", defaultSharedDataPath(s.ExeDir));
    // Every folder of the program is built by appending to this one.
    AddTrailingBackslash(s.SharedDataPath);
    // Any value other than "NoPinMask" turns the mask on, including the "I" that writeMainSettings
    // stores.
    s.PinMask = ini.readString(M, "PinMaszk", "NoPinMask") != "NoPinMask";
    s.CilRemap = ini.readString(M, "CILMap", "N") == "I";
    s.CallTypeMode = ini.readInteger(M, "HivTip", 0);
    // Unlike Language, an out-of-range call type is reset to 0, not clamped: a stored 3 gives 0.
    if (s.CallTypeMode < 0 || s.CallTypeMode > 2)
        s.CallTypeMode = 0;
    s.ProviderByCostCentre = ini.readString(M, "Varkonda", "N") == "I";
    s.DetailLimitMode = ini.readInteger(M, "ReszletMod", 0);
    s.SapFile = ini.readString(M, "SAPFile", s.ExeDir);
    s.AlcaGateway = ini.readString(M, "AlcaGateWay", "N") == "I";
    s.LoginName = ini.readString(M, "RecentLogin", "");
    // The file keeps no blanks around a value, so the blank in front of the currency is ours.
    const std::string currency = ini.readString(M, "Currency", "Ft");
    // An empty Currency gives no text at all rather than a lone blank.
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
    // Writes the currency passed in, not s.CurrencyText, which carries the leading blank added on
    // reading.
    ini.writeString(M, "Currency", runTimeCurrency);
    ini.writeBool(M, "CallTrack", s.CallTrack);
    ini.writeInteger(M, "GraphDays", s.GraphDays);
}

}  // namespace klv
