#pragma once
// An advisory lock on a file (flock) that the system releases when the process ends, however it
// ends: a program that crashed or was killed never leaves it held. Two programs that lock the
// same file exclude each other, whatever their environment says; so do two locks of one process.
//
// A lock is held on a file, not on its name: a lock file deleted by hand (or replaced) while
// somebody waits for it would let the next program lock a new file of that name beside the old
// lock. So a lock is taken only on the file its name still leads to.

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace klv {

class FileLock {
public:
    // Waits up to `wait` for the lock of the file at path (made when missing), calling
    // whileWaiting between attempts. nullopt while somebody else holds it; a file that cannot be
    // opened or locked is thrown as FileError.
    static std::optional<FileLock> acquire(const std::string& path, std::chrono::milliseconds wait = {},
                                           const std::function<void()>& whileWaiting = {});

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

private:
    FileLock(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
    int fd_ = -1;
    std::string path_;
};

}  // namespace klv
