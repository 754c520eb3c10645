// Totals of a cumulative list: the direction sums of each row, the value limit, the grand total
// and the roll-up of the tree.

#include "common/money.h"
#include "main/core/cumulative/cumulativework.h"

#include <algorithm>
#include <unordered_map>

namespace klv::cumulative {

void sumRows(WorkRows& work)
{
    for (WorkRow& w : work.rows) {
        // The table keeps four decimals; so do the sums, so that the fees and the limit work on
        // what shows.
        for (DirectionSums& d : w.row.dir)
            d.charge = roundHalfEven(d.charge, 4);
        w.row.magan = roundHalfEven(w.row.magan, 4);
        w.row.hivat = roundHalfEven(w.row.hivat, 4);
        w.row.sumDirections();
        w.row.ossz = roundHalfEven(w.row.ossz, 4);
    }
}

void applyValueLimit(const CumulativeRequest& request, WorkRows& work)
{
    // A unit with a fee, its own or a share of the spread fees, stays whatever its charge.
    work.dropIf([&](const WorkRow& w) { return w.row.isUnit() && w.row.ossz < request.valueLimit && w.row.elof == 0; });
}

CumulativeRow grandTotal(const CumulativeRequest& request, const std::vector<WorkRow>& rows)
{
    CumulativeRow total;
    for (const WorkRow& w : rows)
        total.add(w.row, true);
    total.ossz = roundHalfEven(total.ossz, 4);
    total.egyseg = kTotalCode;
    total.nev = request.totalName;
    total.exp = kTotalRow;
    total.strl = 0;
    total.trx = kTotalTrx;
    return total;
}

void rollUp(std::vector<WorkRow>& rows)
{
    std::unordered_map<std::string, size_t> nodeRow;
    int64_t deepest = 0;
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].row.isStructure()) {
            nodeRow.emplace(rows[i].row.ktgh, i);
            deepest = std::max(deepest, rows[i].row.strl);
        }
    auto parentRow = [&](const CumulativeRow& r) -> CumulativeRow* {
        auto it = nodeRow.find(r.parent);
        return it == nodeRow.end() ? nullptr : &rows[it->second].row;
    };
    // The units into their node, then each level's nodes into their parents, deepest first.
    for (WorkRow& w : rows)
        if (w.row.isUnit())
            if (CumulativeRow* p = parentRow(w.row))
                p->add(w.row, false);
    for (int64_t level = deepest; level >= 0; --level)
        for (WorkRow& w : rows)
            if (w.row.isStructure() && w.row.strl == level && w.row.parent != w.row.ktgh)
                if (CumulativeRow* p = parentRow(w.row); p && p != &w.row)
                    p->add(w.row, false);
    for (WorkRow& w : rows)
        if (w.row.isStructure())
            w.row.ossz = roundHalfEven(w.row.ossz, 4);
}

}  // namespace klv::cumulative
