#include "platform/fs/stagingfolder.h"

#include "platform/fs/fsresult.h"
#include "platform/fs/fswords.h"
#include "platform/fs/paths.h"
#include "platform/fs/regularfile.h"
#include "platform/log/programlog.h"

#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace fs = std::filesystem;

namespace klv {

namespace {

constexpr const char* kPrefix = ".klvstaging-";
constexpr const char* kLockFile = "staging.lck";
// Between making its folder and locking it a process takes a moment: a folder this young with a
// live process of its number is being made.
constexpr std::chrono::seconds kMaking{60};

// Nobody else locks a folder this young; a moment's wait all the same.
constexpr std::chrono::milliseconds kLockWait{5000};

std::atomic<unsigned> gFolders{0};

void removeFolder(const std::string& folder, std::string* error = nullptr) noexcept
{
    std::error_code ec;
    fs::remove_all(folder, ec);
    if (!ec)
        return;
    const std::string text = "Cannot remove " + folder + ": " + ec.message();
    if (error)
        *error = text;
    else
        writeProgramLog(text);
}

// The process number in a name ".klvstaging-<pid>-<n>"; 0 when there is none.
pid_t pidOf(const std::string& name)
{
    const char* first = name.data() + std::char_traits<char>::length(kPrefix);
    pid_t pid = 0;
    const auto [end, ec] = std::from_chars(first, name.data() + name.size(), pid);
    return ec == std::errc() && end != first && pid > 0 ? pid : 0;
}

bool processLives(pid_t pid) { return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM); }

bool young(const struct stat& st)
{
    const auto made = std::chrono::system_clock::from_time_t(st.st_mtim.tv_sec);
    return std::chrono::system_clock::now() - made < kMaking;
}

// The room a folder holds on the disk.
uint64_t roomOf(const std::string& folder)
{
    uint64_t bytes = 0;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        struct stat st {};
        if (::lstat(it->path().c_str(), &st) == 0)
            bytes += static_cast<uint64_t>(st.st_blocks) * 512;
    }
    return bytes;
}

// The lock of a staging folder held while it is removed; released when this goes.
class HeldLock {
public:
    explicit HeldLock(int fd) : fd_(fd) {}
    HeldLock(HeldLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;
    HeldLock& operator=(HeldLock&&) = delete;
    ~HeldLock()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }

private:
    int fd_;
};

// The lock of a folder whose process died: nobody holds it, or the folder has none (its process
// died before it took it). Read-only is enough for a lock, and needs no more rights than a look.
std::optional<HeldLock> lockIfFree(const std::string& path, std::string& error)
{
    std::string why;
    const int fd = openRegularFile(path, O_RDONLY | O_NOFOLLOW, MadeFor::Readers, &why);
    if (fd < 0) {
        if (errno == ENOENT)
            return HeldLock(-1);
        error = cannotOpenLockText(path, why);
        return std::nullopt;
    }
    HeldLock lock(fd);
    int rc;
    do
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    if (rc == 0)
        return lock;
    if (errno != EWOULDBLOCK)
        error = cannotLockText(path, errno);
    return std::nullopt;
}

}  // namespace

StagingFolder::StagingFolder(const std::string& siteFolder)
{
    for (const std::string& error : removeAbandonedStagings(siteFolder).errors)
        writeProgramLog(error);
    folder_ = paths::withTrailingSlash(
        paths::joinPath(siteFolder, kPrefix + std::to_string(::getpid()) + "-" + std::to_string(++gFolders)));
    std::error_code ec;
    fs::remove_all(folder_, ec);  // one of a dead process that had this number
    if (const FsResult made = paths::ensureFolder(folder_); !made)
        throw FileError(made.error);
    try {
        auto lock = FileLock::acquire(paths::joinPath(folder_, kLockFile), kLockWait);
        if (!lock)
            throw FileError(cannotLockText(paths::joinPath(folder_, kLockFile), EWOULDBLOCK));
        lock_.emplace(std::move(*lock));
    } catch (...) {
        removeFolder(folder_);
        throw;
    }
}

StagingFolder::~StagingFolder()
{
    removeFolder(folder_);
    lock_.reset();
}

StagingCleanup removeAbandonedStagings(const std::string& siteFolder)
{
    StagingCleanup out;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(siteFolder, ec)) {
        const std::string name = entry.path().filename().string();
        struct stat st {};
        if (!name.starts_with(kPrefix) || ::lstat(entry.path().c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            continue;
        const std::string folder = entry.path().string();
        // Not even its lock is touched: the process may be about to take it.
        if (processLives(pidOf(name)) && young(st))
            continue;
        // Another user's: that user's programs remove it.
        if (::access(folder.c_str(), W_OK | X_OK) != 0)
            continue;
        std::string error;
        const std::optional<HeldLock> lock = lockIfFree(paths::joinPath(folder, kLockFile), error);
        if (!error.empty())
            out.errors.push_back(error);
        if (!lock)
            continue;
        const uint64_t bytes = roomOf(folder);
        removeFolder(folder, &error);
        if (!error.empty()) {
            out.errors.push_back(error);
            continue;
        }
        out.removed.push_back(folder);
        out.bytes += bytes;
    }
    if (ec)
        out.errors.push_back("Cannot read " + siteFolder + ": " + ec.message());
    return out;
}

}  // namespace klv
