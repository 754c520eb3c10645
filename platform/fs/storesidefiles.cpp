#include "platform/fs/storesidefiles.h"

#include <sqlite3.h>

#include <atomic>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

namespace klv {

namespace {

// SQLite hands a side file it made to this with the store's owner and group; it calls it only
// where it believes itself root (asRoot).
int toStoresGroup(int fd, uid_t owner, gid_t group)
{
    if (::geteuid() == 0)
        return ::fchown(fd, owner, group);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_gid == group)
        return 0;
    // A group this user is not in stays the user's own: SQLite goes on either way.
    return ::fchown(fd, static_cast<uid_t>(-1), group);
}

uid_t asRoot() { return 0; }

}  // namespace

bool storeSideFilesTakeItsGroup()
{
    // Asked at each open: a process that started as root may have become another user since.
    static std::atomic<bool> taken{false};
    if (taken || ::geteuid() == 0)
        return true;
    sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
    if (!vfs || vfs->iVersion < 3 || !vfs->xSetSystemCall || !vfs->xGetSystemCall)
        return false;
    // Each library that links this file asks once; the first one's answer stands for the process.
    const auto current = reinterpret_cast<uid_t (*)()>(vfs->xGetSystemCall(vfs, "geteuid"));
    if (current && current() == 0)
        return taken = true;
    // SQLite keeps these pointers for the life of the process: the library that holds them is kept
    // loaded as long (a plug-in unloaded later would leave SQLite calling into nothing).
    Dl_info self{};
    if (::dladdr(reinterpret_cast<void*>(&toStoresGroup), &self) != 0 && self.dli_fname)
        static_cast<void>(::dlopen(self.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE));
    return taken =
               vfs->xSetSystemCall(vfs, "fchown", reinterpret_cast<sqlite3_syscall_ptr>(&toStoresGroup)) == SQLITE_OK
        && vfs->xSetSystemCall(vfs, "geteuid", reinterpret_cast<sqlite3_syscall_ptr>(&asRoot)) == SQLITE_OK;
}

}  // namespace klv
