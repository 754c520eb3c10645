#pragma once
// The columns a list export writes (LoadExportColumns): which fields of the table show, in
// which order, under which heading, and how each kind of column is written.

#include "export/core/exportrequest.h"

#include <string>
#include <string_view>
#include <vector>

namespace klv {
class Database;
}

namespace klv::exporter {

// The 17 call columns of a list in the order the job's V0..V16 and I0..I16 name them.
inline constexpr std::array<const char*, 17> kCallColumns = {"EXT",   "DDATE",    "START", "DUR", "CALLED", "CO",
                                                             "IMP",   "TRF",      "PIN",   "ACC", "AREA",   "OFFICIAL",
                                                             "N_VAL", "EXTCLASS", "OUT",   "NOD", "DK"};

enum class ColumnKind {
    Character,  // text
    Time,       // seconds: START, DUR, RING and the cumulative durations
    Date,       // DDATE
    Money,      // N_VAL and the cumulative charges
    Pulses,     // IMP
    Number,     // the counts of the cumulative list and any other number
};

struct ExportColumn {
    std::string field;  // upper case, as the rules name it
    int index = 0;      // the field's position among the table's fields
    ColumnKind kind = ColumnKind::Character;
    int size = 0;  // width of a text field
    std::string heading;
    bool isNumeric() const { return kind != ColumnKind::Character; }
};

struct ExportColumns {
    std::vector<ExportColumn> shown;
    int fieldCount = 0;  // every field of the table, hidden ones included
    bool cumulative = false;
    bool hasDate = false;   // DDATE
    bool hasStart = false;  // START
    bool hasExp = false;    // EXP of the cumulative list
};

// The cumulative list of the batch program ("batgongy.dbf" in any case).
bool isCumulativeTable(std::string_view table);

// The heading of a field: the word "@c" + field, or the field's name where the words lack it.
std::string columnHeading(const ExportRequest& request, std::string_view field);

// Reads the table's layout (and for the cumulative list its first row) and sets the columns up.
// Throws DbError when the table does not exist.
ExportColumns LoadExportColumns(Database& db, const ExportRequest& request);

// The column choice of a batch job from its BATMAIN.DB row (shared data folder); nullopt when
// the job has no row.
std::optional<JobView> readJobView(Database& shared, int jobId);

}  // namespace klv::exporter
