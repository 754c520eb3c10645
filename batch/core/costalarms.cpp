/*
 * Checks the call costs of a day's yesterday against the daily and monthly limits of each cost
 * centre and trunk group, and turns limits that are broken into alarm mails in an outbox.
 * CheckCostAlarms runs at most once a day. It reads the last checked day from the state file,
 * makes up missed days up to kMostOwedChecks, and for each day stages that day's mails as a group,
 * records the day and its checker, then publishes the group. checkOwed tells the caller whether a
 * check is due, and committed judges staged groups by the same state records. moveKeptAlarms moves
 * the alarm mails kept in the state file into the outbox. The sums come from each site's month
 * table, which is attached to the site store.
 */
#include "batch/core/costalarms.h"

#include "batch/core/batchstate.h"
#include "batch/core/batchtexts.h"
#include "batch/core/mailmessage.h"
#include "batch/core/mailreports.h"
#include "batch/core/siterows.h"
#include "common/displaytext.h"
#include "common/fieldtext.h"
#include "common/money.h"
#include "common/monthtablename.h"
#include "common/textreplace.h"
#include "platform/fs/paths.h"
#include "platform/store/database.h"

#include <algorithm>
#include <map>
#include <stdexcept>

namespace klv::batch {

namespace {

// Indexed by month - 1, these names label the month in the monthly titles.
constexpr const char* kMonthNames[] = {"január", "február",   "március",    "április", "május",    "június",
                                       "július", "augusztus", "szeptember", "október", "november", "december"};

// Builds a title line, a column header and a rule of 101 dashes. Each line ends in CR LF, as does
// every line of the alarm mails.
std::string titleBlock(const std::string& title, const char* kindColumn, const char* amountColumn)
{
    return title + "\r\n" + "Rendszer             " + kindColumn + amountColumn + "\r\n" + std::string(101, '-')
        + "\r\n";
}

// One watched cost centre or trunk group, with the limits of one kind. code is the text matched
// against a call's EXTCLASS and against ''. key is bound where a trunk id is compared with
// PABX4.DBF's GRP, so it keeps its stored type. The trunk query selects NULL in the email column.
struct Limits {
    std::string name;
    std::string code;
    double lower = 0;
    double upper = 0;
    std::string email;
    Value key;  // the code as stored, for the statements
};

// Both limits are exclusive. With limits of 100 and 500, amounts of 100 and 500 raise nothing,
// while 99.99 and 500.01 raise an alarm.
bool outside(double amount, const Limits& l) { return amount < l.lower || amount > l.upper; }

// The cost centres (or trunk groups) with both limits of a kind above 0, by name.
std::vector<Limits> watched(Database& site, bool trunks, bool monthly)
{
    // The H_ columns hold the monthly limits and the N_ columns the daily ones. rowid breaks ties
    // between equal names, so the order of the report rows stays fixed.
    const std::string lower = monthly ? "\"H_lim_min\"" : "\"N_lim_min\"";
    const std::string upper = monthly ? "\"H_lim_max\"" : "\"N_lim_max\"";
    const std::string sql = trunks ? "SELECT \"name\", \"id\", " + lower + ", " + upper
            + ", NULL FROM \"cogrp.db\" WHERE " + lower + " > 0 AND " + upper + " > 0 ORDER BY \"name\", rowid"
                                   : "SELECT \"nev\", \"kod\", " + lower + ", " + upper
            + ", \"email\" FROM \"csoport.dbf\" WHERE " + lower + " > 0 AND " + upper + " > 0 ORDER BY \"nev\", rowid";
    std::vector<Limits> out;
    Statement st = site.prepare(sql);
    while (st.next())
        out.push_back({st.field(0).text(), st.field(1).text(), st.field(2).real(), st.field(3).real(),
                       st.field(4).text(), st.field(1).value()});
    return out;
}

}  // namespace

// Extrapolates the month to date over the whole month. For example, 3000 spent by the 10th of a
// 30-day month gives 3000 / 10 * 30 = 9000. day.day must be at least 1.
double expectedMonthTotal(double monthToDate, const Date& day)
{
    return monthToDate / day.day * daysInMonth(day.year, day.month);
}

// The site is padded to 20 and the name to 30. The limits and the amount are right-aligned with
// two decimals in fields of 16, 18 and 13.
std::string alarmRow(const std::string& site, const std::string& name, double lower, double upper, double amount)
{
    return padRight(site, 20) + " " + padRight(name, 30) + " " + padLeft(formatFixed(lower, 2), 16)
        + padLeft(formatFixed(upper, 2), 18) + padLeft(formatFixed(amount, 2), 13) + "\r\n";
}

// Returns the owed days, oldest first. It gives nothing when today is already checked, and only
// today when no check is recorded or the record lies after today. Otherwise it gives every day
// after the last checked one, capped at the kMostOwedChecks days that end today. With the last
// check three days back, it gives the day before yesterday, yesterday and today.
std::vector<Date> owedCheckDays(const std::optional<Date>& lastChecked, const Date& today)
{
    if (lastChecked == today)
        return {};
    if (!lastChecked || *lastChecked > today)
        return {today};
    std::vector<Date> days;
    for (Date day = std::max(lastChecked->addDays(1), today.addDays(1 - kMostOwedChecks)); day <= today;
         day = day.addDays(1))
        days.push_back(day);
    return days;
}

// When no kept path is given, the kept alarms are read from the state file. checker_ names this
// installation; it is written with each checked day and compared in committed.
CostAlarms::CostAlarms(std::string sharedDataPath, const BatchLog& log, std::string statePath, std::string keptPath)
    : shared_(std::move(sharedDataPath)),
      log_(log),
      statePath_(std::move(statePath)),
      keptPath_(keptPath.empty() ? statePath_ : std::move(keptPath))
{
    checker_ = installationName(keptPath_);
}

namespace {
constexpr std::string_view kAlarmGroup = "alarm-";
constexpr const char* kStateGroup = "state";
}  // namespace

// Returns true only when a check ran in this call. It returns false when this object or the state
// file already shows today as checked.
bool CostAlarms::CheckCostAlarms(Outbox& outbox, const BatchOptions& options, const DateTime& now,
                                 const std::function<void(const std::string&)>& siteWorked)
{
    const Date today = now.date;
    if (lastCheck_ == today)
        return false;
    // With no state path, every new day counts as never checked, so only today is checked.
    const std::optional<Date> checked = statePath_.empty() ? std::nullopt : readLastAlarmCheck(statePath_);
    // An earlier run of the program today (a restart, a scheduler's "/closeafter") checked.
    if (checked == today) {
        lastCheck_ = today;
        return false;
    }
    // The attempt is marked before anything can throw. This keeps checkOwed from asking for a
    // second check today, even if this one fails.
    tried_ = today;
    const std::vector<Date> days = owedCheckDays(checked, today);
    // days is never empty here, because checked is not today. Say the last check was the 1st and
    // making up starts on the 6th: the 2nd to the 5th are logged as lost.
    if (checked && *checked < days.front().addDays(-1))
        log_.BatLog("Riasztás: a(z) " + DateToStr(checked->addDays(1)) + " - " + DateToStr(days.front().addDays(-1))
                    + " napok ellenőrzése elmaradt; legfeljebb " + std::to_string(kMostOwedChecks)
                    + " napra visszamenőleg pótolható.");
    // Today's begun mark stays until today is checked: a run cut short anywhere among the days
    // leaves the rest owed.
    bool stateWritable = !statePath_.empty();
    if (stateWritable) {
        try {
            writeAlarmCheckBegun(statePath_, today);
        } catch (const std::exception& e) {
            // The mails still go, once in this run; a restart today would check again.
            log_.logError(std::string("Riasztás: ") + e.what());
            stateWritable = false;
        }
    }
    // The days run oldest first, so the last-check record only ever moves forward.
    for (const Date& day : days) {
        if (day != today)
            log_.BatLog("Riasztás: " + ReplaceAllStr(kMadeUpCheck, "%1", DateToStr(day)));
        std::vector<OutboxMail> mails = alarmMails(options, now, day, siteWorked);
        // Each day gets one group, named "alarm-" plus the ISO day, which committed parses back.
        const std::string group = std::string(kAlarmGroup) + day.toIso();
        if (!mails.empty())
            outbox.stage(group, std::move(mails));
        if (stateWritable) {
            try {
                // Who checked first: a run that ends before the day is written leaves it owed,
                // and whatever it staged is dropped at its next start, whoever checks it then.
                writeAlarmDayChecker(statePath_, day, checker_);
                writeLastAlarmCheck(statePath_, day);
            } catch (const std::exception& e) {
                log_.logError(std::string("Riasztás: ") + e.what());
            }
        }
        // The group is published only after the day is recorded. It is published even when nothing
        // was staged, and also when the state cannot be written.
        outbox.publish(group);
    }
    lastCheck_ = today;
    return true;
}

// Tells whether a check should run now, without running it. A begun mark that the last check does
// not cover means a check was cut short, and that settles the answer before any call is looked at.
bool CostAlarms::checkOwed(const Date& today)
{
    if (statePath_.empty() || tried_ == today || lastCheck_ == today)
        return false;
    const std::optional<Date> checked = readLastAlarmCheck(statePath_);
    if (checked == today)
        return false;
    // A check of today, or of a day made up, cut short.
    if (const std::optional<Date> begun = readAlarmCheckBegun(statePath_);
        begun && *begun <= today && (!checked || *checked < *begun))
        return true;
    // At the run's start only: later on, the run's own imports start the check.
    if (lookedAtCalls_)
        return false;
    lookedAtCalls_ = true;
    // As far back as a check is made up; without any day checked, yesterday and today.
    const Date oldest = checked ? std::max(*checked, today.addDays(-kMostOwedChecks)) : today.addDays(-2);
    return callsFiledAfter(oldest, today);
}

namespace {

// Steps the month loop of callsFiledAfter. From 31 January the next step is 1 February, and from
// any December day it is 1 January of the next year.
Date firstOfNextMonth(const Date& day)
{
    return day.month == 12 ? Date{day.year + 1, 1, 1} : Date{day.year, day.month + 1, 1};
}

// The outgoing month table of the day's month in a site folder; nullopt while there is none.
std::optional<TablePath> monthTable(const std::string& siteFolder, const Date& day)
{
    // The store file is checked before the store is opened, and only then the table inside it.
    const TablePath path = resolveTablePath(siteFolder, "dat/TO" + MonthTableName(day));
    if (!paths::fileExists(path.folder + kStoreFileName))
        return std::nullopt;
    Database dat(path.folder);
    if (!dat.tableExists(path.table))
        return std::nullopt;
    return path;
}

}  // namespace

// Looks for any call dated after after and up to today, reading one month table per month touched.
// With after on 30 January and today on 2 March, it tries the January, February and March tables.
// Sites outside the data folder and months without a table are skipped. Any error is logged as a
// failure and counts as no calls.
bool CostAlarms::callsFiledAfter(const Date& after, const Date& today)
{
    try {
        const bool oneSys = readOperatorRow(shared_).oneSys;
        std::vector<SiteRow> sites = readSites(shared_);
        // With a single system only the first site row is used, as in alarmMails.
        if (oneSys && sites.size() > 1)
            sites.resize(1);
        for (const SiteRow& s : sites) {
            const auto folder = siteFolder(shared_, s.dir, oneSys);
            if (!folder)
                continue;
            for (Date month = after.addDays(1); month <= today; month = firstOfNextMonth(month)) {
                const std::optional<TablePath> path = monthTable(*folder, month);
                if (!path)
                    continue;
                Database dat(path->folder);
                Statement st = dat.prepare("SELECT 1 FROM " + quoteIdent(path->table)
                                           + R"( WHERE "DDATE" > :after AND "DDATE" <= :today LIMIT 1)");
                st.bind("after", after);
                st.bind("today", today);
                if (st.next())
                    return true;
            }
        }
    } catch (const std::exception& e) {
        log_.logError(std::string("Riasztás: ") + e.what());
    }
    return false;
}

// Answers for a group staged by this class: nullopt for other groups, true when the state shows
// the group's work as done, false otherwise. An alarm day counts as done only once the last check
// has reached it.
std::optional<bool> CostAlarms::committed(const std::string& group) const
{
    // The kept-alarm group counts as done once the kept alarms are erased. moveKeptAlarms erases
    // them only after staging.
    if (group == kStateGroup)
        return keptPath_.empty() || keptAlarmKeys(keptPath_).empty();
    if (!group.starts_with(kAlarmGroup))
        return std::nullopt;
    const std::optional<Date> day = Date::fromIso(group.substr(kAlarmGroup.size()));
    const std::optional<Date> checked = statePath_.empty() ? std::nullopt : readLastAlarmCheck(statePath_);
    if (!day || !checked || *checked < *day)
        return false;
    // Checked by another installation since this one staged it: its mails went from there. A
    // day an earlier version recorded names nobody.
    const std::optional<std::string> by = readAlarmDayChecker(statePath_, *day);
    return !by || *by == checker_;
}

// Stages first, erases second and publishes last. If the run ends between these steps, it leaves
// either the kept alarms still in the file or a staged group that committed reports as done.
void CostAlarms::moveKeptAlarms(Outbox& outbox)
{
    if (keptPath_.empty())
        return;
    const std::vector<std::string> keys = keptAlarmKeys(keptPath_);
    if (keys.empty())
        return;
    const std::vector<KeptAlarm> kept = readKeptAlarms(keptPath_);
    std::vector<OutboxMail> mails;
    for (const KeptAlarm& k : kept)
        mails.emplace_back(MailKind::Alarm, k.recipients, std::string(), k.body);
    // Each key without a readable kept mail is logged as a failure. Only the readable mails are
    // staged.
    for (const std::string& key : keys)
        if (std::none_of(kept.begin(), kept.end(), [&](const KeptAlarm& k) { return k.key == key; }))
            log_.logError("Riasztás: a(z) " + oneLine(key) + " megőrzött levele nem olvasható, nem küldhető el.");
    outbox.stage(kStateGroup, std::move(mails));
    try {
        eraseKeptAlarms(keptPath_);
    } catch (...) {
        // They stay in the state file, and move at a later start.
        outbox.discard(kStateGroup);
        throw;
    }
    outbox.publish(kStateGroup);
    log_.BatLog("Riasztás: " + std::to_string(kept.size()) + " korábban megőrzött levél a kimenő postafiókba került.");
}

// Builds one day's alarm mails. The report of checkDay covers its yesterday: the daily sums of
// that day and the monthly totals extrapolated at that day. Department mails come first, one per
// address, then at most one mail to the admin addresses.
std::vector<OutboxMail> CostAlarms::alarmMails(const BatchOptions& options, const DateTime& now, const Date& checkDay,
                                               const std::function<void(const std::string&)>& siteWorked)
{
    std::vector<OutboxMail> mails;
    const Date yesterday = checkDay.addDays(-1);
    // A day made up counts its month so far up to its yesterday, not the calls filed since.
    const bool madeUp = checkDay != now.date;
    const std::string monthSoFar = madeUp ? R"( AND c."DDATE" <= :through)" : "";

    const bool oneSys = readOperatorRow(shared_).oneSys;
    std::vector<SiteRow> sites = readSites(shared_);
    if (oneSys && sites.size() > 1)
        sites.resize(1);

    // Every mail opens with the SMTP id and the report time, plus the made-up line for a made-up
    // day.
    const std::string head = options.smtpId + "\r\n" + "Kalvora felügyeleti rendszer jelentés: " + DateTimeToStr(now)
        + "\r\n\r\n" + (madeUp ? ReplaceAllStr(kMadeUpCheck, "%1", DateToStr(checkDay)) + "\r\n\r\n" : "");
    const std::string day = DateToStr(yesterday);
    const std::string month = std::to_string(yesterday.year) + "." + kMonthNames[yesterday.month - 1];
    const std::string dailyDeptTitle =
        titleBlock("Napi határértékeket meg nem haladó/túllépő költséghelyek listája " + day + " napra.",
                   "Költséghely                    ", "Alsó értékhatár  Felső értékhatár     Napi összeg");
    const std::string dailyTrunkTitle =
        titleBlock("Napi határértékeket meg nem haladó/túllépő vonalcsoportok listája " + day + " napra.",
                   "Vonalcsoport                   ", "Alsó értékhatár  Felső értékhatár     Napi összeg");
    const std::string monthlyDeptTitle =
        titleBlock("Havi határértékeket meg nem haladó/túllépő költséghelyek listája " + month + " hónapra.",
                   "Költséghely                    ", "Alsó értékhatár  Felső értékhatár  Várható összeg");
    const std::string monthlyTrunkTitle =
        titleBlock("Havi határértékeket meg nem haladó/túllépő vonalcsoportok listája " + month + " hónapra.",
                   "Vonalcsoport                   ", "Alsó értékhatár  Felső értékhatár  Várható összeg");

    std::string errors, dailyDept, dailyTrunk, monthlyDept, monthlyTrunk;
    bool siteFailed = false;
    // The mail of each cost-centre address in this check, so that its monthly block joins it.
    std::map<std::string, size_t> deptMails;
    // Joins the blocks for one address into one mail, keyed by the address text. It stores an
    // index rather than a reference, because later emplace_back calls may move the mails. An
    // address that sendableAddresses rejects gets no mail.
    auto deptMail = [&](const std::string& email, const std::string& block) {
        const std::vector<std::string> to = sendableAddresses({email}, log_);
        if (to.empty())
            return;
        if (auto it = deptMails.find(email); it != deptMails.end()) {
            mails[it->second].body += "\r\n" + block;
            return;
        }
        deptMails[email] = mails.size();
        mails.emplace_back(MailKind::Alarm, to, std::string(), head + block);
    };

    const std::string ownDay = "\"DDATE\" = :day";
    // A centre with an empty code takes the calls whose EXTCLASS is NULL or empty.
    const std::string ofCentre = R"(("EXTCLASS" = :kod OR (:kod = '' AND ("EXTCLASS" IS NULL OR "EXTCLASS" = ''))))";
    // A call's trunk group is the GRP of its CO port's earliest PABX4.DBF row valid on or after
    // the call's day. With rows valid through the 10th and through the 20th, a call of the 15th
    // takes the second row's group.
    const std::string ofGroup =
        R"((SELECT p."GRP" FROM "PABX4.DBF" AS p WHERE p."PORT" = c."CO" AND p."Valid" >= c."DDATE"
                                     ORDER BY p."Valid", p.rowid LIMIT 1) = :id)";

    for (const SiteRow& s : sites) {
        const auto folder = siteFolder(shared_, s.dir, oneSys);
        if (!folder) {
            errors += "Súlyos hiba !!! A telephely mappája kívül esik az adatmappán: " + s.dir + "\r\n";
            continue;
        }
        // Called for each site inside the data folder, before its month table is looked for.
        if (siteWorked)
            siteWorked(*folder);
        const std::optional<TablePath> path = monthTable(*folder, yesterday);
        if (!path) {
            errors += "Súlyos hiba !!! A havi adattábla nem létezik:" + *folder + "dat/TO" + MonthTableName(yesterday)
                + "\r\n";
            continue;
        }
        try {
            Database site(*folder);
            // Attaching the month store as klv_month lets one statement join its calls with the
            // site's PABX4.DBF.
            AttachedFolder dat(site, path->folder, "klv_month");
            const std::string calls = dat.table(path->table) + " AS c";

            for (const Limits& l : watched(site, false, false)) {
                Statement st =
                    site.prepare("SELECT TOTAL(\"N_VAL\") FROM " + calls + " WHERE " + ownDay + " AND " + ofCentre);
                st.bind("day", yesterday);
                st.bind("kod", l.code);
                // TOTAL gives 0.0 when there are no calls. A centre without calls yesterday
                // therefore falls below its lower limit, which is above 0, and is reported.
                const double sum = st.next() ? st.field(0).real() : 0;
                if (!outside(sum, l))
                    continue;
                const std::string row = alarmRow(s.sysName, l.name, l.lower, l.upper, sum);
                // The row goes to the admin report when alarmFromDept is set. It also goes to the
                // centre's own address when alarmToDept is set and the centre has an address.
                if (options.alarmFromDept)
                    dailyDept += row;
                if (options.alarmToDept && !l.email.empty())
                    deptMail(l.email, dailyDeptTitle + row);
            }
            // Daily trunk rows go only to the admin mail, so they are summed only when that mail
            // is on.
            if (options.alarmToAdmin && options.alarmFromTrunk) {
                for (const Limits& l : watched(site, true, false)) {
                    Statement st = site.prepare("SELECT TOTAL(c.\"N_VAL\") FROM " + calls + " WHERE c." + ownDay
                                                + " AND " + ofGroup);
                    st.bind("day", yesterday);
                    st.bind("id", l.key);
                    const double sum = st.next() ? st.field(0).real() : 0;
                    if (outside(sum, l))
                        dailyTrunk += alarmRow(s.sysName, l.name, l.lower, l.upper, sum);
                }
            }
            for (const Limits& l : watched(site, false, true)) {
                Statement st =
                    site.prepare("SELECT TOTAL(\"N_VAL\") FROM " + calls + " WHERE " + ofCentre + monthSoFar);
                st.bind("kod", l.code);
                if (madeUp)
                    st.bind("through", yesterday);
                // Without monthSoFar, the sum takes the month table as it stands. Either way, the
                // sum is scaled by yesterday's day of the month.
                const double expected = expectedMonthTotal(st.next() ? st.field(0).real() : 0, yesterday);
                if (!outside(expected, l))
                    continue;
                const std::string row = alarmRow(s.sysName, l.name, l.lower, l.upper, expected);
                if (options.alarmFromDept)
                    monthlyDept += row;
                if (options.alarmToDept && !l.email.empty())
                    deptMail(l.email, monthlyDeptTitle + row);
            }
            if (options.alarmFromTrunk) {
                for (const Limits& l : watched(site, true, true)) {
                    Statement st =
                        site.prepare("SELECT TOTAL(c.\"N_VAL\") FROM " + calls + " WHERE " + ofGroup + monthSoFar);
                    st.bind("id", l.key);
                    if (madeUp)
                        st.bind("through", yesterday);
                    const double expected = expectedMonthTotal(st.next() ? st.field(0).real() : 0, yesterday);
                    if (outside(expected, l))
                        monthlyTrunk += alarmRow(s.sysName, l.name, l.lower, l.upper, expected);
                }
            }
        } catch (const std::exception& e) {
            // A failure stops only that site's checks. Rows already added from the site stay in
            // the blocks.
            errors += std::string("Súlyos hiba !!! ") + e.what() + "\r\n";
            siteFailed = true;
        }
    }

    // A site without yesterday's month table may simply have had no calls; a failing statement
    // is a failure of the run.
    if (siteFailed)
        log_.logError("Riasztás: " + oneLine(errors));
    else if (!errors.empty())
        log_.BatLog("Riasztás: " + oneLine(errors));
    // Site errors on their own also make the admin report worth sending.
    const bool reported =
        !errors.empty() || !dailyDept.empty() || !dailyTrunk.empty() || !monthlyDept.empty() || !monthlyTrunk.empty();
    // The errors come first. The blocks follow in a fixed order: daily centres, daily trunks,
    // monthly centres, monthly trunks, and each empty block is left out.
    if (options.alarmToAdmin && (options.alarmFromDept || options.alarmFromTrunk) && reported) {
        std::string body = head;
        if (!errors.empty())
            body += errors + "\r\n";
        for (const auto& [title, rows] :
             {std::pair{&dailyDeptTitle, &dailyDept}, std::pair{&dailyTrunkTitle, &dailyTrunk},
              std::pair{&monthlyDeptTitle, &monthlyDept}, std::pair{&monthlyTrunkTitle, &monthlyTrunk}})
            if (!rows->empty())
                body += *title + *rows + "\r\n";
        const std::vector<std::string> to = sendableAddresses(options.adminAddresses, log_);
        if (!to.empty())
            mails.emplace_back(MailKind::Alarm, to, std::string(), body);
    }
    // The list is empty when no limit was broken and no error arose, or when no address can be
    // sent to.
    return mails;
}

}  // namespace klv::batch
