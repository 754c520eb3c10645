/*
 * Splits a table's rows among units in one pass over the table in rowid order. UnitSlots maps each
 * cleaned code to a slot, with equal codes sharing one. SlotDateOrder checks that each slot's rows
 * arrive in DDATE, START order. unitRows reads each row once and either adds it to its slot's
 * below-limit sums or lists its rowid. It returns nullopt as soon as a date-ordered slot breaks
 * its order.
 */
#include "main/core/lists/unitrowids.h"

#include "main/core/lists/sqlorder.h"
#include "platform/store/database.h"
#include "platform/store/textclean.h"

#include <cstdio>
#include <tuple>

namespace klv::lists {

UnitSlots::UnitSlots(const std::vector<std::string>& codes, bool emptyCodeTakesNull)
{
    for (const std::string& code : codes) {
        const std::string bound(cleanColumnText(code, 0));
        // A slot is the map's size before insertion, so slots run from 0 to count-1. Codes that
        // clean to "A", "A" and "" get slots 0, 0 and 1.
        const auto [it, added] = slotOf_.emplace(bound, slotOf_.size());
        slotOfCode_.push_back(it->second);
        // The slot of the empty code also receives rows whose unit is NULL, when
        // emptyCodeTakesNull is set.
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

namespace {

// A date "YYYY-MM-DD" and a start second as one number that orders as the pair does (as
// callorder.cpp packs them); nullopt for any other form.
std::optional<uint64_t> packedKey(const Field& date, const Field& start)
{
    if (!date.isText() || !start.isInteger())
        return std::nullopt;
    const std::string_view d = date.textView();
    const int64_t s = start.integer();
    // The start must fit the low 32 bits. An eight-digit day is at most 99999999, which fits the
    // high 32.
    if (d.size() != 10 || d[4] != '-' || d[7] != '-' || s < 0 || s > 0xFFFFFFFFLL)
        return std::nullopt;
    uint64_t day = 0;
    for (const size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
        const char c = d[i];
        if (c < '0' || c > '9')
            return std::nullopt;
        day = day * 10 + static_cast<uint64_t>(c - '0');
    }
    // For example, "1234-56-78" with start 90 gives (12345678 << 32) | 90.
    return day << 32 | static_cast<uint64_t>(s);
}

// The values a packed key stands for.
std::pair<Value, Value> unpacked(uint64_t key)
{
    const uint64_t day = key >> 32;
    char date[32];
    // This reverses packedKey: 12345678 splits into 1234, 56 and 78.
    std::snprintf(date, sizeof date, "%04u-%02u-%02u", static_cast<unsigned>(day / 10000 % 10000),
                  static_cast<unsigned>(day / 100 % 100), static_cast<unsigned>(day % 100));
    return {Value(std::string(date)), Value(static_cast<int64_t>(key & 0xFFFFFFFFULL))};
}

}  // namespace

bool SlotDateOrder::follows(size_t slot, const Field& date, const Field& start)
{
    Last& last = last_[slot];
    const std::optional<uint64_t> key = packedKey(date, start);
    if (last.seen) {
        // Equal keys count as following; only a strictly smaller key breaks the order.
        if (key && last.packed) {
            // The usual case costs a comparison of two numbers.
            if (*key < last.key)
                return false;
        } else {
            // A packed predecessor is unpacked so that it can be compared with a row of the other
            // form under SQL ordering.
            if (last.packed)
                std::tie(last.date, last.start) = unpacked(last.key);
            const Value d = date.value();
            const int byDate = compareSqlValues(last.date, d);
            if (byDate > 0 || (byDate == 0 && compareSqlValues(last.start, start.value()) > 0))
                return false;
        }
    }
    last.seen = true;
    // Only the form of the latest row is kept, so each comparison uses whichever form that row
    // had.
    last.packed = key.has_value();
    if (key) {
        last.key = *key;
    } else {
        last.date = date.value();
        last.start = start.value();
    }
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
    // Without a limit, the merge mark is the constant 0, so every matched row is listed.
    std::string merged = "0";
    if (query.mergeBelow) {
        merged = "CASE WHEN N_VAL < :klv_limit THEN 1 ELSE 0 END";
        params.emplace_back("klv_limit", *query.mergeBelow);
    }
    // Field indexes: 0 rowid, 1 unit, 2 DDATE, 3 START, 4 merge mark, 5 N_VAL, 6 DUR.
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
        // Merged rows add only to the below-limit sums; their row ids are not kept.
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
    // Duplicate codes each get a copy of their shared slot's rows, in the order of codes.
    for (size_t i = 0; i < codes.size(); ++i)
        out.push_back(perSlot[slots.slotOfCode(i)]);
    return out;
}

}  // namespace klv::lists
