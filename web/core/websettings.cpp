/*
 * Builds the paths of the options and log files, cleans folder and time-out values, and reads and
 * writes section Config. Reading gives each key a default, with the folder defaults under the base
 * folder, then trims the value, adds the trailing separator or clamps it. Writing stores the
 * fields as they are and writes flags as 1 or 0.
 */
#include "web/core/websettings.h"

#include "common/pathtext.h"
#include "platform/fs/paths.h"
#include "platform/ini/inifile.h"

#include <algorithm>

namespace klv::web {

namespace {

constexpr const char* kConfig = "Config";

std::string trimmed(std::string_view text)
{
    // Only spaces and tabs are trimmed, and only at the two ends.
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return std::string(text);
}

}  // namespace

std::string optionsFilePath(std::string_view programFolder) { return paths::joinPath(programFolder, "klvnet.ini"); }

std::string logFilePath(std::string_view programFolder) { return paths::joinPath(programFolder, "klvnet.log"); }

std::string webBaseFolder(std::string_view programFolder)
{
    return paths::withTrailingSlash(CutAtBinFolder(paths::withTrailingSlash(programFolder)));
}

std::string folderSetting(std::string_view text)
{
    std::string folder = trimmed(text);
    AddTrailingBackslash(folder);
    return folder;
}

bool foldersOverlap(const std::string& a, const std::string& b)
{
    return paths::isInside(a, b) || paths::isInside(b, a);
}

// An out-of-range value goes to the nearest end: 0 gives 1 and 90 gives 59.
int clampTimeOut(int minutes) { return std::clamp(minutes, 1, 59); }

WebSettings readWebSettings(const IniFile& ini, std::string_view baseFolder)
{
    const std::string base = paths::withTrailingSlash(baseFolder);
    WebSettings s;
    // A missing key gets the default given here; folder defaults lie under base, e.g. base +
    // "wwwRoot/".
    s.ServIP = trimmed(ini.readString(kConfig, "ServIP", "0.0.0.0"));
    s.DocDir = folderSetting(ini.readString(kConfig, "DocDir", base + "wwwRoot/"));
    s.DefaultDocLogin = trimmed(ini.readString(kConfig, "DefaultDocLogin", "login.html"));
    s.TemplateDir = folderSetting(ini.readString(kConfig, "TemplateDir", base + "wwwTemplate/"));
    s.Port = trimmed(ini.readString(kConfig, "Port", "80"));
    s.DataPath = folderSetting(ini.readString(kConfig, "DataPath", base + "_data/"));
    // A stored time-out outside 1..59 is clamped, and any nonzero flag value counts as set.
    s.TimeOut = clampTimeOut(ini.readInteger(kConfig, "TimeOut", 5));
    s.DisplayHeader = ini.readInteger(kConfig, "DisplayHeader", 0) != 0;
    s.LogToFile = ini.readInteger(kConfig, "LogToFile", 0) != 0;
    return s;
}

void writeWebSettings(IniFile& ini, const WebSettings& s)
{
    ini.writeString(kConfig, "ServIP", s.ServIP);
    ini.writeString(kConfig, "DocDir", s.DocDir);
    ini.writeString(kConfig, "DefaultDocLogin", s.DefaultDocLogin);
    ini.writeString(kConfig, "TemplateDir", s.TemplateDir);
    ini.writeString(kConfig, "Port", s.Port);
    ini.writeString(kConfig, "DataPath", s.DataPath);
    ini.writeInteger(kConfig, "TimeOut", s.TimeOut);
    // Flags are written as 1 or 0, which the reader takes as set and not set.
    ini.writeInteger(kConfig, "DisplayHeader", s.DisplayHeader ? 1 : 0);
    ini.writeInteger(kConfig, "LogToFile", s.LogToFile ? 1 : 0);
}

}  // namespace klv::web
