#include "platform/fs/storefile.h"

#include "platform/fs/filecontent.h"
#include "platform/fs/fileopener.h"
#include "platform/fs/fswords.h"

#include <sqlite3.h>

#include <fcntl.h>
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
    for (const char* beside : {"-wal", "-shm"}) {
        const std::string other = path + beside;
        if (const std::string what = notRegularNameText(other); !what.empty())
            return other + ": " + what;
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
    const int rc = sqlite3_open_v2(path.c_str(), db, storeOpenFlags(create), nullptr);
    // A link laid under the name after the look.
    if (rc != SQLITE_OK && *db && sqlite3_extended_errcode(*db) == SQLITE_CANTOPEN_SYMLINK && why)
        *why = fsText("@cIsLink");
    return rc;
}

}  // namespace klv
