#pragma once
// One import or pricing of a site at a time, in every host: TextImp and Calcit hold the site's
// lock while they read, price, file and move raw files. It is a lock on a file of the site
// folder that the system releases when the process ends, so a crashed importer never leaves a
// site locked.

#include "platform/fs/filelock.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace klv::calc {

inline constexpr const char* kSiteLockFile = "klvimport.lck";
// How long an importer waits for another one of the same site before it gives up.
inline constexpr std::chrono::milliseconds kSiteLockWait{30000};

class SiteLock {
public:
    // Waits up to `wait` for the lock of siteFolder, calling whileWaiting between attempts (the
    // host's window stays alive). nullopt when another importer still holds it; a lock file that
    // cannot be opened is thrown as an error.
    static std::optional<SiteLock> acquire(const std::string& siteFolder, std::chrono::milliseconds wait,
                                           const std::function<void()>& whileWaiting = {});

private:
    explicit SiteLock(FileLock lock) : lock_(std::move(lock)) {}
    FileLock lock_;
};

}  // namespace klv::calc
