#include "platform/fs/confinedfile.h"

#include "platform/fs/paths.h"

#include <unistd.h>

#include <climits>

namespace klv {

std::optional<std::string> openedFilePath(int fd)
{
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    std::string target(PATH_MAX, '\0');
    const ssize_t n = ::readlink(link.c_str(), target.data(), target.size());
    if (n <= 0 || static_cast<size_t>(n) >= target.size())
        return std::nullopt;
    target.resize(static_cast<size_t>(n));
    return target;
}

bool openedInside(int fd, const std::string& path, const std::vector<std::string>& folders, std::string* where)
{
    // What was opened, not what the name says now: a link changed after the open must not
    // decide.
    const std::string opened = openedFilePath(fd).value_or(path);
    for (const std::string& folder : folders)
        if (!folder.empty() && paths::isInside(folder, opened))
            return true;
    if (where)
        *where = opened;
    return false;
}

}  // namespace klv
