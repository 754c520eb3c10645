#include "platform/fs/filecontent.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace klv {

namespace {

std::string quoted(std::string_view path) { return "\"" + std::string(path) + "\""; }

// The process umask without changing it (umask(2) would race with other threads).
mode_t currentUmask()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("Umask:", 0) == 0)
            return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
    return 022;
}

std::string folderOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

}  // namespace

FileRead readFileBytes(std::string_view path)
{
    FileRead out;
    std::string p(path);
    int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno != ENOENT && errno != ENOTDIR)
            out.result = FsResult::failure("Cannot read " + quoted(path) + ": " + std::strerror(errno));
        return out;
    }
    out.exists = true;
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        out.result = FsResult::failure("Cannot read " + quoted(path) + ": it is a folder");
        return out;
    }
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            out.result = FsResult::failure("Cannot read " + quoted(path) + ": " + std::strerror(errno));
            out.bytes.clear();
            break;
        }
        if (n == 0)
            break;
        out.bytes.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return out;
}

FsResult writeFileAtomic(std::string_view path, std::string_view bytes, FilePermissions permissions, FileSync sync)
{
    std::string target(path);
    auto fail = [&](const std::string& why) { return FsResult::failure("Cannot write " + quoted(path) + ": " + why); };
    if (target.empty())
        return fail("no file name");

    struct stat st;
    if (::lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        // Renaming over the link would replace it by a plain file; write what it points to.
        std::error_code ec;
        fs::path resolved = fs::weakly_canonical(fs::path(target), ec);
        if (ec)
            return fail(ec.message());
        target = resolved.string();
    }

    bool existed = ::stat(target.c_str(), &st) == 0;
    if (existed && S_ISDIR(st.st_mode))
        return fail("it is a folder");

    mode_t mode;
    if (permissions == FilePermissions::OwnerOnly)
        mode = 0600;
    else if (existed)
        mode = st.st_mode & 07777;
    else
        mode = 0666 & ~currentUmask();

    std::string base = target.substr(target.rfind('/') == std::string::npos ? 0 : target.rfind('/') + 1);
    std::string temp = folderOf(target) + "/." + base + ".XXXXXX";
    int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return fail(std::strerror(errno));

    auto abandon = [&](int err) {
        ::close(fd);
        ::unlink(temp.c_str());
        return fail(std::strerror(err));
    };
    if (::fchmod(fd, mode) != 0)
        return abandon(errno);
    // Root rewriting someone else's file keeps its owner; for other users this cannot differ.
    if (existed && ::geteuid() == 0 && (st.st_uid != 0 || st.st_gid != 0) && ::fchown(fd, st.st_uid, st.st_gid) != 0)
        return abandon(errno);

    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return abandon(errno);
        }
        done += static_cast<size_t>(n);
    }
    if (sync == FileSync::Durable && ::fsync(fd) != 0)
        return abandon(errno);
    if (::close(fd) != 0) {
        int err = errno;
        ::unlink(temp.c_str());
        return fail(std::strerror(err));
    }
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        int err = errno;
        ::unlink(temp.c_str());
        return fail(std::strerror(err));
    }
    return FsResult::success();
}

FolderLock::FolderLock(std::string_view folder)
{
    std::string dir = folder.empty() ? std::string(".") : std::string(folder);
    fd_ = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0)
        return;
    while (::flock(fd_, LOCK_EX) != 0) {
        if (errno != EINTR) {
            ::close(fd_);
            fd_ = -1;
            return;
        }
    }
}

FolderLock::~FolderLock()
{
    if (fd_ >= 0)
        ::close(fd_);  // closing releases the lock
}

}  // namespace klv
