#pragma once
// The date and start order of calls read in table order: whether a table holds its calls in that
// order already, and else the row ids in that order, found by a sort of the keys alone; and a
// watch over the calls a statement copies, which tells the same of them as they pass.

#include "platform/store/value.h"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace klv {
class Database;
}

namespace klv::lists {

// keySql selects rowid, DDATE and START in row id order. Returns nullopt when the rows come in
// DDATE, START order already, else their row ids in that order, rows alike in both in table
// order: the order of ORDER BY DDATE, START, rowid. Throws DbError.
std::optional<std::vector<int64_t>> dateStartOrder(Database& db, const std::string& keySql, const Params& params);

// The calls a statement copies, watched one by one as they pass through a function of its SQL:
// whether they come in DDATE, START order (as ORDER BY ranks them), and the total of their N_VAL
// as TOTAL() adds it up in that order. A copy is a value, so that a caller can go back to it.
class CopiedCallWatch {
public:
    // Thrown by pass() at the first call out of order when stopAtDisorder is set.
    struct OutOfOrder : std::runtime_error {
        OutOfOrder() : std::runtime_error("calls out of date and start order") {}
    };

    // Takes the next call's date, start and value; returns the start, unchanged.
    Value pass(const Value& date, const Value& start, const Value& value);

    bool stopAtDisorder = false;
    bool inOrder() const { return inOrder_; }
    // pass() threw OutOfOrder.
    bool stopped() const { return stopped_; }
    // nullopt when a value was not stored as a number.
    std::optional<double> total() const { return totalKnown_ ? std::optional<double>(total_) : std::nullopt; }

private:
    bool seen_ = false;
    Value lastDate_, lastStart_;
    bool inOrder_ = true;
    bool stopped_ = false;
    double total_ = 0;
    bool totalKnown_ = true;
};

}  // namespace klv::lists
