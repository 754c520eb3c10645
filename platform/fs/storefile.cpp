#include "platform/fs/storefile.h"

#include "platform/fs/filecontent.h"
#include "platform/fs/filemodes.h"
#include "platform/fs/fileopener.h"
#include "platform/fs/fswords.h"
#include "platform/fs/storesidefiles.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>

namespace klv {

namespace {

// SQLite counts every allocation of every connection under one lock of the process, which
// connections of several threads (the web server's, the readers of a list folder) then take by
// turns. Nothing here reads those counts. It can be turned off only before SQLite starts: when
// something started it earlier, the counts stay, and only the speed differs.
bool withoutMemoryCounts() { return sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK; }

}  // namespace

std::string storeFileProblem(const std::string& path)
{
    if (std::string what = notRegularNameText(path); !what.empty())
        return what;
    for (const char* beside : {"-wal", "-shm", "-journal"}) {
        const std::string other = path + beside;
        if (const std::string what = notRegularNameText(other); !what.empty())
            return other + ": " + what;
        // SQLite writes and empties these in place: a second name of another file would have that
        // file written over.
        struct stat st {};
        if (::lstat(other.c_str(), &st) == 0 && st.st_nlink > 1)
            return other + ": " + fsText("@cHardLink", {std::to_string(st.st_nlink)});
    }
    return {};
}

namespace {

// The process that holds a lock on the bytes [start, start + length) of the file at path that keeps
// a writer out: its id (0 where the system does not say), nullopt where none does.
std::optional<pid_t> lockHolder(const std::string& path, off_t start, off_t length)
{
    const int fd = openRegularFile(path, O_RDONLY);
    if (fd < 0)
        return std::nullopt;
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = start;
    probe.l_len = length;
    const bool held = ::fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
    ::close(fd);
    if (!held)
        return std::nullopt;
    return probe.l_pid > 0 ? probe.l_pid : 0;
}

// "path: another program keeps it locked (klvbatch, 1234)", the holder where it is known.
std::string heldBy(const std::string& path, pid_t pid)
{
    std::string text = path + ": " + fsText("@cLockHeld");
    if (pid <= 0)
        return text;
    std::string name = readFileHead("/proc/" + std::to_string(pid) + "/comm", 64).bytes;
    while (!name.empty() && (name.back() == '\n' || name.back() == ' '))
        name.pop_back();
    return text + " (" + (name.empty() ? std::string() : name + ", ") + std::to_string(pid) + ")";
}

}  // namespace

std::string storeLockHeldText(const std::string& path)
{
    // SQLite's write lock of a WAL store is byte 120 of its index; a store file's own locks lie
    // at 1 GB (the pending, reserved and shared bytes).
    if (const std::optional<pid_t> pid = lockHolder(path + "-shm", 120, 1))
        return heldBy(path + "-shm", *pid);
    if (const std::optional<pid_t> pid = lockHolder(path, 0x40000000, 512))
        return heldBy(path, *pid);
    return {};
}

namespace {

// The folder at path opened step by step with no link followed at any step, as SQLite opens a
// store (SQLITE_OPEN_NOFOLLOW); -1 when a step is a link or cannot be opened.
int openFolderWithoutLinks(const std::string& folder)
{
    int fd = ::open(folder.starts_with('/') ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    size_t start = 0;
    while (fd >= 0 && start < folder.size()) {
        size_t end = folder.find('/', start);
        if (end == std::string::npos)
            end = folder.size();
        const std::string step = folder.substr(start, end - start);
        start = end + 1;
        if (step.empty() || step == ".")
            continue;
        const int next = ::openat(fd, step.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        ::close(fd);
        fd = next;
    }
    return fd;
}

// The first part of path, from its start, that is a symbolic link; empty when none is.
std::string firstLinkOf(const std::string& path)
{
    for (size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
        const std::string part = path.substr(0, end);
        struct stat st {};
        if (!part.empty() && ::lstat(part.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
            return part;
        if (end == std::string::npos)
            return {};
    }
}

}  // namespace

bool makeStoreFileIfMissing(const std::string& path, std::string* why)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 || errno != ENOENT)
        return true;
    // Made in its folder as opened without a link at any step: a link on the way is left to
    // SQLite, which refuses it by name.
    const int folder = openFolderWithoutLinks(folderOfPath(path));
    if (folder < 0)
        return true;
    const size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    struct stat in {};
    const bool folderSeen = ::fstat(folder, &in) == 0;
    const unsigned mode = folderSeen ? madeFileMode(in, MadeFor::Readers) : 0600u;
    const int made = ::openat(folder, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    const int err = errno;
    ::close(folder);
    if (made >= 0) {
        // The umask took bits the rule gives.
        static_cast<void>(folderSeen ? giveMadeRule(made, in, mode, MadeFor::Readers) : ::fchmod(made, mode) == 0);
        ::close(made);
        return true;
    }
    if (err == EEXIST)
        return true;
    if (why)
        *why = std::strerror(err);
    return false;
}

int storeOpenFlags(bool create)
{
    return SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW;
}

int openStoreFile(const std::string& path, sqlite3** db, std::string* why, bool create)
{
    *db = nullptr;
    if (std::string what = storeFileProblem(path); !what.empty()) {
        if (why)
            *why = std::move(what);
        return SQLITE_CANTOPEN;
    }
    [[maybe_unused]] static const bool uncounted = withoutMemoryCounts();
    static_cast<void>(storeSideFilesTakeItsGroup());
    if (create && !makeStoreFileIfMissing(path, why))
        return SQLITE_CANTOPEN;
    const int rc = sqlite3_open_v2(path.c_str(), db, storeOpenFlags(create), nullptr);
    // A link on the store's path, or one laid under its name after the look.
    if (rc != SQLITE_OK && *db && sqlite3_extended_errcode(*db) == SQLITE_CANTOPEN_SYMLINK && why) {
        const std::string link = firstLinkOf(path);
        *why = link.empty() || link == path ? fsText("@cIsLink") : fsText("@cLinkOnWay", {link});
    }
    return rc;
}

}  // namespace klv
