/*
 * Builds the start settings from the program's path, its arguments and [MAIN] of Kalvora.ini, and
 * reports, without stopping, when that file or the options file cannot be read. Reading goes on
 * past either error with defaults, so the caller decides from iniError and optionsError whether to
 * run. The case-blind compare here also serves the "/closeafter" check.
 */
#include "batch/core/batchstart.h"

#include "batch/core/batchoptions.h"
#include "batch/core/batchtexts.h"
#include "common/pathtext.h"
#include "platform/fs/paths.h"
#include "platform/ini/inifile.h"

#include <filesystem>

namespace klv::batch {

namespace {

// Only A to Z are lowered, so bytes outside ASCII must match exactly; strings of different lengths
// never match.
bool equalsNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

}  // namespace

bool hasCloseAfter(const std::vector<std::string>& arguments)
{
    for (const std::string& a : arguments)
        if (equalsNoCase(a, "/closeafter"))
            return true;
    return false;
}

// The ini default of 0 for a missing ToTxtDay gives 1; 31 stays 31; 32 or -5 gives 1.
int clampTextListDay(int day) { return day >= 1 && day <= 31 ? day : 1; }

BatchStartSettings readStartSettings(const std::string& programPath, const std::vector<std::string>& arguments)
{
    BatchStartSettings s;
    s.programPath = programPath;
    s.programFolder = paths::withTrailingSlash(std::filesystem::path(programPath).parent_path().string());
    s.closeAfter = hasCloseAfter(arguments);

    // The file is looked for in any case; when none is found, the exact-case path is used, so
    // IniFile sees a missing file and every key takes its default.
    const std::string iniPath = paths::findCaseInsensitive(s.programFolder, kKalvoraIni)
                                    .value_or(paths::joinPath(s.programFolder, kKalvoraIni));
    const IniFile ini(iniPath);
    s.iniError = ini.readError();
    s.sharedDataPath = paths::toSlashes(ini.readString("MAIN", "Path2db", CutAtBinFolder(s.programFolder) + "_data/"));
    AddTrailingBackslash(s.sharedDataPath);
    s.textListPrefix = paths::toSlashes(ini.readString("MAIN", "ToTxt", ""));
    s.textListDay = clampTextListDay(ini.readInteger("MAIN", "ToTxtDay", 0));
    s.language = ini.readInteger("MAIN", "Language", 0);
    // The options are read only to learn whether they can be: the result is thrown away and only
    // the error's words are kept.
    try {
        static_cast<void>(readBatchOptions(optionsFilePath(programPath)));
    } catch (const std::exception& e) {
        s.optionsError = e.what();
    }
    return s;
}

// "/opt/x/bin/klvbatch" gives "klvbatch".
std::string programFileName(std::string_view programPath)
{
    return std::filesystem::path(programPath).filename().string();
}

}  // namespace klv::batch
