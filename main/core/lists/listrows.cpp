/*
 * Gives position-based access to the rows of one saved list's table. select() reads the rowids of
 * the rows that match a filter, in the order asked for, into ids_, and every position used later
 * is an index into that vector. Rows are read in pages of 256 into a cache keyed by rowid.
 * setField writes through to the table and drops the cached copy, and totals() sums over the same
 * filter.
 */
#include "main/core/lists/listrows.h"

#include "main/core/lists/savedlists.h"
#include "platform/store/database.h"
#include "platform/text/ascii.h"

#include <algorithm>

namespace klv::lists {

namespace {

// kCachedRows bounds the cache at four pages; past that the whole cache is dropped rather than
// single rows.
constexpr size_t kPageRows = 256;
constexpr size_t kCachedRows = 4 * kPageRows;

}  // namespace

ListRows::ListRows(const std::string& folder, const std::string& file)
    : list_(std::make_unique<ListTables>(folder, file)), table_(list_->table()), db_(&list_->db())
{
    // Construction fails at once when the table or any of the six required columns is missing.
    if (!db_->tableExists(table_))
        throw DbError("no such table: " + table_);
    for (const ColumnInfo& c : db_->columns(table_))
        fields_.push_back(c.name);
    for (const char* needed : {"EXT", "DDATE", "START", "N_VAL", "OFFICIAL", "OO"})
        if (fieldIndex(needed) < 0)
            throw DbError(table_ + ": no list column " + needed);
    // select() with its default arguments makes positions usable right after construction.
    select();
}

ListRows::~ListRows() = default;

Database& ListRows::db() { return *db_; }

void ListRows::select(const FilterSql& filter, const std::string& orderBy)
{
    filter_ = filter;
    // Positions and cached rows of the old selection are dropped together, since position i now
    // names another row.
    cache_.clear();
    ids_.clear();
    // filter.where and orderBy go into the SQL text as given; only filter.params are bound.
    Statement q = db_->prepare("SELECT rowid FROM " + quoteIdent(table_)
                               + (filter.where.empty() ? "" : " WHERE " + filter.where) + " ORDER BY " + orderBy);
    q.bindAll(filter.params);
    while (q.next())
        ids_.push_back(q.field(0).integer());
}

// A linear scan; -1 when the rowid is not in the current selection.
int64_t ListRows::indexOf(int64_t rowId) const
{
    for (size_t i = 0; i < ids_.size(); ++i)
        if (ids_[i] == rowId)
            return static_cast<int64_t>(i);
    return -1;
}

int ListRows::fieldIndex(const std::string& name) const
{
    // Names are compared without regard to ASCII case, and the first match wins.
    for (size_t i = 0; i < fields_.size(); ++i)
        if (equalsNoCase(fields_[i], name))
            return static_cast<int>(i);
    return -1;
}

const std::vector<Value>& ListRows::row(int64_t index)
{
    const int64_t id = rowId(index);
    if (auto it = cache_.find(id); it != cache_.end())
        return it->second;
    // Clearing here also invalidates references returned by earlier row() calls.
    if (cache_.size() > kCachedRows)
        cache_.clear();
    // The page around the row, read by row id.
    const size_t first = static_cast<size_t>(index) / kPageRows * kPageRows;
    const size_t last = std::min(ids_.size(), first + kPageRows);
    Statement q = db_->prepare("SELECT * FROM " + quoteIdent(table_) + " WHERE rowid = :id");
    for (size_t i = first; i < last; ++i) {
        q.bind("id", ids_[i]);
        std::vector<Value> values;
        if (q.next())
            for (int f = 0; f < static_cast<int>(fields_.size()); ++f)
                values.push_back(q.field(f).value());
        else
            values.resize(fields_.size());  // deleted meanwhile by another program
        q.reset();
        cache_[ids_[i]] = std::move(values);
    }
    // The reference holds only until a later row() or setField call erases or clears its entry.
    return cache_[id];
}

Value ListRows::value(int64_t index, int field)
{
    const std::vector<Value>& r = row(index);
    // An unknown field (-1 from fieldIndex) or a short row gives an empty Value.
    return field >= 0 && static_cast<size_t>(field) < r.size() ? r[static_cast<size_t>(field)] : Value();
}

std::string ListRows::text(int64_t index, const std::string& field)
{
    return value(index, fieldIndex(field)).toString();
}

void ListRows::setField(int64_t index, const std::string& field, const Value& v)
{
    const int f = fieldIndex(field);
    if (f < 0)
        throw DbError(table_ + ": no column " + field);
    const int64_t id = rowId(index);
    db_->execute("UPDATE " + quoteIdent(table_) + " SET " + quoteIdent(fields_[static_cast<size_t>(f)])
                     + " = :v WHERE rowid = :id",
                 {{"v", v}, {"id", id}});
    // ids_ is not read again, so the row keeps its position until select() runs again, even if the
    // new value would move it out of the filter or the order.
    cache_.erase(id);
}

ListRows::Totals ListRows::totals()
{
    // COUNT(DDATE) counts rows whose DDATE is not null; TOTAL yields 0.0 rather than NULL when no
    // row has START above -2.
    Statement q = db_->prepare("SELECT COUNT(DDATE), TOTAL(CASE WHEN START > -2 THEN N_VAL END) FROM "
                               + quoteIdent(table_) + (filter_.where.empty() ? "" : " WHERE " + filter_.where));
    q.bindAll(filter_.params);
    q.next();
    return {q.field(0).integer(), q.field(1).real()};
}

}  // namespace klv::lists
