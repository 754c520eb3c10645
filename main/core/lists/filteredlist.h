#pragma once
// The filtered lists of the collected period (gyujto.dbf outgoing, gyujti.dbf incoming): the
// totals of the rows a filter keeps, those rows saved as a list of the LST folder with the
// filter text beside them, and the calls counted per day and time bucket for the frequency and
// busy tables.

#include "main/core/lists/listinfo.h"
#include "main/core/lists/recordfilter.h"
#include "main/core/lists/savedlists.h"

#include <string>
#include <vector>

namespace klv {
class Database;
}

namespace klv::lists {

struct FilteredTotals {
    int64_t count = 0;
    int64_t duration = 0;  // seconds
    double net = 0;        // N_VAL; 0 for incoming lists
};

// The rows of `table` that pass the filter (every row for an empty one), counted and summed.
FilteredTotals filteredTotals(Database& db, const std::string& table, const FilterSql& filter, bool incoming);

// What a saved filtered list records of the window beside its rows.
struct FilteredSave {
    DateTime ki;
    DateTime vi;
    double valueLowerBound = 0;
    bool hiv = true, mag = true, ism = true;
    int profId = 0;
    ListReplace replace = ListReplace::No;  // a list of that name is replaced only when asked
};

// Saves the rows of `table` of the site's store that pass the filter as the list `name` of the
// LST folder: the list table, its information row (type "F") and "<name>.txt" holding the
// filter text as it stands. The tables are written in one transaction. Returns the rows
// copied. Throws ListExists, DbError or FileError.
int64_t saveFilteredList(Database& site, const std::string& table, const FilterSql& filter,
                         const std::string& filterText, const std::string& lstFolder, const std::string& name,
                         const FilteredSave& save);

// The calls per bucket of a day: how many start in it (frequency) or are under way in it (busy).
enum class CountKind { Frequency, Busy };

inline constexpr int kMaxCountDays = 31;

// The bucket length of a resolution (60, 300, 600, 900 or 3600 seconds); anything under a
// minute counts by minutes.
int bucketSeconds(int tag);

struct CountGrid {
    CountKind kind = CountKind::Frequency;
    int seconds = 60;  // bucket length
    int buckets = 0;   // per day
    Date firstDay;
    int days = 0;             // days shown, 0 .. 31; 0 for a list without calls
    std::vector<int> counts;  // days x buckets, day-major

    int at(int day, int bucket) const { return counts[static_cast<size_t>(day * buckets + bucket)]; }
    int largest() const;
    // "hh:mm" of a bucket's start.
    std::string bucketLabel(int bucket) const;
    // "yyyy.mm.dd" of a day shown.
    std::string dayLabel(int day) const;
};

// Counts the rows of `table` that pass the filter, in table order: the days run from the first
// row's date to the last row's, at most 31 of them; later calls are left out. A busy call fills
// its start bucket and one more for every whole bucket length of its duration, never past
// midnight.
CountGrid countCalls(Database& db, const std::string& table, const FilterSql& filter, CountKind kind, int seconds);

// The table file: "----" and the days, then a line per bucket with its count for each day; ";"
// between fields, CR LF after each line.
std::string countTableText(const CountGrid& grid);

}  // namespace klv::lists
