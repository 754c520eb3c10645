/*
 * Reads and writes the batch program's state INI files: the alarm-check days with each day's
 * checker, each job's last run and each period's runner, and the alarm mails an earlier version
 * kept. Each access opens the file anew through stateIni, so a read sees whatever the file holds
 * at that moment, including another installation's writes to the shared file. Writes that add a
 * key per day or per period also prune old keys of the same kind in the same open, keeping the
 * file small. rebuildOversizedState cuts a file grown past kStateLimit back to the values this
 * code writes.
 */
#include "batch/core/batchstate.h"

#include "platform/fs/filecontent.h"
#include "platform/fs/fswords.h"
#include "platform/text/ascii.h"
#include "platform/text/trim.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>

#include <algorithm>

namespace klv::batch {

namespace {
constexpr const char* kAlarmSection = "ALARM";
constexpr const char* kLastCheckKey = "LastCheck";
constexpr const char* kBegunKey = "Begun";
// Run.<day>: who checked that day. Kept for as long as a staged check can wait for its settling.
constexpr std::string_view kCheckerKeyPrefix = "Run.";
// Run keys whose day lies more than this many days before the day being written are dropped.
constexpr int kCheckerDaysKept = 62;
constexpr const char* kJobsSection = "JOBS";
// Who ran a job's period: kept for more periods than a cycle makes up, so that a run's staged
// mail, settled at its installation's next start, still finds its period.
constexpr const char* kJobRunSection = "JOBRUN";
// Per job, only the newest this many periods stay.
constexpr size_t kRunnerPeriodsKept = 40;

// "<ID>.<yyyymmddhhmmss>"; the ID alone for a key that is none.
std::optional<std::pair<std::string, std::string>> jobRunKey(std::string_view key)
{
    // The first dot splits the key: the ID needs 1 to 10 digits and the period exactly 14. "7."
    // followed by 14 digits gives {"7", those digits}; an 11-digit ID, a 13-digit period or a
    // second dot gives nullopt.
    const size_t dot = key.find('.');
    if (dot == 0 || dot == std::string_view::npos || dot > 10 || key.size() - dot - 1 != 14)
        return std::nullopt;
    const std::string id(key.substr(0, dot)), period(key.substr(dot + 1));
    if (id.find_first_not_of("0123456789") != std::string::npos
        || period.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return std::pair{id, period};
}
// One section per kept mail; its body, lines and all, as base64 (an INI value is one line).
constexpr std::string_view kMailSectionPrefix = "ALARMMAIL ";

// The bare prefix does not count, so a mail's key is never empty.
bool isMailSection(const std::string& section)
{
    return section.size() > kMailSectionPrefix.size() && section.starts_with(kMailSectionPrefix);
}
}  // namespace

std::string stateFilePath(const std::string& programPath) { return programPath + ".state"; }

std::string sharedStateFilePath(const std::string& sharedDataPath) { return sharedDataPath + "klvbatch.state"; }

std::string sharedWorkLockPath(const std::string& sharedDataPath) { return sharedDataPath + "klvbatch.lck"; }

// Nothing is copied once the shared file has either day, so an installation's older days never
// overwrite shared ones. Begun is written before LastCheck, each in its own open of the file.
void adoptAlarmDays(const std::string& ownPath, const std::string& sharedPath)
{
    if (readLastAlarmCheck(sharedPath) || readAlarmCheckBegun(sharedPath))
        return;
    if (const std::optional<Date> begun = readAlarmCheckBegun(ownPath))
        writeAlarmCheckBegun(sharedPath, *begun);
    if (const std::optional<Date> last = readLastAlarmCheck(ownPath))
        writeLastAlarmCheck(sharedPath, *last);
}

// Every call opens the file again within kStateLimit; none is held open between calls.
IniFile stateIni(const std::string& path) { return IniFile(path, MadeFor::Writers, kStateLimit); }

namespace {

// A value of the state as this program writes it: the sections and keys it knows, with values
// that read back.
bool knownStateValue(const std::string& section, const std::string& key, const std::string& value)
{
    // Section and key names compare without case. ALARM keeps LastCheck or Begun with an ISO date,
    // or Run.<ISO date> with a non-empty checker.
    if (equalsNoCase(section, kAlarmSection))
        return ((equalsNoCase(key, kLastCheckKey) || equalsNoCase(key, kBegunKey)) && Date::fromIso(value))
            || (key.size() > kCheckerKeyPrefix.size()
                && equalsNoCase(key.substr(0, kCheckerKeyPrefix.size()), kCheckerKeyPrefix)
                && Date::fromIso(key.substr(kCheckerKeyPrefix.size())) && !value.empty());
    // JOBS keeps a key of 1 to 10 digits with an ISO date-time.
    if (equalsNoCase(section, kJobsSection))
        return !key.empty() && key.size() <= 10 && key.find_first_not_of("0123456789") == std::string::npos
            && DateTime::fromIso(value);
    if (equalsNoCase(section, kJobRunSection))
        return jobRunKey(key) && !value.empty();
    // CYCLE keeps LastUpkeep with a date, or TextListMonth of at most 12 digits and dashes. Every
    // other section, the ALARMMAIL ones among them, is dropped, so a rebuild loses kept mails.
    if (equalsNoCase(section, "CYCLE"))
        return (equalsNoCase(key, "LastUpkeep") && Date::fromIso(value))
            || (equalsNoCase(key, "TextListMonth") && value.size() <= 12
                && value.find_first_not_of("0123456789-") == std::string::npos);
    return false;
}

}  // namespace

std::optional<std::string> rebuildOversizedState(const std::string& path)
{
    struct stat st {};
    // lstat does not follow a link, so a link, a non-regular file, a missing file or one within
    // the bound all give nullopt and are left untouched.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || static_cast<uint64_t>(st.st_size) <= kStateLimit)
        return std::nullopt;
    const FileRead head = readFileHead(path, kStateLimit, true);
    if (!head.result)
        throw FileError(head.result.error);
    // Whole lines only: the last one may be cut at the bound.
    std::string_view text(head.bytes);
    // Cut just after the last newline; a head with no newline at all leaves nothing, and the
    // rebuilt file is empty.
    text = text.substr(0, text.find_last_of('\n') == std::string_view::npos ? 0 : text.find_last_of('\n') + 1);
    std::string section;
    std::vector<std::pair<std::string, std::vector<std::string>>> kept;
    size_t values = 0;
    while (!text.empty()) {
        const size_t eol = text.find('\n');
        std::string_view line = trimBlanks(text.substr(0, eol));
        // After the cut every remaining line ends in '\n', so eol is always found here.
        text.remove_prefix(eol + 1);
        // A CRLF line loses its CR here and is trimmed again.
        if (!line.empty() && line.back() == '\r')
            line = trimBlanks(line.substr(0, line.size() - 1));
        // "[]" is not a header; it lacks '=' and is skipped. Lines before any header have an empty
        // section, which knownStateValue never keeps.
        if (line.size() > 2 && line.front() == '[' && line.back() == ']') {
            section = std::string(trimBlanks(line.substr(1, line.size() - 2)));
            continue;
        }
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos)
            continue;
        const std::string key(trimBlanks(line.substr(0, eq)));
        const std::string value(trimBlanks(line.substr(eq + 1)));
        if (!knownStateValue(section, key, value))
            continue;
        // Sections are merged without regard to case under the spelling met first, so [alarm] and
        // [ALARM] become one.
        auto it = std::find_if(kept.begin(), kept.end(), [&](const auto& s) { return equalsNoCase(s.first, section); });
        if (it == kept.end())
            it = kept.insert(kept.end(), {section, {}});
        // The first of two equal keys counts, as it does when the file is read.
        const bool seen = std::any_of(it->second.begin(), it->second.end(), [&](const std::string& l) {
            return equalsNoCase(std::string_view(l).substr(0, l.find('=')), key);
        });
        if (!seen) {
            it->second.push_back(key + "=" + value);
            // values counts only the lines kept, which the words returned report.
            ++values;
        }
    }
    // Sections come out in the order they first appeared, each with its lines in file order.
    std::string rebuilt;
    for (const auto& [name, lines] : kept) {
        rebuilt += "[" + name + "]\n";
        for (const std::string& l : lines)
            rebuilt += l + "\n";
    }
    if (FsResult written = writeFileAtomic(path, rebuilt, MadeFor::Writers); !written)
        throw FileError(written.error);
    // The words give the bound, the file's real size and how many values were kept.
    return path + ": " + fsText("@cTooBig", {std::to_string(kStateLimit)}) + " (" + std::to_string(st.st_size)
        + " bájt); az állapot újraépítve, " + std::to_string(values) + " érték megmaradt";
}

std::optional<Date> readLastAlarmCheck(const std::string& path)
{
    const IniFile ini = stateIni(path);
    return Date::fromIso(ini.readString(kAlarmSection, kLastCheckKey));
}

void writeLastAlarmCheck(const std::string& path, const Date& day)
{
    IniFile ini = stateIni(path);
    ini.writeString(kAlarmSection, kLastCheckKey, day.toIso());
}

// valueExists tells an absent key from a present one; a present key with an empty value comes back
// as an empty string.
std::optional<std::string> readAlarmDayChecker(const std::string& path, const Date& day)
{
    const IniFile ini = stateIni(path);
    const std::string key = std::string(kCheckerKeyPrefix) + day.toIso();
    if (!ini.valueExists(kAlarmSection, key))
        return std::nullopt;
    return ini.readString(kAlarmSection, key);
}

void writeAlarmDayChecker(const std::string& path, const Date& day, const std::string& checker)
{
    IniFile ini = stateIni(path);
    ini.writeString(kAlarmSection, std::string(kCheckerKeyPrefix) + day.toIso(), checker);
    // Pruning counts back from the day written, not from today: writing day D keeps D-62 and drops
    // D-63 and older. A key whose suffix is no date is dropped too; keys for days after D stay.
    const Date oldest = day.addDays(-kCheckerDaysKept);
    for (const std::string& key : ini.keys(kAlarmSection)) {
        if (key.size() <= kCheckerKeyPrefix.size()
            || !equalsNoCase(std::string_view(key).substr(0, kCheckerKeyPrefix.size()), kCheckerKeyPrefix))
            continue;
        const std::optional<Date> of = Date::fromIso(key.substr(kCheckerKeyPrefix.size()));
        if (!of || *of < oldest)
            ini.deleteKey(kAlarmSection, key);
    }
}

std::optional<Date> readAlarmCheckBegun(const std::string& path)
{
    const IniFile ini = stateIni(path);
    return Date::fromIso(ini.readString(kAlarmSection, kBegunKey));
}

void writeAlarmCheckBegun(const std::string& path, const Date& day)
{
    IniFile ini = stateIni(path);
    ini.writeString(kAlarmSection, kBegunKey, day.toIso());
}

std::optional<DateTime> readJobLastRun(const std::string& path, int jobId)
{
    const IniFile ini = stateIni(path);
    return DateTime::fromIso(ini.readString(kJobsSection, std::to_string(jobId)));
}

void writeJobLastRun(const std::string& path, int jobId, const DateTime& when)
{
    IniFile ini = stateIni(path);
    ini.writeString(kJobsSection, std::to_string(jobId), when.toIso());
}

void forgetJobLastRun(const std::string& path, int jobId)
{
    IniFile ini = stateIni(path);
    ini.deleteKey(kJobsSection, std::to_string(jobId));
}

std::optional<std::string> readJobPeriodRunner(const std::string& path, int jobId, const std::string& period)
{
    const IniFile ini = stateIni(path);
    const std::string key = std::to_string(jobId) + "." + period;
    if (!ini.valueExists(kJobRunSection, key))
        return std::nullopt;
    return ini.readString(kJobRunSection, key);
}

void writeJobPeriodRunner(const std::string& path, int jobId, const std::string& period, const std::string& runner)
{
    IniFile ini = stateIni(path);
    const std::string id = std::to_string(jobId);
    ini.writeString(kJobRunSection, id + "." + period, runner);
    // Only this job's periods are counted; other jobs' keys are never touched.
    std::vector<std::string> periods;
    for (const std::string& key : ini.keys(kJobRunSection))
        if (const auto parts = jobRunKey(key); parts && parts->first == id)
            periods.push_back(parts->second);
    if (periods.size() <= kRunnerPeriodsKept)
        return;
    // Periods are fixed-width digits, so text order is time order. With 42 periods, i runs 0 and
    // 1, deleting the two oldest. A newly written period older than all the others is deleted
    // itself.
    std::sort(periods.begin(), periods.end());
    for (size_t i = 0; i + kRunnerPeriodsKept < periods.size(); ++i)
        ini.deleteKey(kJobRunSection, id + "." + periods[i]);
}

std::string installationName(const std::string& ownStatePath)
{
    // One byte is left over in the zeroed buffer, so the name stays terminated even when cut
    // short; on failure the host is empty and the name is ":" plus the path.
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) != 0)
        host[0] = '\0';
    return std::string(host) + ":" + ownStatePath;
}

// Keys come from section names alone, so unreadable mails are listed too.
std::vector<std::string> keptAlarmKeys(const std::string& path)
{
    const IniFile ini = stateIni(path);
    std::vector<std::string> keys;
    for (const std::string& section : ini.sections())
        if (isMailSection(section))
            keys.push_back(section.substr(kMailSectionPrefix.size()));
    return keys;
}

std::vector<KeptAlarm> readKeptAlarms(const std::string& path)
{
    const IniFile ini = stateIni(path);
    std::vector<KeptAlarm> kept;
    for (const std::string& section : ini.sections()) {
        if (!isMailSection(section))
            continue;
        KeptAlarm alarm;
        alarm.key = section.substr(kMailSectionPrefix.size());
        // Recipients are To1 to ToN, N being the To count; a count of 0 or less gives none, and
        // the mail is skipped.
        const int count = ini.readInteger(section, "To", 0);
        for (int i = 1; i <= count; ++i)
            alarm.recipients.push_back(ini.readString(section, "To" + std::to_string(i)));
        const QByteArray body = QByteArray::fromStdString(ini.readString(section, "Body"));
        // With this flag, any invalid base64 makes decoding fail, and the mail is skipped.
        const auto decoded = QByteArray::fromBase64Encoding(body, QByteArray::AbortOnBase64DecodingErrors);
        if (alarm.recipients.empty() || !decoded)
            continue;
        alarm.body = decoded.decoded.toStdString();
        kept.push_back(std::move(alarm));
    }
    // Keys compare as text, so days order correctly but numbers within a day do not: ".10" comes
    // before ".2". Mails with equal keys keep their file order.
    std::stable_sort(kept.begin(), kept.end(), [](const KeptAlarm& a, const KeptAlarm& b) { return a.key < b.key; });
    return kept;
}

// Every mail section goes, readable or not, as keptAlarmKeys lists them.
void eraseKeptAlarms(const std::string& path)
{
    IniFile ini = stateIni(path);
    for (const std::string& section : ini.sections())
        if (isMailSection(section))
            ini.eraseSection(section);
}

}  // namespace klv::batch
