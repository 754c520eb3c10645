/*
 * Makes a per-process staging folder in the site folder, named with the process id and a
 * per-process counter. It holds a lock file in that folder for as long as the object lives. On
 * construction it first removes other staging folders whose lock can be taken. The destructor
 * removes its own folder.
 */
#include "main/core/lists/stagingstore.h"

#include "platform/fs/fsresult.h"
#include "platform/fs/paths.h"
#include "platform/log/programlog.h"

#include <atomic>
#include <filesystem>
#include <unistd.h>

namespace klv::lists {

namespace {

constexpr const char* kPrefix = ".klvstaging-";
constexpr const char* kLockFile = "staging.lck";

std::atomic<unsigned> gStores{0};

void removeFolder(const std::string& folder) noexcept
{
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    if (ec)
        writeProgramLog("Cannot remove " + folder + ": " + ec.message());
}

// The staging folders of collections whose program died: nobody holds their lock.
void removeAbandoned(const std::string& siteFolder) noexcept
{
    // Errors while listing the site folder end the scan quietly; one folder that cannot be handled
    // is logged and skipped.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(siteFolder, ec)) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with(kPrefix) || !entry.is_directory(ec))
            continue;
        try {
            // The lock taken here is held only until the end of this if statement, long enough to
            // remove the folder.
            if (const auto lock = FileLock::acquire(paths::joinPath(entry.path().string(), kLockFile)))
                removeFolder(entry.path().string());
        } catch (const std::exception& e) {
            writeProgramLog(e.what());
        }
    }
}

}  // namespace

StagingStore::StagingStore(const std::string& siteFolder)
{
    removeAbandoned(siteFolder);
    folder_ = paths::withTrailingSlash(
        paths::joinPath(siteFolder, kPrefix + std::to_string(::getpid()) + "-" + std::to_string(++gStores)));
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);  // one of an earlier process with the same number
    if (const FsResult made = paths::ensureFolder(folder_); !made)
        throw FileError(made.error);
    try {
        // If the lock cannot be acquired, lock_ stays empty. If acquiring it throws, the new
        // folder is removed first.
        if (auto lock = FileLock::acquire(paths::joinPath(folder_, kLockFile)))
            lock_.emplace(std::move(*lock));
    } catch (...) {
        removeFolder(folder_);
        throw;
    }
}

StagingStore::~StagingStore()
{
    // The lock is let go only after the folder is gone, so another process cannot take the folder
    // as abandoned while it is still being removed.
    removeFolder(folder_);
    lock_.reset();
}

}  // namespace klv::lists
