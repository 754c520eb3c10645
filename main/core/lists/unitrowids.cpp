#include "main/core/lists/unitrowids.h"

#include "main/core/lists/sqlorder.h"
#include "platform/store/database.h"
#include "platform/store/textclean.h"

namespace klv::lists {

UnitSlots::UnitSlots(const std::vector<std::string>& codes, bool emptyCodeTakesNull)
{
    for (const std::string& code : codes) {
        const std::string bound(cleanColumnText(code, 0));
        const auto [it, added] = slotOf_.emplace(bound, slotOf_.size());
        slotOfCode_.push_back(it->second);
        if (bound.empty() && emptyCodeTakesNull)
            nullSlot_ = it->second;
    }
    count_ = slotOf_.size();
}

std::optional<size_t> UnitSlots::slotOfRow(const Field& unit) const
{
    if (unit.isNull())
        return nullSlot_;
    const std::string_view code = unit.textView();
    if (code.empty())
        return std::nullopt;  // an empty code is bound as NULL and matches no text
    const auto it = slotOf_.find(code);
    if (it == slotOf_.end())
        return std::nullopt;
    return it->second;
}

bool SlotDateOrder::follows(size_t slot, const Field& date, const Field& start)
{
    Last& last = last_[slot];
    Value d = date.value();
    Value s = start.value();
    if (last.seen) {
        const int byDate = compareSqlValues(last.date, d);
        if (byDate > 0 || (byDate == 0 && compareSqlValues(last.start, s) > 0))
            return false;
    }
    last.seen = true;
    last.date = std::move(d);
    last.start = std::move(s);
    return true;
}

std::optional<std::vector<UnitRows>> unitRows(Database& db, const UnitRowQuery& query,
                                              const std::vector<std::string>& codes)
{
    const UnitSlots slots(codes, query.emptyCodeTakesNull);
    std::vector<UnitRows> perSlot(slots.count());
    SlotDateOrder order(slots.count());

    // The unit, the date order's fields, the merge mark, then N_VAL and DUR as TOTAL() reads them.
    Params params = query.params;
    std::string merged = "0";
    if (query.mergeBelow) {
        merged = "CASE WHEN N_VAL < :klv_limit THEN 1 ELSE 0 END";
        params.emplace_back("klv_limit", *query.mergeBelow);
    }
    Statement rows = db.prepare("SELECT rowid, " + query.unitColumn + ", DDATE, START, " + merged + ", N_VAL, DUR FROM "
                                + query.table + " WHERE " + query.condition + " ORDER BY rowid");
    rows.bindAll(params);
    while (rows.next()) {
        const std::optional<size_t> slot = slots.slotOfRow(rows.field(1));
        if (!slot)
            continue;
        if (query.dateOrder && !order.follows(*slot, rows.field(2), rows.field(3)))
            return std::nullopt;
        UnitRows& unit = perSlot[*slot];
        // A NULL reads as 0, which adds nothing, as TOTAL() skips it.
        const double value = rows.field(5).real();
        const double dur = rows.field(6).real();
        if (rows.field(4).integer() != 0) {
            unit.belowSum += value;
            unit.belowDur += dur;
            continue;
        }
        unit.restSum += value;
        unit.restDur += dur;
        unit.ids.push_back(rows.field(0).integer());
    }

    std::vector<UnitRows> out;
    out.reserve(codes.size());
    for (size_t i = 0; i < codes.size(); ++i)
        out.push_back(perSlot[slots.slotOfCode(i)]);
    return out;
}

}  // namespace klv::lists
