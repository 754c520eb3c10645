/*
 * Makes a file with no name in a folder, by O_TMPFILE where the file system has it and otherwise
 * by a named mkostemp file unlinked at once.
 */
#include "platform/fs/anonymoustempfile.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace klv {

int openAnonymousTempFile(const std::string& folder)
{
    std::string dir = folder;
    if (dir.empty()) {
        const char* tmp = std::getenv("TMPDIR");
        dir = tmp && *tmp ? tmp : "/tmp";
    }
    int fd;
    do
        fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    while (fd < 0 && errno == EINTR);
    // Only errors that mean O_TMPFILE isn't supported lead to the named fallback; any other is
    // returned as it is.
    if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL))
        return fd;
    // A file system without nameless files: a named one, unlinked at once.
    const std::string name = dir + (dir.ends_with('/') ? "" : "/") + "klvtemp-XXXXXX";
    std::vector<char> path(name.begin(), name.end());
    path.push_back('\0');
    fd = ::mkostemp(path.data(), O_CLOEXEC);
    if (fd >= 0)
        ::unlink(path.data());
    return fd;
}

}  // namespace klv
