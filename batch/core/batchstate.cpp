#include "batch/core/batchstate.h"

#include "platform/ini/inifile.h"

#include <QByteArray>

#include <algorithm>

namespace klv::batch {

namespace {
constexpr const char* kAlarmSection = "ALARM";
constexpr const char* kLastCheckKey = "LastCheck";
// One section per kept mail; its body, lines and all, as base64 (an INI value is one line).
constexpr std::string_view kMailSectionPrefix = "ALARMMAIL ";

std::string sectionOf(const std::string& key) { return std::string(kMailSectionPrefix) + key; }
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

std::vector<KeptAlarm> readKeptAlarms(const std::string& path)
{
    const IniFile ini(path);
    std::vector<KeptAlarm> kept;
    for (const std::string& section : ini.sections()) {
        if (section.size() <= kMailSectionPrefix.size() || !section.starts_with(kMailSectionPrefix))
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

void keepAlarm(const std::string& path, const KeptAlarm& alarm)
{
    IniFile ini(path);
    const std::string section = sectionOf(alarm.key);
    ini.eraseSection(section);
    ini.writeInteger(section, "To", static_cast<int>(alarm.recipients.size()));
    for (size_t i = 0; i < alarm.recipients.size(); ++i)
        ini.writeString(section, "To" + std::to_string(i + 1), alarm.recipients[i]);
    ini.writeString(section, "Body", QByteArray::fromStdString(alarm.body).toBase64().toStdString());
}

void forgetAlarm(const std::string& path, const std::string& key)
{
    IniFile ini(path);
    ini.eraseSection(sectionOf(key));
}

}  // namespace klv::batch
