#include "platform/fs/filecontent.h"

#include "platform/fs/atomicfile.h"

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
    AtomicFile file(path, permissions);
    if (!file.isOpen())
        return FsResult::failure(file.error());
    file.write(bytes);
    return file.commit(sync);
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
