#include "platform/fs/filemodes.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace klv {

namespace {

// Read and write for each class that may write the folder; read alone for each that may only
// read it, where readers may have the file.
unsigned fileBits(mode_t folder, MadeFor who)
{
    unsigned bits = 0600u;
    if (folder & S_IWGRP)
        bits |= 0060u;
    else if ((folder & S_IRGRP) && who == MadeFor::Readers)
        bits |= 0040u;
    if (folder & S_IWOTH)
        bits |= 0006u;
    else if ((folder & S_IROTH) && who == MadeFor::Readers)
        bits |= 0004u;
    return bits;
}

unsigned withSearch(unsigned bits)
{
    return bits | ((bits & 0400u) ? 0100u : 0u) | ((bits & 0040u) ? 0010u : 0u) | ((bits & 0004u) ? 0001u : 0u);
}

}  // namespace

unsigned madeFileMode(const struct stat& folder, MadeFor who) { return fileBits(folder.st_mode, who); }

unsigned madeFileModeIn(const std::string& folder, MadeFor who)
{
    struct stat st {};
    if (::stat(folder.empty() ? "." : folder.c_str(), &st) != 0)
        return 0600u;
    return madeFileMode(st, who);
}

unsigned madeFileModeAt(int dirfd, MadeFor who)
{
    struct stat st {};
    if (::fstat(dirfd, &st) != 0)
        return 0600u;
    return madeFileMode(st, who);
}

unsigned madeFolderMode(const struct stat& parent, MadeFor who) { return withSearch(fileBits(parent.st_mode, who)); }

unsigned madeFolderModeIn(const std::string& parent, MadeFor who)
{
    struct stat st {};
    if (::stat(parent.empty() ? "." : parent.c_str(), &st) != 0)
        return 0700u;
    return madeFolderMode(st, who);
}

}  // namespace klv
