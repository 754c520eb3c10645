#include "main/core/lists/listnames.h"

#include "main/core/lists/listwords.h"
#include "main/core/lists/savedlists.h"
#include "platform/fs/filecontent.h"
#include "platform/fs/fileopener.h"
#include "platform/fs/foldernames.h"
#include "platform/fs/fswords.h"
#include "platform/fs/paths.h"
#include "platform/log/programlog.h"
#include "platform/store/database.h"
#include "platform/text/ascii.h"

#include <cstdint>
#include <cstdio>
#include <sqlite3.h>
#include <sys/stat.h>

namespace klv::lists {

namespace {

constexpr const char* kOwnFolder = ".klvlists";
constexpr const char* kNamesFile = "names.sqlite";
// A key longer than this is shortened: the claim and its files add their endings to it.
constexpr size_t kLongestKey = 200;
constexpr size_t kMaxFileName = 255;
// What a store's name may get after it: SQLite's journal.
constexpr size_t kLongestEnding = std::string_view("-journal").size();

// A row of the index that names no list of the folder: no guide for its key.
class RowRefused : public FileError {
public:
    using FileError::FileError;
};

// Whether a row of the index names a list of the folder: a plain list name of its key, and a file
// of that list (its store or its units file).
bool plainRow(const std::string& key, const std::string& name, const std::string& file)
{
    return isPlainListName(name) && listKey(name) == key && paths::isPlainName(file) && listOfFile(file) == name;
}

bool damaged(const DbError& e) { return (e.code() & 0xff) == SQLITE_CORRUPT || (e.code() & 0xff) == SQLITE_NOTADB; }

}  // namespace

bool isPlainListName(const std::string& name)
{
    return paths::isPlainName(name) && name.size() + kListStoreEnding.size() + kLongestEnding <= kMaxFileName;
}

void requirePlainListName(const std::string& name, const std::string& lstFolder)
{
    if (!isPlainListName(name))
        throw FileError(listText("@cNoListName", {std::string_view(name.c_str()), lstFolder}));
}

bool nameThere(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

std::string listOwnFolder(const std::string& lstFolder, bool made)
{
    const std::string folder = paths::joinPath(lstFolder, kOwnFolder) + "/";
    if (!made)
        return folder;
    if (const FsResult ok = paths::ensureFolder(folder); !ok)
        throw FileError(ok.error);
    // The programs' own files are made in it: a link in its place would have them made elsewhere.
    if (struct stat st{}; ::lstat(folder.substr(0, folder.size() - 1).c_str(), &st) == 0 && !S_ISDIR(st.st_mode))
        throw FileError(fsText("@cWrite", {folder}) + ": " + notRegularFileText(st.st_mode));
    return folder;
}

std::string listKey(const std::string& name)
{
    std::string key = asciiLowered(name);
    if (key.size() <= kLongestKey)
        return key;
    uint64_t digest = 14695981039346656037ULL;  // FNV-1a
    for (const unsigned char c : key)
        digest = (digest ^ c) * 1099511628211ULL;
    char hex[20];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(digest));
    return key.substr(0, kLongestKey - 17) + "~" + hex;
}

bool listFilesThere(const std::string& lstFolder, const std::string& name)
{
    return nameThere(paths::joinPath(lstFolder, listStoreFile(name))) || unitsFileThere(lstFolder, name).has_value();
}

std::optional<std::string> unitsFileThere(const std::string& lstFolder, const std::string& name)
{
    // The ending in each case of its three letters, the usual one first.
    for (int variant = 0; variant < 8; ++variant) {
        std::string ending = ".txt";
        for (int letter = 0; letter < 3; ++letter)
            if (variant & (1 << letter))
                ending[1 + letter] = static_cast<char>(ending[1 + letter] - 'a' + 'A');
        const std::string path = paths::joinPath(lstFolder, name + ending);
        if (nameThere(path))
            return path;
    }
    return std::nullopt;
}

std::optional<std::string> listOfFile(const std::string& file)
{
    if (std::optional<std::string> name = listOfStoreFile(file))
        return name;
    if (file.size() > 4 && endsWithNoCase(file, ".txt"))
        return file.substr(0, file.size() - 4);
    return std::nullopt;
}

ListNames::ListNames(std::string lstFolder) : folder_(paths::withTrailingSlash(lstFolder)) {}

ListNames::~ListNames() = default;

Database& ListNames::index()
{
    if (db_)
        return *db_;
    path_ = listOwnFolder(folder_) + kNamesFile;
    for (int attempt = 0;; ++attempt) {
        try {
            // What stands at its names and is not the programs' own is never opened: made anew.
            for (const char* ending : {"", "-wal", "-shm"})
                if (const std::optional<std::string> said = setAsideIfNotOwn(path_ + ending))
                    writeProgramLog(*said);
            auto db = std::make_unique<Database>(Database::openFile(path_, true));
            db->exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; "
                     "CREATE TABLE IF NOT EXISTS names (key TEXT PRIMARY KEY, name TEXT NOT NULL, file TEXT NOT NULL)");
            Statement version = db->prepare("PRAGMA user_version");
            if (!version.next() || version.field(0).integer() == 0) {
                version.reset();
                // Made from the folder once: the names of every store and units file in it.
                Transaction tx(*db);
                Statement again = db->prepare("PRAGMA user_version");
                if (again.next() && again.field(0).integer() == 0) {
                    again.reset();
                    Statement insert =
                        db->prepare("INSERT OR IGNORE INTO names (key, name, file) VALUES (:key, :name, :file)");
                    for (const std::string& file : paths::listFiles(folder_, "*"))
                        if (const std::optional<std::string> name = listOfFile(file))
                            insert.bind("key", listKey(*name)).bind("name", *name).bind("file", file).run();
                    db->exec("PRAGMA user_version = 1");
                }
                tx.commit();
            }
            db_ = std::move(db);
            return *db_;
        } catch (const DbError& e) {
            // A damaged index is made anew: the folder holds what it knew.
            if (attempt > 0 || !damaged(e))
                throw;
            writeProgramLog(path_ + ": " + e.what());
            for (const char* ending : {"", "-wal", "-shm"})
                static_cast<void>(paths::removeFile(path_ + ending));
        }
    }
}

std::optional<std::pair<std::string, std::string>> ListNames::known(const std::string& key)
{
    Statement q = index().prepare("SELECT name, file FROM names WHERE key = :key");
    q.bind("key", key);
    if (!q.next())
        return std::nullopt;
    std::string name = q.field(0).text(), file = q.field(1).text();
    if (!plainRow(key, name, file))
        throw RowRefused(path_ + ": " + listText("@cNoListName", {std::string_view(name.c_str()), key}));
    return std::make_pair(std::move(name), std::move(file));
}

bool ListNames::stillThere(const std::pair<std::string, std::string>& known) const
{
    return nameThere(folder_ + known.second) || listFilesThere(folder_, known.first);
}

std::optional<std::string> ListNames::find(const std::string& name)
{
    if (listFilesThere(folder_, name))
        return name;
    try {
        if (const auto other = known(listKey(name)); other && stillThere(*other))
            return other->first;
        return std::nullopt;
    } catch (const std::exception& e) {
        // Without its index (or with a row that is no guide) the folder is read for the name.
        writeProgramLog(folder_ + kOwnFolder + "/" + kNamesFile + ": " + e.what());
        return fromFolder(name);
    }
}

std::optional<std::string> ListNames::fromFolder(const std::string& name) const
{
    paths::FolderNames names(folder_);
    if (const auto store = names.find(listStoreFile(name)))
        return listOfStoreFile(*store);
    if (const auto units = names.find(name + ".txt"))
        return units->substr(0, units->size() - 4);
    return std::nullopt;
}

void ListNames::forgetIfGone(const std::string& name)
{
    const std::string key = listKey(name);
    std::optional<std::pair<std::string, std::string>> other;
    try {
        other = known(key);
    } catch (const RowRefused& e) {
        // Under the name's claim the row is put right from the folder.
        writeProgramLog(e.what());
        if (const std::optional<std::string> there = fromFolder(name))
            add(*there);
        else
            index().execute("DELETE FROM names WHERE key = :key", {{"key", key}});
        return;
    }
    if (other && !stillThere(*other))
        index().execute("DELETE FROM names WHERE key = :key", {{"key", key}});
}

void ListNames::add(const std::string& name)
{
    index().execute("INSERT OR REPLACE INTO names (key, name, file) VALUES (:key, :name, :file)",
                    {{"key", listKey(name)}, {"name", name}, {"file", listStoreFile(name)}});
}

void ListNames::learn(const std::vector<std::string>& files)
{
    if (files.empty())
        return;
    try {
        Database& db = index();
        Transaction tx(db);
        Statement insert = db.prepare("INSERT OR IGNORE INTO names (key, name, file) VALUES (:key, :name, :file)");
        for (const std::string& file : files)
            if (const std::optional<std::string> name = listOfFile(file))
                insert.bind("key", listKey(*name)).bind("name", *name).bind("file", file).run();
        tx.commit();
    } catch (const std::exception& e) {
        writeProgramLog(folder_ + kOwnFolder + "/" + kNamesFile + ": " + e.what());
    }
}

}  // namespace klv::lists
