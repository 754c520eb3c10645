#pragma once
// A folder held by its descriptor, and the files beneath it opened relative to it. Whoever may
// rename a folder (write its parent) can swap it for a link at any moment: a path resolved again
// at each open, or checked after the open, may lead anywhere by then. So a site's folders are
// opened once, and every file beneath them is opened through the held folder with no link
// followed at any step of its path; what was opened is what the program works on, and nothing
// resolves its path again.
//
// The files are opened as the one opener opens a name (fileopener.h): a regular file only, a pipe
// or a device refused without waiting (and looked at before it is opened), never the program's
// terminal. A file made here takes its permission bits from the folder it is made in
// (filemodes.h), whatever the umask.

#include "platform/fs/filemodes.h"
#include "platform/fs/fileopener.h"
#include "platform/fs/fsresult.h"

#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

namespace klv {

struct MadeFileOptions {
    MadeFor who = MadeFor::Readers;  // who may open a file made
    bool sync = false;               // every write reaches the disk before it returns
};

class FolderHandle {
public:
    FolderHandle() = default;
    ~FolderHandle();
    FolderHandle(FolderHandle&& other) noexcept;
    FolderHandle& operator=(FolderHandle&& other) noexcept;
    FolderHandle(const FolderHandle&) = delete;
    FolderHandle& operator=(const FolderHandle&) = delete;

    // The folder that path names now. The links of the path are followed: it is the route an
    // administrator set (a link among its folders is theirs). Not open, with why set, when there
    // is no such folder or it cannot be opened.
    static FolderHandle open(const std::string& path, std::string* why = nullptr);

    // The folder `relative` beneath this one: names with "/" between them, no link followed at
    // any step, no ".." and nothing absolute. create: missing folders are made (their bits from
    // the folder they are made in).
    FolderHandle sub(std::string_view relative, std::string* why = nullptr, bool create = false) const;
    // Another handle on the same folder.
    FolderHandle duplicate() const;

    bool isOpen() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    // Where the folder was when it was opened, ending in "/". For words and logs only: nothing is
    // opened by it again.
    const std::string& path() const { return path_; }
    std::string pathOf(std::string_view relative) const { return path_ + std::string(relative); }
    // The folder's own device and inode.
    bool sameFolder(const FolderHandle& other) const;

    // Opens the file `relative` beneath the folder for how, as openFile opens a name, with no link
    // followed at any step (a link is refused as what it is). -1 with errno and why set when it
    // cannot be (ENOENT: no such file).
    int openFile(std::string_view relative, OpenFor how, std::string* why = nullptr,
                 MadeFileOptions options = {}) const;

    // The name of the entry of this folder that equals name without regard to ASCII case (the
    // exact one when there is one, else the first in byte order); nullopt when there is none.
    std::optional<std::string> find(std::string_view name) const;
    // What is at `relative` (a link is not followed); false with errno set when nothing is.
    bool look(std::string_view relative, struct stat& st) const;
    // True when `relative` names a regular file (not through a link).
    bool hasFile(std::string_view relative) const;
    // Names of the regular files of this folder that match the wildcard (paths::wildcardMatch),
    // sorted without regard to case.
    std::vector<std::string> listFiles(std::string_view wildcard) const;

    // Removes the file `relative` (not a folder).
    FsResult remove(std::string_view relative) const;
    // Renames `from` of this folder to `toName` of `to`. replace false: an entry already at the
    // target is not replaced. Between two file systems the file is copied (whole and on the disk
    // before it takes the name, its bits from the target folder) and then removed.
    FsResult rename(std::string_view from, const FolderHandle& to, std::string_view toName, bool replace) const;
    // Writes `relative` whole, by a replace: the bytes go to a file made beside it, on the disk
    // before it takes the name (a link at the name is replaced itself, never followed).
    FsResult replaceFile(std::string_view relative, std::string_view bytes, MadeFileOptions options = {}) const;
    // The folder's entries reach the disk.
    void sync() const;

private:
    FolderHandle(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}

    int fd_ = -1;
    std::string path_;
};

// The parts of a path beneath a folder, split at "/"; nullopt when one is empty, "." or "..", or
// the path is absolute.
std::optional<std::vector<std::string>> pathSteps(std::string_view relative);

}  // namespace klv
