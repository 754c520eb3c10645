/*
 * Wraps a FileLock on the site folder's klvimport.lck.
 */
#include "calc/sitelock.h"

#include "platform/fs/paths.h"

namespace klv::calc {

std::optional<SiteLock> SiteLock::acquire(const std::string& siteFolder, std::chrono::milliseconds wait,
                                          const std::function<void()>& whileWaiting)
{
    auto lock = FileLock::acquire(paths::joinPath(siteFolder, kSiteLockFile), wait, whileWaiting);
    // No lock within the wait gives no SiteLock.
    if (!lock)
        return std::nullopt;
    return SiteLock(std::move(*lock));
}

}  // namespace klv::calc
