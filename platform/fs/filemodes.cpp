#include "platform/fs/filemodes.h"

#include "platform/fs/fswords.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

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

// The status of a folder by its path (the current one for an empty path) or descriptor; nullopt
// when it cannot be looked at.
std::optional<struct stat> statusOf(const std::string& folder)
{
    struct stat st {};
    return ::stat(folder.empty() ? "." : folder.c_str(), &st) == 0 ? std::optional<struct stat>(st) : std::nullopt;
}

std::optional<struct stat> statusAt(int dirfd)
{
    struct stat st {};
    return ::fstat(dirfd, &st) == 0 ? std::optional<struct stat>(st) : std::nullopt;
}

// A rule applied to a folder's status; none when it could not be looked at.
unsigned byStatus(const std::optional<struct stat>& st, unsigned (*rule)(const struct stat&, MadeFor), MadeFor who,
                  unsigned none)
{
    return st ? rule(*st, who) : none;
}

// POSIX ACLs as Linux keeps them: a 4-byte version, then entries of a 16-bit tag, 16-bit
// permissions and a 32-bit id, little-endian.
constexpr uint16_t kAclUser = 0x02, kAclGroupObj = 0x04, kAclGroup = 0x08;
constexpr uint16_t kAclWrite = 0x02;
constexpr size_t kAclHeader = 4, kAclEntry = 8;

// The users and groups an ACL of fd names (and the owning group) that it does not let write lose
// what it lets them: an ACL inherited from a folder would otherwise let its readers read, and lock,
// what is kept to its writers.
bool withoutReaders(int fd, const char* attribute)
{
    const ssize_t size = ::fgetxattr(fd, attribute, nullptr, 0);
    if (size <= 0)
        return size == 0 || errno == ENODATA || errno == ENOTSUP;
    std::vector<unsigned char> acl(static_cast<size_t>(size));
    if (::fgetxattr(fd, attribute, acl.data(), acl.size()) != size)
        return false;
    bool changed = false;
    for (size_t at = kAclHeader; at + kAclEntry <= acl.size(); at += kAclEntry) {
        const unsigned tag = acl[at] | (acl[at + 1] << 8);
        const unsigned perm = acl[at + 2] | (acl[at + 3] << 8);
        if ((tag == kAclUser || tag == kAclGroupObj || tag == kAclGroup) && perm != 0 && (perm & kAclWrite) == 0) {
            acl[at + 2] = acl[at + 3] = 0;
            changed = true;
        }
    }
    return !changed || ::fsetxattr(fd, attribute, acl.data(), acl.size(), 0) == 0;
}

}  // namespace

bool giveMadeRule(int fd, const struct stat& folder, unsigned mode, MadeFor who)
{
    // What a set-group-ID folder does; first, since a change of group may clear that bit.
    struct stat made {};
    if (::fstat(fd, &made) != 0)
        return false;
    if ((folder.st_mode & S_IWGRP) && made.st_gid != folder.st_gid)
        static_cast<void>(::fchown(fd, static_cast<uid_t>(-1), folder.st_gid));
    if (::fchmod(fd, static_cast<mode_t>(mode)) != 0)
        return false;
    if (who != MadeFor::Writers)
        return true;
    return withoutReaders(fd, "system.posix_acl_access")
        && (!S_ISDIR(made.st_mode) || withoutReaders(fd, "system.posix_acl_default"));
}

unsigned madeFileMode(const struct stat& folder, MadeFor who) { return fileBits(folder.st_mode, who); }

unsigned madeFileModeIn(const std::string& folder, MadeFor who)
{
    return byStatus(statusOf(folder), madeFileMode, who, 0600u);
}

unsigned madeFileModeAt(int dirfd, MadeFor who) { return byStatus(statusAt(dirfd), madeFileMode, who, 0600u); }

unsigned remadeFileMode(const struct stat& folder, MadeFor who, unsigned before)
{
    const unsigned rule = fileBits(folder.st_mode, who);
    const unsigned readersOnly = rule & ~fileBits(folder.st_mode, MadeFor::Writers);
    return rule & ~(readersOnly & ~before);
}

unsigned madeFolderMode(const struct stat& parent, MadeFor who)
{
    return withSearch(fileBits(parent.st_mode, who)) | (parent.st_mode & S_ISGID);
}

unsigned madeFolderModeIn(const std::string& parent, MadeFor who)
{
    return byStatus(statusOf(parent), madeFolderMode, who, 0700u);
}

unsigned madeFolderModeAt(int dirfd, MadeFor who) { return byStatus(statusAt(dirfd), madeFolderMode, who, 0700u); }

std::string folderOfPath(const std::string& path)
{
    size_t end = path.size();
    while (end > 1 && path[end - 1] == '/')
        --end;
    const size_t slash = path.rfind('/', end - 1);
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string notOwnFileText(const struct stat& file, const struct stat& folder)
{
    // snprintf, not std::to_string: the plug-ins link this file, and to_string's table of digits
    // is a symbol the loader keeps a library loaded for.
    char number[24];
    if (file.st_nlink > 1) {
        std::snprintf(number, sizeof number, "%lu", static_cast<unsigned long>(file.st_nlink));
        return fsText("@cHardLink", {number});
    }
    const bool shared = (folder.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    if (file.st_uid != ::geteuid() && file.st_uid != folder.st_uid && file.st_uid != 0 && !shared) {
        std::snprintf(number, sizeof number, "%lu", static_cast<unsigned long>(file.st_uid));
        return fsText("@cStrangersFile", {number});
    }
    return {};
}

}  // namespace klv
