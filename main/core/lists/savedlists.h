#pragma once
// TSavedList: the saved call lists of a site's LST folder. A saved list is three things of one
// base name: its list table "<name>.dbf" and information table "<name>.db" in the folder's
// table store, and an optional units file "<name>.txt" beside them. This is where lists are
// written, found, copied and deleted; the browser, the deletion window, the viewer's "Save as",
// list generation and the batch jobs all go through it.
//
// Names that come from users are accepted only as names inside the LST folder.

#include "main/core/lists/listinfo.h"
#include "platform/fs/filecontent.h"
#include "platform/fs/foldernames.h"
#include "platform/rights/rightproof.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace klv {
class Database;
class Transaction;
}  // namespace klv

namespace klv::lists {

// The site's LST folder (found without regard to case), made when missing; ends in "/".
std::string listFolder(const std::string& siteFolder);

// The base name of a saved list from a name a user typed ("april") or a path a file dialog gave
// ("/data/site/LST/april.dbf"): an extension ".dbf", ".db" or ".txt" is cut. nullopt when the
// name leaves the LST folder, names another folder, is empty, "." or "..", holds a control
// character or a path separator, or is one of the table store's own names.
std::optional<std::string> savedListName(const std::string& lstFolder, const std::string& chosen);

// Writes the units file: each line ended by CR LF. Throws FileError.
void writeUnitLines(const std::string& path, const std::vector<std::string>& lines, FileSync sync = FileSync::Durable);

// Commits the transaction that wrote a saved list, its units file written first, so that a list
// is never there without its units file: a units file that cannot be written (a full disk) takes
// the list back, and a commit that fails takes back a units file it made. Throws FileError or
// DbError.
void commitWithUnitLines(Transaction& tx, const std::string& path, const std::vector<std::string>& lines,
                         FileSync sync = FileSync::Durable);

// The units file of a list whose tables were not kept, removed unless it was there before.
void removeNewUnitFile(const std::string& path, bool existedBefore) noexcept;

// A run of saved lists that failed part way: what() is the reason; the lists saved before it
// are whole, with their units files, and the units named by notSaved got no list.
class ListsPartlySaved : public std::runtime_error {
public:
    ListsPartlySaved(const std::string& reason, std::vector<std::string> saved, std::vector<std::string> notSaved)
        : std::runtime_error(reason), saved_(std::move(saved)), notSaved_(std::move(notSaved))
    {
    }
    // Base names of the lists saved.
    const std::vector<std::string>& saved() const { return saved_; }
    // The units whose lists were not saved, as their units files name them ("[100] Kovács Anna").
    const std::vector<std::string>& notSaved() const { return notSaved_; }

private:
    std::vector<std::string> saved_, notSaved_;
};

// Whether a save may replace a saved list of the same name. Lists are never replaced unasked:
// every window that saves one under a name the user gave asks first, and a name the program
// makes up is one that is free.
enum class ListReplace { No, Yes };

// A save that would have replaced a saved list (its list table, its information table or its
// units file) without being told to.
class ListExists : public std::runtime_error {
public:
    explicit ListExists(const std::string& name) : std::runtime_error("The list exists: " + name), name_(name) {}
    const std::string& name() const { return name_; }

private:
    std::string name_;
};

// Whether a list saved as `name` into folder would replace anything there: a list table, an
// information table or a units file of that name, of any kind of list.
bool savedListTaken(const std::string& folder, const std::string& name);

// The LST folder's store attached to a connection for as long as this lives, so that lists are
// written into it by statements of that connection (the connection's own folder is not attached
// again: its tables are written as they are). Its tables are made anew only over a list of the
// same name that it was told to replace (ListExists otherwise).
class AttachedListStore {
public:
    AttachedListStore(Database& db, std::string lstFolder, ListReplace replace = ListReplace::No);
    ~AttachedListStore();
    AttachedListStore(const AttachedListStore&) = delete;
    AttachedListStore& operator=(const AttachedListStore&) = delete;

    const std::string& folder() const { return folder_; }
    // The schema name of the store on the connection ("main" for the connection's own folder).
    const std::string& alias() const { return alias_; }
    // The qualified name of a table of the store.
    std::string table(const std::string& name) const;
    // Whether a list of that name would replace anything in the store or the folder. Each name
    // costs the same however many lists the folder holds: the folder is read once, and a units
    // file another program adds under another case of a name while this lives is not seen.
    bool taken(const std::string& name);
    // base when it is free, else the first of base_2, base_3 ... that is.
    std::string freeName(const std::string& base);
    // The list table "<name>.dbf" made anew, empty.
    void createListTable(const std::string& name);
    // The information table "<name>.db" made anew with its row.
    void writeInfo(const std::string& name, const ListInfo& info);
    // The list table and the information table made anew, both empty, for a run that makes its
    // tables before it fills them; addInfo then gives the information table its row.
    void createListTables(const std::string& name);
    void addInfo(const std::string& name, const ListInfo& info);
    // Takes back what createListTables made.
    void dropListTables(const std::string& name);

private:
    // Throws ListExists for a name that is taken, unless told to replace it.
    void claim(const std::string& name);

    Database& db_;
    std::string folder_;
    std::string alias_;  // "main" when the folder is the connection's own
    ListReplace replace_;
    paths::FolderNames folderNames_;
};

// Saves the rows of table srcTable of db (a qualified name, such as "temp"."work") as the saved
// list `name`, with its information row and units file; one of that name is replaced only when
// told to. The two tables are written in one transaction. Throws ListExists, DbError or
// FileError.
void saveList(Database& db, const std::string& srcTable, const std::string& lstFolder, const std::string& name,
              const ListInfo& info, const std::vector<std::string>& unitLines, ListReplace replace = ListReplace::No);

// A list as a window shows it, saved whole under a name of the LST folder: the list table
// `table` of sourceFolder (a saved list, the collected period, the report work list, a hotel
// stay list) with all its rows, its information table of the same base name and its units file
// (a list without one leaves none behind). The tables are written in one transaction, the units
// file before it. One of that name is replaced only when told to; a list saved as itself stays
// as it is. Throws ListExists, DbError or FileError.
void saveShownListAs(const std::string& sourceFolder, const std::string& table, const std::string& lstFolder,
                     const std::string& name, ListReplace replace = ListReplace::No);
// Whether the list table `table` of sourceFolder is the saved list `name` of lstFolder itself.
bool sameList(const std::string& sourceFolder, const std::string& table, const std::string& lstFolder,
              const std::string& name);

struct SavedListEntry {
    std::string name;  // base name
    ListInfo info;
};

// The saved lists of the folder, in table-name order: every information table "*.db" whose list
// table "<name>.dbf" has the list fields EXT, DDATE, EXTCLASS, N_VAL and K_DIJ and whose
// information row can be read. Others are left out.
std::vector<SavedListEntry> savedLists(const std::string& lstFolder);

// Whether db holds the saved list `name`: its list table with the list fields and its
// information table with a row that reads.
bool isSavedList(Database& db, const std::string& name);

// The folder's own store files (kalvora.sqlite and its journal) are never entries.
bool isStoreFile(const std::string& fileName);

// Deletes the saved list `name`: its list table first (when that fails nothing else goes), then
// its information table and units file. Throws DbError.
void deleteSavedList(RightProof<rights::LstDel>, const std::string& lstFolder, const std::string& name);

// The deletion window's entries: in the saved-lists mode the information tables "<name>.db"
// whose list table and units file both exist; in the all-files mode every table of the folder's
// store and every file of the folder. Sorted by name.
std::vector<std::string> listFolderEntries(const std::string& lstFolder, bool allFiles);

// Deletes entries of listFolderEntries: a table or a file; in the saved-lists mode also the list
// table and units file of the same base name. What cannot be deleted is skipped; returns the
// entries deleted.
std::vector<std::string> deleteListFolderEntries(RightProof<rights::LstDel>, const std::string& lstFolder,
                                                 const std::vector<std::string>& entries, bool allFiles);

}  // namespace klv::lists
