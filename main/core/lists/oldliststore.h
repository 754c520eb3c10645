#pragma once
// The saved lists of an earlier version, moved into stores of their own. An earlier version kept
// each saved list as two tables of the LST folder's one store ("<name>.dbf" and its information
// table "<name>.db"; its units file lay beside the store as now). At the first open of the folder
// each is moved whole into a store of its own, or left where it was: its new store takes its place
// only once whole and on the disk, and its tables leave the old store only after that, so a kill
// at any moment loses none and doubles none. A list found in both places (a move cut short between
// the two) is resolved without loss: the old copy goes when it is the same list, else it is moved
// under a free name. The old store then keeps only what is no list.

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace klv::lists {

struct OldListsMove {
    size_t found = 0;  // the lists the old store held
    size_t moved = 0;  // of them, those now in stores of their own
    // Lists moved under another name than their own: a list of theirs was there already, or
    // their name cannot be a file's. Old name, new name.
    std::vector<std::pair<std::string, std::string>> renamed;
    // Lists left where they were, each with why.
    std::vector<std::string> errors;
};

// Whether the folder's store holds lists of an earlier version; a folder without a store holds
// none, and none is made. Throws DbError when the store cannot be read.
bool hasOldLists(const std::string& lstFolder);

// Moves them; progress(done, total) after each list. One program moves the lists of a folder at
// a time. Throws DbError when the old store cannot be read.
OldListsMove moveOldLists(const std::string& lstFolder,
                          const std::function<void(size_t done, size_t total)>& progress = {});

}  // namespace klv::lists
