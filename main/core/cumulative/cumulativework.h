#pragma once
// The rows of a cumulative list while it is built: each list row with the version window that
// decides which calls it counts. Shared by the steps of the computation only.

#include "main/core/cumulative/cumulativerequest.h"
#include "main/core/cumulative/cumulativerow.h"
#include "main/core/cumulative/unitversions.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace klv {
class Database;
}

namespace klv::cumulative {

struct WorkRow {
    CumulativeRow row;
    VersionWindow window;
    double versionFee = 0;   // the master row's own fee
    bool reached = false;    // a call of the row passed the conditions
    bool candidate = false;  // kept only when a call reaches it
    bool catchAll = false;   // counts the unit's calls that no version holds
};

class WorkRows {
public:
    std::vector<WorkRow> rows;

    // Appends a row and files it under its unit code (unit rows only).
    WorkRow& add(WorkRow row);
    // The unit rows of a code, in the order they were added.
    const std::vector<size_t>* unitRows(const std::string& code) const;
    // The row of a unit whose window holds date; the unit's catch-all row when no version does.
    WorkRow* rowFor(const std::string& code, const std::string& isoDate);
    // The one row of a unit that carries what is billed once per unit (a fee, a mobile cost):
    // the row of its latest version.
    WorkRow* latestRow(const std::string& code);
    // Drops the rows for which drop is true, keeping the order.
    template <class Pred>
    void dropIf(Pred drop)
    {
        std::vector<WorkRow> kept;
        kept.reserve(rows.size());
        for (WorkRow& w : rows)
            if (!drop(w))
                kept.push_back(std::move(w));
        rows = std::move(kept);
        reindex();
    }
    void reindex();

private:
    std::unordered_map<std::string, std::vector<size_t>> byCode_;
};

// Subscription fees and mobile-device costs of the unit rows.
void applyVersionFees(WorkRows& work);
void applyUnitFees(Database& site, const CumulativeRequest& request, WorkRows& work);
void spreadFees(Database& site, const CumulativeRequest& request, WorkRows& work);
// Whether the request's fees are spread over the units rather than given per unit.
bool feesAreSpread(const CumulativeRequest& request);
void addMobileCosts(Database& site, const CumulativeRequest& request, WorkRows& work);

// Direction totals of every row: ossz, db and DUR.
void sumRows(WorkRows& work);
// The unit rows below the value limit without a fee left out.
void applyValueLimit(const CumulativeRequest& request, WorkRows& work);
// The grand-total row, summed over every row present (the structure rows are still empty).
CumulativeRow grandTotal(const CumulativeRequest& request, const std::vector<WorkRow>& rows);
// Each structure row gets the sums of its units and its sub-nodes.
void rollUp(std::vector<WorkRow>& rows);

}  // namespace klv::cumulative
