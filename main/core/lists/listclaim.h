#pragma once
// The claim of a saved list's name in its folder, under which a list's two files (its store and
// its units file) are placed, replaced or removed as one step. Names compare in any ASCII case,
// so "Lista" and "LISTA" share one claim. A claim is a lock file of the programs' own
// (".klvlists/<key>.claim" in the list folder) held with FileLock: it dies with its holder. Before
// it moves a file the holder notes in the claim file what it places and what it set aside, so
// that the next holder, finding the note of one that died on the way, puts the list back whole
// as it was or leaves it whole as placed. A claim's file goes when it is released.
//
// A placement moves only files its writer made (staged beside the folder) and, when it replaces,
// the files of the list it replaces; a placement that fails takes back what it moved and nothing
// else.

#include "platform/fs/filelock.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace klv::lists {

class ListNames;

// A file as it was placed: a later program knows the file at that name for the one placed as
// long as its inode and size are these.
struct FileIdentity {
    uint64_t inode = 0;
    int64_t size = 0;
    bool operator==(const FileIdentity&) const = default;
};
// The identity of the file at path (a link is not followed); nullopt when nothing is there.
std::optional<FileIdentity> fileIdentity(const std::string& path);
// An identity as the programs' notes keep it ("<inode> <size>"), and read back; nullopt for a
// text that is none.
std::string identityText(const FileIdentity& id);
std::optional<FileIdentity> identityOf(const std::string& text);

// A list's files made ready for their place: its store, and its units file or none.
struct StagedList {
    std::string store;
    std::optional<std::string> units;
};

// A list's files as placed under a name, for a record of what a run placed.
struct PlacedList {
    std::string name;
    FileIdentity store;
    std::optional<FileIdentity> units;
};

enum class Placed { Done, NameTaken };

class ListClaim {
public:
    // The claim of `name` in lstFolder, waiting up to `wait` while another program holds it;
    // nullopt when it still does. A note left by a holder that died is put right first. Throws
    // FileError when the claim file cannot be made or locked.
    static std::optional<ListClaim> acquire(const std::string& lstFolder, const std::string& name,
                                            std::chrono::milliseconds wait = {});
    // The claim file of a name in lstFolder, to name it where a claim is held.
    static std::string claimPath(const std::string& lstFolder, const std::string& name);

    ListClaim(ListClaim&&) noexcept = default;
    ListClaim& operator=(ListClaim&&) = delete;
    ListClaim(const ListClaim&) = delete;
    ListClaim& operator=(const ListClaim&) = delete;
    // Releases the claim: its file goes, then its lock.
    ~ListClaim();

    const std::string& name() const { return name_; }
    const std::string& path() const { return lock_.path(); }

    // The name under which the folder holds a list of the claimed name in any case (a store or a
    // units file); nullopt when none.
    std::optional<std::string> existing(ListNames& names);

    // Places a staged list as the list `as` of the folder. With replace, the store and units file
    // of `as` that are there are replaced (a units file of `as` goes when the list has none);
    // without, a file already at either name leaves everything as it was (NameTaken). The name
    // is known to names before a file moves. durable: on the disk when this returns. Throws
    // FileError or DbError: then nothing staged is in place and what was there is as it was.
    Placed place(const std::string& as, const StagedList& staged, bool replace, bool durable, ListNames& names);

    // Removes the list `as`: its store (with its journal files), then its units file. The store
    // that cannot be removed is thrown as FileError, and nothing is removed.
    void remove(const std::string& as, ListNames& names);
    // Removes the files of a list as they were placed: each only while it is the file placed.
    // Whether anything of it was there. Throws FileError when its store cannot be removed.
    bool removePlaced(const PlacedList& list, ListNames& names);

private:
    friend void recoverAbandonedClaims(const std::string& lstFolder);
    ListClaim(FileLock lock, std::string lstFolder, std::string name);
    void recover();
    void note(const std::string& text);

    FileLock lock_;
    std::string folder_;  // the list folder
    std::string name_;
};

// Puts right what holders of claims in lstFolder that died left half done, and removes their
// claim files. A claim held now is left to its holder.
void recoverAbandonedClaims(const std::string& lstFolder);

}  // namespace klv::lists
