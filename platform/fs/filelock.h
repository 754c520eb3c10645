#pragma once
// An advisory lock on a file (flock) that the system releases when the process ends, however it
// ends: a program that crashed or was killed never leaves it held. Two programs that lock the
// same file exclude each other, whatever their environment says; so do two locks of one process.
//
// A lock is held on a file, not on its name: a lock file deleted by hand (or replaced) while
// somebody waits for it would let the next program lock a new file of that name beside the old
// lock. So a lock is taken only on the file its name still leads to.
//
// Anybody who can open a file can lock it, for reading only too. So a lock file is one that only
// those who may write its folder can open: it is made readable and writable by the classes
// (owner, group, others) that may write the folder and by nobody else, and those who may only read
// the folder can neither open it nor make one in its place. A lock file found open to more (made
// by an earlier version, or changed by hand) is not trusted: a reader may hold it open. Once its
// lock is taken it is replaced by a new lock file of the right mode, so that whoever held the old
// one open holds nothing of worth; while it stays held, the words of the held lock say what it is.
// So is a lock file that is not the programs' own (filemodes.h: a second name of another file, a
// stranger's): it is locked, never written nor its mode changed, and replaced; where no new file
// can take its name, the lock is refused with its name.

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/fs/fsresult.h"

namespace klv {

// A lock that another holder kept for the whole of the wait; what() names the lock file.
class LockHeld : public FileError {
public:
    using FileError::FileError;
};

class FileLock {
public:
    // Waits up to `wait` for the lock of the file at path (made when missing), calling
    // whileWaiting between attempts. nullopt while somebody else holds it (heldText says so in
    // words); a file that cannot be opened or locked is thrown as FileError.
    static std::optional<FileLock> acquire(const std::string& path, std::chrono::milliseconds wait = {},
                                           const std::function<void()>& whileWaiting = {});
    // The same, a lock held past the bound thrown as LockHeld with heldText.
    static FileLock take(const std::string& path, std::chrono::milliseconds bound,
                         const std::function<void()>& whileWaiting = {});

    // The words of a lock file that another holder keeps locked: its path, that another program
    // holds it, and, for a lock file that those who may only read its folder can open, that.
    static std::string heldText(const std::string& path);
    // Empty for a lock file only those who may write its folder can open (or for none at all);
    // otherwise why it is not trusted, in words (its mode and owner).
    static std::string untrustedText(const std::string& path);

    FileLock(FileLock&& other) noexcept;
    FileLock& operator=(FileLock&&) = delete;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    ~FileLock();

    const std::string& path() const { return path_; }
    // True while the lock's path still leads to the locked file: false once the file was deleted
    // or replaced, when another program may lock a new file of that name.
    bool stillNamed() const;
    // Writes text into the locked file in place of what it held (who holds it, for those who find
    // it held). Throws FileError.
    void writeNote(std::string_view text);
    // What the locked file holds, up to most bytes: the note of its last holder. Throws FileError.
    std::string readNote(size_t most) const;

private:
    FileLock(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
    int fd_ = -1;
    std::string path_;
};

// The permission bits of a lock file in folder: read and write for each class (owner, group,
// others) that may write the folder, for the owner at least.
unsigned lockFileMode(const std::string& folder);

}  // namespace klv
