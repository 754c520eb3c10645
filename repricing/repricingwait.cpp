#include "repricing/repricingwait.h"

#include "platform/fs/filecontent.h"
#include "platform/fs/paths.h"

#include <sys/stat.h>

namespace klv {

namespace {

constexpr const char* kWaitFile = "klvimport.wait";

// What the wait file keeps of a lock's state.
std::string toldText(const SiteLockState& lock) { return lock.problem.empty() ? lock.note : "! " + lock.problem; }

}  // namespace

SiteLockState repricingLockState(const std::string& siteFolder)
{
    return SiteLock::state(siteFolder, SiteLockKind::Repricing);
}

bool firstRepricingWait(const std::string& siteFolder, const SiteLockState& lock)
{
    const std::string path = paths::joinPath(siteFolder, kWaitFile);
    const std::string told = toldText(lock);
    const FileRead before = readFileBytes(path, kNoteLimit);
    if (before.exists && before.result && before.bytes == told)
        return false;
    // A link laid under the name is replaced, never written through: the note stays in the site
    // folder.
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
        static_cast<void>(paths::removeFile(path));
    // Not kept: the next wait is told again, which is better than never.
    static_cast<void>(writeFileAtomic(path, told));
    return true;
}

}  // namespace klv
