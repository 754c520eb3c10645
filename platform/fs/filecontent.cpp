#include "platform/fs/filecontent.h"

#include "platform/fs/atomicfile.h"
#include "platform/fs/fswords.h"
#include "platform/fs/regularfile.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace klv {

namespace {

std::string quoted(std::string_view path) { return "\"" + std::string(path) + "\""; }

}  // namespace

namespace {

// Reads up to most bytes of the file at path; with wholeOrNothing a file larger than that is
// refused instead.
FileRead readRegular(std::string_view path, size_t most, bool wholeOrNothing, bool own = false)
{
    FileRead out;
    RegularFile file = RegularFile::open(path, OpenFor::Read, {.own = own});
    out.exists = file.exists();
    if (!file.isOpen()) {
        if (!file.error().empty())
            out.result = FsResult::failure(file.error());
        return out;
    }
    const auto tooBig = [&] {
        out.bytes.clear();
        out.result =
            FsResult::failure(fsText("@cRead", {quoted(path)}) + ": " + fsText("@cTooBig", {std::to_string(most)}));
        return out;
    };
    if (wholeOrNothing && file.size() > most)
        return tooBig();
    out.bytes.reserve(static_cast<size_t>(std::min<uint64_t>(file.size(), most)));
    // One byte beyond the bound tells a file that grew past it since it was opened.
    const size_t want = wholeOrNothing ? most + 1 : most;
    char buffer[65536];
    while (out.bytes.size() < want) {
        const long n = file.read(buffer, std::min(sizeof buffer, want - out.bytes.size()));
        if (n < 0) {
            out.result = FsResult::failure(fsText("@cRead", {quoted(path)}) + ": " + std::strerror(errno));
            out.bytes.clear();
            return out;
        }
        if (n == 0)
            return out;
        out.bytes.append(buffer, static_cast<size_t>(n));
    }
    return out.bytes.size() > most ? tooBig() : out;
}

}  // namespace

FileRead readFileBytes(std::string_view path, size_t limit) { return readRegular(path, limit, true); }

FileRead readFileHead(std::string_view path, size_t most, bool own) { return readRegular(path, most, false, own); }

FileRead readOwnFile(std::string_view path, size_t limit) { return readRegular(path, limit, true, true); }

std::optional<std::string> setAsideIfNotOwn(const std::string& path)
{
    struct stat named {};
    if (::lstat(path.c_str(), &named) != 0 || S_ISDIR(named.st_mode))
        return std::nullopt;
    std::string what;
    if (!S_ISREG(named.st_mode)) {
        what = notRegularFileText(named.st_mode);
    } else {
        struct stat folder {};
        what = ::stat(folderOfPath(path).c_str(), &folder) == 0 ? notOwnFileText(named, folder)
            : named.st_nlink > 1                                ? fsText("@cHardLink", {std::to_string(named.st_nlink)})
                                                                : std::string();
        if (what.empty())
            return std::nullopt;
    }
    // The entry itself moves: a link stays a link to what it named, a second name of a file
    // leaves that file as it was.
    const std::string aside = path + ".aside";
    if (::rename(path.c_str(), aside.c_str()) != 0) {
        const int err = errno;
        // Another program set it aside first: nothing stands at the name now.
        if (err == ENOENT)
            return std::nullopt;
        // An older one in the way that cannot be replaced (a folder): the name goes.
        if (::unlink(path.c_str()) != 0)
            throw FileError(fsText("@cRename", {"\"" + path + "\"", "\"" + aside + "\""}) + ": " + std::strerror(err));
        return fsText("@cSetAside", {path, what, "-"});
    }
    return fsText("@cSetAside", {path, what, aside});
}

FsResult writeFileAtomic(std::string_view path, std::string_view bytes, MadeFor who, FileSync sync)
{
    AtomicFile file(path, who);
    if (!file.isOpen())
        return FsResult::failure(file.error());
    file.write(bytes);
    return file.commit(sync);
}

namespace {

// Writes all of `size` bytes, resuming after interrupted or partial writes.
bool writeAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Copies the open file `in` into `out` to its end.
bool copyContent(int in, int out)
{
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            return true;
        if (!writeAll(out, buffer, static_cast<size_t>(n)))
            return false;
    }
}

}  // namespace

void syncFolder(std::string_view folder)
{
    const std::string path = folder.empty() ? std::string(".") : std::string(folder);
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    static_cast<void>(::fsync(fd));
    ::close(fd);
}

namespace {

// The file at source, about to take the place of a file of mode `before` in folder, loses the read
// bits of those who may only read the folder where that file kept them out: a list saved over
// another opens it no wider than it was.
void narrowToWhatItReplaces(const std::string& source, const std::string& folder, unsigned before)
{
    struct stat in {};
    if (::stat(folder.c_str(), &in) != 0)
        return;
    const unsigned readersOnly = madeFileMode(in, MadeFor::Readers) & ~madeFileMode(in, MadeFor::Writers);
    const int fd = ::open(source.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & readersOnly & ~before) != 0)
        static_cast<void>(::fchmod(fd, st.st_mode & 07777 & ~(readersOnly & ~before)));
    ::close(fd);
}

}  // namespace

FsResult moveFileReplacing(std::string_view from, std::string_view to)
{
    const std::string source(from), target(to);
    auto fail = [&](const std::string& why) {
        return FsResult::failure(fsText("@cMove", {quoted(from), quoted(to)}) + ": " + why);
    };
    struct stat st;
    const bool replaces = ::lstat(target.c_str(), &st) == 0;
    if (replaces && S_ISDIR(st.st_mode))
        return fail(fsText("@cIsFolder"));
    if (replaces && S_ISREG(st.st_mode))
        narrowToWhatItReplaces(source, folderOfPath(target), st.st_mode);
    if (::rename(source.c_str(), target.c_str()) == 0)
        return FsResult::success();
    if (errno != EXDEV)
        return fail(std::strerror(errno));

    // Another file system: the copy is whole and on the disk before it takes the target's name.
    std::string why;
    const int in = openRegularFile(source, O_RDONLY, MadeFor::Readers, &why);
    if (in < 0)
        return fail(why);
    if (::fstat(in, &st) != 0) {
        const int err = errno;
        ::close(in);
        return fail(std::strerror(err));
    }
    const fs::path targetPath(target);
    const std::string folder = targetPath.has_parent_path() ? targetPath.parent_path().string() : ".";
    // One name per target: a copy cut short by a crash is replaced by the next attempt.
    const std::string temp = folder + "/." + targetPath.filename().string() + ".part";
    ::unlink(temp.c_str());
    const int out = openFile(temp, OpenFor::CreateNew, &why);
    if (out < 0) {
        ::close(in);
        return fail(why);
    }
    // The copy is made in the target's folder and takes its rule, kept from those who may only
    // read where the source kept them out.
    if (struct stat into{}; ::stat(folder.c_str(), &into) == 0)
        static_cast<void>(
            giveMadeRule(out, into, remadeFileMode(into, MadeFor::Readers, st.st_mode), MadeFor::Readers));
    bool copied = copyContent(in, out) && ::fsync(out) == 0;
    int err = copied ? 0 : errno;
    ::close(in);
    if (::close(out) != 0 && copied) {
        copied = false;
        err = errno;
    }
    if (!copied || ::rename(temp.c_str(), target.c_str()) != 0) {
        if (copied)
            err = errno;
        ::unlink(temp.c_str());
        return fail(std::strerror(err));
    }
    syncFolder(folder);
    if (::unlink(source.c_str()) != 0)
        return fail(std::string("the copy is in place, but the source stays: ") + std::strerror(errno));
    return FsResult::success();
}

std::string FolderLock::lockFilePath(std::string_view folder)
{
    std::string dir = folder.empty() ? std::string(".") : std::string(folder);
    if (!dir.ends_with('/'))
        dir += '/';
    return dir + "klvfolder.lck";
}

FolderLock::FolderLock(std::string_view folder, std::chrono::milliseconds bound)
{
    const std::string path = lockFilePath(folder);
    // A folder this program may not write gets no lock file: what it would write there fails
    // with its own reason. Anything else in the lock file's place is refused as what it is.
    const std::string dir = path.substr(0, path.size() - std::string_view("klvfolder.lck").size());
    if (::access(dir.c_str(), W_OK) != 0)
        return;
    lock_.emplace(FileLock::take(path, bound));
}

FolderLock::~FolderLock() = default;

}  // namespace klv
