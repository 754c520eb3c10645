#include "main/core/lists/oldliststore.h"

#include "main/core/lists/liststorefiles.h"
#include "main/core/lists/savedlists.h"
#include "platform/fs/filecontent.h"
#include "platform/fs/foldernames.h"
#include "platform/fs/paths.h"
#include "platform/fs/stagingfolder.h"
#include "platform/log/programlog.h"
#include "platform/store/database.h"
#include "platform/text/ascii.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <unordered_map>

namespace klv::lists {

namespace {

constexpr const char* kNewAlias = "klv_new";
constexpr const char* kSameAlias = "klv_same";
// The lists whose tables leave the old store in one transaction, their stores on the disk first.
// Each table dropped costs a read of the old store's whole table of tables, which no index spares.
constexpr size_t kDropBatch = 64;

struct OldList {
    std::string name;   // base name
    std::string table;  // "<name>.dbf", as stored
    std::string info;   // "<name>.db", as stored
};

// The upper-cased column names of a table of the old store, from the schema it holds in memory
// (PRAGMA table_info finds a table by its name alone).
std::vector<std::string> columnsOf(Database& old, const std::string& table)
{
    std::vector<std::string> out;
    Statement q = old.prepare("SELECT upper(name) FROM pragma_table_info(:table, 'main')");
    q.bind("table", table);
    while (q.next())
        out.push_back(q.field(0).text());
    return out;
}

bool holds(const std::vector<std::string>& columns, std::string_view column)
{
    return std::find(columns.begin(), columns.end(), column) != columns.end();
}

// The pairs of a calls table "<name>.dbf" and its information table "<name>.db": the lists.
std::vector<OldList> oldLists(Database& old)
{
    const std::vector<std::string> tables = old.listTables("*");
    std::unordered_map<std::string, std::string> infos;  // by the lowered base name
    for (const std::string& t : tables)
        if (endsWithNoCase(t, ".db"))
            infos.emplace(asciiLowered(t.substr(0, t.size() - 3)), t);
    std::vector<OldList> out;
    for (const std::string& t : tables) {
        if (!endsWithNoCase(t, ".dbf"))
            continue;
        const std::string name = t.substr(0, t.size() - 4);
        const auto info = infos.find(asciiLowered(name));
        if (info == infos.end())
            continue;
        const std::vector<std::string> calls = columnsOf(old, t);
        if (holds(calls, "EXT") && holds(calls, "DDATE") && holds(columnsOf(old, info->second), "LT"))
            out.push_back({name, t, info->second});
    }
    return out;
}

// Whether two tables hold the same rows in the same order, value for value.
bool sameRows(Database& db, const std::string& a, const std::string& b)
{
    Statement x = db.prepare("SELECT * FROM " + a + " ORDER BY rowid");
    Statement y = db.prepare("SELECT * FROM " + b + " ORDER BY rowid");
    if (x.columnCount() != y.columnCount())
        return false;
    for (;;) {
        const bool more = x.next();
        if (more != y.next())
            return false;
        if (!more)
            return true;
        for (int c = 0; c < x.columnCount(); ++c)
            if (!(x.field(c).value() == y.field(c).value()))
                return false;
    }
}

// Whether the store at path holds the old list itself: a move cut short after the store took
// its place. A store that cannot be read holds another list.
bool storeHolds(Database& old, const OldList& list, const std::string& path)
{
    try {
        AttachedFolder store(old, path, kSameAlias, AttachedFolder::Kind::StoreFile);
        return sameRows(old, "main." + quoteIdent(list.table), store.table(kListTable))
            && sameRows(old, "main." + quoteIdent(list.info), store.table(kListInfoTable));
    } catch (const DbError&) {
        return false;
    }
}

// A name that can be the files' of a list: the characters a file name cannot hold become "_",
// and one too long is cut.
std::string fileSafeName(const std::string& lstFolder, const std::string& name)
{
    if (savedListName(lstFolder, name) == name)
        return name;
    std::string safe;
    for (char c : name)
        safe += static_cast<unsigned char>(c) < 0x20 || c == 0x7F || c == '/' || c == '\\' ? '_' : c;
    while (!safe.empty() && savedListName(lstFolder, safe + "_99999") != safe + "_99999")
        safe.pop_back();
    return safe.empty() ? "_" : safe;
}

class Mover {
public:
    Mover(Database& old, std::string lstFolder) : old_(old), folder_(std::move(lstFolder)), names_(folder_) {}

    // The list in a store of its own; its old tables go with the next batch.
    void move(const OldList& list, OldListsMove& result)
    {
        // The names it may take, in the same order each time, so that a move cut short is found
        // again where it went.
        const std::string base = fileSafeName(folder_, list.name);
        for (int n = 1;; ++n) {
            const std::string name = n == 1 ? base : base + "_" + std::to_string(n);
            const std::string file = listStoreFile(name);
            if (const std::optional<std::string> there = names_.find(file)) {
                if (!storeHolds(old_, list, folder_ + *there))
                    continue;  // another list of that name
            } else {
                place(list, name);
            }
            if (name != list.name)
                result.renamed.emplace_back(list.name, name);
            placed_.push_back(list);
            ++result.moved;
            return;
        }
    }

    // The tables of the lists placed leave the old store, once their stores' names last.
    void dropPlaced()
    {
        if (placed_.empty())
            return;
        syncFolder(folder_);
        Transaction tx(old_);
        for (const OldList& list : placed_)
            old_.exec("DROP TABLE IF EXISTS main." + quoteIdent(list.table) + "; DROP TABLE IF EXISTS main."
                      + quoteIdent(list.info));
        tx.commit();
        placed_.clear();
    }

    size_t waiting() const { return placed_.size(); }

private:
    void place(const OldList& list, const std::string& name)
    {
        if (!staging_)
            staging_ = listStaging(folder_);
        const std::string staged = staging_->folder() + std::to_string(++made_) + std::string(kListStoreEnding);
        try {
            AttachedFolder store(old_, staged, kNewAlias, AttachedFolder::Kind::NewStoreFile);
            prepareNewListStore(old_, kNewAlias, true);
            Savepoint copy(old_, "klv_move");
            old_.copyTableInto(list.table, kNewAlias, kListTable);
            old_.copyTableInto(list.info, kNewAlias, kListInfoTable);
            copy.release();
        } catch (...) {
            static_cast<void>(paths::removeFile(staged));
            throw;
        }
        if (name != list.name)
            copyUnits(list.name, name);
        if (const FsResult placed = placeListStore(staged, folder_ + listStoreFile(name), false); !placed) {
            static_cast<void>(paths::removeFile(staged));
            throw FileError(placed.error);
        }
    }

    // A list moved under another name keeps the units its own name's file lists.
    void copyUnits(const std::string& from, const std::string& to)
    {
        const std::optional<std::string> source = names_.find(from + ".txt");
        if (!source)
            return;
        const FileRead units = readFileBytes(folder_ + *source);
        if (!units.result)
            throw FileError(units.result.error);
        if (const FsResult written = writeFileAtomic(folder_ + to + ".txt", units.bytes); !written)
            throw FileError(written.error);
    }

    Database& old_;
    std::string folder_;
    paths::FolderNames names_;
    std::unique_ptr<StagingFolder> staging_;
    std::vector<OldList> placed_;
    int made_ = 0;
};

}  // namespace

bool hasOldLists(const std::string& lstFolder)
{
    if (!paths::fileExists(paths::joinPath(lstFolder, kStoreFileName)))
        return false;
    Database old(lstFolder);
    return !oldLists(old).empty();
}

OldListsMove moveOldLists(const std::string& lstFolder, const std::function<void(size_t, size_t)>& progress)
{
    OldListsMove result;
    const std::string folder = paths::withTrailingSlash(lstFolder);
    if (!paths::fileExists(folder + kStoreFileName))
        return result;
    FolderLock oneMover(folder);
    Database old(folder);
    // The old store's table of tables is read whole for every table dropped: from memory.
    old.exec("PRAGMA cache_size = -131072");
    const std::vector<OldList> lists = oldLists(old);
    result.found = lists.size();
    Mover mover(old, folder);
    for (size_t i = 0; i < lists.size(); ++i) {
        try {
            mover.move(lists[i], result);
        } catch (const std::exception& e) {
            result.errors.push_back(lists[i].name + ": " + e.what());
        }
        if (progress)
            progress(i + 1, lists.size());
        if (mover.waiting() >= kDropBatch)
            mover.dropPlaced();
    }
    mover.dropPlaced();
    if (result.moved > 0)
        savedLists(folder);  // the index of what the windows show, made while the move is shown
    if (result.found > 0) {
        // The room the lists held goes back to the disk; a store another program reads now keeps
        // it until a later move.
        try {
            old.exec("VACUUM");
        } catch (const DbError& e) {
            writeProgramLog(folder + kStoreFileName + ": " + e.what());
        }
    }
    return result;
}

}  // namespace klv::lists
