#include "batch/core/batchstate.h"

#include "platform/ini/inifile.h"

#include <QByteArray>

#include <algorithm>

namespace klv::batch {

namespace {
constexpr const char* kAlarmSection = "ALARM";
constexpr const char* kLastCheckKey = "LastCheck";
constexpr const char* kBegunKey = "Begun";
constexpr const char* kJobsSection = "JOBS";
// One section per kept mail; its body, lines and all, as base64 (an INI value is one line).
constexpr std::string_view kMailSectionPrefix = "ALARMMAIL ";

bool isMailSection(const std::string& section)
{
    return section.size() > kMailSectionPrefix.size() && section.starts_with(kMailSectionPrefix);
}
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

std::optional<Date> readAlarmCheckBegun(const std::string& path)
{
    const IniFile ini(path);
    return Date::fromIso(ini.readString(kAlarmSection, kBegunKey));
}

void writeAlarmCheckBegun(const std::string& path, const Date& day)
{
    IniFile ini(path);
    ini.writeString(kAlarmSection, kBegunKey, day.toIso());
}

std::optional<DateTime> readJobLastRun(const std::string& path, int jobId)
{
    const IniFile ini(path);
    return DateTime::fromIso(ini.readString(kJobsSection, std::to_string(jobId)));
}

void writeJobLastRun(const std::string& path, int jobId, const DateTime& when)
{
    IniFile ini(path);
    ini.writeString(kJobsSection, std::to_string(jobId), when.toIso());
}

void forgetJobLastRun(const std::string& path, int jobId)
{
    IniFile ini(path);
    ini.deleteKey(kJobsSection, std::to_string(jobId));
}

std::vector<std::string> keptAlarmKeys(const std::string& path)
{
    const IniFile ini(path);
    std::vector<std::string> keys;
    for (const std::string& section : ini.sections())
        if (isMailSection(section))
            keys.push_back(section.substr(kMailSectionPrefix.size()));
    return keys;
}

std::vector<KeptAlarm> readKeptAlarms(const std::string& path)
{
    const IniFile ini(path);
    std::vector<KeptAlarm> kept;
    for (const std::string& section : ini.sections()) {
        if (!isMailSection(section))
            continue;
        KeptAlarm alarm;
        alarm.key = section.substr(kMailSectionPrefix.size());
        const int count = ini.readInteger(section, "To", 0);
        for (int i = 1; i <= count; ++i)
            alarm.recipients.push_back(ini.readString(section, "To" + std::to_string(i)));
        const QByteArray body = QByteArray::fromStdString(ini.readString(section, "Body"));
        const auto decoded = QByteArray::fromBase64Encoding(body, QByteArray::AbortOnBase64DecodingErrors);
        if (alarm.recipients.empty() || !decoded)
            continue;
        alarm.body = decoded.decoded.toStdString();
        kept.push_back(std::move(alarm));
    }
    std::stable_sort(kept.begin(), kept.end(), [](const KeptAlarm& a, const KeptAlarm& b) { return a.key < b.key; });
    return kept;
}

void eraseKeptAlarms(const std::string& path)
{
    IniFile ini(path);
    for (const std::string& section : ini.sections())
        if (isMailSection(section))
            ini.eraseSection(section);
}

}  // namespace klv::batch
