#include "main/core/lists/savedlists.h"

#include "main/core/lists/listclaim.h"
#include "main/core/lists/listinfoindex.h"
#include "main/core/lists/listnames.h"
#include "main/core/lists/liststorefiles.h"
#include "main/core/lists/listwords.h"
#include "platform/fs/fswords.h"
#include "platform/fs/paths.h"
#include "platform/log/programlog.h"
#include "platform/store/database.h"
#include "platform/text/ascii.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <exception>
#include <filesystem>
#include <system_error>
#include <thread>

namespace klv::lists {

namespace {

constexpr size_t kMaxFileName = 255;
// The longest name SQLite gives a store's companion file: its rollback journal.
constexpr size_t kJournalSuffix = std::string_view("-journal").size();

std::string withoutListExtension(const std::string& name)
{
    if (const auto list = listOfStoreFile(name))
        return *list;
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

}  // namespace

struct ListTables::Resolved {
    std::string folder, file, name, table, infoTable;
    bool saved = false;
    std::string storePath;  // of a saved list
};

namespace {

ListTables::Resolved resolve(const std::string& folder, const std::string& file)
{
    ListTables::Resolved o;
    o.folder = paths::withTrailingSlash(folder);
    o.file = file;
    if (listOfStoreFile(file)) {
        // A store asked for in another case of its letters is known by its own name, and so is
        // its units file.
        if (!paths::fileExists(paths::joinPath(o.folder, file)))
            if (const auto found = paths::findCaseInsensitive(o.folder, file))
                o.file = found->substr(found->rfind('/') + 1);
        o.saved = true;
        o.name = *listOfStoreFile(o.file);
        o.table = kListTable;
        o.infoTable = kListInfoTable;
        o.storePath = paths::joinPath(o.folder, o.file);
    } else {
        o.name = listBaseName(file);
        o.table = file;
        o.infoTable = o.name + ".db";
    }
    return o;
}

Database openResolved(const ListTables::Resolved& o)
{
    if (o.saved)
        return Database::openFile(o.storePath);
    Database db(o.folder);
    if (!db.tableExists(o.table))
        throw DbError("no such table: " + o.table);
    return db;
}

}  // namespace

std::string listFolder(const std::string& siteFolder)
{
    if (const auto found = paths::findCaseInsensitive(siteFolder, "LST"); found && paths::folderExists(*found)) {
        // The stores follow no link on their way: a list folder laid as one would have only the
        // rest of a save (its own folder, a job's export) made where it leads.
        if (struct stat st{}; ::lstat(found->c_str(), &st) == 0 && S_ISLNK(st.st_mode))
            throw FileError(fsText("@cWrite", {*found}) + ": " + fsText("@cLinkOnWay", {*found}));
        return paths::withTrailingSlash(*found);
    }
    const std::string folder = paths::joinPath(siteFolder, "LST/");
    if (const FsResult made = paths::ensureFolder(folder); !made)
        throw FileError(made.error);
    return folder;
}

std::string listStoreFile(const std::string& name) { return name + std::string(kListStoreEnding); }

std::optional<std::string> listOfStoreFile(std::string_view fileName)
{
    if (fileName.size() <= kListStoreEnding.size() || !endsWithNoCase(fileName, kListStoreEnding))
        return std::nullopt;
    return std::string(fileName.substr(0, fileName.size() - kListStoreEnding.size()));
}

std::string listBaseName(const std::string& file)
{
    if (const auto list = listOfStoreFile(file))
        return *list;
    const size_t dot = file.rfind('.');
    return dot == std::string::npos ? file : file.substr(0, dot);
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
    if (base.empty() || base == "." || base == ".."
        || base.size() + kListStoreEnding.size() + kJournalSuffix > kMaxFileName)
        return std::nullopt;
    for (char c : base)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F || c == '/' || c == '\\')
            return std::nullopt;
    // The store's own files are no lists.
    if (startsWithNoCase(base, "sqlite_") || isStoreFile(base))
        return std::nullopt;
    return base;
}

bool isStoreFile(const std::string& fileName) { return startsWithNoCase(fileName, kStoreFileName); }

ListTables::ListTables(const std::string& folder, const std::string& file) : ListTables(resolve(folder, file)) {}

ListTables::ListTables(const Resolved& o)
    : folder_(o.folder),
      file_(o.file),
      name_(o.name),
      table_(o.table),
      infoTable_(o.infoTable),
      saved_(o.saved),
      db_(openResolved(o))
{
}

std::string ListTables::unitsPath() const { return unitsFileThere(folder_, name_).value_or(folder_ + name_ + ".txt"); }

std::optional<ListInfo> ListTables::info() { return readListInfo(db_, infoTable_); }

bool ListTables::hasListFields()
{
    Statement q = db_.prepare("SELECT COUNT(DISTINCT upper(name)) FROM pragma_table_info(:table) WHERE upper(name) IN "
                              "('EXT', 'DDATE', 'EXTCLASS', 'N_VAL', 'K_DIJ')");
    q.bind("table", table_);
    return q.next() && q.field(0).integer() == 5;
}

namespace {

std::optional<SavedListEntry> entryOf(const std::string& lstFolder, const std::string& file)
{
    try {
        ListTables list(lstFolder, file);
        // One statement: the list's fields counted beside its information row, since the browser
        // reads every list of the folder this way.
        Statement q = list.db().prepare("SELECT (SELECT COUNT(DISTINCT upper(name)) FROM pragma_table_info('"
                                        + std::string(kListTable)
                                        + "') WHERE upper(name) IN ('EXT', 'DDATE', 'EXTCLASS', 'N_VAL', 'K_DIJ')) "
                                          "AS klv_fields, * FROM "
                                        + quoteIdent(kListInfoTable) + " LIMIT 1");
        if (q.next() && q.field(0).integer() == 5)
            return SavedListEntry{list.name(), listInfoOfRow(q)};
    } catch (const DbError&) {
        // A list that cannot be read is left out of the browser.
    }
    return std::nullopt;
}

// Lists read by one reader before another is started: a few stores are read faster alone.
constexpr size_t kStoresPerReader = 64;
constexpr unsigned kMostReaders = 8;

// The entries of the stores `files`, read side by side by as many readers as the machine has
// processors (each store on a connection of its own). A reader's error other than a store's
// (which leaves that list out) is thrown here once all readers have ended.
std::vector<std::optional<SavedListEntry>> entriesOf(const std::string& lstFolder,
                                                     const std::vector<std::string>& files)
{
    std::vector<std::optional<SavedListEntry>> entries(files.size());
    if (files.empty())
        return entries;
    const size_t readers = std::min<size_t>({std::max(1U, std::min(std::thread::hardware_concurrency(), kMostReaders)),
                                             (files.size() + kStoresPerReader - 1) / kStoresPerReader});
    std::atomic<size_t> next{0};
    std::vector<std::exception_ptr> errors(readers);
    const auto read = [&](size_t reader) {
        try {
            for (size_t i = next++; i < files.size(); i = next++)
                entries[i] = entryOf(lstFolder, files[i]);
        } catch (...) {
            errors[reader] = std::current_exception();
            next = files.size();
        }
    };
    {
        std::vector<std::jthread> others;
        for (size_t reader = 1; reader < readers; ++reader) {
            try {
                others.emplace_back(read, reader);
            } catch (const std::system_error& e) {
                // The readers already started take the rest.
                writeProgramLog(std::string("Saved lists read by ") + std::to_string(reader)
                                + " readers only: " + e.what());
                break;
            }
        }
        read(0);
    }
    for (const std::exception_ptr& error : errors)
        if (error)
            std::rethrow_exception(error);
    return entries;
}

}  // namespace

std::vector<SavedListEntry> savedLists(const std::string& lstFolder)
{
    std::vector<SavedListEntry> out;
    ListInfoIndex index(lstFolder);
    // The stores the index does not know as they are now are read from themselves.
    std::vector<std::string> unknown;
    std::vector<StoreStamp> unknownStamps;
    for (const std::string& file : paths::listFiles(lstFolder, "*" + std::string(kListStoreEnding))) {
        const std::optional<StoreStamp> stamp = storeStamp(paths::joinPath(lstFolder, file));
        if (!stamp)
            continue;  // gone since the folder was read
        if (const auto known = index.find(file, *stamp)) {
            if (*known)
                out.push_back(std::move(**known));
        } else {
            unknown.push_back(file);
            unknownStamps.push_back(*stamp);
        }
    }
    std::vector<std::optional<SavedListEntry>> read = entriesOf(lstFolder, unknown);
    for (size_t i = 0; i < unknown.size(); ++i) {
        index.keep(unknown[i], unknownStamps[i], read[i]);
        if (read[i])
            out.push_back(std::move(*read[i]));
    }
    index.save();
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return lessNoCase(a.name, b.name); });
    return out;
}

std::optional<SavedListEntry> savedList(const std::string& lstFolder, const std::string& name)
{
    return entryOf(lstFolder, listStoreFile(name));
}

bool sameList(const std::string& sourceFolder, const std::string& file, const std::string& lstFolder,
              const std::string& name)
{
    return listOfStoreFile(file) && samePlace(sourceFolder, lstFolder) && equalsNoCase(listBaseName(file), name);
}

bool savedListTaken(const std::string& folder, const std::string& name)
{
    std::optional<std::string> found = paths::findCaseInsensitive(folder, listStoreFile(name));
    if (!found)
        found = paths::findCaseInsensitive(folder, name + ".txt");
    if (!found)
        return false;
    // A list copied in by hand is known by name from now on: a save that replaces it finds it.
    ListNames(folder).learn({found->substr(found->rfind('/') + 1)});
    return true;
}

namespace {

// How long a deletion waits for a program that saves a list of the same name.
constexpr std::chrono::milliseconds kDeleteWait{3000};

// The list `as` removed under its name's claim: its store, then its units file. Throws FileError.
void removeList(const std::string& lstFolder, const std::string& as)
{
    std::optional<ListClaim> claim = ListClaim::acquire(lstFolder, as, kDeleteWait);
    if (!claim)
        throw FileError(listText("@cListBeingSaved", {as, ListClaim::claimPath(lstFolder, as)}));
    ListNames names(lstFolder);
    claim->remove(as, names);
}

}  // namespace

void deleteSavedList(RightProof<rights::LstDel>, const std::string& lstFolder, const std::string& name)
{
    const std::string folder = paths::withTrailingSlash(lstFolder);
    std::string as = name;
    if (!paths::fileExists(folder + listStoreFile(name)))
        if (const auto found = paths::findCaseInsensitive(folder, listStoreFile(name)))
            as = *listOfStoreFile(found->substr(found->rfind('/') + 1));
    if (!paths::fileExists(folder + listStoreFile(as)))
        throw FileError(fsText("@cDelete", {folder + listStoreFile(name)}) + ": " + std::strerror(ENOENT));
    removeList(folder, as);
}

std::vector<std::string> listFolderEntries(const std::string& lstFolder, bool allFiles)
{
    std::vector<std::string> files = paths::listFiles(lstFolder, "*");
    std::vector<std::string> out;
    if (!allFiles) {
        // Every store, with its units file or without: a store alone is deleted here too.
        for (const std::string& f : files)
            if (listOfStoreFile(f))
                out.push_back(f);
    } else {
        for (std::string& f : files)
            if (!isStoreFile(f))
                out.push_back(std::move(f));
        // An earlier version's store of the folder, never made here.
        if (paths::fileExists(paths::joinPath(lstFolder, kStoreFileName)))
            for (std::string& table : Database(lstFolder).listTables("*"))
                out.push_back(std::move(table));
    }
    std::sort(out.begin(), out.end(), [](const std::string& a, const std::string& b) { return lessNoCase(a, b); });
    return out;
}

std::vector<std::string> deleteListFolderEntries(RightProof<rights::LstDel>, const std::string& lstFolder,
                                                 const std::vector<std::string>& entries, bool allFiles)
{
    const std::string folder = paths::withTrailingSlash(lstFolder);
    std::vector<std::string> deleted;
    std::optional<Database> oldStore;
    const auto removeOne = [&](const std::string& entry) {
        if (isStoreFile(entry) || entry.find('/') != std::string::npos)
            return false;
        if (const auto path = paths::safeJoin(folder, entry); path && paths::fileExists(*path)) {
            const std::optional<std::string> list = listOfStoreFile(entry);
            try {
                if (list && !allFiles) {
                    // A saved list: its store and its own units file, under its name's claim.
                    removeList(folder, *list);
                    return true;
                }
                // A file alone; a list's one is removed under its name's claim all the same.
                const std::string name = list ? *list : listBaseName(entry);
                std::optional<ListClaim> claim = ListClaim::acquire(folder, name, kDeleteWait);
                return claim && (list ? removeListStore(*path) : paths::removeFile(*path)).ok();
            } catch (const FileError& e) {
                writeProgramLog(e.what());
                return false;  // the window goes on with the next entry
            }
        }
        if (!paths::fileExists(paths::joinPath(folder, kStoreFileName)))
            return false;
        try {
            if (!oldStore)
                oldStore.emplace(folder);
            if (!oldStore->tableExists(entry))
                return false;
            oldStore->dropTable(entry);
            return true;
        } catch (const DbError&) {
            return false;  // a table in use stays; the window goes on with the next entry
        }
    };
    for (auto it = entries.rbegin(); it != entries.rend(); ++it)
        if (removeOne(*it))
            deleted.push_back(*it);
    return deleted;
}

}  // namespace klv::lists
