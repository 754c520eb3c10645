/*
 * Implements an eponymous-only SQLite virtual table that serves the rows of a RowBuffer in order.
 * createRowSource registers the module with a RowSourceTable as its client data, and connect
 * declares the table's columns from it. filter takes the buffer that state points to at the start
 * of each scan, and next, eof and column step through that buffer's rows by index. Table and
 * Cursor begin with SQLite's base structs, so the pointers SQLite hands back can be cast to them.
 */
#include "platform/store/rowsource.h"

#include "platform/store/dberror.h"
#include "platform/store/rowbuffer.h"

#include <sqlite3.h>

#include <new>
#include <vector>

namespace klv {

namespace {

struct Table {
    sqlite3_vtab base{};
    RowSourceTable* source = nullptr;
};

struct Cursor {
    sqlite3_vtab_cursor base{};
    const RowBuffer* rows = nullptr;
    size_t row = 0;
    std::vector<RowBuffer::ValueRef> values;
};

// The cursor's pVtab is the base of a Table made in connect, so this cast reaches its source.
RowSourceTable* sourceOf(sqlite3_vtab_cursor* c) { return reinterpret_cast<Table*>(c->pVtab)->source; }

// Decodes the current row into values only while the index is in range; past the end, nothing is
// read.
void load(Cursor* c)
{
    if (c->rows && c->row < c->rows->rows())
        c->rows->read(c->row, c->values);
}

int connect(sqlite3* db, void* aux, int, const char* const*, sqlite3_vtab** out, char**)
{
    auto* source = static_cast<RowSourceTable*>(aux);
    // The declared names are only placeholders: three columns give CREATE TABLE x(c0, c1, c2), and
    // INSERT ... SELECT * takes the values by position.
    std::string sql = "CREATE TABLE x(";
    for (int i = 0; i < source->columns; ++i)
        sql += (i ? ", c" : "c") + std::to_string(i);
    sql += ")";
    if (const int rc = sqlite3_declare_vtab(db, sql.c_str()); rc != SQLITE_OK)
        return rc;
    auto* table = new (std::nothrow) Table;
    if (!table)
        return SQLITE_NOMEM;
    table->source = source;
    *out = &table->base;
    return SQLITE_OK;
}

int disconnect(sqlite3_vtab* vtab)
{
    delete reinterpret_cast<Table*>(vtab);
    return SQLITE_OK;
}

// No constraint is marked usable, so SQLite scans the whole buffer and filter receives no
// arguments.
int bestIndex(sqlite3_vtab*, sqlite3_index_info* info)
{
    info->estimatedCost = 1e6;
    return SQLITE_OK;
}

int open(sqlite3_vtab*, sqlite3_vtab_cursor** out)
{
    auto* cursor = new (std::nothrow) Cursor;
    if (!cursor)
        return SQLITE_NOMEM;
    *out = &cursor->base;
    return SQLITE_OK;
}

int close(sqlite3_vtab_cursor* c)
{
    delete reinterpret_cast<Cursor*>(c);
    return SQLITE_OK;
}

int filter(sqlite3_vtab_cursor* c, int, const char*, int, sqlite3_value**)
{
    auto* cursor = reinterpret_cast<Cursor*>(c);
    // The buffer of this run of the statement: the one in use when it starts.
    cursor->rows = sourceOf(c)->rows;
    cursor->row = 0;
    load(cursor);
    return SQLITE_OK;
}

int next(sqlite3_vtab_cursor* c)
{
    auto* cursor = reinterpret_cast<Cursor*>(c);
    ++cursor->row;
    load(cursor);
    return SQLITE_OK;
}

int eof(sqlite3_vtab_cursor* c)
{
    const auto* cursor = reinterpret_cast<Cursor*>(c);
    // The scan ends when no buffer was set at filter time or when the index passes its last row.
    return !cursor->rows || cursor->row >= cursor->rows->rows();
}

int column(sqlite3_vtab_cursor* c, sqlite3_context* ctx, int i)
{
    const auto* cursor = reinterpret_cast<Cursor*>(c);
    // A column index outside the fields that were read yields NULL instead of reading out of
    // range.
    if (i < 0 || static_cast<size_t>(i) >= cursor->values.size()) {
        sqlite3_result_null(ctx);
        return SQLITE_OK;
    }
    const RowBuffer::ValueRef& v = cursor->values[static_cast<size_t>(i)];
    switch (v.type) {
    case SQLITE_INTEGER:
        sqlite3_result_int64(ctx, v.integer);
        break;
    case SQLITE_FLOAT:
        sqlite3_result_double(ctx, v.real);
        break;
    case SQLITE_TEXT:
        // The buffer outlives the statement's run, so SQLite reads the text in place.
        sqlite3_result_text(ctx, reinterpret_cast<const char*>(v.bytes), static_cast<int>(v.size), SQLITE_STATIC);
        break;
    case SQLITE_BLOB:
        sqlite3_result_blob(ctx, v.bytes, static_cast<int>(v.size), SQLITE_STATIC);
        break;
    default:
        sqlite3_result_null(ctx);
    }
    return SQLITE_OK;
}

// The rowid is the row's position in the buffer, counting from 0.
int rowid(sqlite3_vtab_cursor* c, sqlite3_int64* out)
{
    *out = static_cast<sqlite3_int64>(reinterpret_cast<Cursor*>(c)->row);
    return SQLITE_OK;
}

// Eponymous only: the table exists under its module's name, never in a schema.
const sqlite3_module kModule = {
    .iVersion = 0,
    .xCreate = nullptr,
    .xConnect = connect,
    .xBestIndex = bestIndex,
    .xDisconnect = disconnect,
    .xDestroy = disconnect,
    .xOpen = open,
    .xClose = close,
    .xFilter = filter,
    .xNext = next,
    .xEof = eof,
    .xColumn = column,
    .xRowid = rowid,
    .xUpdate = nullptr,
    .xBegin = nullptr,
    .xSync = nullptr,
    .xCommit = nullptr,
    .xRollback = nullptr,
    .xFindFunction = nullptr,
    .xRename = nullptr,
    .xSavepoint = nullptr,
    .xRelease = nullptr,
    .xRollbackTo = nullptr,
    .xShadowName = nullptr,
};

// The destructor handed over with the client data; SQLite calls it when the module is replaced or
// the connection closes.
void deleteSource(void* p) { delete static_cast<RowSourceTable*>(p); }

}  // namespace

RowSourceTable* createRowSource(sqlite3* db, const std::string& name, int columns)
{
    // rows starts null, so the table reads as empty until the caller points it at a buffer.
    auto* source = new RowSourceTable{columns, nullptr};
    // SQLite owns the state from here on, also when the registration fails.
    const int rc = sqlite3_create_module_v2(db, name.c_str(), &kModule, source, deleteSource);
    if (rc != SQLITE_OK)
        throw DbError(sqlite3_errmsg(db), rc);
    return source;
}

}  // namespace klv
