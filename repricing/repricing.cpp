/*
 * Moves a period's outgoing calls from each monthly call table of the DAT folder into the site's
 * work table, after copying each month to its backup. run gets the months from repriceMonthTables
 * and builds one SQL condition from periodCondition and periodKey. For each existing month it
 * lists the backup, copies the table, then moves the calls. backups_ holds the months this run
 * backed up, and both restore and backupsIntact read it. Every outcome but Moved, and every
 * exception, ends in restore(), which puts back only those months.
 */
#include "repricing/repricing.h"

#include "common/monthtablename.h"
#include "dbstru/layouts.h"
#include "platform/fs/paths.h"
#include "platform/store/database.h"
#include "platform/tableio/tableimport.h"
#include "repricing/recalcinf.h"
#include "repricing/repricingrestore.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <utility>

namespace klv {

namespace {

// The end time is kept without seconds: every second of its minute belongs to the period.
constexpr int kEndMinuteSeconds = 59;

// Calls of the period, as an SQL condition over DDATE and START.
std::string periodCondition()
{
    // The bounds come from periodKey in the same form, so each call compares as text: 2024-03-30
    // at 10:00 is "2024-03-30 36000".
    return "(\"DDATE\" || ' ' || printf('%05d', CAST(\"START\" AS INTEGER))) BETWEEN :from AND :to";
}

// Five zero-padded digits hold any second of a day (at most 86399), so a key sorts by date first
// and then by time.
std::string periodKey(const Date& day, int seconds)
{
    char buf[8];
    std::snprintf(buf, sizeof buf, "%05d", seconds);
    return day.toIso() + " " + buf;
}

}  // namespace

bool RepricePeriod::contains(const Date& day, int start) const
{
    // Pairs compare the day first, then the seconds. With an end of 8:15 (29700), the last second
    // in is 29759 (8:15:59), and 8:16 (29760) is out.
    const auto key = std::make_pair(day, start);
    return key >= std::make_pair(startDay, startTime) && key <= std::make_pair(endDay, endTime + kEndMinuteSeconds);
}

std::vector<std::string> repriceMonthTables(const RepricePeriod& period)
{
    std::vector<std::string> tables;
    if (period.endDay < period.startDay)
        return tables;
    // Both ends go to the first of their month, so the loop steps whole months. 2023-12-31 to
    // 2024-01-01 gives TO231200.dbf, then TO240100.dbf, as December rolls over to January.
    Date month{period.startDay.year, period.startDay.month, 1};
    const Date last{period.endDay.year, period.endDay.month, 1};
    while (month <= last) {
        tables.push_back("TO" + MonthTableName(month));
        month = month.month == 12 ? Date{month.year + 1, 1, 1} : Date{month.year, month.month + 1, 1};
    }
    return tables;
}

RepriceMove::RepriceMove(RightProof<rights::Recalc>, std::string siteFolder, RecreateWorkTable recreateWorkTable)
    : site_(paths::withTrailingSlash(siteFolder)), recreateWorkTable_(std::move(recreateWorkTable))
{
}

std::string RepriceMove::datFolder() const
{
    const auto dat = paths::resolveCaseInsensitive(site_, "DAT");
    return paths::withTrailingSlash(dat ? *dat : site_ + "DAT");
}

void RepriceMove::restore()
{
    // Only this run's months go back, never another run's backup. After the clear, a second call
    // still empties the work table and removes the list, but touches no month.
    restoreRepricingBackups(site_, backups_);
    backups_.clear();
}

bool RepriceMove::backupsIntact()
{
    if (backups_.empty())
        return true;
    // A restore by another program deletes Recalc.inf before its tables, so a missing list already
    // means the backups were taken back.
    if (!paths::findCaseInsensitive(datFolder(), kRecalcInf))
        return false;
    Database dat(datFolder());
    for (const std::string& table : backups_)
        if (!dat.tableExists(backupTableName(table)))
            return false;
    return true;
}

RepriceResult RepriceMove::run(const RepricePeriod& period, const std::string& node,
                               const std::function<bool(int)>& progress)
{
    RepriceResult result;
    // The reset makes a repeated run restore only what it made itself. The work table is made anew
    // to drop leftovers, and the list is written empty before any copy.
    backups_.clear();
    recreateWorkTable_(site_, kRepricingWorkTable);
    if (const FsResult made = paths::ensureFolder(datFolder()); !made)
        throw FileError(made.error);
    writeRecalcList(datFolder(), backups_);

    const std::string columns = layouts::columnList(layouts::kCallRecord);
    // The INSERT and the DELETE use the same condition and params, so exactly the calls copied are
    // removed.
    const std::string condition = periodCondition() + (node.empty() ? "" : " AND \"NOD\" = :nod");
    Params params{{"from", periodKey(period.startDay, period.startTime)},
                  {"to", periodKey(period.endDay, period.endTime + kEndMinuteSeconds)}};
    if (!node.empty())
        params.emplace_back("nod", node);

    const std::vector<std::string> tables = repriceMonthTables(period);
    const int64_t first = period.startDay.dayNumber();
    const int64_t span = period.endDay.dayNumber() - first;
    Date nextMonth{period.startDay.year, period.startDay.month, 1};
    try {
        for (const std::string& table : tables) {
            nextMonth =
                nextMonth.month == 12 ? Date{nextMonth.year + 1, 1, 1} : Date{nextMonth.year, nextMonth.month + 1, 1};
            Database dat(datFolder());
            if (dat.tableExists(table)) {
                const std::string backup = backupTableName(table);
                // A backup already there is another run's. The loop stops before touching this
                // month, and the months backed up so far go back after the loop.
                if (dat.tableExists(backup)) {
                    result.outcome = RepriceResult::Outcome::StaleBackup;
                    result.staleBackup = datFolder() + backup;
                    break;
                }
                // Listed before it is made: a list never misses a copy that exists.
                backups_.push_back(table);
                writeRecalcList(datFolder(), backups_);
                try {
                    dat.copyTable(table, backup);
                } catch (const std::exception& e) {
                    // Without its copy the month is left alone: its calls are not priced again.
                    backups_.pop_back();
                    writeRecalcList(datFolder(), backups_);
                    result.skipped.push_back(table);
                    result.skipReasons.push_back(e.what());
                    continue;
                }
                Database site(site_);
                site.attach(datFolder(), "dat");
                try {
                    // INSERT and DELETE share one transaction, so a call is never both in the work
                    // table and in its month, nor in neither.
                    Transaction tx(site);
                    result.calls += static_cast<int>(
                        site.execute("INSERT INTO " + quoteIdent(kRepricingWorkTable) + " (" + columns + ") SELECT "
                                         + columns + " FROM dat." + quoteIdent(table) + " WHERE " + condition,
                                     params));
                    site.execute("DELETE FROM dat." + quoteIdent(table) + " WHERE " + condition, params);
                    tx.commit();
                } catch (...) {
                    site.detach("dat");
                    throw;
                }
                site.detach("dat");
            }
            if (progress) {
                // How far the period has got: up to the end of this month.
                const int64_t done = nextMonth.dayNumber() - first;
                // For 2024-03-30 to 2024-04-02 the span is 3. After March, done is 2, giving 66;
                // after April, done is 32, clamped to 100. A one-day period has span 0 and reports
                // 100.
                const int percent = span > 0 ? static_cast<int>(std::clamp<int64_t>(done * 100 / span, 0, 100)) : 100;
                if (progress(percent)) {
                    result.outcome = RepriceResult::Outcome::Stopped;
                    break;
                }
            }
        }
    } catch (const std::exception& e) {
        try {
            // If the restore fails too, both messages go up in one runtime_error. Otherwise the
            // original exception is rethrown with its own type.
            restore();
        } catch (const std::exception& r) {
            throw std::runtime_error(std::string(e.what()) + "\n" + r.what());
        }
        throw;
    }
    // A program that found the lock file deleted may have taken the backups for a dead run's and
    // put them back: the calls moved are in their months again, and pricing them would file them
    // twice.
    if (result.outcome == RepriceResult::Outcome::Moved && !backupsIntact())
        result.outcome = RepriceResult::Outcome::PutBack;
    // Stopped, StaleBackup and PutBack all end here: the run's backups go back, the work table is
    // emptied, and no calls count.
    if (result.outcome != RepriceResult::Outcome::Moved) {
        restore();
        result.calls = 0;
    }
    return result;
}

}  // namespace klv
