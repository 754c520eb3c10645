#include "calc/rawfilerecord.h"

#include "common/clock.h"
#include "platform/fs/paths.h"
#include "platform/security/sha256.h"
#include "platform/store/database.h"

#include <stdexcept>

namespace klv::calc {

namespace {

constexpr int64_t kKeepDays = 366;
constexpr const char* kProgressTable = "rawreads";

std::string table(std::string_view schema, const char* name = kRawFileTable)
{
    return (schema.empty() ? std::string() : quoteIdent(schema) + ".") + quoteIdent(name);
}

void ensureProgressTable(Database& db, std::string_view schema)
{
    db.exec("CREATE TABLE IF NOT EXISTS " + table(schema, kProgressTable)
            + " (NAME TEXT PRIMARY KEY NOT NULL, SIZE DECIMAL(20) NOT NULL, DIGEST CHAR(64) NOT NULL, "
              "SEENSIZE DECIMAL(20), SEENTIME DECIMAL(20), CARRY TEXT, ERRFILE TEXT, ERRSIZE DECIMAL(20), DT "
              "TIMESTAMP, SEENAT DECIMAL(20))");
    // A table made before the moment of each look was kept.
    Statement st = db.prepare("SELECT COUNT(*) FROM pragma_table_info(:table, :schema) WHERE name = 'SEENAT'");
    st.bind("table", std::string(kProgressTable)).bind("schema", schema.empty() ? "main" : std::string(schema));
    if (st.next() && st.field(0).integer() == 0)
        db.exec("ALTER TABLE " + table(schema, kProgressTable) + " ADD COLUMN SEENAT DECIMAL(20)");
}

void writeProgress(Database& db, std::string_view schema, const RawProgress& p)
{
    db.execute("INSERT INTO " + table(schema, kProgressTable)
                   + " (NAME, SIZE, DIGEST, SEENSIZE, SEENTIME, SEENAT, CARRY, ERRFILE, ERRSIZE, DT) VALUES (:name, "
                     ":size, :digest, :seensize, :seentime, :seenat, :carry, :errfile, :errsize, :dt) ON CONFLICT "
                     "(NAME) DO UPDATE SET SIZE = excluded.SIZE, DIGEST = excluded.DIGEST, SEENSIZE = "
                     "excluded.SEENSIZE, SEENTIME = excluded.SEENTIME, SEENAT = excluded.SEENAT, CARRY = "
                     "excluded.CARRY, ERRFILE = excluded.ERRFILE, ERRSIZE = excluded.ERRSIZE, DT = excluded.DT",
               {{"name", p.path},
                {"size", p.offset},
                {"digest", p.digest},
                {"seensize", p.seenSize},
                {"seentime", p.seenTime},
                {"seenat", p.seenAt},
                {"carry", p.carry.empty() ? Value() : Value(p.carry)},
                {"errfile", p.errorFile.empty() ? Value() : Value(p.errorFile)},
                {"errsize", p.errorSize},
                {"dt", Clock::now()}});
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
    ensureProgressTable(db, "");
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

std::optional<RawProgress> RawFileRecord::progress(const std::string& path) const
{
    if (!paths::fileExists(paths::joinPath(datFolder_, kStoreFileName)))
        return std::nullopt;
    {
        Database db(datFolder_);
        if (db.tableExists(kProgressTable)) {
            ensureProgressTable(db, "");
            Statement st = db.prepare("SELECT SIZE, DIGEST, SEENSIZE, SEENTIME, ERRFILE, ERRSIZE, CARRY, SEENAT FROM "
                                      + table("", kProgressTable) + " WHERE NAME = :name");
            st.bind("name", path);
            if (st.next()) {
                RawProgress p;
                p.path = path;
                p.offset = st.field(0).integer();
                p.digest = st.field(1).text();
                p.seenSize = st.field(2).isNull() ? -1 : st.field(2).integer();
                p.seenTime = st.field(3).integer();
                p.errorFile = st.field(4).text();
                p.errorSize = st.field(5).integer();
                p.carry = st.field(6).text();
                p.seenAt = st.field(7).integer();
                return p;
            }
        }
    }
    if (const std::optional<RawFileId> filed = lastFiled(path)) {
        RawProgress p;
        p.path = path;
        p.offset = filed->size;
        p.digest = filed->digest;
        return p;
    }
    return std::nullopt;
}

void RawFileRecord::noteProgress(const RawProgress& progress) const
{
    if (const FsResult made = paths::ensureFolder(datFolder_); !made)
        throw std::runtime_error(made.error);
    Database db(datFolder_);
    ensureTable(db);
    writeProgress(db, "", progress);
}

void RawFileRecord::markRead(Database& db, std::string_view schema, const RawProgress& progress)
{
    RawProgress read = progress;
    read.errorFile.clear();
    read.errorSize = 0;
    writeProgress(db, schema, read);
}

void RawFileRecord::markFiled(Database& db, std::string_view schema, const RawFileId& id)
{
    const DateTime now = Clock::now();
    db.execute("DELETE FROM " + table(schema) + " WHERE DT < :cut",
               {{"cut", DateTime{now.date.addDays(-kKeepDays), now.time}}});
    db.execute("INSERT INTO " + table(schema)
                   + " (DIGEST, SIZE, NAME, STATE, DT) VALUES (:digest, :size, :name, 'F', :dt) "
                     "ON CONFLICT (DIGEST, SIZE) DO UPDATE SET NAME = excluded.NAME, STATE = 'F', DT = excluded.DT",
               {{"digest", id.digest}, {"size", id.size}, {"name", id.path}, {"dt", now}});
}

}  // namespace klv::calc
