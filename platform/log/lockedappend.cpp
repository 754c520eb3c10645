#include "platform/log/lockedappend.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace klv {

namespace {

void setError(std::string* error, const std::string& path, int err)
{
    if (error)
        *error = path + ": " + std::strerror(err);
}

}  // namespace

bool appendLineLocked(const std::string& path, std::string_view line, std::string* error)
{
    int fd;
    do {
        fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        setError(error, path, errno);
        return false;
    }

    // A file system without locks (some network mounts) still gets the line: O_APPEND alone
    // keeps a single write whole there.
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX);
    } while (rc != 0 && errno == EINTR);
    const bool locked = rc == 0;

    std::string buffer;
    buffer.reserve(line.size() + 1);
    buffer.append(line);
    buffer.push_back('\n');

    bool ok = true;
    int writeErr = 0;
    const char* p = buffer.data();
    size_t left = buffer.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ok = false;
            writeErr = errno;
            break;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }

    if (locked)
        ::flock(fd, LOCK_UN);
    // Linux closes the descriptor even when close() is interrupted.
    if (::close(fd) != 0 && errno != EINTR && ok) {
        ok = false;
        writeErr = errno;
    }
    if (!ok)
        setError(error, path, writeErr);
    return ok;
}

}  // namespace klv
