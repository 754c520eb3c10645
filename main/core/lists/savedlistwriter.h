#pragma once
// Saved lists made through a connection. Each list is made in a store file of its own in a
// staging folder of the site, attached to the connection while statements fill it, and takes its
// place in the list folder once it is whole: its store and its units file placed as one step
// under the claim of its name (listclaim.h), which the writer holds from the list's beginning to
// its place. A list not put in its place is never seen, and what a killed program was making goes
// with its staging folder when the next program opens the site. The time a list takes does not
// depend on how many lists the folder holds.

#include "main/core/lists/listclaim.h"
#include "main/core/lists/listinfo.h"
#include "main/core/lists/listnames.h"
#include "platform/fs/filecontent.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace klv {
class Database;
class StagingFolder;
}  // namespace klv

namespace klv::lists {

// Whether a save may replace a saved list of the same name. Lists are never replaced unasked:
// every window that saves one under a name the user gave asks first, and a name the program
// makes up is one that is free.
enum class ListReplace { No, Yes };

// How long a save that replaces waits for another program that saves a list of the same name.
inline constexpr std::chrono::milliseconds kListClaimWait{15000};

// A save that would have replaced a saved list (its store or its units file) without being told
// to, or that met another program saving a list of that name.
class ListExists : public std::runtime_error {
public:
    explicit ListExists(const std::string& name) : std::runtime_error("The list exists: " + name), name_(name) {}
    const std::string& name() const { return name_; }

private:
    std::string name_;
};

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

// The text of a units file: each line ended by CR LF.
std::string unitsText(const std::vector<std::string>& lines);

// Writes the units file of the report work list or of a list. Throws FileError.
void writeUnitLines(const std::string& path, const std::vector<std::string>& lines, FileSync sync = FileSync::Durable);

// The units file of the report work list that was not kept, removed unless it was there before.
void removeNewUnitFile(const std::string& path, bool existedBefore) noexcept;

class SavedListWriter {
public:
    // Lists of lstFolder made through db. sync: whether each list is on the disk before the next
    // (Deferred for the many lists of a run, which the system writes when it will).
    SavedListWriter(Database& db, std::string lstFolder, ListReplace replace = ListReplace::No,
                    FileSync sync = FileSync::Durable);
    // A list begun and not put in its place goes.
    ~SavedListWriter();
    SavedListWriter(const SavedListWriter&) = delete;
    SavedListWriter& operator=(const SavedListWriter&) = delete;

    const std::string& folder() const { return folder_; }
    // Whether a list of that name would replace anything in the folder: a store or a units file
    // of that name in any ASCII case. Each name costs the same however many lists the folder
    // holds. What begin() finds under the name's claim decides.
    bool taken(const std::string& name);
    // base when it is free, else the first of base_2, base_3 ... that is.
    std::string freeName(const std::string& base);

    // Begins the list `name`: its name claimed, its store made and attached to the connection,
    // holding its list table, empty. One list at a time; not inside a transaction of the
    // connection (a store is attached). Throws ListExists for a name that is taken, or that
    // another program is saving a list under, unless told to replace (then the other program is
    // waited for up to kListClaimWait, and FileError names its claim when it takes longer);
    // DbError, FileError.
    void begin(const std::string& name);
    // Begins a list under base, or under the first of base_2, base_3 ... that is free and that no
    // other program is saving a list under: the name begun.
    std::string beginFree(const std::string& base);
    // The qualified list table of the list begun ("klv_lst"."list.dbf"), and its schema name.
    std::string listTable() const;
    const std::string& alias() const { return alias_; }
    // The information table of the list begun, made anew with this row.
    void writeInfo(const ListInfo& info);
    // The list begun put in its place, once what filled it is committed, with its units file
    // (its lines; the raw text; none, when the list has none, which removes one of a list it
    // replaces). Throws ListExists (a file of its name came meanwhile), FileError or DbError; the
    // list is then not there, and what was there stays.
    void publish(const std::vector<std::string>& unitLines);
    void publishText(const std::optional<std::string>& unitsText);
    // Takes back the list begun.
    void discard() noexcept;
    // The name the last list published has in the folder: the name begun, or when it replaced a
    // list of that name in another case of its letters, that list's.
    const std::string& published() const { return published_; }
    // Called with each list's files just before they take their place (a run's record of what it
    // placed). Whatever it throws takes the list back.
    void onPlacing(std::function<void(const PlacedList&)> hook) { onPlacing_ = std::move(hook); }

private:
    // Claims the name and makes the list's store; false when the name is taken or being saved
    // by another program (and this writer does not replace).
    bool claimAndBegin(const std::string& name, std::chrono::milliseconds wait);

    Database& db_;
    std::string folder_;
    ListReplace replace_;
    FileSync sync_;
    ListNames names_;
    std::unique_ptr<StagingFolder> staging_;
    bool claimsRecovered_ = false;
    std::optional<ListClaim> claim_;
    std::string alias_;
    std::string begun_;        // the list begun, "" when none
    std::string placeAs_;      // the name its files take
    std::string stagingFile_;  // its store while it is made
    std::string stagedUnits_;  // its units file before it takes its place
    std::string published_;
    std::function<void(const PlacedList&)> onPlacing_;
    int made_ = 0;
};

// Saves the rows of table srcTable of db (a qualified name, such as "temp"."work") as the saved
// list `name`, with its information row and units file; one of that name is replaced only when
// told to. Throws ListExists, DbError or FileError.
void saveList(Database& db, const std::string& srcTable, const std::string& lstFolder, const std::string& name,
              const ListInfo& info, const std::vector<std::string>& unitLines, ListReplace replace = ListReplace::No);

// A list as a window shows it (file as ListTables takes it: a saved list, the collected period,
// the report work list, a hotel stay list), saved whole under a name of the LST folder: all its
// rows, its information row and its units file (a list without one leaves none behind). One of
// that name is replaced only when told to; a list saved as itself stays as it is. Throws
// ListExists, DbError or FileError.
void saveShownListAs(const std::string& sourceFolder, const std::string& file, const std::string& lstFolder,
                     const std::string& name, ListReplace replace = ListReplace::No);

}  // namespace klv::lists
