#pragma once
// One call query as the query form posted it, checked and ready for a worker.

#include "common/datetime.h"
#include "web/core/rights.h"
#include "web/core/webtables.h"

#include <array>
#include <cstdint>

#include <memory>
#include <string>
#include <vector>

namespace klv::web {

class Session;

struct QueryJob {
    std::shared_ptr<Session> session;
    std::string address;     // of the client that posted it
    std::string siteFolder;  // the chosen site's folder; its "DAT" folder holds the call tables
    std::string datFolder;
    std::vector<std::string> monthTables;  // the period's monthly call tables that exist
    int64_t expectedCalls = 0;             // querysize.h
    std::string docDir;                    // for the workbooks in its "tmp" folder
    int reportType = 0;                    // 0 outgoing, 1 incoming
    Date fromDate, toDate;
    double minValue = 0;  // detail rows below it are left out (outgoing calls only)
    int order = 0;
    std::string calledPrefix;  // the called number starts with it; empty: any number
    UnitLists units;
    std::vector<std::string> nodes;  // with units: calls of these nodes (or of no node)
    bool wantXls = false;
    // The result columns in the user's order and visibility (for the detail workbook).
    std::array<int, kResultColumns> columnIndex{};
    std::array<bool, kResultColumns> columnVisible{};
};

}  // namespace klv::web
