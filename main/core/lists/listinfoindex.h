#pragma once
// What the windows show of the saved lists of a folder, kept in a file of the folder
// ("kalvora.sqlite-lists") so that a window that shows them all reads again only the lists made or
// changed since it was last shown: each list is known there by its store file as it was (its
// inode, size and time of its last change). It is a copy only: a list's own store always wins,
// and an index that cannot be read or written is made anew or done without.

#include "main/core/lists/savedlists.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace klv::lists {

// A store file as it is now.
struct StoreStamp {
    uint64_t inode = 0;
    int64_t size = 0;
    int64_t changedNs = 0;
    bool operator==(const StoreStamp&) const = default;
};
// nullopt when there is no such file.
std::optional<StoreStamp> storeStamp(const std::string& path);

class ListInfoIndex {
public:
    explicit ListInfoIndex(std::string lstFolder);

    // What the index knows of the store `file` when it is as stamped: its entry, or nullopt
    // inside for a store that is no list; nullopt when the index does not know it so.
    std::optional<std::optional<SavedListEntry>> find(const std::string& file, const StoreStamp& stamp) const;
    // What the store `file`, as stamped, was read to be.
    void keep(const std::string& file, const StoreStamp& stamp, const std::optional<SavedListEntry>& entry);
    // Writes what was kept and forgets the stores not asked about (deleted ones). A failure is
    // logged: the next reading reads those lists again.
    void save();

private:
    struct Known {
        StoreStamp stamp;
        std::optional<SavedListEntry> entry;
        bool asked = false;
    };
    std::string path_;
    mutable std::map<std::string, Known> known_;
    std::map<std::string, Known> kept_;
};

}  // namespace klv::lists
