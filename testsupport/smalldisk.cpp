/*
 * Puts a test's folder onto a tmpfs of a given size. The constructor moves the content aside,
 * mounts the tmpfs on the emptied path and copies the content onto it. The destructor detaches the
 * mount. grow and limitFiles remount with a new size or inode cap, and freeBytes reads statvfs.
 */
#include "testsupport/smalldisk.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace klv::testing {

SmallDisk::SmallDisk(const std::string& folder, const std::string& size) : folder_(folder)
{
    // Trailing slashes are dropped so that "/t/x/" is set aside as "/t/x.aside" beside the folder
    // rather than inside it.
    while (folder_.size() > 1 && folder_.back() == '/')
        folder_.pop_back();
    if (::geteuid() != 0) {
        why_ = "a small file system can be mounted only as root";
        return;
    }
    // Where the process cannot have a namespace of its own, the mount is undone by the
    // destructor alone.
    if (::unshare(CLONE_NEWNS) == 0)
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr);
    const std::string aside = folder_ + ".aside";
    fs::rename(folder_, aside);
    fs::create_directory(folder_);
    // If the mount fails, the empty mount point is removed and the content returns under its own
    // name.
    if (::mount("klvtest", folder_.c_str(), "tmpfs", 0, ("size=" + size).c_str()) != 0) {
        why_ = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
        fs::remove(folder_);
        fs::rename(aside, folder_);
        return;
    }
    mounted_ = true;
    fs::copy(aside, folder_, fs::copy_options::recursive);
    fs::remove_all(aside);
}

SmallDisk::~SmallDisk()
{
    if (mounted_)
        ::umount2(folder_.c_str(), MNT_DETACH);
}

bool SmallDisk::grow(const std::string& size)
{
    return ::mount(nullptr, folder_.c_str(), nullptr, MS_REMOUNT, ("size=" + size).c_str()) == 0;
}

bool SmallDisk::limitFiles(uint64_t more)
{
    struct statvfs st {};
    if (::statvfs(folder_.c_str(), &st) != 0)
        return false;
    const uint64_t used = st.f_files - st.f_ffree;
    // The inode cap counts the files already there. With 40 in use and more = 3, nr_inodes=43 lets
    // exactly three more be made.
    return ::mount(nullptr, folder_.c_str(), nullptr, MS_REMOUNT, ("nr_inodes=" + std::to_string(used + more)).c_str())
        == 0;
}

uint64_t SmallDisk::freeBytes() const
{
    struct statvfs st {};
    if (::statvfs(folder_.c_str(), &st) != 0)
        return 0;
    return static_cast<uint64_t>(st.f_bavail) * st.f_frsize;
}

}  // namespace klv::testing
