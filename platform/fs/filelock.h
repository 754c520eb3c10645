#pragma once
// An advisory lock on a file (flock) that the system releases when the process ends, however it
// ends: a program that crashed or was killed never leaves it held. Two programs that lock the
// same file exclude each other, whatever their environment says; so do two locks of one process.

#include <chrono>
#include <functional>
#include <optional>
#include <string>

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

private:
    FileLock(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
    int fd_ = -1;
    std::string path_;
};

}  // namespace klv
