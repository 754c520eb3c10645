#pragma once
// The saved lists of an earlier version, moved into stores of their own. An earlier version kept
// each saved list as two tables of the LST folder's one store ("<name>.dbf" and its information
// table "<name>.db"; its units file lay beside the store as now). At the first open of the folder
// each is moved whole into a store of its own, placed under the claim of its name as every saved
// list is: its new store takes its place only once whole and on the disk (the stores of a batch
// of lists flushed at once), and the old store lets its tables go only once every list is in its
// own store, in one write that keeps only what is no list. So a kill at any moment loses none and
// doubles none, and the move's own work grows with the lists, not with their square (the old
// store itself, holding two tables a list, takes longer to open the more it holds). A list found
// in both places (a move cut short) is resolved without loss: the old copy goes when it is the
// same list, else it is moved under a free name.
//
// One program moves a folder's lists at a time; another that opens the site meanwhile shows the
// mover's progress and waits while it makes any. A move that cannot write stops at its first
// failure, and the lists not moved wait in the old store for the next open.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace klv {
class Database;
}

namespace klv::lists {

// How long a program waits for another that moves the lists while that one makes no progress.
inline constexpr std::chrono::seconds kMoveStall{30};

struct OldListsMove {
    size_t found = 0;  // the lists the old store held
    size_t moved = 0;  // of them, those now in stores of their own
    // Lists moved under another name than their own: a list of theirs was there already, or
    // their name cannot be a file's. Old name, new name.
    std::vector<std::pair<std::string, std::string>> renamed;
    // Lists left where they were because they cannot be read, each with why.
    std::vector<std::string> errors;
};

// A list folder's store, opened once to be asked whether it holds lists of an earlier version and
// then to move them: reading the schema of a store of many lists takes long (a minute and more at
// 100,000), so a program that asks and then moves reads it once. A folder without a store holds
// none, and none is made.
class OldListStore {
public:
    // Throws DbError when the store cannot be opened.
    explicit OldListStore(const std::string& lstFolder);
    ~OldListStore();
    OldListStore(const OldListStore&) = delete;
    OldListStore& operator=(const OldListStore&) = delete;

    // Whether it holds lists of an earlier version. Throws DbError when it cannot be read.
    bool hasLists();

    const std::string& folder() const { return folder_; }  // ending in "/"
    Database* store() { return store_.get(); }             // none when the folder has no store

private:
    std::string folder_;
    std::unique_ptr<Database> store_;
};

bool hasOldLists(const std::string& lstFolder);

// Moves them; progress(done, total) once the lists are counted and after each list (while another
// program moves them, that program's progress). Throws DbError when the old store cannot be read,
// FileError when a list cannot be moved (naming it, the lists left for the next open) or when
// another program holds the move without progress (naming its lock file).
// stall: how long another program that holds the move may make no progress.
OldListsMove moveOldLists(OldListStore& old, const std::function<void(size_t done, size_t total)>& progress = {},
                          std::chrono::milliseconds stall = kMoveStall);
OldListsMove moveOldLists(const std::string& lstFolder,
                          const std::function<void(size_t done, size_t total)>& progress = {},
                          std::chrono::milliseconds stall = kMoveStall);

}  // namespace klv::lists
