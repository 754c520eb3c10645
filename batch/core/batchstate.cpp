#include "batch/core/batchstate.h"

#include "platform/ini/inifile.h"

namespace klv::batch {

namespace {
constexpr const char* kAlarmSection = "ALARM";
constexpr const char* kLastCheckKey = "LastCheck";
}  // namespace

std::string stateFilePath(const std::string& programPath) { return programPath + ".state"; }

std::optional<Date> readLastAlarmCheck(const std::string& path)
{
    const IniFile ini(path);
    return Date::fromIso(ini.readString(kAlarmSection, kLastCheckKey));
}

void writeLastAlarmCheck(const std::string& path, const Date& day)
{
    IniFile ini(path);
    ini.writeString(kAlarmSection, kLastCheckKey, day.toIso());
}

}  // namespace klv::batch
