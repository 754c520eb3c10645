#include "main/core/lists/unitrowids.h"

#include "main/core/lists/sqlorder.h"
#include "platform/store/database.h"
#include "platform/store/textclean.h"

#include <unordered_map>

namespace klv::lists {

namespace {

struct Slot {
    std::vector<int64_t> ids;
    Value lastDate, lastStart;
};

}  // namespace

std::optional<std::vector<std::vector<int64_t>>> unitRowIds(Database& db, const UnitRowQuery& query,
                                                            const std::vector<std::string>& codes)
{
    // Codes as a writing statement binds them; the same code twice shares its rows.
    std::unordered_map<std::string, size_t> slotOf;
    std::vector<size_t> slotOfCode;
    std::optional<size_t> nullSlot;
    for (const std::string& code : codes) {
        const std::string bound(cleanColumnText(code, 0));
        const auto [it, added] = slotOf.emplace(bound, slotOf.size());
        slotOfCode.push_back(it->second);
        if (bound.empty() && query.emptyCodeTakesNull)
            nullSlot = it->second;
    }
    std::vector<Slot> slots(slotOf.size());

    Statement rows = db.prepare("SELECT rowid, " + query.unitColumn + (query.dateOrder ? ", DDATE, START" : "")
                                + " FROM " + query.table + " WHERE " + query.condition + " ORDER BY rowid");
    rows.bindAll(query.params);
    while (rows.next()) {
        const Field unit = rows.field(1);
        Slot* slot = nullptr;
        if (unit.isNull()) {
            if (!nullSlot)
                continue;
            slot = &slots[*nullSlot];
        } else {
            const std::string code = unit.text();
            if (code.empty())
                continue;  // an empty code is bound as NULL and matches no text
            const auto it = slotOf.find(code);
            if (it == slotOf.end())
                continue;
            slot = &slots[it->second];
        }
        if (query.dateOrder) {
            Value date = rows.field(2).value();
            Value start = rows.field(3).value();
            if (!slot->ids.empty()) {
                const int byDate = compareSqlValues(slot->lastDate, date);
                if (byDate > 0 || (byDate == 0 && compareSqlValues(slot->lastStart, start) > 0))
                    return std::nullopt;
            }
            slot->lastDate = std::move(date);
            slot->lastStart = std::move(start);
        }
        slot->ids.push_back(rows.field(0).integer());
    }

    std::vector<std::vector<int64_t>> out;
    out.reserve(codes.size());
    for (size_t slot : slotOfCode)
        out.push_back(slots[slot].ids);
    return out;
}

}  // namespace klv::lists
