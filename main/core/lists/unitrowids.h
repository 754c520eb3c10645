#pragma once
// The collected calls of many units found in one pass over the collected table, in its own
// order: each unit's row ids in list order. One pass costs less than a search per unit through an
// index that has to be built first, and each unit's calls are then read by their row ids.

#include "platform/store/statement.h"
#include "platform/store/value.h"

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace klv {
class Database;
}

namespace klv::lists {

struct UnitRowQuery {
    std::string table;                // the quoted table
    std::string unitColumn;           // the column that names the unit: EXT, CO, EXTCLASS, ACC or PIN
    bool emptyCodeTakesNull = false;  // the empty code takes the rows without a unit (cost centres)
    std::string condition;            // what else a row must meet, over the table's columns
    Params params;                    // of the condition
    bool dateOrder = false;           // the list is in DDATE, START order, else in table order
    // Mode 0 of the detail limit: a row whose N_VAL is below it is merged into its unit's
    // below-limit sums instead of listed.
    std::optional<double> mergeBelow;
};

// One unit's rows: the row ids listed, in list order, and the sums TOTAL() gives over N_VAL and
// DUR of the rows merged and of the rows listed, added in the same order.
struct UnitRows {
    std::vector<int64_t> ids;
    double belowSum = 0, belowDur = 0;
    double restSum = 0, restDur = 0;
};

// The units' codes as a writing statement binds them (trailing blanks cut, an empty code is
// NULL), each a slot; the same code twice shares its slot.
class UnitSlots {
public:
    UnitSlots(const std::vector<std::string>& codes, bool emptyCodeTakesNull);
    size_t count() const { return count_; }
    // The slot of the i-th code.
    size_t slotOfCode(size_t i) const { return slotOfCode_[i]; }
    // The slot of a row whose unit field is `unit`; nullopt when no unit takes the row.
    std::optional<size_t> slotOfRow(const Field& unit) const;

private:
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
    };
    std::unordered_map<std::string, size_t, Hash, std::equal_to<>> slotOf_;
    std::vector<size_t> slotOfCode_;
    std::optional<size_t> nullSlot_;
    size_t count_ = 0;
};

// Watches that each slot's rows come in DDATE, START order.
class SlotDateOrder {
public:
    explicit SlotDateOrder(size_t slots) : last_(slots) {}
    // False when this row comes before the slot's previous row.
    bool follows(size_t slot, const Field& date, const Field& start);

private:
    // A row's keys as one number where they have their usual form (a date "YYYY-MM-DD" and a
    // whole start second), else as the values themselves.
    struct Last {
        bool seen = false;
        bool packed = false;
        uint64_t key = 0;
        Value date, start;
    };
    std::vector<Last> last_;
};

// The rows of each code, in the order of codes: a code is matched as a bound parameter of a
// statement that writes would match it (trailing blanks cut, an empty code is NULL), a row of a
// list in date order comes in DDATE, START order and rows alike in both in table order. nullopt
// when the table's order is not the date order of some code's rows; the caller then selects each
// unit's rows by itself. Throws DbError.
std::optional<std::vector<UnitRows>> unitRows(Database& db, const UnitRowQuery& query,
                                              const std::vector<std::string>& codes);

}  // namespace klv::lists
