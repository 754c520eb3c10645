#pragma once
// The workbooks of a query, written into the document root's "tmp" folder: the summary
// ("sum" + session id + ".xls") with the period, the units and the four summary rows, the
// detail ("det" + session id + ".xls") with the shown columns of every detail row, and the
// call-density counts ("busy" + session id + ".xls").

#include "web/core/busypicture.h"

#include <string>
#include <vector>

namespace klv {
class Database;
}

namespace klv::web {

struct QueryJob;
struct SummaryRow;

// The accounting form of money with the system's currency text.
std::string moneyFormat();

// db holds the session's detail table and has the site's database attached as "site".
void writeQueryWorkbooks(Database& db, const QueryJob& job, const std::vector<SummaryRow>& summary,
                         const std::string& detailTable);

void writeDensityWorkbook(const std::string& path, const DensityCounts& counts, const Date& firstDay);

}  // namespace klv::web
