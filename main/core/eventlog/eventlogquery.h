// What the event log viewer shows of log.db: the statement of a filter (by days, users or
// events) and the text export of the rows.
#pragma once

#include "platform/store/value.h"

#include <string>
#include <vector>

namespace klv {

class Database;

enum class LogFilterKind { Period = 0, User = 1, Event = 2 };

// The values a filter of that kind offers: the distinct days ("yyyy.mm.dd"), users or events,
// sorted as text. Throws DbError.
std::vector<std::string> logFilterValues(Database& db, LogFilterKind kind);

struct LogQuery {
    std::string sql;
    Params params;
};
// The statement of the viewer: every row in table order, or those of the filter. Period: the
// days from the first to the last selected value; user or event: the selected values (an empty
// one also matches a row without a value). Nothing selected: every row. A day that is no date
// throws std::invalid_argument.
LogQuery logQuery(LogFilterKind kind, const std::vector<std::string>& selected);
LogQuery logQuery();

struct LogRow {
    std::string dt;  // as shown
    std::string usr;
    std::string evt;
};
// The export: the labels padded to 22 and 42 characters, a line of 78 "-", then one line per
// row with DT and USR padded the same way (a longer value is neither cut nor padded), CR LF.
std::string logExportText(const std::string& dtLabel, const std::string& usrLabel, const std::string& evtLabel,
                          const std::vector<LogRow>& rows);

}  // namespace klv
