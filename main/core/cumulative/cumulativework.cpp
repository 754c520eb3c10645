/*
 * Keeps the work rows of a cumulative list with an index from unit code to the positions of that
 * code's unit rows, and finds the row that a call or a once-per-unit charge belongs to. Only unit
 * rows are indexed. Because the index stores positions in rows, any change to rows other than add
 * must be followed by reindex, as dropIf does.
 */
#include "main/core/cumulative/cumulativework.h"

namespace klv::cumulative {

// The returned reference points into rows, and a later add may reallocate the vector and leave it
// dangling.
WorkRow& WorkRows::add(WorkRow row)
{
    rows.push_back(std::move(row));
    if (rows.back().row.isUnit())
        byCode_[rows.back().row.egyseg].push_back(rows.size() - 1);
    return rows.back();
}

void WorkRows::reindex()
{
    byCode_.clear();
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].row.isUnit())
            byCode_[rows[i].row.egyseg].push_back(i);
}

const std::vector<size_t>* WorkRows::unitRows(const std::string& code) const
{
    auto it = byCode_.find(code);
    return it == byCode_.end() ? nullptr : &it->second;
}

// The first row, in add order, whose window holds the date wins. A catch-all row is only the
// fallback, and when there are several, the last one is used.
WorkRow* WorkRows::rowFor(const std::string& code, const std::string& isoDate)
{
    const std::vector<size_t>* list = unitRows(code);
    if (!list)
        return nullptr;
    WorkRow* catchAll = nullptr;
    for (size_t i : *list) {
        WorkRow& w = rows[i];
        if (w.catchAll)
            catchAll = &w;
        else if (w.window.holds(isoDate))
            return &w;
    }
    return catchAll;
}

// A row that is not catch-all beats a catch-all row. Between rows of the same kind, the larger
// upTo wins, and on a tie the earlier row stays.
WorkRow* WorkRows::latestRow(const std::string& code)
{
    const std::vector<size_t>* list = unitRows(code);
    if (!list)
        return nullptr;
    WorkRow* best = nullptr;
    for (size_t i : *list) {
        WorkRow& w = rows[i];
        if (!best || (best->catchAll && !w.catchAll)
            || (best->catchAll == w.catchAll && w.window.upTo > best->window.upTo))
            best = &w;
    }
    return best;
}

}  // namespace klv::cumulative
