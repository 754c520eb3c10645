#include "main/core/lists/listinfoindex.h"

#include "dbstru/layouts.h"
#include "platform/fs/filecontent.h"
#include "platform/fs/paths.h"
#include "platform/log/programlog.h"
#include "platform/store/database.h"

#include <chrono>
#include <sqlite3.h>
#include <sys/stat.h>

namespace klv::lists {

namespace {

constexpr const char* kIndexFile = "kalvora.sqlite-lists";
constexpr int64_t kSettledNs = 2'000'000'000;

std::string createIndexSql()
{
    std::string sql = "CREATE TABLE IF NOT EXISTS lists (file TEXT PRIMARY KEY, inode INTEGER, size INTEGER, "
                      "changed INTEGER, list BOOLEAN";
    for (const layouts::Column& c : layouts::kListInfo)
        sql += ", " + quoteIdent(c.name) + " " + c.type;
    return sql + ")";
}

}  // namespace

std::optional<StoreStamp> storeStamp(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    // The time of the last change of the file itself, which no tool sets back.
    return StoreStamp{static_cast<uint64_t>(st.st_ino), static_cast<int64_t>(st.st_size),
                      static_cast<int64_t>(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec};
}

namespace {

// The index is the programs' own: what stands at its names and is not their own file (a link, a
// pipe, a second name of another file) is never read or written through, and the index is made
// anew.
void setAsideWhatIsNotOwn(const std::string& path)
{
    for (const char* ending : {"", "-wal", "-shm"}) {
        try {
            if (const std::optional<std::string> said = setAsideIfNotOwn(path + ending))
                writeProgramLog(*said);
        } catch (const FileError& e) {
            writeProgramLog(e.what());
        }
    }
}

}  // namespace

ListInfoIndex::ListInfoIndex(std::string lstFolder) : path_(paths::joinPath(lstFolder, kIndexFile))
{
    setAsideWhatIsNotOwn(path_);
    if (!paths::fileExists(path_))
        return;
    try {
        Database index = Database::openFile(path_);
        Statement row = index.prepare("SELECT * FROM lists");
        while (row.next()) {
            Known k;
            const std::string file = row["file"].text();
            k.stamp = {static_cast<uint64_t>(row["inode"].integer()), row["size"].integer(), row["changed"].integer()};
            if (row["list"].boolean())
                k.entry = SavedListEntry{listOfStoreFile(file).value_or(file), listInfoOfRow(row)};
            known_.emplace(file, std::move(k));
        }
    } catch (const DbError& e) {
        // The lists are read from their own stores; a damaged index is made anew when saved.
        writeProgramLog(path_ + ": " + e.what());
        known_.clear();
        if ((e.code() & 0xff) == SQLITE_CORRUPT || (e.code() & 0xff) == SQLITE_NOTADB)
            static_cast<void>(paths::removeFile(path_));
    }
}

std::optional<std::optional<SavedListEntry>> ListInfoIndex::find(const std::string& file, const StoreStamp& stamp) const
{
    const auto it = known_.find(file);
    if (it == known_.end() || !(it->second.stamp == stamp))
        return std::nullopt;
    it->second.asked = true;
    return it->second.entry;
}

void ListInfoIndex::keep(const std::string& file, const StoreStamp& stamp, const std::optional<SavedListEntry>& entry)
{
    // The file system's clock moves in ticks of milliseconds: a store changed within the last
    // moments may change again unseen within the same tick, so it is read from the store itself
    // until it has settled.
    const int64_t now =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    if (stamp.changedNs > now - kSettledNs)
        return;
    kept_[file] = Known{stamp, entry, true};
}

void ListInfoIndex::save()
{
    bool forgotten = false;
    for (const auto& [file, k] : known_)
        forgotten = forgotten || (!k.asked && !kept_.contains(file));
    if (kept_.empty() && !forgotten)
        return;
    setAsideWhatIsNotOwn(path_);
    try {
        Database index = Database::openFile(path_, true);
        // A copy only: a crash that loses its last writes costs a reading of those lists.
        index.exec("PRAGMA synchronous=OFF");
        index.exec(createIndexSql());
        Transaction tx(index);
        Statement forget = index.prepare("DELETE FROM lists WHERE file = :file");
        for (const auto& [file, k] : known_)
            if (!k.asked && !kept_.contains(file))
                forget.bind("file", file).run();
        const std::string insert = std::string("INSERT OR REPLACE INTO lists (file, inode, size, changed, list, ")
            + kListInfoColumns + ") VALUES (:file, :inode, :size, :changed, :list, " + kListInfoValues + ")";
        for (const auto& [file, k] : kept_) {
            Params params = listInfoParams(k.entry ? k.entry->info : ListInfo{});
            params.insert(params.end(),
                          {{"file", file},
                           {"inode", static_cast<int64_t>(k.stamp.inode)},
                           {"size", k.stamp.size},
                           {"changed", k.stamp.changedNs},
                           {"list", k.entry.has_value()}});
            index.execute(insert, params);
        }
        tx.commit();
    } catch (const DbError& e) {
        writeProgramLog(path_ + ": " + e.what());
    }
}

}  // namespace klv::lists
