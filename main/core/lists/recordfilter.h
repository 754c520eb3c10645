#pragma once
// The record filter of a list: one condition per list column, joined by AND, as the list
// viewer's filter dialog gathers them. It reads as a filter text ("EXT='1234' AND DUR>60") and
// is applied as a statement condition whose every value is bound.

#include "platform/store/value.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace klv::lists {

enum class FilterOp { Equal, NotEqual, Less, Greater };

// "=", "<>", "<", ">".
const char* filterOpText(FilterOp op);

struct FilterCondition {
    std::string field;  // a list column
    FilterOp op = FilterOp::Equal;
    // As typed; for START and DUR the seconds, for OFFICIAL the mark letter.
    std::string value;
};

struct FilterSql {
    std::string where;  // empty: every row
    Params params;
};

class RecordFilter {
public:
    RecordFilter() = default;
    explicit RecordFilter(std::vector<FilterCondition> conditions) : conditions_(std::move(conditions)) {}

    bool empty() const { return conditions_.empty(); }
    const std::vector<FilterCondition>& conditions() const { return conditions_; }

    // The conditions in the filter syntax of the list tables: seconds as whole numbers, every
    // other value in single quotes with each quote doubled.
    std::string text() const;
    // The conditions over the list table, each value bound and read as its column's kind (a date
    // as "yyyy.mm.dd" or "yyyy-mm-dd", a number with "." or ","). A value that does not suit its
    // column throws std::invalid_argument naming the column.
    FilterSql sql() const;

private:
    std::vector<FilterCondition> conditions_;
};

}  // namespace klv::lists
