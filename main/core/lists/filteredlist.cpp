/*
 * Counts and sums the rows of a site-store table that a FilterSql keeps, saves those rows as a
 * named list through SavedListWriter, and builds a day-by-bucket grid of call counts that is then
 * rendered as semicolon text. Every query appends the clause from whereOf and binds the filter's
 * params, so the filter's where text and its params must match each other. saveFilteredList copies
 * the rows and writes the information row inside one transaction, and publishes the filter text
 * only after that commit. countTableText reads a CountGrid only through its labels and at().
 */
#include "main/core/lists/filteredlist.h"

#include "common/displaytext.h"
#include "dbstru/layouts.h"
#include "main/core/lists/savedlists.h"
#include "platform/fs/filecontent.h"
#include "platform/fs/paths.h"
#include "platform/store/database.h"

#include <algorithm>
#include <cstdio>

namespace klv::lists {

namespace {

// An empty where gives no clause, so every row passes. Otherwise the text is appended with its own
// leading space.
std::string whereOf(const FilterSql& filter) { return filter.where.empty() ? "" : " WHERE " + filter.where; }

// 0.99999 of a day: the end of the daily window a filtered list records.
constexpr int kDayEndMsecs = 86399136;

}  // namespace

FilteredTotals filteredTotals(Database& db, const std::string& table, const FilterSql& filter, bool incoming)
{
    // TOTAL yields 0.0 rather than NULL when no row passes. An empty result therefore reads as
    // count 0, duration 0 and net 0.
    Statement q = db.prepare("SELECT COUNT(*), TOTAL(DUR), TOTAL(N_VAL) FROM " + quoteIdent(table) + whereOf(filter));
    q.bindAll(filter.params);
    q.next();
    FilteredTotals t;
    t.count = q.field(0).integer();
    // The summed duration is truncated to whole seconds; for example, 125.0 becomes 125.
    t.duration = static_cast<int64_t>(q.field(1).real());
    // Incoming lists report a net of 0 even though the query summed N_VAL.
    t.net = incoming ? 0 : q.field(2).real();
    return t;
}

int64_t saveFilteredList(Database& site, const std::string& table, const FilterSql& filter,
                         const std::string& filterText, const std::string& lstFolder, const std::string& name,
                         const FilteredSave& save)
{
    int64_t copied = 0;
    SavedListWriter writer(site, lstFolder, save.replace);
    writer.begin(name);
    {
        Transaction tx(site);
        const std::string columns = layouts::columnList(layouts::kCallListRecord);
        const std::string target = writer.listTable();
        // The same layout column list is used on both sides, so the copy maps field to field.
        // ORDER BY rowid keeps the source table's order.
        Statement copy = site.prepare("INSERT INTO " + target + " (" + columns + ") SELECT " + columns + " FROM "
                                      + quoteIdent(table) + whereOf(filter) + " ORDER BY rowid");
        copy.bindAll(filter.params);
        copied = copy.run();
        double net = 0;
        {
            // The net is summed from the target table after the copy, inside the same transaction,
            // so it covers exactly the rows just copied.
            Statement sum = site.prepare("SELECT TOTAL(N_VAL) FROM " + target);
            sum.next();
            net = sum.field(0).real();
        }

        ListInfo info;
        info.lt = "F";
        info.unit = "----";
        info.ki = save.ki;
        info.vi = save.vi;
        info.nki = Time{0};
        // The recorded daily window runs from midnight to 86399136 ms, which is 0.99999 of
        // 86400000.
        info.nvi = Time{kDayEndMsecs};
        info.rs = copied;
        info.re = save.valueLowerBound;
        info.ne = net;
        info.elof = 0;
        info.hiv = save.hiv;
        info.mag = save.mag;
        info.ism = save.ism;
        info.profId = save.profId;
        writer.writeInfo(info);
        tx.commit();
    }
    // The filter text is the list's units file, as it is, without a line end.
    writer.publishText(filterText);
    return copied;
}

// Tags under a minute count as 60; for example, 30 gives 60. Any other value, such as 300, is
// passed through unchanged.
int bucketSeconds(int tag) { return tag >= 60 ? tag : 60; }

int CountGrid::largest() const { return counts.empty() ? 0 : *std::max_element(counts.begin(), counts.end()); }

std::string CountGrid::bucketLabel(int bucket) const
{
    // The bucket index is scaled across the day. With 96 buckets, bucket 5 gives 5*86400/96 = 4500
    // s, which prints as "01:15".
    const int64_t secs = static_cast<int64_t>(bucket) * 86400 / buckets;
    char text[8];
    std::snprintf(text, sizeof text, "%02d:%02d", static_cast<int>(secs / 3600), static_cast<int>(secs / 60 % 60));
    return text;
}

std::string CountGrid::dayLabel(int day) const { return DateToStr(firstDay.addDays(day)); }

CountGrid countCalls(Database& db, const std::string& table, const FilterSql& filter, CountKind kind, int seconds)
{
    CountGrid grid;
    grid.kind = kind;
    grid.seconds = bucketSeconds(seconds);
    // A length that does not divide 86400 leaves the day's tail uncovered; for example, 300 gives
    // 288 buckets.
    grid.buckets = 86400 / grid.seconds;

    // Rows without a date are no calls (summary rows).
    const std::string dated =
        filter.where.empty() ? " WHERE DDATE IS NOT NULL" : whereOf(filter) + " AND DDATE IS NOT NULL";
    Statement q = db.prepare("SELECT DDATE, START, DUR FROM " + quoteIdent(table) + dated + " ORDER BY rowid");
    q.bindAll(filter.params);
    struct Call {
        int64_t day;
        int64_t start;
        int64_t dur;
    };
    std::vector<Call> calls;
    while (q.next()) {
        const std::optional<Date> d = q.field(0).date();
        // A row whose date cannot be read is skipped.
        if (d)
            calls.push_back({d->dayNumber(), q.field(1).integer(), q.field(2).integer()});
    }
    if (calls.empty())
        return grid;

    const int64_t first = calls.front().day;
    grid.firstDay = Date::fromDayNumber(first);
    // The first and last days are taken from rowid order, not from the dates' order. For example,
    // days 10 and 50 give clamp(40,0,30)+1 = 31 days; a last day earlier than the first gives 1.
    grid.days = static_cast<int>(std::clamp<int64_t>(calls.back().day - first, 0, kMaxCountDays - 1) + 1);
    grid.counts.assign(static_cast<size_t>(grid.days * grid.buckets), 0);
    const int64_t n = grid.buckets;
    for (const Call& c : calls) {
        const int64_t day = c.day - first;
        // Calls out of date order before the first day, and those past the days shown, are left out.
        if (day < 0 || day >= grid.days || c.start < 0)
            continue;
        const int64_t from = c.start / grid.seconds;
        // A busy call spans its duration's whole bucket lengths. For example, start 3600, duration
        // 250 and 60-second buckets give buckets 60 to 64. A frequency count fills only the start
        // bucket.
        const int64_t to = kind == CountKind::Busy ? from + std::max<int64_t>(c.dur, 0) / grid.seconds : from;
        // b < n stops at midnight, and a start past the day counts nowhere.
        for (int64_t b = from; b <= to && b < n; ++b)
            ++grid.counts[static_cast<size_t>(day * n + b)];
    }
    return grid;
}

std::string countTableText(const CountGrid& grid)
{
    // A grid without days or buckets renders as just "----" and CR LF.
    std::string out = "----";
    for (int d = 0; d < grid.days; ++d)
        out += ";" + grid.dayLabel(d);
    out += "\r\n";
    for (int b = 0; b < grid.buckets; ++b) {
        out += grid.bucketLabel(b);
        for (int d = 0; d < grid.days; ++d)
            out += ";" + std::to_string(grid.at(d, b));
        out += "\r\n";
    }
    return out;
}

}  // namespace klv::lists
