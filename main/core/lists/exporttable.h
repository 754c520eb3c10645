#pragma once
// The desktop program's list export: the shown columns of a list copied into the temporary
// table "_ExpTmp.dbf" of the site folder, handed with the totals, the display switches and a
// header text to the export library klvexport (loaded by name from the program folder for each
// export), which writes the chosen file. The temporary table goes again once the file is
// written.

#include "main/core/lists/listinfo.h"
#include "main/core/lists/listrows.h"
#include "platform/store/value.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace klv {
class Database;
class PluginLibrary;
class WordTable;
}  // namespace klv

namespace klv::lists {

inline constexpr const char* kExportTable = "_ExpTmp.dbf";
inline constexpr int64_t kExcelRowLimit = 65535;

// The export dialog's filters, in order (index 1 to 5), and the library entry each one calls.
struct ExportFilter {
    const char* caption[2];  // Hungarian, English
    const char* patterns;
    const char* entry;
    bool takesHeader;
};
const std::vector<ExportFilter>& exportFilters();

// Whether a list of `rows` rows asks before it is exported by the filter (xls, txt and xml
// cannot hold more than 65535 rows in the old readers).
bool exportAsksOverRowLimit(int filterIndex, int64_t rows);

// The column definitions of the temporary table, one per shown field in order: texts as CHAR of
// the list field's size, the date as DATE, the numbers as NUMERIC(20,4); with the called
// party's information on, AREA becomes HIVOTT CHAR(50).
std::vector<std::string> exportColumnDefinitions(const std::vector<std::string>& fields, bool info);

// The words the library needs (the column headings, the call marks and the total lines), in the
// language: one "key=text" a line.
std::string exportWordLines(int language);
const WordTable& exportWords();

// The viewer's header text: the unit, the period and the time of the report, lines ending in
// CR LF, at most 255 bytes.
std::string viewerExportHeader(const ListInfo& info, const DateTime& now, int language);

// What is exported of a list: its shown fields and where their text is the shown one.
struct ExportRows {
    std::vector<std::string> fields;  // shown fields, in display order
    bool info = false;                // AREA shown as the called party's name and address
    bool pinMask = false;             // PIN codes go into the table only as shown
    // The shown text of a field of a row in view (0-based): the called party for AREA, the
    // masked PIN.
    std::function<std::string(int64_t row, const std::string& field)> text;
};

// Makes "_ExpTmp.dbf" anew in the site folder's store with the rows in view of list, in their
// order; returns their net total (the prices of the rows whose START is above -2). The store
// copies the rows in one statement; only shown texts pass through the program. Throws DbError.
double writeExportTable(Database& site, ListRows& list, const ExportRows& rows);

struct ExportCall {
    int filterIndex = 1;
    std::string siteFolder;  // ends with "/"
    std::string fileName;
    std::string header;
    double netTotal = 0;
    int vatPercent = 0;
    bool pinNames = false, extNames = false, pinCodes = false;
    int language = 0;
};

// Calls the library's entry of the filter; false when the library lacks it (nothing written).
bool callExportEntry(const PluginLibrary& library, const ExportCall& call);

}  // namespace klv::lists
