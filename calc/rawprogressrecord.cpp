/*
 * Stores how far each raw file was read, in the DAT database. candidates gathers the rows that may
 * match a file: by head digest at each stored head length, by device and inode, then from the
 * earlier rawreads table, and last from the whole-file record. note writes a row in its own
 * transaction outside a filing, and markRead writes one inside the filing transaction on an
 * attached schema. Both go through writeRow, then drop rows of the same device and inode with
 * another id and the path's row in the earlier table. store opens the database lazily and keeps it
 * in db_; tableMade_ limits the table check to one per object.
 */
#include "calc/rawprogressrecord.h"

#include "calc/rawfilerecord.h"
#include "common/clock.h"
#include "platform/fs/paths.h"
#include "platform/security/sha256.h"
#include "platform/store/database.h"

#include <algorithm>
#include <stdexcept>

namespace klv::calc {

namespace {

// markRead deletes the rows whose DT is older than this many days.
constexpr int64_t kKeepProgressDays = 366;
constexpr const char* kProgressTable = "rawprogress";
// The record of an earlier version: one row per path, with the digest of all bytes read.
constexpr const char* kOldProgressTable = "rawreads";

// The quoted table name, prefixed by the quoted schema when one is given; name is the current
// table unless kOldProgressTable is passed.
std::string progressTable(std::string_view schema, const char* name = kProgressTable)
{
    return (schema.empty() ? std::string() : quoteIdent(schema) + ".") + quoteIdent(name);
}

// These columns are read by position in rowOf, fields 0 to 13, so a change to one must be matched
// in the other.
constexpr const char* kProgressColumns =
    "ID, NAME, SIZE, HEAD, TAIL, DEV, INO, SEENSIZE, SEENTIME, SEENAT, CARRY, ERRFILE, "
    "ERRSIZE, REPEATS";

RawProgress rowOf(Statement& st)
{
    RawProgress p;
    p.id = st.field(0).integer();
    p.path = st.field(1).text();
    p.offset = st.field(2).integer();
    p.head = st.field(3).text();
    p.tail = st.field(4).text();
    p.device = st.field(5).integer();
    p.inode = st.field(6).integer();
    // A NULL SEENSIZE means no look was recorded and becomes -1, the struct's mark for none.
    p.seenSize = st.field(7).isNull() ? -1 : st.field(7).integer();
    p.seenTime = st.field(8).integer();
    p.seenAt = st.field(9).integer();
    p.carry = st.field(10).text();
    p.errorFile = st.field(11).text();
    p.errorSize = st.field(12).integer();
    p.mayRepeat = st.field(13).integer() != 0;
    return p;
}

Params paramsOf(const RawProgress& p)
{
    // headsize is the length hashed into head, min(offset, kRawHeadBytes): a file read to 100
    // bytes gets HEADSIZE 100, one read to 10000 gets 4096, and candidates looks rows up by that
    // length. An empty carry or error file is stored as NULL, and DT is stamped now for the year
    // purge.
    return {{"name", p.path},
            {"size", p.offset},
            {"headsize", static_cast<int64_t>(std::min<int64_t>(p.offset, kRawHeadBytes))},
            {"head", p.head},
            {"tail", p.tail},
            {"dev", p.device},
            {"ino", p.inode},
            {"seensize", p.seenSize},
            {"seentime", p.seenTime},
            {"seenat", p.seenAt},
            {"carry", p.carry.empty() ? Value() : Value(p.carry)},
            {"errfile", p.errorFile.empty() ? Value() : Value(p.errorFile)},
            {"errsize", p.errorSize},
            {"repeats", int64_t{p.mayRepeat ? 1 : 0}},
            {"dt", Clock::now()}};
}

// Writes p into its row (a new one when it has none); the row's id.
int64_t writeRow(Database& db, std::string_view schema, const RawProgress& p)
{
    Params params = paramsOf(p);
    if (p.id > 0) {
        params.emplace_back("id", p.id);
        // When this update finds the row, the ID primary key makes the INSERT OR IGNORE below do
        // nothing; either way p.id is returned.
        db.execute("UPDATE " + progressTable(schema)
                       + " SET NAME = :name, SIZE = :size, HEADSIZE = :headsize, HEAD = :head, TAIL = :tail, DEV = "
                         ":dev, INO = :ino, SEENSIZE = :seensize, SEENTIME = :seentime, SEENAT = :seenat, CARRY = "
                         ":carry, ERRFILE = :errfile, ERRSIZE = :errsize, REPEATS = :repeats, DT = :dt WHERE ID = :id",
                   params);
        // A row deleted meanwhile (by hand) is written anew under its id.
        db.execute("INSERT OR IGNORE INTO " + progressTable(schema)
                       + " (ID, NAME, SIZE, HEADSIZE, HEAD, TAIL, DEV, INO, SEENSIZE, SEENTIME, SEENAT, CARRY, "
                         "ERRFILE, ERRSIZE, REPEATS, DT) VALUES (:id, :name, :size, :headsize, :head, :tail, :dev, "
                         ":ino, :seensize, :seentime, :seenat, :carry, :errfile, :errsize, :repeats, :dt)",
                   params);
        return p.id;
    }
    // With no id yet the database assigns a fresh ID, which RETURNING hands back; if no row comes
    // back, the method throws.
    Statement st = db.prepare("INSERT INTO " + progressTable(schema)
                              + " (NAME, SIZE, HEADSIZE, HEAD, TAIL, DEV, INO, SEENSIZE, SEENTIME, SEENAT, CARRY, "
                                "ERRFILE, ERRSIZE, REPEATS, DT) VALUES (:name, :size, :headsize, :head, :tail, :dev, "
                                ":ino, :seensize, :seentime, :seenat, :carry, :errfile, :errsize, :repeats, :dt) "
                                "RETURNING ID");
    for (const auto& [name, value] : params)
        st.bind(name, value);
    if (!st.next())
        throw std::runtime_error("Cannot write " + std::string(kProgressTable));
    return st.field(0).integer();
}

// Rows of the same file of this machine, other than its own: they tell what its inode held
// before (a file written anew in place, a file removed whose inode came back), which is no more.
void forgetEarlierLives(Database& db, std::string_view schema, const RawProgress& p, int64_t id)
{
    // A device and inode of both zero mean the file's identity is not known; deleting by them
    // would remove every other row whose identity is not known either.
    if (p.device == 0 && p.inode == 0)
        return;
    // The row just written is spared by its id; any other row on the same device and inode goes,
    // whatever its path.
    db.execute("DELETE FROM " + progressTable(schema) + " WHERE INO = :ino AND DEV = :dev AND ID <> :id",
               {{"ino", p.inode}, {"dev", p.device}, {"id", id}});
}

// The row of an earlier version for the file read at path.
void forgetOldRow(Database& db, std::string_view schema, const std::string& path)
{
    // The earlier table may be absent from main or from the attached schema; an empty path is
    // skipped.
    if (!path.empty() && db.tableExistsIn(schema.empty() ? "main" : schema, kOldProgressTable))
        db.execute("DELETE FROM " + progressTable(schema, kOldProgressTable) + " WHERE NAME = :name", {{"name", path}});
}

}  // namespace

RawProgressRecord::RawProgressRecord(std::string datFolder) : datFolder_(std::move(datFolder)) {}

RawProgressRecord::~RawProgressRecord() = default;

// If create is false and the store file is missing, this returns null without making the folder.
// Otherwise it makes the folder, throwing on failure, and keeps the Database in db_ for the
// object's life.
Database* RawProgressRecord::store(bool create) const
{
    if (!db_) {
        if (!create && !paths::fileExists(paths::joinPath(datFolder_, kStoreFileName)))
            return nullptr;
        if (const FsResult made = paths::ensureFolder(datFolder_); !made)
            throw std::runtime_error(made.error);
        db_ = std::make_unique<Database>(datFolder_);
    }
    // A table of an earlier build gets the columns it lacks before any look at it.
    if (!tableMade_ && (create || db_->tableExists(kProgressTable))) {
        ensureTable(*db_);
        tableMade_ = true;
    }
    return db_.get();
}

// Each step is skipped when already done, so the method can run on every open. The two indexes
// serve candidates' lookups by (HEADSIZE, HEAD) and by (INO, DEV).
void RawProgressRecord::ensureTable(Database& db)
{
    db.exec(std::string("CREATE TABLE IF NOT EXISTS ") + progressTable("")
            + " (ID INTEGER PRIMARY KEY, NAME TEXT, SIZE DECIMAL(20) NOT NULL, HEADSIZE INTEGER NOT NULL, HEAD "
              "CHAR(64), TAIL CHAR(64), DEV DECIMAL(20), INO DECIMAL(20), SEENSIZE DECIMAL(20), SEENTIME "
              "DECIMAL(20), SEENAT DECIMAL(20), CARRY TEXT, ERRFILE TEXT, ERRSIZE DECIMAL(20), REPEATS INTEGER, DT "
              "TIMESTAMP)");
    // Its first rows kept no mark of a file read again.
    if (!db.hasColumn(kProgressTable, "REPEATS"))
        db.exec("ALTER TABLE " + progressTable("") + " ADD COLUMN REPEATS INTEGER");
    db.exec("CREATE INDEX IF NOT EXISTS \"rawprogress_head\" ON " + progressTable("") + " (HEADSIZE, HEAD)");
    db.exec("CREATE INDEX IF NOT EXISTS \"rawprogress_file\" ON " + progressTable("") + " (INO, DEV)");
}

// Without a store file the result is empty and nothing is created.
std::vector<RawProgress> RawProgressRecord::candidates(std::string_view start, int64_t device, int64_t inode,
                                                       const std::string& path, int64_t size) const
{
    std::vector<RawProgress> found;
    Database* const store = this->store(false);
    if (!store)
        return found;
    Database& db = *store;
    if (db.tableExists(kProgressTable)) {
        const std::string select = std::string("SELECT ") + kProgressColumns + " FROM " + progressTable("");
        // Rows of files whose read part is shorter than a head have heads of their own lengths.
        std::vector<int64_t> headSizes;
        {
            // Only head lengths no longer than start can match. For example, with start 4096 bytes
            // long and rows of head lengths 100 and 4096, two lookups are made, hashing the first
            // 100 and the first 4096 bytes of start.
            Statement st = db.prepare("SELECT DISTINCT HEADSIZE FROM " + progressTable("")
                                      + " WHERE HEADSIZE BETWEEN 1 AND :most ORDER BY HEADSIZE");
            st.bind("most", static_cast<int64_t>(start.size()));
            while (st.next())
                headSizes.push_back(st.field(0).integer());
        }
        // Rows found by head come first, in ascending head length and then by ID.
        for (const int64_t headSize : headSizes) {
            Statement st = db.prepare(select + " WHERE HEADSIZE = :size AND HEAD = :head ORDER BY ID");
            st.bind("size", headSize).bind("head", sha256Hex(start.substr(0, static_cast<size_t>(headSize))));
            while (st.next())
                found.push_back(rowOf(st));
        }
        Statement st = db.prepare(select + " WHERE INO = :ino AND DEV = :dev ORDER BY ID");
        st.bind("ino", inode).bind("dev", device);
        // A row already found by its head is not added twice; the check scans found linearly.
        while (st.next()) {
            RawProgress p = rowOf(st);
            bool known = false;
            for (const RawProgress& f : found)
                known = known || f.id == p.id;
            if (!known)
                found.push_back(std::move(p));
        }
    }
    // Rows of the earlier table have id 0 and no head or tail, only wholeDigest, and they come
    // after the current table's rows.
    if (db.tableExists(kOldProgressTable)) {
        // Its first rows kept no moment of the last look.
        const std::string seenAt = db.hasColumn(kOldProgressTable, "SEENAT") ? "SEENAT" : "0";
        // When the SEENAT column is missing, the literal 0 fills field 4. Rows for the same path
        // sort first, because NAME = :name is 1 for them, followed by rows of other paths with the
        // same size.
        Statement st = db.prepare("SELECT SIZE, DIGEST, SEENSIZE, SEENTIME, " + seenAt
                                  + ", CARRY, ERRFILE, ERRSIZE FROM " + progressTable("", kOldProgressTable)
                                  + " WHERE NAME = :name OR SIZE = :size ORDER BY NAME = :name DESC");
        st.bind("name", path).bind("size", size);
        while (st.next()) {
            RawProgress p;
            p.path = path;
            p.offset = st.field(0).integer();
            p.wholeDigest = st.field(1).text();
            p.seenSize = st.field(2).isNull() ? -1 : st.field(2).integer();
            p.seenTime = st.field(3).integer();
            p.seenAt = st.field(4).integer();
            p.carry = st.field(5).text();
            p.errorFile = st.field(6).text();
            p.errorSize = st.field(7).integer();
            found.push_back(std::move(p));
        }
    }
    // Older still: a file filed whole and recorded by its path.
    if (found.empty()) {
        const RawFileRecord whole(datFolder_);
        if (const std::optional<RawFileId> filed = whole.lastFiled(path)) {
            RawProgress p;
            p.path = path;
            // The whole filed size counts as read; wholeDigest must then match all of those bytes.
            p.offset = filed->size;
            p.wholeDigest = filed->digest;
            found.push_back(std::move(p));
        }
    }
    return found;
}

std::optional<RawProgress> RawProgressRecord::row(int64_t id) const
{
    // An id of 0 or less never has a row, so no store is opened for it.
    Database* const store = id > 0 ? this->store(false) : nullptr;
    if (!store || !store->tableExists(kProgressTable))
        return std::nullopt;
    Database& db = *store;
    Statement st =
        db.prepare(std::string("SELECT ") + kProgressColumns + " FROM " + progressTable("") + " WHERE ID = :id");
    st.bind("id", id);
    if (!st.next())
        return std::nullopt;
    return rowOf(st);
}

int64_t RawProgressRecord::note(const RawProgress& progress) const
{
    // store(true) creates the folder, database and table when missing. The write and the removal
    // of same-inode rows and of the earlier table's row are committed together by tx.commit().
    Database& db = *store(true);
    Transaction tx(db);
    const int64_t id = writeRow(db, "", progress);
    forgetEarlierLives(db, "", progress, id);
    forgetOldRow(db, "", progress.path);
    tx.commit();
    return id;
}

std::vector<RawProgress> RawProgressRecord::unfiledReadings(const std::string& errorFile) const
{
    std::vector<RawProgress> found;
    Database* const store = this->store(false);
    if (!store || !store->tableExists(kProgressTable))
        return found;
    Statement st = store->prepare(std::string("SELECT ") + kProgressColumns + " FROM " + progressTable("")
                                  + " WHERE ERRFILE = :errfile ORDER BY ERRSIZE");
    st.bind("errfile", errorFile);
    while (st.next())
        found.push_back(rowOf(st));
    return found;
}

void RawProgressRecord::forgetUnfiledReading(int64_t id) const
{
    // Without a store there is nothing to clear. Only the error-file note is reset; offset, carry
    // and the rest stay.
    if (Database* const store = this->store(false))
        store->execute("UPDATE " + progressTable("") + " SET ERRFILE = NULL, ERRSIZE = 0 WHERE ID = :id", {{"id", id}});
}

void RawProgressRecord::markRead(Database& db, std::string_view schema, const RawProgress& progress)
{
    // The copy drops errorFile and errorSize, so a filed row no longer shows among
    // unfiledReadings.
    RawProgress read = progress;
    read.errorFile.clear();
    read.errorSize = 0;
    const DateTime now = Clock::now();
    // The purge runs before the write, so the row written now survives it.
    db.execute("DELETE FROM " + progressTable(schema) + " WHERE DT < :cut",
               {{"cut", DateTime{now.date.addDays(-kKeepProgressDays), now.time}}});
    // writeRow comes first because forgetEarlierLives needs the id it returns, which may be a new
    // one.
    forgetEarlierLives(db, schema, read, writeRow(db, schema, read));
    forgetOldRow(db, schema, progress.path);
}

}  // namespace klv::calc
