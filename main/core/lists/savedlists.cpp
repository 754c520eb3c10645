#include "main/core/lists/savedlists.h"

#include "dbstru/layouts.h"
#include "main/core/lists/listtables.h"
#include "platform/fs/filecontent.h"
#include "platform/fs/paths.h"
#include "platform/log/programlog.h"
#include "platform/store/database.h"
#include "platform/text/ascii.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace klv::lists {

namespace {

constexpr const char* kLstAlias = "klv_lst";
constexpr size_t kMaxFileName = 255;

std::string withoutListExtension(const std::string& name)
{
    for (std::string_view ext : {".dbf", ".db", ".txt"})
        if (endsWithNoCase(name, ext))
            return name.substr(0, name.size() - ext.size());
    return name;
}

bool samePlace(const std::string& a, const std::string& b)
{
    std::error_code e1, e2;
    const auto ca = std::filesystem::weakly_canonical(paths::withTrailingSlash(a), e1);
    const auto cb = std::filesystem::weakly_canonical(paths::withTrailingSlash(b), e2);
    return !e1 && !e2 && ca == cb;
}

// Replaces the list table `name`.dbf of the attached store by the rows of srcTable.
void copyListRows(Database& db, AttachedListStore& store, const std::string& srcTable, const std::string& name)
{
    store.createListTable(name);
    const std::string columns = layouts::columnList(layouts::kCallListRecord);
    db.exec("INSERT INTO " + store.table(name + ".dbf") + " (" + columns + ") SELECT " + columns + " FROM " + srcTable
            + " ORDER BY rowid");
}

bool hasListFields(Database& db, const std::string& table)
{
    for (const char* field : {"EXT", "DDATE", "EXTCLASS", "N_VAL", "K_DIJ"})
        if (!db.hasColumn(table, field))
            return false;
    return true;
}

}  // namespace

std::string listFolder(const std::string& siteFolder)
{
    if (const auto found = paths::findCaseInsensitive(siteFolder, "LST"); found && paths::folderExists(*found))
        return paths::withTrailingSlash(*found);
    const std::string folder = paths::joinPath(siteFolder, "LST/");
    if (const FsResult made = paths::ensureFolder(folder); !made)
        throw FileError(made.error);
    return folder;
}

std::optional<std::string> savedListName(const std::string& lstFolder, const std::string& chosen)
{
    const std::string path = paths::toSlashes(chosen);
    std::string base = path;
    if (const size_t slash = path.rfind('/'); slash != std::string::npos) {
        // A path from a file dialog: it must name the LST folder itself.
        if (!samePlace(path.substr(0, slash + 1), lstFolder))
            return std::nullopt;
        base = path.substr(slash + 1);
    }
    base = withoutListExtension(base);
    if (base.empty() || base == "." || base == ".." || base.size() + 4 > kMaxFileName)
        return std::nullopt;
    for (char c : base)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F || c == '/' || c == '\\')
            return std::nullopt;
    // The store's own tables and files are no lists.
    if (startsWithNoCase(base, "sqlite_") || isStoreFile(base))
        return std::nullopt;
    return base;
}

bool isSavedList(Database& db, const std::string& name)
{
    return db.tableExists(name + ".dbf") && db.tableExists(name + ".db") && hasListFields(db, name + ".dbf")
        && readListInfo(db, name + ".db").has_value();
}

bool isStoreFile(const std::string& fileName) { return startsWithNoCase(fileName, kStoreFileName); }

void writeUnitLines(const std::string& path, const std::vector<std::string>& lines, FileSync sync)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    if (const FsResult written = writeFileAtomic(path, text, FilePermissions::Keep, sync); !written)
        throw FileError(written.error);
}

void commitWithUnitLines(Transaction& tx, const std::string& path, const std::vector<std::string>& lines, FileSync sync)
{
    const bool existed = paths::fileExists(path);
    writeUnitLines(path, lines, sync);
    try {
        tx.commit();
    } catch (...) {
        removeNewUnitFile(path, existed);
        throw;
    }
}

void removeNewUnitFile(const std::string& path, bool existedBefore) noexcept
{
    if (existedBefore)
        return;  // the list of that name before this run keeps it
    if (std::remove(path.c_str()) != 0 && errno != ENOENT)
        writeProgramLog("Cannot remove " + path + ": " + std::strerror(errno));
}

bool savedListTaken(const std::string& folder, const std::string& name)
{
    if (paths::findCaseInsensitive(folder, name + ".txt"))
        return true;
    if (!paths::fileExists(paths::joinPath(folder, kStoreFileName)))
        return false;
    Database db(folder);
    return db.tableExistsIn("main", name + ".dbf") || db.tableExistsIn("main", name + ".db");
}

AttachedListStore::AttachedListStore(Database& db, std::string lstFolder, ListReplace replace)
    : db_(db), folder_(std::move(lstFolder)), replace_(replace), folderNames_(folder_)
{
    // The connection's own folder is its main database: its file attached a second time would
    // lock out the first in a write transaction.
    if (samePlace(db_.folder(), folder_)) {
        alias_ = "main";
        return;
    }
    db_.attach(folder_, kLstAlias);
    alias_ = kLstAlias;
}

AttachedListStore::~AttachedListStore()
{
    if (alias_ == "main")
        return;
    try {
        db_.detach(kLstAlias);
    } catch (const DbError& e) {
        // Only a statement still running keeps the store attached; the connection closes it.
        std::fprintf(stderr, "%s\n", e.what());
    }
}

std::string AttachedListStore::table(const std::string& name) const
{
    return quoteIdent(alias_) + "." + quoteIdent(name);
}

bool AttachedListStore::taken(const std::string& name)
{
    return folderNames_.contains(name + ".txt") || db_.tableExistsIn(alias_, name + ".dbf")
        || db_.tableExistsIn(alias_, name + ".db");
}

std::string AttachedListStore::freeName(const std::string& base)
{
    std::string name = base;
    for (int n = 2; taken(name); ++n)
        name = base + "_" + std::to_string(n);
    return name;
}

void AttachedListStore::claim(const std::string& name)
{
    if (replace_ == ListReplace::No && taken(name))
        throw ListExists(name);
}

void AttachedListStore::createListTable(const std::string& name)
{
    claim(name);
    db_.exec("DROP TABLE IF EXISTS " + table(name + ".dbf"));
    createTableIn(db_, alias_, name + ".dbf", layouts::kCallListRecord);
}

void AttachedListStore::createListTables(const std::string& name)
{
    createListTable(name);  // claims the name
    db_.exec("DROP TABLE IF EXISTS " + table(name + ".db"));
    createTableIn(db_, alias_, name + ".db", layouts::kListInfo);
}

void AttachedListStore::dropListTables(const std::string& name)
{
    db_.exec("DROP TABLE " + table(name + ".dbf") + "; DROP TABLE " + table(name + ".db"));
}

void AttachedListStore::addInfo(const std::string& name, const ListInfo& info)
{
    insertListInfo(db_, name + ".db", info, alias_);
}

void AttachedListStore::writeInfo(const std::string& name, const ListInfo& info)
{
    writeListInfo(db_, name + ".db", info, alias_);
}

void saveList(Database& db, const std::string& srcTable, const std::string& lstFolder, const std::string& name,
              const ListInfo& info, const std::vector<std::string>& unitLines, ListReplace replace)
{
    AttachedListStore store(db, lstFolder, replace);
    Transaction tx(db);
    copyListRows(db, store, srcTable, name);
    store.writeInfo(name, info);
    commitWithUnitLines(tx, paths::joinPath(lstFolder, name + ".txt"), unitLines);
}

bool sameList(const std::string& sourceFolder, const std::string& table, const std::string& lstFolder,
              const std::string& name)
{
    return samePlace(sourceFolder, lstFolder) && equalsNoCase(withoutListExtension(table), name);
}

void saveShownListAs(const std::string& sourceFolder, const std::string& table, const std::string& lstFolder,
                     const std::string& name, ListReplace replace)
{
    if (sameList(sourceFolder, table, lstFolder, name))
        return;  // the list is there as it is
    const std::string base = withoutListExtension(table);
    const std::optional<std::string> unitsPath = paths::findCaseInsensitive(sourceFolder, base + ".txt");
    FileRead units;
    if (unitsPath) {
        units = readFileBytes(*unitsPath);
        if (!units.result)
            throw FileError(units.result.error);
    }
    Database db(sourceFolder);
    AttachedListStore store(db, lstFolder, replace);
    Transaction tx(db);
    copyListRows(db, store, "main." + quoteIdent(table), name);
    const std::string info = store.table(name + ".db");
    db.exec("DROP TABLE IF EXISTS " + info);
    createTableIn(db, store.alias(), name + ".db", layouts::kListInfo);
    const std::string columns = layouts::columnList(layouts::kListInfo);
    if (db.tableExists(base + ".db"))
        db.exec("INSERT INTO " + info + " (" + columns + ") SELECT " + columns + " FROM main."
                + quoteIdent(base + ".db"));
    const std::string target =
        paths::findCaseInsensitive(lstFolder, name + ".txt").value_or(paths::joinPath(lstFolder, name + ".txt"));
    const bool existed = paths::fileExists(target);
    if (!units.exists) {
        tx.commit();
        // The list replaced had a units file; this one has none.
        if (existed)
            if (const FsResult removed = paths::removeFile(target); !removed)
                throw FileError(removed.error);
        return;
    }
    // The units file first, as for every saved list.
    if (const FsResult written = writeFileAtomic(target, units.bytes); !written)
        throw FileError(written.error);
    try {
        tx.commit();
    } catch (...) {
        removeNewUnitFile(target, existed);
        throw;
    }
}

std::vector<SavedListEntry> savedLists(const std::string& lstFolder)
{
    std::vector<SavedListEntry> out;
    Database db(lstFolder);
    for (const std::string& infoTable : db.listTables("*.db")) {
        const std::string name = infoTable.substr(0, infoTable.size() - 3);
        try {
            if (!db.tableExists(name + ".dbf") || !hasListFields(db, name + ".dbf"))
                continue;
            if (auto info = readListInfo(db, infoTable))
                out.push_back({name, std::move(*info)});
        } catch (const DbError&) {
            continue;  // a list that cannot be read is left out of the browser
        }
    }
    return out;
}

void deleteSavedList(RightProof<rights::LstDel>, const std::string& lstFolder, const std::string& name)
{
    Database db(lstFolder);
    db.dropTable(name + ".dbf");
    db.dropTable(name + ".db");
    if (const auto units = paths::findCaseInsensitive(lstFolder, name + ".txt"))
        paths::removeFile(*units);
}

std::vector<std::string> listFolderEntries(const std::string& lstFolder, bool allFiles)
{
    std::vector<std::string> out;
    Database db(lstFolder);
    if (!allFiles) {
        for (const std::string& infoTable : db.listTables("*.db")) {
            const std::string name = infoTable.substr(0, infoTable.size() - 3);
            if (db.tableExists(name + ".dbf") && paths::findCaseInsensitive(lstFolder, name + ".txt"))
                out.push_back(infoTable);
        }
    } else {
        out = db.listTables("*");
        for (std::string& file : paths::listFiles(lstFolder, "*"))
            if (!isStoreFile(file))
                out.push_back(std::move(file));
    }
    std::sort(out.begin(), out.end(), [](const std::string& a, const std::string& b) { return lessNoCase(a, b); });
    return out;
}

std::vector<std::string> deleteListFolderEntries(RightProof<rights::LstDel>, const std::string& lstFolder,
                                                 const std::vector<std::string>& entries, bool allFiles)
{
    std::vector<std::string> deleted;
    Database db(lstFolder);
    const auto removeOne = [&](const std::string& entry) {
        if (isStoreFile(entry))
            return false;
        if (db.tableExists(entry)) {
            try {
                db.dropTable(entry);
                return true;
            } catch (const DbError&) {
                return false;  // a table in use stays; the window goes on with the next entry
            }
        }
        const auto path = paths::safeJoin(lstFolder, entry);
        return path && entry.find('/') == std::string::npos && paths::removeFile(*path).ok();
    };
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        if (!removeOne(*it))
            continue;
        deleted.push_back(*it);
        if (!allFiles) {
            const std::string name = withoutListExtension(*it);
            removeOne(name + ".dbf");
            if (const auto units = paths::findCaseInsensitive(lstFolder, name + ".txt"))
                paths::removeFile(*units);
        }
    }
    return deleted;
}

}  // namespace klv::lists
