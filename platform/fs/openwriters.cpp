/*
 * Finds out whether any process it may inspect holds a given open file for writing. It walks
 * /proc/<pid>/fd of each process, matching entries to the file by device and inode. For each match
 * it reads that descriptor's access mode from fdinfo. The walk ends at the first writer found,
 * which is named by its pid and its comm text.
 */
#include "platform/fs/openwriters.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace klv {

namespace {

// Only names made of digits pass: process ids in /proc and descriptor numbers in fd/. The empty
// name fails.
bool isNumber(const char* name)
{
    if (!*name)
        return false;
    for (const char* c = name; *c; ++c)
        if (*c < '0' || *c > '9')
            return false;
    return true;
}

// The access mode of descriptor `fd` of process `pid` from its fdinfo ("flags:" in octal).
bool openForWriting(const std::string& pid, const char* fd)
{
    const std::string path = "/proc/" + pid + "/fdinfo/" + fd;
    const int info = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (info < 0)
        return false;
    char text[512];
    const ssize_t n = ::read(info, text, sizeof text - 1);
    ::close(info);
    if (n <= 0)
        return false;
    text[n] = '\0';
    const char* flags = std::strstr(text, "flags:");
    if (!flags)
        return false;
    // "flags:" is six characters long. strtol skips the whitespace after it and reads octal:
    // "0100002" has low bits 2 (O_RDWR), so true; "0100000" has O_RDONLY, so false.
    const long value = std::strtol(flags + 6, nullptr, 8);
    return (value & O_ACCMODE) != O_RDONLY;
}

// "pid (name)", the name as /proc gives it.
std::string processText(const std::string& pid)
{
    std::string name;
    const int comm = ::open(("/proc/" + pid + "/comm").c_str(), O_RDONLY | O_CLOEXEC);
    if (comm >= 0) {
        char text[64];
        // The name is read whole in one read, and the trailing newline /proc puts after it is cut
        // off below.
        const ssize_t n = ::read(comm, text, sizeof text);
        ::close(comm);
        if (n > 0)
            name.assign(text, static_cast<size_t>(n));
        while (!name.empty() && name.back() == '\n')
            name.pop_back();
    }
    // An unreadable or empty comm gives the bare pid, e.g. "1234"; otherwise "1234 (name)".
    return name.empty() ? pid : pid + " (" + name + ")";
}

}  // namespace

bool heldOpenForWriting(int fd, std::string* holder)
{
    struct stat file {};
    if (::fstat(fd, &file) != 0)
        return false;
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return false;
    bool held = false;
    // The loop ends at the end of /proc or as soon as a writer is found.
    while (!held) {
        const dirent* p = ::readdir(proc);
        if (!p)
            break;
        if (!isNumber(p->d_name))
            continue;
        const std::string pid = p->d_name;
        // Another user's descriptors cannot be listed: that process is not seen.
        DIR* fds = ::opendir(("/proc/" + pid + "/fd").c_str());
        if (!fds)
            continue;
        while (const dirent* f = ::readdir(fds)) {
            struct stat st {};
            // fstatat with flags 0 follows the fd entry to the open file itself, so its device and
            // inode compare with fstat of fd. Entries closed since readdir fail here and are
            // skipped.
            if (!isNumber(f->d_name) || ::fstatat(::dirfd(fds), f->d_name, &st, 0) != 0)
                continue;
            if (st.st_dev == file.st_dev && st.st_ino == file.st_ino && openForWriting(pid, f->d_name)) {
                held = true;
                if (holder)
                    *holder = processText(pid);
                break;
            }
        }
        ::closedir(fds);
    }
    ::closedir(proc);
    return held;
}

}  // namespace klv
