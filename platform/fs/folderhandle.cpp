#include "platform/fs/folderhandle.h"

#include "platform/fs/fswords.h"
#include "platform/fs/openfd.h"
#include "platform/fs/paths.h"
#include "platform/text/ascii.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <utility>

namespace klv {

namespace {

// -1 with errno set to err and why to the reason: the system's words for err unless given.
int refuse(std::string* why, int err, std::string reason = {})
{
    if (why)
        *why = reason.empty() ? std::string(std::strerror(err)) : std::move(reason);
    errno = err;
    return -1;
}

int retrying(const auto& call)
{
    int fd;
    do
        fd = call();
    while (fd < 0 && errno == EINTR);
    return fd;
}

// One step down from dirfd to the folder `name`, never through a link: a link there is no folder
// to it, and is refused as what it is.
int stepInto(int dirfd, const std::string& name, std::string* why)
{
    const int fd =
        retrying([&] { return ::openat(dirfd, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC); });
    if (fd >= 0)
        return fd;
    const int err = errno;
    struct stat st {};
    if (err == ENOTDIR && ::fstatat(dirfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
        return refuse(why, ENOTDIR, fsText("@cIsLink"));
    return refuse(why, err);
}

// Makes the folder `name` in dirfd with the bits its parent gives.
bool makeFolder(int dirfd, const std::string& name, std::string* why)
{
    struct stat parent {};
    if (::fstat(dirfd, &parent) != 0) {
        refuse(why, errno);
        return false;
    }
    const mode_t mode = static_cast<mode_t>(madeFolderMode(parent));
    if (::mkdirat(dirfd, name.c_str(), mode) != 0) {
        if (errno == EEXIST)
            return true;  // made meanwhile by another; stepped into as any folder
        refuse(why, errno);
        return false;
    }
    const OpenFd made(
        retrying([&] { return ::openat(dirfd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC); }));
    if (made)
        static_cast<void>(giveMadeRule(made.get(), parent, mode, MadeFor::Readers));
    return true;
}

// The folder the steps [0, count) lead to from dirfd: a new descriptor, or dirfd's duplicate for
// none.
int walk(int dirfd, const std::vector<std::string>& steps, size_t count, std::string* why, bool create = false)
{
    OpenFd current(retrying([&] { return ::fcntl(dirfd, F_DUPFD_CLOEXEC, 0); }));
    if (!current)
        return refuse(why, errno);
    for (size_t i = 0; i < count; ++i) {
        int next = stepInto(current.get(), steps[i], why);
        if (next < 0 && errno == ENOENT && create) {
            if (!makeFolder(current.get(), steps[i], why))
                return -1;
            next = stepInto(current.get(), steps[i], why);
        }
        if (next < 0)
            return -1;
        current.reset(next);
    }
    return current.release();
}

// Opens `name` of the folder dirfd as a regular file (see openFile).
int openIn(int dirfd, const std::string& name, OpenFor how, std::string* why, MadeFileOptions options)
{
    int flags = openFlagsFor(how) | (options.sync ? O_SYNC : 0);
    const bool writes = (flags & O_ACCMODE) != O_RDONLY;
    const bool truncate = (flags & O_TRUNC) != 0;
    const bool mayCreate = (flags & O_CREAT) != 0;
    flags &= ~(O_TRUNC | O_CREAT | O_EXCL);
    for (int attempt = 0; attempt < 8; ++attempt) {
        // Looked at first: merely opening some devices does something.
        struct stat named {};
        bool create = false;
        if (::fstatat(dirfd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0) {
            if (S_ISDIR(named.st_mode) && writes)
                return refuse(why, EISDIR);
            if (!S_ISREG(named.st_mode))
                return refuse(why,
                              S_ISDIR(named.st_mode)       ? EISDIR
                                  : S_ISLNK(named.st_mode) ? ELOOP
                                                           : EINVAL,
                              notRegularFileText(named.st_mode));
            if (how == OpenFor::CreateNew)
                return refuse(why, EEXIST);
        } else if (errno == ENOENT && mayCreate) {
            create = true;
        } else {
            return refuse(why, errno);
        }
        struct stat folder {};
        if (::fstat(dirfd, &folder) != 0)
            return refuse(why, errno);
        const unsigned mode = create ? madeFileMode(folder, options.who) : 0600u;
        const int fd = retrying([&] {
            return ::openat(dirfd, name.c_str(),
                            flags | (create ? O_CREAT | O_EXCL : 0) | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
                            static_cast<mode_t>(mode));
        });
        if (fd < 0) {
            // Made or removed by another between the look and the open: looked at again.
            if ((create && errno == EEXIST && how != OpenFor::CreateNew) || (!create && errno == ENOENT && mayCreate))
                continue;
            if (errno == ELOOP)
                return refuse(why, ELOOP, fsText("@cIsLink"));
            return refuse(why, errno);
        }
        OpenFd file(fd);
        struct stat opened {};
        if (::fstat(fd, &opened) != 0)
            return refuse(why, errno);
        if (!S_ISREG(opened.st_mode))
            return refuse(why, EINVAL, notRegularFileText(opened.st_mode));
        // The bits and the group the folder gives, whatever the umask took away.
        if (create && !giveMadeRule(fd, folder, mode, options.who))
            return refuse(why, errno);
        // Written only where it is the programs' own: never through a second name of another file,
        // nor into a stranger's.
        if (!create && writes)
            if (const std::string what = notOwnFileText(opened, folder); !what.empty())
                return refuse(why, kNotOwnFile, what);
        if (truncate && opened.st_size != 0 && ::ftruncate(fd, 0) != 0)
            return refuse(why, errno);
        const int status = ::fcntl(fd, F_GETFL);
        if (status >= 0)
            static_cast<void>(::fcntl(fd, F_SETFL, status & ~O_NONBLOCK));
        return file.release();
    }
    return refuse(why, EAGAIN);
}

// The parent folder of the last step and that step's name.
struct Located {
    OpenFd parent;
    std::string name;
};

bool locate(int dirfd, std::string_view relative, Located& out, std::string* why)
{
    const std::optional<std::vector<std::string>> steps = pathSteps(relative);
    if (!steps || steps->empty()) {
        refuse(why, EINVAL, fsText("@cNoFileName"));
        return false;
    }
    out.parent.reset(walk(dirfd, *steps, steps->size() - 1, why));
    if (!out.parent)
        return false;
    out.name = steps->back();
    return true;
}

// A directory stream on the folder dirfd (held as a path); nullptr when it cannot be read.
DIR* readFolder(int dirfd)
{
    const int fd = retrying([&] { return ::openat(dirfd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
    if (fd < 0)
        return nullptr;
    DIR* dir = ::fdopendir(fd);
    if (!dir)
        ::close(fd);
    return dir;
}

bool copyAll(int in, int out)
{
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n == 0;
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out, buffer + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                return false;
            done += w;
        }
    }
}

void syncFolderFd(int dirfd)
{
    const OpenFd fd(retrying([&] { return ::openat(dirfd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); }));
    if (fd)
        static_cast<void>(::fsync(fd.get()));
}

// rename(2) that may refuse to replace.
int renameIn(int fromDir, const std::string& from, int toDir, const std::string& to, bool replace)
{
    if (replace)
        return ::renameat(fromDir, from.c_str(), toDir, to.c_str());
    if (::renameat2(fromDir, from.c_str(), toDir, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return -1;
    // A file system without the flag: looked at first.
    struct stat st {};
    if (::fstatat(toDir, to.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
        return -1;
    }
    return ::renameat(fromDir, from.c_str(), toDir, to.c_str());
}

}  // namespace

std::optional<std::vector<std::string>> pathSteps(std::string_view relative)
{
    std::vector<std::string> steps;
    if (relative.empty())
        return steps;
    if (relative.front() == '/')
        return std::nullopt;
    while (!relative.empty()) {
        const size_t slash = relative.find('/');
        const std::string_view step = relative.substr(0, slash);
        if (step.empty() || step == "." || step == ".." || step.find('\0') != std::string_view::npos)
            return std::nullopt;
        steps.emplace_back(step);
        if (slash == std::string_view::npos)
            break;
        relative.remove_prefix(slash + 1);
        if (relative.empty())
            break;  // a trailing "/"
    }
    return steps;
}

FolderHandle::~FolderHandle()
{
    if (fd_ >= 0)
        ::close(fd_);
}

FolderHandle::FolderHandle(FolderHandle&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_))
{
}

FolderHandle& FolderHandle::operator=(FolderHandle&& other) noexcept
{
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        path_ = std::move(other.path_);
    }
    return *this;
}

FolderHandle FolderHandle::open(const std::string& path, std::string* why)
{
    const std::string folder = paths::withTrailingSlash(path.empty() ? std::string(".") : path);
    const int fd = retrying([&] { return ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC); });
    if (fd < 0) {
        refuse(why, errno);
        if (why)
            *why = folder + ": " + *why;
        return {};
    }
    return FolderHandle(fd, folder);
}

FolderHandle FolderHandle::sub(std::string_view relative, std::string* why, bool create) const
{
    const std::optional<std::vector<std::string>> steps = pathSteps(relative);
    std::string reason;
    if (!steps) {
        if (why)
            *why = path_ + std::string(relative) + ": " + std::strerror(EINVAL);
        errno = EINVAL;
        return {};
    }
    const int fd = fd_ < 0 ? refuse(&reason, EBADF) : walk(fd_, *steps, steps->size(), &reason, create);
    if (fd < 0) {
        const int err = errno;
        if (why)
            *why = path_ + std::string(relative) + ": " + reason;
        errno = err;
        return {};
    }
    std::string path = path_;
    for (const std::string& step : *steps)
        path += step + "/";
    return FolderHandle(fd, std::move(path));
}

FolderHandle FolderHandle::duplicate() const { return sub(""); }

bool FolderHandle::sameFolder(const FolderHandle& other) const
{
    struct stat mine {
    }, theirs{};
    return isOpen() && other.isOpen() && ::fstat(fd_, &mine) == 0 && ::fstat(other.fd_, &theirs) == 0
        && mine.st_dev == theirs.st_dev && mine.st_ino == theirs.st_ino;
}

int FolderHandle::openFile(std::string_view relative, OpenFor how, std::string* why, MadeFileOptions options) const
{
    Located at;
    if (!locate(fd_, relative, at, why))
        return -1;
    return openIn(at.parent.get(), at.name, how, why, options);
}

std::optional<std::string> FolderHandle::find(std::string_view name) const
{
    if (fd_ < 0 || name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos)
        return std::nullopt;
    const std::string exact(name);
    struct stat st {};
    if (::fstatat(fd_, exact.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        return exact;
    DIR* dir = readFolder(fd_);
    if (!dir)
        return std::nullopt;
    std::optional<std::string> found;
    while (const dirent* e = ::readdir(dir)) {
        const std::string_view entry(e->d_name);
        if (equalsNoCase(entry, name) && (!found || entry < *found))
            found = std::string(entry);
    }
    ::closedir(dir);
    return found;
}

bool FolderHandle::look(std::string_view relative, struct stat& st) const
{
    Located at;
    if (!locate(fd_, relative, at, nullptr))
        return false;
    return ::fstatat(at.parent.get(), at.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

bool FolderHandle::hasFile(std::string_view relative) const
{
    struct stat st {};
    return look(relative, st) && S_ISREG(st.st_mode);
}

std::vector<std::string> FolderHandle::listFiles(std::string_view wildcard) const
{
    std::vector<std::string> names;
    DIR* dir = fd_ < 0 ? nullptr : readFolder(fd_);
    if (!dir)
        return names;
    while (const dirent* e = ::readdir(dir)) {
        const std::string_view entry(e->d_name);
        if (entry == "." || entry == ".." || !paths::wildcardMatch(wildcard, entry))
            continue;
        struct stat st {};
        if (e->d_type == DT_REG
            || (e->d_type == DT_UNKNOWN && ::fstatat(fd_, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0
                && S_ISREG(st.st_mode)))
            names.emplace_back(entry);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) { return lessNoCase(a, b); });
    return names;
}

FsResult FolderHandle::remove(std::string_view relative) const
{
    std::string why;
    Located at;
    if (!locate(fd_, relative, at, &why) || ::unlinkat(at.parent.get(), at.name.c_str(), 0) != 0) {
        if (why.empty())
            why = std::strerror(errno);
        return FsResult::failure(fsText("@cDelete", {"\"" + pathOf(relative) + "\""}) + ": " + why);
    }
    return FsResult::success();
}

FsResult FolderHandle::rename(std::string_view from, const FolderHandle& to, std::string_view toName,
                              bool replace) const
{
    const auto fail = [&](const std::string& why) {
        return FsResult::failure(fsText("@cMove", {"\"" + pathOf(from) + "\"", "\"" + to.pathOf(toName) + "\""}) + ": "
                                 + why);
    };
    std::string why;
    Located source, target;
    if (!locate(fd_, from, source, &why) || !locate(to.fd_, toName, target, &why))
        return fail(why);
    struct stat existing {};
    if (::fstatat(target.parent.get(), target.name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0
        && S_ISDIR(existing.st_mode))
        return fail(fsText("@cIsFolder"));
    if (renameIn(source.parent.get(), source.name, target.parent.get(), target.name, replace) == 0)
        return FsResult::success();
    if (errno != EXDEV)
        return fail(std::strerror(errno));

    // Another file system: the copy is whole and on the disk before it takes the name.
    const OpenFd in(openIn(source.parent.get(), source.name, OpenFor::Read, &why, {}));
    if (!in)
        return fail(why);
    // One name per target: a copy cut short by a crash is replaced by the next attempt.
    const std::string temp = "." + target.name + ".part";
    static_cast<void>(::unlinkat(target.parent.get(), temp.c_str(), 0));
    const OpenFd out(openIn(target.parent.get(), temp, OpenFor::CreateNew, &why, {}));
    if (!out)
        return fail(why);
    if (!copyAll(in.get(), out.get()) || ::fsync(out.get()) != 0
        || renameIn(target.parent.get(), temp, target.parent.get(), target.name, replace) != 0) {
        const int err = errno;
        static_cast<void>(::unlinkat(target.parent.get(), temp.c_str(), 0));
        return fail(std::strerror(err));
    }
    syncFolderFd(target.parent.get());
    if (::unlinkat(source.parent.get(), source.name.c_str(), 0) != 0)
        return fail(std::string("the copy is in place, but the source stays: ") + std::strerror(errno));
    return FsResult::success();
}

FsResult FolderHandle::replaceFile(std::string_view relative, std::string_view bytes, MadeFileOptions options) const
{
    const auto fail = [&](const std::string& why) {
        return FsResult::failure(fsText("@cWrite", {"\"" + pathOf(relative) + "\""}) + ": " + why);
    };
    std::string why;
    Located at;
    if (!locate(fd_, relative, at, &why))
        return fail(why);
    struct stat existing {};
    if (::fstatat(at.parent.get(), at.name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(existing.st_mode))
        return fail(fsText("@cIsFolder"));
    static std::atomic<unsigned> counter{0};
    std::string temp;
    OpenFd out;
    for (int attempt = 0; attempt < 100 && !out; ++attempt) {
        temp = "." + at.name + "." + std::to_string(::getpid()) + "." + std::to_string(++counter) + ".tmp";
        out.reset(openIn(at.parent.get(), temp, OpenFor::CreateNew, &why, options));
        if (!out && errno != EEXIST)
            return fail(why);
    }
    if (!out)
        return fail(why);
    bool written = true;
    for (std::string_view rest = bytes; written && !rest.empty();) {
        const ssize_t n = ::write(out.get(), rest.data(), rest.size());
        if (n < 0 && errno == EINTR)
            continue;
        written = n > 0;
        if (written)
            rest.remove_prefix(static_cast<size_t>(n));
    }
    if (!written || ::fsync(out.get()) != 0 || ::close(out.release()) != 0
        || ::renameat(at.parent.get(), temp.c_str(), at.parent.get(), at.name.c_str()) != 0) {
        const int err = errno;
        static_cast<void>(::unlinkat(at.parent.get(), temp.c_str(), 0));
        return fail(std::strerror(err));
    }
    syncFolderFd(at.parent.get());
    return FsResult::success();
}

void FolderHandle::sync() const
{
    if (fd_ >= 0)
        syncFolderFd(fd_);
}

}  // namespace klv
