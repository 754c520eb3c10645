#pragma once
// The statements of a call query: the copy of the period's calls into the session's call table,
// the four-line summary and the ordered detail result.

#include "common/datetime.h"

#include <string>
#include <vector>

namespace klv {
class Database;
}

namespace klv::web {

struct QueryJob;

inline constexpr const char* kCallTable = "_wwwcal";  // + session id + ".dbf"
inline constexpr const char* kDetailTable = "_wwwdet";

std::string callTableOf(const std::string& sessionId);
// Whether an attached database ("dat", "site") holds the table.
bool attachedHas(Database& db, const char* schema, const std::string& table);
std::string detailTableOf(const std::string& sessionId);

// "TO" (outgoing) or "TI" (incoming), the year's last two digits, the month and "00.dbf".
std::string CallTableName(bool incoming, const Date& date);
// The monthly call tables of the period that exist in the site's DAT database, month by month;
// none when the end lies before the start.
std::vector<std::string> monthTablesOf(Database& dat, bool incoming, const Date& from, const Date& to);

// The session's call table made anew (in the session's database).
void createCallTable(Database& db, const std::string& table);
// Copies the calls of one monthly table of the attached "dat" database that fall into the job's
// period and units; the units wait in the temporary table "units" (kind, code).
void copyMonth(Database& db, const QueryJob& job, const std::string& callTable, const std::string& monthTable,
               bool trunkTable);
// Fills the temporary table "units" with the job's units (kind 0 nodes, 4..8 unit types).
void loadUnits(Database& db, const QueryJob& job);

struct SummaryRow;
// The four summary rows (local, long-distance, mobile, international), each always present.
std::vector<SummaryRow> summarize(Database& db, const std::string& callTable, int reportType);

// The detail result: rows numbered from 1 in the chosen order, with the names of the units
// taken from the master tables of the attached "site" database, each with the most bytes it
// shows on a page, and every kShownStep-th with what the rows up to it show (sumShown). Returns
// the row count.
int64_t buildDetail(Database& db, const QueryJob& job, const std::string& callTable, const std::string& detailTable);
inline constexpr int64_t kShownStep = 64;
void sumShown(Database& db, const std::string& detailTable);
// The most bytes rows 1 to nr of a detail result show on a page, read from at most kShownStep
// of its rows.
int64_t shownUpTo(Database& db, const std::string& detailTable, int64_t nr);

}  // namespace klv::web
