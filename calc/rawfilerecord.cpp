/*
 * Keeps the record of raw files by their content: identifyRawBytes makes the key, which is the
 * SHA-256 hex digest and the byte count. markReading inserts or refreshes a row in state 'R' that
 * holds the error file's length before the reading. markFiled runs inside the filing transaction
 * on an attached schema and turns the row to 'F'. find and lastFiled only read, opening the DAT
 * database afresh on each call; they return an empty answer when the store file or the table is
 * missing, so a look never creates anything.
 */
#include "calc/rawfilerecord.h"

#include "common/clock.h"
#include "platform/fs/paths.h"
#include "platform/security/sha256.h"
#include "platform/store/database.h"

#include <stdexcept>

namespace klv::calc {

namespace {

// Each markFiled deletes the rows whose DT is more than this many days old.
constexpr int64_t kKeepDays = 366;

// The quoted table name, prefixed by the quoted schema and a dot when a schema is given; an empty
// schema names the table plainly.
std::string table(std::string_view schema)
{
    return (schema.empty() ? std::string() : quoteIdent(schema) + ".") + quoteIdent(kRawFileTable);
}

}  // namespace

RawFileId identifyRawBytes(const std::string& path, std::string_view bytes)
{
    return RawFileId{sha256Hex(bytes), static_cast<int64_t>(bytes.size()), path};
}

RawFileRecord::RawFileRecord(std::string datFolder) : datFolder_(std::move(datFolder)) {}

void RawFileRecord::ensureTable(Database& db)
{
    db.exec(std::string("CREATE TABLE IF NOT EXISTS ") + table("")
            + " (DIGEST CHAR(64) NOT NULL, SIZE DECIMAL(20) NOT NULL, NAME TEXT, STATE CHAR(1), ERRFILE TEXT, "
              "ERRSIZE DECIMAL(20), DT TIMESTAMP, PRIMARY KEY (DIGEST, SIZE))");
}

RawFileEntry RawFileRecord::find(const RawFileId& id) const
{
    RawFileEntry entry;
    if (!paths::fileExists(paths::joinPath(datFolder_, kStoreFileName)))
        return entry;
    Database db(datFolder_);
    if (!db.tableExists(kRawFileTable))
        return entry;
    Statement st =
        db.prepare("SELECT STATE, ERRFILE, ERRSIZE FROM " + table("") + " WHERE DIGEST = :digest AND SIZE = :size");
    st.bind("digest", id.digest).bind("size", id.size);
    if (!st.next())
        return entry;
    // Any stored state other than 'F' reads as Reading; with no row at all the entry stays
    // Unknown.
    entry.state = st.field(0).text() == "F" ? RawFileState::Filed : RawFileState::Reading;
    entry.errorFile = st.field(1).text();
    entry.errorSize = st.field(2).integer();
    return entry;
}

std::optional<RawFileId> RawFileRecord::lastFiled(const std::string& path) const
{
    if (!paths::fileExists(paths::joinPath(datFolder_, kStoreFileName)))
        return std::nullopt;
    Database db(datFolder_);
    if (!db.tableExists(kRawFileTable))
        return std::nullopt;
    Statement st = db.prepare("SELECT DIGEST, SIZE FROM " + table("")
                              + " WHERE NAME = :name AND STATE = 'F' ORDER BY DT DESC, rowid DESC LIMIT 1");
    st.bind("name", path);
    if (!st.next())
        return std::nullopt;
    return RawFileId{st.field(0).text(), st.field(1).integer(), path};
}

void RawFileRecord::markReading(const RawFileId& id, const std::string& errorFile, int64_t errorSize) const
{
    if (const FsResult made = paths::ensureFolder(datFolder_); !made)
        throw std::runtime_error(made.error);
    Database db(datFolder_);
    ensureTable(db);
    // The WHERE on the update keeps a row already marked 'F' as it is: a filed file that is read
    // again neither becomes Reading nor gets its error file or error size changed.
    db.execute("INSERT INTO " + table("")
                   + " (DIGEST, SIZE, NAME, STATE, ERRFILE, ERRSIZE, DT) VALUES (:digest, :size, :name, 'R', "
                     ":errfile, :errsize, :dt) ON CONFLICT (DIGEST, SIZE) DO UPDATE SET NAME = excluded.NAME, "
                     "ERRFILE = excluded.ERRFILE, ERRSIZE = excluded.ERRSIZE, DT = excluded.DT WHERE STATE <> 'F'",
               {{"digest", id.digest},
                {"size", id.size},
                {"name", id.path},
                {"errfile", errorFile},
                {"errsize", errorSize},
                {"dt", Clock::now()}});
}

void RawFileRecord::markFiled(Database& db, std::string_view schema, const RawFileId& id)
{
    const DateTime now = Clock::now();
    // The purge runs before the insert, so the row written now, dated now, never falls under the
    // cut.
    db.execute("DELETE FROM " + table(schema) + " WHERE DT < :cut",
               {{"cut", DateTime{now.date.addDays(-kKeepDays), now.time}}});
    // Unlike markReading, this conflict update has no condition, so a Reading row becomes Filed;
    // its ERRFILE and ERRSIZE are left as they were.
    db.execute("INSERT INTO " + table(schema)
                   + " (DIGEST, SIZE, NAME, STATE, DT) VALUES (:digest, :size, :name, 'F', :dt) "
                     "ON CONFLICT (DIGEST, SIZE) DO UPDATE SET NAME = excluded.NAME, STATE = 'F', DT = excluded.DT",
               {{"digest", id.digest}, {"size", id.size}, {"name", id.path}, {"dt", now}});
}

}  // namespace klv::calc
