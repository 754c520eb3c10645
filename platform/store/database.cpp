/*
 * Opens a store, a SQLite file, either as a folder's store file in WAL mode or as a given file,
 * and wraps the connection. Each connection has a cache of prepared statements keyed by their SQL
 * text, table layouts checked against the schema version, row sources, and a busy handler that
 * waits less on stores another program recently held. Indexes get physical names "table$name", so
 * tables can share an index name. Transaction and Savepoint roll back in their destructors unless
 * ended. Process-wide state (the busy time, open connections, held stores) sits behind an atomic
 * or its own mutex.
 */
#include "platform/store/database.h"

#include "platform/fs/fileopener.h"
#include "platform/fs/paths.h"
#include "platform/fs/storefile.h"
#include "platform/log/programlog.h"
#include "platform/store/prepared.h"
#include "platform/store/rowsource.h"
#include "platform/store/sqltokens.h"
#include "platform/store/textclean.h"
#include "platform/text/ascii.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <variant>

namespace klv {

namespace {

// Read at the start of each wait and by replaceContentWith; setDefaultBusyTimeoutMs changes it for
// the later waits of every connection.
std::atomic<int> gBusyTimeoutMs{20000};

// The connections open in this process, to tell whether one of them holds a write.
std::mutex gOpenMutex;
// A function-local static, reached only under gOpenMutex. The constructor adds a connection to it
// and close removes it, so writeTransactionHeld sees only open ones.
std::vector<sqlite3*>& openConnections()
{
    static std::vector<sqlite3*> connections;
    return connections;
}
// When this many statements are cached, prepare drops the idle ones before it prepares another.
constexpr size_t kStatementCacheLimit = 256;

// A store file's name that leads to a link or to no regular file, in the store's words.
DbError notAStoreFile(const std::string& file, const std::string& what)
{
    // Carries SQLITE_CANTOPEN and SQLite's own words for it, so a caller that checks the code
    // treats a refused file like one SQLite could not open.
    return DbError(std::string(sqlite3_errstr(SQLITE_CANTOPEN)) + ": " + file + ": " + what, SQLITE_CANTOPEN);
}

// Examples: "C:\\dat" gives "C:/dat/" and "" gives "./"; every result ends in '/', so a file name
// can be appended directly.
std::string normalizeFolder(std::string_view folder)
{
    std::string f(folder);
    for (char& c : f)
        if (c == '\\')
            c = '/';
    if (f.empty())
        f = "./";
    if (f.back() != '/')
        f += '/';
    return f;
}

// Physical index names are the lower-case table name, this separator and the lower-case index
// name: "Mellek.dbf" and "Nev" give "mellek.dbf$nev".
constexpr const char* kIndexSeparator = "$";

}  // namespace

namespace {

// A store that stayed locked past the busy time is held by another program, most likely for a
// while yet (a transaction left open, a lock held on purpose): the waits of this program's later
// statements on the same stores within kHeldMemory are cut to kBusyAfterHeld, so that a run that
// meets such a store ends within its bound instead of waiting the full busy time at every step.
constexpr std::chrono::seconds kHeldMemory{60};
constexpr std::chrono::milliseconds kBusyAfterHeld{250};

std::mutex gHeldMutex;
// Keyed by connectionFiles, the newline-joined files of a connection. The value is the time until
// which waits on that set of files are cut short; past entries are pruned when a wait runs out.
std::map<std::string, std::chrono::steady_clock::time_point> gHeldUntil;

// The stores of a connection, main and attached: one wait of them (which of them is busy SQLite
// does not say).
std::string connectionFiles(sqlite3* db)
{
    // sqlite3_db_name yields names until the index runs past the last one. Temporary and in-memory
    // schemas have no file name and are left out, so the key changes only with the files attached.
    std::string files;
    for (int i = 0;; ++i) {
        const char* schema = sqlite3_db_name(db, i);
        if (!schema)
            break;
        const char* file = sqlite3_db_filename(db, schema);
        if (file && *file)
            files.append(file).push_back('\n');
    }
    return files;
}

// What a connection's busy handler keeps of its current wait.
struct BusyWait {
    // One BusyWait lives in each connection's Cache, and its address is what SQLite passes to
    // busyHandler. The Cache sits behind a unique_ptr so that this address survives a move of the
    // Database.
    sqlite3* db = nullptr;
    std::chrono::steady_clock::time_point since;
    std::chrono::milliseconds bound{};
    std::string files;
};

// SQLite's busy handler: retries with short pauses until the bound of this wait.
int busyHandler(void* arg, int count)
{
    auto* wait = static_cast<BusyWait*>(arg);
    const auto now = std::chrono::steady_clock::now();
    // SQLite calls with count 0 at the start of each new wait. The start time, the files and the
    // bound are fixed then, and the bound drops to kBusyAfterHeld when these files were marked as
    // held less than kHeldMemory ago.
    if (count == 0) {
        wait->since = now;
        wait->files = connectionFiles(wait->db);
        wait->bound = std::chrono::milliseconds(gBusyTimeoutMs.load());
        const std::lock_guard<std::mutex> lock(gHeldMutex);
        if (const auto held = gHeldUntil.find(wait->files); held != gHeldUntil.end() && held->second > now)
            wait->bound = std::min(wait->bound, kBusyAfterHeld);
    }
    // Returning 0 makes SQLite give up with SQLITE_BUSY. Only a wait whose bound was above
    // kBusyAfterHeld marks the files, so a run of shortened waits does not keep extending the mark
    // past kHeldMemory.
    if (now - wait->since >= wait->bound) {
        const std::lock_guard<std::mutex> lock(gHeldMutex);
        std::erase_if(gHeldUntil, [now](const auto& held) { return held.second <= now; });
        if (wait->bound > kBusyAfterHeld)
            gHeldUntil[wait->files] = now + kHeldMemory;
        return 0;
    }
    static constexpr int kPauses[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50};
    // The pauses grow from 1 ms to 50 ms over the first eleven retries, then stay at 100 ms. Each
    // pause is capped at the time left, so a wait does not sleep past its bound.
    const int pause = count < static_cast<int>(std::size(kPauses)) ? kPauses[count] : 100;
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(std::chrono::milliseconds(pause),
                                                                              wait->bound - (now - wait->since)));
    return 1;
}

}  // namespace

// Behind a unique_ptr, so that the busy wait and the progress function, whose addresses SQLite
// holds, stay in place when the Database moves.
struct Database::Cache {
    BusyWait busy;
    // Several prepared copies per SQL text, so that the same text can run again while an earlier
    // copy is still stepping.
    std::unordered_map<std::string, std::vector<std::shared_ptr<PreparedStatement>>> statements;
    size_t statementCount = 0;
    struct Layout {
        int64_t schemaVersion = -1;
        std::string schema;  // the database the name was found in
        std::vector<ColumnInfo> columns;
    };
    // Refreshed by column() when the schema's version or the schema the name resolves to has
    // changed.
    std::map<std::string, Layout> layouts;              // key: lower-case "schema.table"
    // Raw pointers to tables the connection owns; close only forgets them.
    std::map<std::string, RowSourceTable*> rowSources;  // key: lower-case name; SQLite owns them
    std::function<bool()> progress;
    bool makesStores = true;  // opened to make its store, so ATTACH makes missing ones too
};

// ---- free helpers ---------------------------------------------------------------------------

namespace {

// The first column whose name matches without regard to case; null when there is none.
const ColumnInfo* findColumn(const std::vector<ColumnInfo>& columns, std::string_view name)
{
    for (const auto& c : columns)
        if (equalsNoCase(c.name, name))
            return &c;
    return nullptr;
}

}  // namespace

// An inner double quote is doubled: a"b gives "a""b", which SQLite reads back as the name a"b.
std::string quoteIdent(std::string_view name)
{
    std::string out = "\"";
    for (char c : name) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
    return out;
}

std::string escapeLike(std::string_view text)
{
    std::string out;
    for (char c : text) {
        if (c == '%' || c == '_' || c == '\\')
            out += '\\';
        out += c;
    }
    return out;
}

// Example: base "/data" and "dat\\mellek.dbf" give table "mellek.dbf" in folder "/data/DAT/" when
// such a folder exists in some case, else "/data/dat/". Empty names, absolute names, any ".." part
// and a name ending in a slash are refused; empty and "." parts are skipped.
TablePath resolveTablePath(std::string_view baseFolder, std::string_view name)
{
    std::string n(name);
    for (char& c : n)
        if (c == '\\')
            c = '/';
    if (n.empty() || n.front() == '/')
        throw DbError("Invalid table name: " + std::string(name));
    TablePath out;
    out.folder = normalizeFolder(baseFolder);
    const size_t slash = n.rfind('/');
    if (slash == std::string::npos) {
        out.table = n;
        return out;
    }
    out.table = n.substr(slash + 1);
    std::string rest = n.substr(0, slash);
    size_t start = 0;
    // The `<=` lets the part after the last slash be read too; the loop ends when no further slash
    // is found.
    while (start <= rest.size()) {
        const size_t end = rest.find('/', start);
        const std::string part = rest.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part == "..")
            throw DbError("Invalid table name: " + std::string(name));
        if (!part.empty() && part != ".") {
            // Folder names ignore case, as they did where the tables came from ("DAT" or "dat").
            const auto found = paths::findCaseInsensitive(out.folder, part);
            out.folder = found ? paths::withTrailingSlash(*found) : out.folder + part + "/";
        }
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    if (out.table.empty())
        throw DbError("Invalid table name: " + std::string(name));
    return out;
}

// ---- Database -------------------------------------------------------------------------------

Database::Database(std::string_view folder) : Database(normalizeFolder(folder), {}, true, true) {}

// The folder is the path up to and including its last slash, or "./" when there is none; it is
// checked only when the file is to be made.
Database Database::openFile(std::string_view path, bool create)
{
    const std::string file(path);
    const size_t slash = file.rfind('/');
    return Database(slash == std::string::npos ? std::string("./") : file.substr(0, slash + 1), file, create, false);
}

// Existence is checked before SQLite opens anything, so a missing file or folder gives CANTOPEN
// with these words, and SQLite makes no store where none was asked for.
Database::Database(std::string folder, std::string file, bool create, bool folderStore)
    : folder_(std::move(folder)), file_(std::move(file)), cache_(std::make_unique<Cache>())
{
    struct stat st {};
    if (!folderStore && !create) {
        // A store file that is there lies in a folder that is.
        if (::stat(file_.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            throw DbError("No such store file: " + file_, SQLITE_CANTOPEN);
    } else if (::stat(folder_.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        throw DbError("Folder does not exist: " + folder_, SQLITE_CANTOPEN);
    }
    if (folderStore)
        file_ = folder_ + kStoreFileName;
    cache_->makesStores = create;
    std::string why;
    // A non-empty `why` means the file was refused for what it is, such as a link or no regular
    // file. close() runs before the throw because a constructor that throws runs no destructor.
    const int rc = openStoreFile(file_, &db_, &why, create);
    if (rc != SQLITE_OK) {
        DbError error = why.empty() ? sqliteError(db_, rc, db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc), file_)
                                    : notAStoreFile(file_, why);
        close();
        throw error;
    }
    // Extended codes are on from here, so callers that want the primary code mask with 0xff, as
    // tableRuleBreak does.
    sqlite3_extended_result_codes(db_, 1);
    {
        const std::lock_guard<std::mutex> lock(gOpenMutex);
        openConnections().push_back(db_);
    }
    cache_->busy.db = db_;
    sqlite3_busy_handler(db_, busyHandler, &cache_->busy);
    // With double-quoted strings off, a double-quoted word is only ever a name, so a misspelt
    // quoted column fails instead of being read as a text literal.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    // A store file opened by name keeps the journal mode it has; only a folder's store is set to
    // WAL here.
    if (!folderStore)
        return;
    try {
        exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;");
    } catch (...) {
        close();
        throw;
    }
}

void Database::setDefaultBusyTimeoutMs(int ms) { gBusyTimeoutMs = ms; }

void Database::emptyWalNow()
{
    // Without its wait, put back after: a busy_timeout pragma would replace the wait by SQLite's own.
    sqlite3_busy_handler(db_, nullptr, nullptr);
    const int rc = sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    sqlite3_busy_handler(db_, busyHandler, &cache_->busy);
    // A busy or locked store is passed over quietly, and the WAL stays for a later checkpoint; any
    // other failure throws.
    if (rc != SQLITE_OK && (rc & 0xFF) != SQLITE_BUSY && (rc & 0xFF) != SQLITE_LOCKED)
        throw sqliteError(db_, rc, sqlite3_errmsg(db_), file_);
}

Database::~Database() { close(); }

Database::Database(Database&& o) noexcept
    : folder_(std::move(o.folder_)), file_(std::move(o.file_)), db_(o.db_), cache_(std::move(o.cache_))
{
    // With the handle nulled, the moved-from object's destructor closes nothing; its cache_ has
    // moved away too, so close skips it.
    o.db_ = nullptr;
}

Database& Database::operator=(Database&& o) noexcept
{
    if (this != &o) {
        // This object's own connection is closed first, so it is not left open and unowned when
        // the other's handle replaces it.
        close();
        folder_ = std::move(o.folder_);
        file_ = std::move(o.file_);
        db_ = o.db_;
        cache_ = std::move(o.cache_);
        o.db_ = nullptr;
    }
    return *this;
}

// Cached statements are finalized and their handles nulled, so a Statement still holding one finds
// no statement. sqlite3_close_v2 waits to close the connection until statements made outside the
// cache are finalized.
void Database::close() noexcept
{
    if (cache_) {
        for (auto& [sql, list] : cache_->statements)
            for (auto& p : list)
                if (p->stmt) {
                    sqlite3_finalize(p->stmt);
                    p->stmt = nullptr;
                }
        cache_->statements.clear();
        cache_->statementCount = 0;
        cache_->rowSources.clear();  // their connection frees them
    }
    if (db_) {
        {
            const std::lock_guard<std::mutex> lock(gOpenMutex);
            std::erase(openConnections(), db_);
        }
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
}

// Looks at every connection this process has open, from any thread, and reports whether any of
// them is inside a write transaction.
bool writeTransactionHeld()
{
    const std::lock_guard<std::mutex> lock(gOpenMutex);
    for (sqlite3* db : openConnections())
        if (sqlite3_txn_state(db, nullptr) == SQLITE_TXN_WRITE)
            return true;
    return false;
}

// An idle cached copy of the same text is reused and marked in use. Otherwise a new one is
// prepared as persistent, its parameter names are recorded, and for a writing statement the column
// width each parameter goes to is found.
Statement Database::prepare(std::string_view sqlText)
{
    if (!db_)
        throw DbError("The database is closed");
    std::string key(sqlText);
    auto& list = cache_->statements[key];
    for (auto& p : list) {
        if (!p->inUse && p->stmt) {
            p->inUse = true;
            return Statement(p);
        }
    }
    if (cache_->statementCount >= kStatementCacheLimit) {
        // Drop every idle statement; those in use stay until their handles go.
        for (auto it = cache_->statements.begin(); it != cache_->statements.end();) {
            auto& v = it->second;
            std::erase_if(v, [](const std::shared_ptr<PreparedStatement>& p) { return !p->inUse; });
            it = v.empty() && it->first != key ? cache_->statements.erase(it) : std::next(it);
        }
        cache_->statementCount = 0;
        for (auto& [k, v] : cache_->statements)
            cache_->statementCount += v.size();
    }

    auto p = std::make_shared<PreparedStatement>();
    p->sql = key;
    const char* tail = nullptr;
    const int rc =
        sqlite3_prepare_v3(db_, key.data(), static_cast<int>(key.size()), SQLITE_PREPARE_PERSISTENT, &p->stmt, &tail);
    if (rc != SQLITE_OK)
        throw sqliteError(db_, rc, sqlite3_errmsg(db_));
    if (!p->stmt)
        throw DbError("Empty statement");
    // paramNames and widthByParam are indexed from 1, like SQLite's parameters; index 0 stays
    // unused.
    p->writes = !sqlite3_stmt_readonly(p->stmt);
    const int paramCount = sqlite3_bind_parameter_count(p->stmt);
    p->paramNames.assign(static_cast<size_t>(paramCount) + 1, std::string());
    for (int i = 1; i <= paramCount; ++i) {
        const char* n = sqlite3_bind_parameter_name(p->stmt, i);
        if (n && *n)
            p->paramNames[static_cast<size_t>(i)] = n + 1;  // without ':'
    }
    if (p->writes) {
        const int count = paramCount;
        p->widthByParam.assign(static_cast<size_t>(count) + 1, 0);
        if (count > 0) {
            // Each parameter written to a column of the target table gets that column's width, as
            // declaredTextWidth read it from the declared type; it stays 0 when the column is
            // unknown or the parameter has no name.
            const sql::WriteTargets targets = sql::findWriteTargets(key);
            // A row group's INSERT names hundreds of parameters: each is found in a map, and the
            // table's columns are read once, so that preparing it costs as much as its text.
            std::unordered_map<std::string_view, int> position;
            for (int i = 1; i <= count; ++i)
                if (const std::string& n = p->paramNames[static_cast<size_t>(i)]; !n.empty())
                    position.emplace(n, i);
            const std::string table = targets.schema.empty() ? targets.table : targets.schema + "." + targets.table;
            const std::vector<ColumnInfo>* columns = nullptr;
            for (const auto& t : targets.targets) {
                const auto at = position.find(t.parameter);
                if (at == position.end())
                    continue;
                const ColumnInfo* col = nullptr;
                if (!columns) {
                    // Only the first target goes through column(), which resolves the table and
                    // refreshes its layout; the others read the same cached list directly.
                    col = column(table, t.column);  // brings the table's layout up to date
                    columns = &cache_->layouts[asciiLowered(table)].columns;
                } else {
                    col = findColumn(*columns, t.column);
                }
                if (col)
                    p->widthByParam[static_cast<size_t>(at->second)] = col->width;
            }
        }
    }
    p->inUse = true;
    auto& list2 = cache_->statements[key];  // re-find: the purge above may have rehashed
    list2.push_back(p);
    ++cache_->statementCount;
    return Statement(p);
}

// Runs text that may hold several statements separated by ';', without binding or caching; the
// error carries sqlite3_exec's own message where it gives one.
void Database::exec(std::string_view sqlText)
{
    if (!db_)
        throw DbError("The database is closed");
    const std::string s(sqlText);
    char* err = nullptr;
    const int rc = sqlite3_exec(db_, s.c_str(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        const std::string msg = err ? err : sqlite3_errmsg(db_);
        sqlite3_free(err);
        throw sqliteError(db_, rc, msg);
    }
}

// Prepares through the cache, binds every parameter and returns what run returns.
int64_t Database::execute(std::string_view sqlText, const Params& params)
{
    Statement st = prepare(sqlText);
    st.bindAll(params);
    return st.run();
}

int64_t Database::lastInsertRowId() const { return sqlite3_last_insert_rowid(db_); }

// ---- tables ---------------------------------------------------------------------------------

bool Database::tableExists(std::string_view table)
{
    // Matches tables only, not views, and ignores case; the unqualified schema table is the main
    // database's.
    Statement st = prepare("SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = :name COLLATE NOCASE");
    st.bind("name", std::string(table));
    return st.next();
}

// The schema name is quoted as an identifier, so an attached alias of any spelling can be asked
// about.
bool Database::tableExistsIn(std::string_view schema, std::string_view table)
{
    const std::string db = quoteIdent(schema);
    {
        // Reading the schema's table brings this connection's copy of the schema up to date when
        // another connection changed it; the name is then looked up in that copy.
        Statement current = prepare("SELECT 1 FROM " + db + ".sqlite_schema LIMIT 0");
        current.next();
    }
    {
        Statement columns = prepare("SELECT 1 FROM pragma_table_info(:table, :schema) LIMIT 1");
        columns.bind("table", table).bind("schema", schema);
        if (!columns.next())
            return false;  // neither a table nor a view of that name
    }
    // A view has columns too: a name that is there is told apart by its kind.
    Statement kind =
        prepare("SELECT 1 FROM " + db + ".sqlite_schema WHERE type = 'table' AND name = :name COLLATE NOCASE");
    kind.bind("name", table);
    return kind.next();
}

// SQLite's own sqlite_ tables are left out; the underscore is escaped so that it is not a
// wildcard. The rest are sorted without regard to case and filtered by paths::wildcardMatch.
std::vector<std::string> Database::listTables(std::string_view pattern)
{
    std::vector<std::string> out;
    Statement st =
        prepare("SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
                "ORDER BY name COLLATE NOCASE");
    while (st.next()) {
        std::string name = st.field(0).text();
        if (paths::wildcardMatch(pattern, name))
            out.push_back(std::move(name));
    }
    return out;
}

void Database::dropTable(std::string_view table) { exec("DROP TABLE IF EXISTS " + quoteIdent(table)); }

// The CREATE TABLE text as SQLite keeps it; a missing table throws.
std::string Database::createSql(std::string_view table)
{
    Statement st = prepare("SELECT sql FROM sqlite_schema WHERE type = 'table' AND name = :name COLLATE NOCASE");
    st.bind("name", std::string(table));
    if (!st.next())
        throw DbError("no such table: " + std::string(table));
    return st.field(0).text();
}

// Indexes are dropped and made again because their physical names carry the table name: renaming
// "a.dbf" to "b.dbf" turns "a.dbf$nev" into "b.dbf$nev". The savepoint undoes the whole rename
// when any step throws.
void Database::renameTable(std::string_view from, std::string_view to)
{
    const auto idx = indexesWithPhysicalNames(from);
    Savepoint sp(*this, "klv_rename");
    for (const auto& [info, phys] : idx)
        exec("DROP INDEX " + quoteIdent(phys));
    exec("ALTER TABLE " + quoteIdent(from) + " RENAME TO " + quoteIdent(to));
    for (const auto& [info, phys] : idx)
        createIndex(to, info);
    sp.release();
}

namespace {
// The CREATE TABLE text of `sql` with its table name replaced by `newName` (quoted), which an
// attached database's name may lead.
std::string renamedCreateSql(const std::string& sqlText, std::string_view newName, std::string_view schema = {})
{
    // Skip "CREATE TABLE [IF NOT EXISTS] name" and keep the rest from the column list on.
    bool inQuote = false;
    char quote = 0;
    // Quotes are skipped so that a '(' inside a quoted name, as in "x(y", is not taken for the
    // column list. The first '(' outside quotes starts the part that is kept. Text with none
    // throws.
    for (size_t i = 0; i < sqlText.size(); ++i) {
        const char c = sqlText[i];
        if (inQuote) {
            if (c == quote)
                inQuote = false;
            continue;
        }
        if (c == '"' || c == '\'' || c == '`' || c == '[') {
            inQuote = true;
            quote = c == '[' ? ']' : c;
        } else if (c == '(') {
            return "CREATE TABLE " + (schema.empty() ? std::string() : quoteIdent(schema) + ".") + quoteIdent(newName)
                + " " + sqlText.substr(i);
        }
    }
    throw DbError("Cannot read the layout of a table");
}
}  // namespace

void Database::copyTable(std::string_view from, std::string_view to, Database* target)
{
    // The source is read (its CREATE text and indexes) and the target checked before anything is
    // written, so a name already taken throws with nothing changed.
    Database& dst = target ? *target : *this;
    const std::string create = renamedCreateSql(createSql(from), to);
    const std::vector<IndexInfo> idx = indexes(from);
    if (dst.tableExists(to))
        throw DbError("table " + std::string(to) + " already exists");
    if (&dst == this) {
        Savepoint sp(*this, "klv_copy");
        exec(create);
        exec("INSERT INTO " + quoteIdent(to) + " SELECT * FROM " + quoteIdent(from));
        for (const auto& i : idx)
            createIndex(to, i);
        sp.release();
        return;
    }
    // Another Database sees this one's folder store by attaching it as klv_copy_src. It is
    // detached whether or not the copy succeeds, and the savepoint undoes a partial copy.
    dst.attach(folder_, "klv_copy_src");
    try {
        Savepoint sp(dst, "klv_copy");
        dst.exec(create);
        dst.exec("INSERT INTO " + quoteIdent(to) + " SELECT * FROM klv_copy_src." + quoteIdent(from));
        for (const auto& i : idx)
            dst.createIndex(to, i);
        sp.release();
    } catch (...) {
        dst.detach("klv_copy_src");
        throw;
    }
    dst.detach("klv_copy_src");
}

// The copy lands in the attached schema in rowid order; no indexes are made for it.
void Database::copyTableInto(std::string_view from, std::string_view schema, std::string_view to)
{
    exec(renamedCreateSql(createSql(from), to, schema));
    exec("INSERT INTO " + quoteIdent(schema) + "." + quoteIdent(to) + " SELECT * FROM main." + quoteIdent(from)
         + " ORDER BY rowid");
}

// rows must yield as many columns as the table made from createSql has; the insert has one
// positional parameter per column.
void Database::copyRowsInto(Statement& rows, const std::string& createSql, std::string_view schema, std::string_view to)
{
    exec(renamedCreateSql(createSql, to, schema));
    const int columns = rows.columnCount();
    std::string insertSql = "INSERT INTO " + quoteIdent(schema) + "." + quoteIdent(to) + " VALUES (";
    for (int c = 0; c < columns; ++c)
        insertSql += c ? ", ?" : "?";
    Statement insert = prepare(insertSql + ")");
    sqlite3_stmt* in = insert.stmt();
    while (rows.next()) {
        // Each value as stored, its type with it: the copy is the table's, not a cleaned one.
        sqlite3_stmt* out = rows.stmt();
        // The source row's values are bound as they are, so an integer stays an integer and a text
        // stays a text.
        for (int c = 0; c < columns; ++c)
            if (const int rc = sqlite3_bind_value(in, c + 1, sqlite3_column_value(out, c)); rc != SQLITE_OK)
                throw sqliteError(db_, rc, sqlite3_errmsg(db_), file_);
        insert.run();
    }
}

void Database::emptyTable(std::string_view table) { exec("DELETE FROM " + quoteIdent(table)); }

// Replaces this connection's whole main database with the source's through SQLite's backup
// interface. Busy or locked steps are retried every 20 ms until the busy time runs out. The backup
// is always finished to free it, and a failed step is reported before a failed finish.
void Database::replaceContentWith(Database& source)
{
    sqlite3_backup* backup = sqlite3_backup_init(db_, "main", source.db_, "main");
    if (!backup)
        throw sqliteError(db_, sqlite3_errcode(db_), sqlite3_errmsg(db_), file_);
    // All pages in one step: the copy is one write transaction of this connection. A reader or
    // writer in the way is waited for as long as a statement would wait for it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(gBusyTimeoutMs.load());
    int rc = SQLITE_OK;
    for (;;) {
        rc = sqlite3_backup_step(backup, -1);
        if ((rc != SQLITE_BUSY && rc != SQLITE_LOCKED) || std::chrono::steady_clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const int finished = sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE)
        throw sqliteError(db_, rc, sqlite3_errstr(rc), file_);
    if (finished != SQLITE_OK)
        throw sqliteError(db_, finished, sqlite3_errmsg(db_), file_);
}

// Examples: "mellek.dbf" with such a table gives ("main", "mellek.dbf"); "arch.mellek.dbf" with no
// table of that whole name and "arch" attached gives ("arch", "mellek.dbf"). Only the first dot
// splits.
std::pair<std::string, std::string> Database::splitSchema(std::string_view table)
{
    // "alias.table" names a table of an attached database; a bare name may itself hold a dot
    // ("mellek.dbf", "TEMP.DB"), so a table of this database with the whole name comes first
    // and the part in front counts only when such a database is attached.
    const size_t dot = table.find('.');
    if (dot != std::string_view::npos && !tableExists(table)) {
        const std::string_view prefix = table.substr(0, dot);
        Statement st = prepare("PRAGMA database_list");
        while (st.next())
            if (equalsNoCase(st["name"].text(), prefix))
                return {std::string(prefix), std::string(table.substr(dot + 1))};
    }
    return {"main", std::string(table)};
}

// The width comes from declaredTextWidth of the declared type; primaryKey is set for every column
// that has a place in the key.
std::vector<ColumnInfo> Database::columns(std::string_view table)
{
    const auto [schema, name] = splitSchema(table);
    std::vector<ColumnInfo> out;
    const std::string pragma = "PRAGMA " + quoteIdent(schema) + ".table_info(" + quoteIdent(name) + ")";
    Statement st = prepare(pragma);
    while (st.next()) {
        ColumnInfo c;
        c.name = st["name"].text();
        c.declaredType = st["type"].text();
        c.width = declaredTextWidth(c.declaredType);
        c.primaryKey = st["pk"].integer() > 0;
        out.push_back(std::move(c));
    }
    return out;
}

// Reads the whole layout fresh on each call, without the cache column() keeps.
bool Database::hasColumn(std::string_view table, std::string_view columnName)
{
    for (const auto& c : columns(table))
        if (equalsNoCase(c.name, columnName))
            return true;
    return false;
}

// The pointer points into the cache and stays valid until a later call reloads this table's
// layout, which replaces the list it points into.
const ColumnInfo* Database::column(std::string_view table, std::string_view name)
{
    const auto schemaVersion = [this](const std::string& schema) {
        Statement v = prepare("PRAGMA " + quoteIdent(schema) + ".schema_version");
        return v.next() ? v.field(0).integer() : int64_t{-1};
    };
    auto& layout = cache_->layouts[asciiLowered(table)];
    // A table found in this database stays where it was while its schema is unchanged: its name
    // need not be looked up again (a writer asks for a width on every row it files).
    if (layout.schema == "main" && layout.schemaVersion == schemaVersion("main"))
        return findColumn(layout.columns, name);
    const std::string schema = splitSchema(table).first;
    const int64_t version = schemaVersion(schema);
    // A table that lives in an attached database, or one that moved to another schema, is looked
    // up again on every call, and its layout is reloaded only when the version or schema differs.
    if (layout.schemaVersion != version || layout.schema != schema) {
        layout.columns = columns(table);
        layout.schemaVersion = version;
        layout.schema = schema;
    }
    return findColumn(layout.columns, name);
}

// ---- indexes --------------------------------------------------------------------------------

std::string Database::physicalIndexName(std::string_view table, std::string_view name) const
{
    // Lower-cased on both sides, so the same table and index name in any case give one physical
    // name.
    return asciiLowered(table) + kIndexSeparator + asciiLowered(name);
}

void Database::createIndex(std::string_view table, std::string_view name, const std::vector<std::string>& cols,
                           bool unique)
{
    if (cols.empty())
        throw DbError("An index needs at least one column");
    // Any index of the same physical name is dropped first, so making an index again replaces it
    // instead of failing; both steps run in one exec.
    const std::string phys = physicalIndexName(table, name);
    std::string sqlText = "DROP INDEX IF EXISTS " + quoteIdent(phys) + "; CREATE " + (unique ? "UNIQUE " : "")
        + "INDEX " + quoteIdent(phys) + " ON " + quoteIdent(table) + " (";
    for (size_t i = 0; i < cols.size(); ++i)
        sqlText += (i ? ", " : "") + quoteIdent(cols[i]);
    sqlText += ")";
    exec(sqlText);
}

void Database::createExpressionIndex(std::string_view table, std::string_view name, std::string_view keySql,
                                     bool unique)
{
    // The key is put into the statement as given; it must be a whole parenthesised list such as
    // "(lower(\"Nev\"))".
    if (keySql.size() < 2 || keySql.front() != '(' || keySql.back() != ')')
        throw DbError("An index key must stand in parentheses");
    const std::string phys = physicalIndexName(table, name);
    exec("DROP INDEX IF EXISTS " + quoteIdent(phys) + "; CREATE " + (unique ? "UNIQUE " : "") + "INDEX "
         + quoteIdent(phys) + " ON " + quoteIdent(table) + " " + std::string(keySql));
}

void Database::createIndex(std::string_view table, const IndexInfo& index)
{
    // An empty column name stands for an expression in the key, which index_info gives no name
    // for. Such an index is made again from its keySql instead of its columns.
    if (std::find(index.columns.begin(), index.columns.end(), std::string()) == index.columns.end())
        createIndex(table, index.name, index.columns, index.unique);
    else
        createExpressionIndex(table, index.name, index.keySql, index.unique);
}

namespace {
// The key list of a CREATE INDEX text: from the first parenthesis outside quotes to its match.
std::string indexKeySql(std::string_view createSql)
{
    // Example: CREATE INDEX "t$k" ON "t" (lower("Nev"), "Kod") gives (lower("Nev"), "Kod"). Depth
    // follows nested parentheses, and quoted text is skipped; with no balanced list the result is
    // empty.
    size_t start = std::string_view::npos;
    int depth = 0;
    char quote = 0;
    for (size_t i = 0; i < createSql.size(); ++i) {
        const char c = createSql[i];
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'' || c == '`' || c == '[') {
            quote = c == '[' ? ']' : c;
        } else if (c == '(') {
            if (depth++ == 0 && start == std::string_view::npos)
                start = i;
        } else if (c == ')' && depth > 0 && --depth == 0) {
            return std::string(createSql.substr(start, i + 1 - start));
        }
    }
    return {};
}
}  // namespace

std::vector<std::pair<IndexInfo, std::string>> Database::indexesWithPhysicalNames(std::string_view table)
{
    std::vector<std::pair<IndexInfo, std::string>> out;
    const std::string prefix = asciiLowered(table) + kIndexSeparator;
    std::vector<std::pair<std::string, bool>> names;
    {
        Statement st = prepare("PRAGMA index_list(" + quoteIdent(table) + ")");
        while (st.next()) {
            // Kept only those made by CREATE INDEX; an index whose name lacks this table's prefix
            // keeps its whole physical name as its name.
            if (st["origin"].text() != "c")  // keys and UNIQUE constraints belong to the layout
                continue;
            names.emplace_back(st["name"].text(), st["unique"].integer() != 0);
        }
    }
    for (const auto& [phys, unique] : names) {
        IndexInfo info;
        info.name = phys.size() > prefix.size() && asciiLowered(phys.substr(0, prefix.size())) == prefix
            ? phys.substr(prefix.size())
            : phys;
        info.unique = unique;
        Statement cols = prepare("PRAGMA index_info(" + quoteIdent(phys) + ")");
        std::vector<std::pair<int64_t, std::string>> ordered;
        while (cols.next())
            ordered.emplace_back(cols["seqno"].integer(), cols["name"].text());
        // index_info is sorted by seqno so that the columns come in key order.
        std::sort(ordered.begin(), ordered.end());
        for (auto& [seq, col] : ordered)
            info.columns.push_back(col);
        Statement sql = prepare("SELECT sql FROM sqlite_schema WHERE type = 'index' AND name = :name");
        sql.bind("name", phys);
        if (sql.next())
            info.keySql = indexKeySql(sql.field(0).text());
        out.emplace_back(std::move(info), phys);
    }
    // Sorted by the name without its prefix, not by the physical name.
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first.name < b.first.name; });
    return out;
}

std::vector<IndexInfo> Database::indexes(std::string_view table)
{
    std::vector<IndexInfo> out;
    for (auto& [info, phys] : indexesWithPhysicalNames(table))
        out.push_back(std::move(info));
    return out;
}

// Matches the name without its prefix, ignoring case.
bool Database::indexExists(std::string_view table, std::string_view name)
{
    for (const auto& i : indexes(table))
        if (equalsNoCase(i.name, name))
            return true;
    return false;
}

// Drops the first index whose name without its prefix matches, ignoring case; no match throws.
void Database::dropIndex(std::string_view table, std::string_view name)
{
    for (const auto& [info, phys] : indexesWithPhysicalNames(table)) {
        if (equalsNoCase(info.name, name)) {
            exec("DROP INDEX " + quoteIdent(phys));
            return;
        }
    }
    throw DbError("no such index: " + std::string(name));
}

void Database::dropIndexes(std::string_view table)
{
    std::vector<std::string> phys;
    {
        Statement st = prepare("PRAGMA index_list(" + quoteIdent(table) + ")");
        while (st.next())
            if (st["origin"].text() == "c")
                phys.push_back(st["name"].text());
    }
    for (const auto& p : phys)
        exec("DROP INDEX " + quoteIdent(p));
}

// ---- attached databases ---------------------------------------------------------------------

void Database::attach(std::string_view folder, std::string_view alias)
{
    // The folder must exist, and its store file must be a file or not there yet. A missing file is
    // made only when this connection was opened to make stores. The file name goes in as a bound
    // parameter, and the attached store gets WAL and NORMAL sync like the main one.
    const std::string f = normalizeFolder(folder);
    struct stat st {};
    if (::stat(f.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        throw DbError("Folder does not exist: " + f, SQLITE_CANTOPEN);
    // The connection's flags keep SQLite from following a link there; anything else that is no
    // file is refused here by what it is.
    const std::string file = f + kStoreFileName;
    if (const std::string what = storeFileProblem(file); !what.empty())
        throw notAStoreFile(file, what);
    // ATTACH would make a missing store with SQLite's own mode.
    if (std::string why; cache_->makesStores && !makeStoreFileIfMissing(file, &why))
        throw notAStoreFile(file, why);
    execute("ATTACH DATABASE :file AS " + quoteIdent(alias), {{"file", file}});
    exec("PRAGMA " + quoteIdent(alias) + ".journal_mode=WAL; PRAGMA " + quoteIdent(alias) + ".synchronous=NORMAL");
}

void Database::attachFile(std::string_view path, std::string_view alias, bool create)
{
    const std::string file(path);
    struct stat st {};
    // lstat looks at a link itself instead of what it leads to. A missing file is made by opening
    // it once with openStoreFile, whose mode it then has. The error is built before the handle
    // closes, because its message belongs to that handle.
    if (::lstat(file.c_str(), &st) != 0) {
        if (!create)
            throw DbError("No such store file: " + file, SQLITE_CANTOPEN);
        // ATTACH makes a file only where this connection was opened to make its own.
        sqlite3* made = nullptr;
        std::string why;
        const int rc = openStoreFile(file, &made, &why);
        DbError error = rc == SQLITE_OK ? DbError("")
            : why.empty()               ? sqliteError(made, rc, made ? sqlite3_errmsg(made) : "", file)
                                        : notAStoreFile(file, why);
        sqlite3_close_v2(made);
        if (rc != SQLITE_OK)
            throw error;
    } else if (const std::string what = storeFileProblem(file); !what.empty()) {
        throw notAStoreFile(file, what);
    }
    execute("ATTACH DATABASE :file AS " + quoteIdent(alias), {{"file", file}});
}

// Fails while a statement of the connection still runs on the attached store.
void Database::detach(std::string_view alias) { exec("DETACH DATABASE " + quoteIdent(alias)); }

// ---- functions ------------------------------------------------------------------------------

namespace {

struct DefinedFunction {
    Database::SqlFunction fn;
    std::vector<Value> args;  // kept between calls, so that a call per row allocates nothing
};

// Maps each SQLite value to a Value: integers, reals and NULL by type, and anything else, blobs
// too, as its bytes through the text form.
Value storedValue(sqlite3_value* v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        return Value(static_cast<int64_t>(sqlite3_value_int64(v)));
    case SQLITE_FLOAT:
        return Value(sqlite3_value_double(v));
    case SQLITE_NULL:
        return {};
    default: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(v));
        return Value(std::string_view(text ? text : "", static_cast<size_t>(sqlite3_value_bytes(v))));
    }
    }
}

// A bool goes back as 0 or 1; every kind not handled by type goes back as the text its toString
// gives.
void setResult(sqlite3_context* ctx, const Value& v)
{
    const Value::Storage& s = v.storage();
    if (std::holds_alternative<std::monostate>(s)) {
        sqlite3_result_null(ctx);
    } else if (const auto* i = std::get_if<int64_t>(&s)) {
        sqlite3_result_int64(ctx, *i);
    } else if (const auto* d = std::get_if<double>(&s)) {
        sqlite3_result_double(ctx, *d);
    } else if (const auto* b = std::get_if<bool>(&s)) {
        sqlite3_result_int(ctx, *b ? 1 : 0);
    } else {
        const std::string text = v.toString();  // dates and times in their column form
        sqlite3_result_text(ctx, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
}

// An exception from the function becomes the SQL error of this call, so that it does not cross
// SQLite's C frames.
void callDefinedFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    auto* f = static_cast<DefinedFunction*>(sqlite3_user_data(ctx));
    try {
        f->args.clear();
        for (int i = 0; i < argc; ++i)
            f->args.push_back(storedValue(argv[i]));
        setResult(ctx, f->fn(f->args));
    } catch (const std::exception& e) {
        sqlite3_result_error(ctx, e.what(), -1);
    }
}

void deleteDefinedFunction(void* p) { delete static_cast<DefinedFunction*>(p); }

}  // namespace

// The function is called with every argument as a Value and its result given back to SQL through
// setResult.
void Database::defineFunction(std::string_view name, int argCount, SqlFunction fn)
{
    auto* f = new DefinedFunction{std::move(fn), {}};
    // SQLite owns the function from here on, also when the definition fails.
    const int rc = sqlite3_create_function_v2(db_, std::string(name).c_str(), argCount, SQLITE_UTF8, f,
                                              callDefinedFunction, nullptr, nullptr, deleteDefinedFunction);
    if (rc != SQLITE_OK)
        throw DbError(sqlite3_errmsg(db_), rc);
}

// The function is kept in the cache, whose address SQLite holds. An empty function removes the
// handler; a true result, or an exception, interrupts the running statement.
void Database::setProgressHandler(int instructions, std::function<bool()> interrupt)
{
    if (!db_)
        throw DbError("The database is closed");
    cache_->progress = std::move(interrupt);
    if (!cache_->progress) {
        sqlite3_progress_handler(db_, 0, nullptr, nullptr);
        return;
    }
    sqlite3_progress_handler(
        db_, instructions,
        [](void* fn) -> int {
            // An exception must not cross SQLite: it interrupts the statement instead.
            try {
                return (*static_cast<std::function<bool()>*>(fn))() ? 1 : 0;
            } catch (...) {
                return 1;
            }
        },
        &cache_->progress);
}

// Defining the same name again with the same column count does nothing; another count throws.
// Names are matched without regard to case.
void Database::defineRowSource(std::string_view name, int columns)
{
    if (!db_)
        throw DbError("The database is closed");
    const std::string key = asciiLowered(name);
    if (const auto it = cache_->rowSources.find(key); it != cache_->rowSources.end()) {
        if (it->second->columns != columns)
            throw DbError("Row source " + std::string(name) + " has " + std::to_string(it->second->columns)
                          + " columns");
        return;
    }
    cache_->rowSources[key] = createRowSource(db_, std::string(name), columns);
}

// Only the pointer is kept: the rows must outlive every statement that reads the row source. A
// name not defined throws.
void Database::useRowSource(std::string_view name, const RowBuffer* rows)
{
    const auto it = cache_->rowSources.find(asciiLowered(name));
    if (it == cache_->rowSources.end())
        throw DbError("No row source " + std::string(name));
    it->second->rows = rows;
}

AttachedFolder::AttachedFolder(Database& db, std::string_view place, std::string alias, Kind kind)
    : db_(db), alias_(std::move(alias))
{
    // A folder is attached through its store file; a file is attached directly and is made only
    // for Kind::NewStoreFile.
    if (kind == Kind::Folder)
        db_.attach(place, alias_);
    else
        db_.attachFile(place, alias_, kind == Kind::NewStoreFile);
}

AttachedFolder::~AttachedFolder()
{
    try {
        // A destructor must not throw, so a failed detach is written to the program log instead.
        db_.detach(alias_);
    } catch (const std::exception& e) {
        // A statement of the connection still running on it keeps it attached; the connection
        // lets it go when it closes.
        writeProgramLog(std::string("DETACH ") + alias_ + ": " + e.what());
    }
}

// The alias and the table name, each quoted: alias "a" and "mellek.dbf" give "a"."mellek.dbf".
std::string AttachedFolder::table(std::string_view name) const { return quoteIdent(alias_) + "." + quoteIdent(name); }

// ---- transactions ---------------------------------------------------------------------------

bool Database::inTransaction() const { return db_ && !sqlite3_get_autocommit(db_); }

// True when any statement of the connection, cached or not, has been stepped and not yet reset.
bool Database::hasActiveStatements() const
{
    if (!db_)
        return false;
    for (sqlite3_stmt* s = sqlite3_next_stmt(db_, nullptr); s; s = sqlite3_next_stmt(db_, s))
        if (sqlite3_stmt_busy(s))
            return true;
    return false;
}

Transaction::Transaction(Database& db) : db_(db)
{
    if (sqlite3_get_autocommit(db_.db_)) {
        // IMMEDIATE takes the write lock at once, so any busy wait happens here and not at the
        // first write inside.
        db_.exec("BEGIN IMMEDIATE");
    } else {
        // Inside a caller's transaction: a savepoint, so that this unit still ends whole.
        static int counter = 0;
        // Each nested unit gets a name of its own, so that its rollback undoes only its own
        // writes.
        nested_ = "klv_tx_" + std::to_string(++counter);
        db_.exec("SAVEPOINT " + quoteIdent(nested_));
    }
}

Transaction::~Transaction()
{
    if (!open_)
        return;
    // An error may already have ended the whole transaction, leaving autocommit on; then nothing
    // is left to undo.
    if (sqlite3_get_autocommit(db_.db_))
        return;  // SQLite already rolled back after an error
    const std::string sqlText = nested_.empty()
        ? std::string("ROLLBACK")
        : "ROLLBACK TO " + quoteIdent(nested_) + "; RELEASE " + quoteIdent(nested_);
    // A destructor cannot throw, so a failed rollback is only printed to stderr.
    if (sqlite3_exec(db_.db_, sqlText.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
        std::fprintf(stderr, "Rollback failed: %s\n", sqlite3_errmsg(db_.db_));
}

void Transaction::commit()
{
    if (!open_)
        throw DbError("The transaction has ended");
    db_.exec(nested_.empty() ? std::string("COMMIT") : "RELEASE " + quoteIdent(nested_));
    // Marked ended only after the commit succeeds, so a failed commit is still rolled back by the
    // destructor.
    open_ = false;
}

void Transaction::rollback()
{
    if (!open_)
        return;
    open_ = false;
    // Calling rollback again, or after SQLite ended the transaction, does nothing.
    if (sqlite3_get_autocommit(db_.db_))
        return;
    db_.exec(nested_.empty() ? std::string("ROLLBACK")
                             : "ROLLBACK TO " + quoteIdent(nested_) + "; RELEASE " + quoteIdent(nested_));
}

Savepoint::Savepoint(Database& db, std::string_view name) : db_(db), name_(name)
{
    // Works inside or outside a transaction; outside one, the savepoint itself starts a
    // transaction.
    db_.exec("SAVEPOINT " + quoteIdent(name_));
}

Savepoint::~Savepoint()
{
    if (!open_)
        return;
    const std::string q = quoteIdent(name_);
    // ROLLBACK TO leaves the savepoint open, so RELEASE follows it to take the savepoint off the
    // stack.
    const std::string sqlText = "ROLLBACK TO " + q + "; RELEASE " + q;
    if (sqlite3_exec(db_.db_, sqlText.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
        std::fprintf(stderr, "Rollback to savepoint failed: %s\n", sqlite3_errmsg(db_.db_));
}

void Savepoint::release()
{
    if (!open_)
        throw DbError("The savepoint has ended");
    db_.exec("RELEASE " + quoteIdent(name_));
    // Ended only after the release succeeds; a failed release leaves the destructor to roll back.
    open_ = false;
}

void Savepoint::rollback()
{
    if (!open_)
        return;
    open_ = false;
    const std::string q = quoteIdent(name_);
    // Undoes the writes since the savepoint and ends it; calling this again does nothing.
    db_.exec("ROLLBACK TO " + q + "; RELEASE " + q);
}

}  // namespace klv
