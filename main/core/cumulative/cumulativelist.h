#pragma once
// The cumulative list computation, shared by the desktop program's window and the batch
// program's jobs: the collected calls of a period summed per unit version and, for the tree
// kinds, per node with every level totalled; subscription fees, mobile-device costs, the value
// limit and the grand total.
//
// One rule for both programs: a call counts in the unit row whose version window holds its
// date. The cost centre the call carries (EXTCLASS) is no condition: a unit's versions already
// place it under the node it belonged to on each day, and a second condition would drop every
// call whose booking disagrees with the master data from every row and from the grand total.
//
// The rows are built in memory and the result table is written at the end in one short
// transaction, so that no write transaction is held while a window processes its messages.

#include "main/core/cumulative/cumulativerequest.h"
#include "main/core/cumulative/cumulativerow.h"

#include <string>
#include <vector>

namespace klv {
class Database;
}

namespace klv::cumulative {

struct CumulativeResult {
    std::vector<CumulativeRow> rows;  // in table order
    // Cycles in the parent links of the tree (each as its node codes): their nodes and units
    // are not in the list.
    std::vector<std::vector<std::string>> treeCycles;
    bool cancelled = false;
};

// Computes the list. Throws DbError when a table cannot be read.
CumulativeResult computeCumulativeList(Database& site, const CumulativeRequest& request,
                                       const CumulativeCallbacks& callbacks = {});

// Computes the list and writes it into request.resultTable of the site folder.
CumulativeResult runCumulativeList(Database& site, const CumulativeRequest& request,
                                   const CumulativeCallbacks& callbacks = {});

// The period label of the desktop's lists: "yyyy.mm.dd hh:mm:ss - yyyy.mm.dd hh:mm:ss", a
// time of midnight left out.
std::string periodLabel(const DateTime& start, const DateTime& end);

}  // namespace klv::cumulative
