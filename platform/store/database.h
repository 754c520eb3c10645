#pragma once
// The table store: one SQLite database file "kalvora.sqlite" per folder that holds tables.
// A table keeps its old file name as its table name ("mellek.dbf"); names match without regard
// to ASCII case. Every text written through a bound parameter has its trailing blanks cut, is
// cut to its column's width where the statement writes it straight into a CHAR(n) column, and
// an empty text is stored as NULL.
//
// One Database per thread; a Database is not shared between threads.

#include "common/datetime.h"
#include "platform/store/dberror.h"
#include "platform/store/statement.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace klv {

class RowBuffer;
struct RowSourceTable;

// The file every folder's tables live in.
inline constexpr const char* kStoreFileName = "kalvora.sqlite";

struct ColumnInfo {
    std::string name;
    std::string declaredType;  // as created: "CHAR(12)", "DECIMAL(20,4)", "DATE" ...
    int width = 0;             // n of CHAR(n)/VARCHAR(n), else 0
    bool primaryKey = false;
};

struct IndexInfo {
    std::string name;                  // the name the table's owner gave it ("kod"), unique per table only
    std::vector<std::string> columns;  // "" for a part that is an expression
    bool unique = false;
    std::string keySql;  // the key list as stored, in its parentheses: "(\"EXT\", \"DDATE\")"
};

// A table name that may carry a folder in front ("DAT\TO240300.dbf", "DAT/TO240300.dbf").
struct TablePath {
    std::string folder;  // absolute, ending in '/'
    std::string table;   // bare table name
};
// Splits a table name given relative to baseFolder into the folder that holds it and its name.
// Rejects names that would leave baseFolder ("..", absolute paths).
TablePath resolveTablePath(std::string_view baseFolder, std::string_view name);

class Database {
public:
    // Opens (and creates when missing) folder/kalvora.sqlite. The folder must exist.
    explicit Database(std::string_view folder);
    // A store file of its own rather than a folder's (a saved list's): opened as it is, its
    // journal left as the file keeps it. A file that is not there is an error unless `create`.
    static Database openFile(std::string_view path, bool create = false);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;
    Database(Database&&) noexcept;
    Database& operator=(Database&&) noexcept;

    // The folder, ending in '/' (for a store file of its own, the folder that holds it).
    const std::string& folder() const { return folder_; }
    // The store file.
    const std::string& file() const { return file_; }
    // True while a transaction of this connection is open: what it wrote is not yet seen by the
    // folder's other connections.
    bool inTransaction() const;
    // True while a statement of this connection has begun and was not reset: it holds a read of
    // the store open.
    bool hasActiveStatements() const;

    // Empties the write-ahead log into the store when nobody reads or writes through it, without
    // waiting for them (then it stays as it is); the connection's own wait for locks is kept.
    // Throws DbError when the store fails.
    void emptyWalNow();

    // How long a statement of a connection opened afterwards waits for another connection's
    // lock before it fails with "database is locked" (tests shorten it).
    static void setDefaultBusyTimeoutMs(int ms);

    // A prepared statement; prepared statements are cached by their text, so preparing the same
    // text again is cheap. Named parameters are written ":name".
    Statement prepare(std::string_view sql);
    // Runs one or more statements without parameters.
    void exec(std::string_view sql);
    // Prepares, binds by name and runs one statement to its end; returns the changed row count.
    int64_t execute(std::string_view sql, const Params& params = {});
    int64_t lastInsertRowId() const;

    // Tables.
    bool tableExists(std::string_view table);
    // Whether the database `schema` ("main" or an attached one's alias) holds the table, its name
    // compared as tableExists compares it: found by that name alone, so that a name that is not
    // there costs the same however many tables the database holds. Tables other connections made
    // or dropped count as they are now.
    bool tableExistsIn(std::string_view schema, std::string_view table);
    std::vector<std::string> listTables(std::string_view pattern = "*");  // as paths::wildcardMatch
    void dropTable(std::string_view table);                               // no error when missing
    void renameTable(std::string_view from, std::string_view to);
    // Creates `to` (in target, or this database) with the layout and indexes of `from` and copies
    // its rows. An existing `to` is an error.
    void copyTable(std::string_view from, std::string_view to, Database* target = nullptr);
    // Creates `to` in the attached database `schema` with the layout of `from` (this database's
    // own) and copies its rows in their order; its indexes stay behind.
    void copyTableInto(std::string_view from, std::string_view schema, std::string_view to);
    // Creates `to` in the attached database `schema` with the layout its CREATE TABLE text gives
    // and fills it with the rows `rows` (a statement of another connection, as a rule) yields,
    // value for value, each with its type as stored. For copies out of a store of many tables:
    // only the connection that reads it holds its schema, in which each lookup of a name takes
    // the longer the more tables it holds (attaching a store to it, or making a table beside it,
    // looks names up in it too), and the caller prepares its reads when it suits the lookups.
    void copyRowsInto(Statement& rows, const std::string& createSql, std::string_view schema, std::string_view to);
    void emptyTable(std::string_view table);
    // Makes this store a page-for-page copy of source's, as one write: other connections see the
    // old content or the new, never a mix. The two must have one page size. Throws DbError.
    void replaceContentWith(Database& source);
    std::vector<ColumnInfo> columns(std::string_view table);
    bool hasColumn(std::string_view table, std::string_view column);
    // The CREATE TABLE text of a table as stored.
    std::string createSql(std::string_view table);

    // Indexes belong to their table: two tables may each have an index "kod".
    void createIndex(std::string_view table, std::string_view name, const std::vector<std::string>& columns,
                     bool unique = false);
    // An index whose key holds expressions. keySql is the key list in its parentheses, written by
    // the program itself, never taken from data or a user.
    void createExpressionIndex(std::string_view table, std::string_view name, std::string_view keySql,
                               bool unique = false);
    // The same index as `index` (from indexes()) on `table`, also when its key holds expressions.
    void createIndex(std::string_view table, const IndexInfo& index);
    std::vector<IndexInfo> indexes(std::string_view table);
    bool indexExists(std::string_view table, std::string_view name);
    void dropIndex(std::string_view table, std::string_view name);
    void dropIndexes(std::string_view table);

    // Another folder's database, for statements that span folders: "alias"."table".
    void attach(std::string_view folder, std::string_view alias);
    // A store file of its own attached as openFile opens it.
    void attachFile(std::string_view path, std::string_view alias, bool create = false);
    void detach(std::string_view alias);

    // A function that this connection's SQL text calls by name with argCount arguments, for a
    // statement that gathers something about the rows it passes: fn gets each call's arguments
    // (text, integer, real or NULL, as stored) and its result takes the call's place. An
    // exception from fn fails the statement with its text. Replaces a function of that name and
    // argument count.
    using SqlFunction = std::function<Value(const std::vector<Value>& args)>;
    void defineFunction(std::string_view name, int argCount, SqlFunction fn);

    // Called every `instructions` steps of SQLite's machine while a statement of this connection
    // runs, so that long work can look around (give way to other work, see whether it is still
    // wanted); a true result interrupts the statement, which then fails. An empty function
    // removes it.
    void setProgressHandler(int instructions, std::function<bool()> interrupt);

    // A table `name` of this connection with `columns` columns (c0, c1, ...) whose rows are those
    // of the buffer useRowSource gave it (rowbuffer.h): "INSERT INTO t (a, b) SELECT * FROM name"
    // writes rows a program holds in memory with one statement. Defining it again with the same
    // column count changes nothing; with another it is an error.
    void defineRowSource(std::string_view name, int columns);
    // The rows the source reads from its next run on, until the next call; nullptr: none. The
    // buffer must stay unchanged while a statement reads it.
    void useRowSource(std::string_view name, const RowBuffer* rows);

    // The column widths of a table, looked up by column name (cached until the schema changes).
    const ColumnInfo* column(std::string_view table, std::string_view name);

private:
    Database(std::string folder, std::string file, bool create, bool folderStore);
    friend class Transaction;
    friend class Savepoint;
    friend class Statement;
    struct Cache;
    void close() noexcept;
    std::string physicalIndexName(std::string_view table, std::string_view name) const;
    std::vector<std::pair<IndexInfo, std::string>> indexesWithPhysicalNames(std::string_view table);
    std::pair<std::string, std::string> splitSchema(std::string_view table);

    std::string folder_;
    std::string file_;
    sqlite3* db_ = nullptr;
    std::unique_ptr<Cache> cache_;
};

// Whether a connection of this process holds a write transaction now: a person asked a question
// then would keep every other program's writes to that store waiting for the answer.
bool writeTransactionHeld();

// A write transaction (BEGIN IMMEDIATE). Rolled back unless commit() was called. Opened inside
// another transaction it is a savepoint of that one.
class Transaction {
public:
    explicit Transaction(Database& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();
    void rollback();

private:
    Database& db_;
    std::string nested_;
    bool open_ = true;
};

// A savepoint inside (or outside) a transaction; released by release(), rolled back otherwise.
class Savepoint {
public:
    Savepoint(Database& db, std::string_view name);
    ~Savepoint();
    Savepoint(const Savepoint&) = delete;
    Savepoint& operator=(const Savepoint&) = delete;
    void release();
    void rollback();

private:
    Database& db_;
    std::string name_;
    bool open_ = true;
};

// Another folder's database attached to a connection for as long as this lives, for statements
// that span folders ("alias"."table").
class AttachedFolder {
public:
    // What place names: a folder, or a store file of its own (Database::openFile), existing or
    // made by the attach.
    enum class Kind { Folder, StoreFile, NewStoreFile };
    // Throws DbError when the folder or store file does not exist.
    AttachedFolder(Database& db, std::string_view place, std::string alias, Kind kind = Kind::Folder);
    ~AttachedFolder();
    AttachedFolder(const AttachedFolder&) = delete;
    AttachedFolder& operator=(const AttachedFolder&) = delete;

    const std::string& alias() const { return alias_; }
    // "alias"."table", quoted.
    std::string table(std::string_view name) const;

private:
    Database& db_;
    std::string alias_;
};

// Quotes an identifier for SQL text ("a""b").
std::string quoteIdent(std::string_view name);
// Escapes % _ and the escape character itself for LIKE ... ESCAPE '\'.
std::string escapeLike(std::string_view text);

}  // namespace klv
