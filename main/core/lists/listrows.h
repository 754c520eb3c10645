#pragma once
// The rows of one list table as the list viewer pages through them: the row ids of the rows in
// view (all, or those of a filter, in an order) are read at once, the rows themselves a page at a
// time, so that a list of a million calls opens at once and takes little memory.

#include "main/core/lists/recordfilter.h"
#include "platform/store/value.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace klv {
class Database;
}

namespace klv::lists {

class ListTables;

class ListRows {
public:
    // Opens the list `file` of folder as ListTables opens it. A list that is missing or lacks the
    // list columns throws DbError.
    ListRows(const std::string& folder, const std::string& file);
    ~ListRows();

    // The list's tables; table() is its list table in db().
    ListTables& list() { return *list_; }
    const std::string& table() const { return table_; }
    Database& db();

    // The rows in view: those of the filter (every row for an empty one), in the order given.
    void select(const FilterSql& filter = {}, const std::string& orderBy = "rowid");
    int64_t count() const { return static_cast<int64_t>(ids_.size()); }
    int64_t rowId(int64_t index) const { return ids_.at(static_cast<size_t>(index)); }
    const std::vector<int64_t>& rowIds() const { return ids_; }
    // The index of a row id in view, -1 when it is not.
    int64_t indexOf(int64_t rowId) const;

    const std::vector<std::string>& fields() const { return fields_; }
    int fieldIndex(const std::string& name) const;  // -1 when the table has no such column
    Value value(int64_t index, int field);
    std::string text(int64_t index, const std::string& field);

    // The rows are read again at their next use.
    void clearCache() { cache_.clear(); }
    // Writes one field of a row in view.
    void setField(int64_t index, const std::string& field, const Value& value);

    struct Totals {
        int64_t calls = 0;  // rows with a date
        double net = 0;     // prices of every row above the grand total
    };
    Totals totals();

private:
    const std::vector<Value>& row(int64_t index);

    std::unique_ptr<ListTables> list_;
    std::string table_;
    Database* db_;
    std::vector<std::string> fields_;
    std::vector<int64_t> ids_;
    FilterSql filter_;
    std::map<int64_t, std::vector<Value>> cache_;  // by row id
};

}  // namespace klv::lists
