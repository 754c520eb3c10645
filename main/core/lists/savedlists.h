#pragma once
// TSavedList: the saved call lists of a site's LST folder. A saved list is two files of one base
// name: its store "<name>.lst.sqlite", which holds its list table and its information table, and
// its units file "<name>.txt" (optional). So a list costs the same to make, open or delete however
// many lists the folder holds, and it can be copied or deleted as files. Every window and program
// that reads, writes or deletes saved lists goes through this module (savedlistwriter.h writes
// them, oldliststore.h moves those of an earlier version's LST store).
//
// Names that come from users are accepted only as names inside the LST folder.

#include "main/core/lists/listinfo.h"
#include "main/core/lists/savedlistwriter.h"
#include "platform/rights/rightproof.h"
#include "platform/store/database.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace klv::lists {

// The ending of a saved list's store file, and its two tables.
inline constexpr std::string_view kListStoreEnding = ".lst.sqlite";
inline constexpr const char* kListTable = "list.dbf";
inline constexpr const char* kListInfoTable = "list.db";

// The site's LST folder (found without regard to case), made when missing; ends in "/". One laid as
// a symbolic link throws FileError naming it.
std::string listFolder(const std::string& siteFolder);

// "<name>.lst.sqlite".
std::string listStoreFile(const std::string& name);
// The list a file name is the store of ("april.lst.sqlite" -> "april", the ending in any ASCII
// case); nullopt for any other name.
std::optional<std::string> listOfStoreFile(std::string_view fileName);
// The base name a window shows for a list's file: a saved list's name, or the name of a table of
// a folder's store without its extension ("gyujto.dbf" -> "gyujto").
std::string listBaseName(const std::string& file);

// The base name of a saved list from a name a user typed ("april") or a path a file dialog gave
// ("/data/site/LST/april.dbf"): an extension ".lst.sqlite", ".dbf", ".db" or ".txt" is cut.
// nullopt when the name leaves the LST folder, names another folder, is empty, "." or "..", holds
// a control character or a path separator, is too long for its files, or is one of the table
// store's own names.
std::optional<std::string> savedListName(const std::string& lstFolder, const std::string& chosen);

// The folder's own store files (kalvora.sqlite and its journal) are never entries.
bool isStoreFile(const std::string& fileName);

// One list opened as the windows open it. file names it in folder: "<name>.lst.sqlite" a saved
// list in its own store; any other name a list table of the folder's store with its information
// table of the same base name ("gyujto.dbf" and "gyujto.db": the collected period, the report
// work list).
class ListTables {
public:
    // Throws DbError when there is no such list; a saved list's store is never made by opening it.
    ListTables(const std::string& folder, const std::string& file);

    Database& db() { return db_; }
    const std::string& folder() const { return folder_; }
    const std::string& file() const { return file_; }
    // The base name: the saved list's name, or the table's without its extension.
    const std::string& name() const { return name_; }
    bool saved() const { return saved_; }
    // The tables in db().
    const std::string& table() const { return table_; }
    const std::string& infoTable() const { return infoTable_; }
    // The units file beside the list: "<name>.txt" of its folder under the store's own name, so
    // that lists whose names differ only in case never share one.
    std::string unitsPath() const;
    // The information row; nullopt when there is none. Throws DbError.
    std::optional<ListInfo> info();
    // Whether the list table has the fields of a list (EXT, DDATE, EXTCLASS, N_VAL, K_DIJ).
    bool hasListFields();

    // Where a list's tables are, found before they are opened.
    struct Resolved;

private:
    explicit ListTables(const Resolved& r);

    std::string folder_, file_, name_, table_, infoTable_;
    bool saved_ = false;
    Database db_;
};

struct SavedListEntry {
    std::string name;  // base name
    ListInfo info;
};

// The saved lists of the folder, in name order: every store whose list table has the list fields
// and whose information row can be read. Others are left out. The folder is read once, and each
// list's store once.
std::vector<SavedListEntry> savedLists(const std::string& lstFolder);
// One saved list's entry; nullopt when it is none.
std::optional<SavedListEntry> savedList(const std::string& lstFolder, const std::string& name);

// Whether the list `file` of sourceFolder (as ListTables takes it) is the saved list `name` of
// lstFolder itself.
bool sameList(const std::string& sourceFolder, const std::string& file, const std::string& lstFolder,
              const std::string& name);

// Whether a list saved as `name` into folder would replace anything there: a store or a units
// file of that name in any ASCII case (the folder is read; a name found is known to the writers'
// index of names from then on).
bool savedListTaken(const std::string& folder, const std::string& name);

// Deletes the saved list `name` (its store found in any case of its letters when not under this
// one) under its name's claim: its store first (when that fails nothing else goes), then the
// units file of the store's own name. Throws FileError, also while another program saves a list
// of that name.
void deleteSavedList(RightProof<rights::LstDel>, const std::string& lstFolder, const std::string& name);

// The deletion window's entries: in the saved-lists mode every store "<name>.lst.sqlite", with
// its units file or without; in the all-files mode every file of the folder and every table an
// earlier version's store of the folder still holds. Sorted by name.
std::vector<std::string> listFolderEntries(const std::string& lstFolder, bool allFiles);

// Deletes entries of listFolderEntries: a file (a store with its journal) or a table; in the
// saved-lists mode also the units file of the store's own name. A list's file is deleted under
// its name's claim. What cannot be deleted is skipped; returns the entries deleted.
std::vector<std::string> deleteListFolderEntries(RightProof<rights::LstDel>, const std::string& lstFolder,
                                                 const std::vector<std::string>& entries, bool allFiles);

}  // namespace klv::lists
