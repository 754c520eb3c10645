#pragma once
// Whole-file reads and atomic whole-file writes. A write goes to a temporary file in the same
// folder and is renamed over the target, so a reader sees the old file or the new one, never a
// half-written one, and a full disk leaves the old file intact.

#include "platform/fs/filelock.h"
#include "platform/fs/filemodes.h"
#include "platform/fs/fsresult.h"

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace klv {

struct FileRead {
    bool exists = false;  // false when there is no such file (not an error)
    std::string bytes;
    FsResult result;  // a failure other than a missing file (no rights, a folder, too big ...)
};

// The most a whole-file read takes unless its caller names less: beyond it a file is read as a
// stream (regularfile.h).
inline constexpr size_t kReadLimit = size_t{256} << 20;
// A program's own small file (a note, a state, a lock's holder).
inline constexpr size_t kNoteLimit = 4096;

// Reads the whole of a regular file (regularfile.h: a pipe, a device or a link to one is refused
// as one, never waited for); a file larger than limit is refused without being read.
FileRead readFileBytes(std::string_view path, size_t limit = kReadLimit);
// The first bytes of a file of any size, up to most, opened as readFileBytes opens it (as
// readOwnFile does, for own).
FileRead readFileHead(std::string_view path, size_t most, bool own = false);
// A program's own file (an INI, a state, a record) read whole: never through a link, nor a file
// with a second name or a stranger's (fileopener.h), which is refused with what it is.
FileRead readOwnFile(std::string_view path, size_t limit = kReadLimit);

// A name where a program keeps a file of its own that holds something else (a link, a pipe, a
// device, a socket, a file with a second name or a stranger's; not a folder, which may hold
// anything) is moved aside ("<name>.aside", replacing an older one), so that the program makes
// the file anew without reading or writing through what was there. The words of what it did,
// naming the file (to be said by the caller); nullopt when the name holds the programs' own file
// or nothing. Throws FileError when the name cannot be moved aside.
std::optional<std::string> setAsideIfNotOwn(const std::string& path);

enum class FileSync {
    Durable,   // the bytes reach the disk before the file is replaced
    Deferred,  // the system writes them when it will: for the many small files of a bulk run,
               // where a flush per file would cost more than the run itself
};

// Replaces path's content by bytes: a link at path is replaced by the file, what it named stays.
// The file takes its permission bits from its folder, for `who` (filemodes.h).
FsResult writeFileAtomic(std::string_view path, std::string_view bytes, MadeFor who = MadeFor::Readers,
                         FileSync sync = FileSync::Durable);

// Moves the file `from` to `to`, replacing a file there only once the whole of it has arrived:
// on one file system by a rename; across file systems by a copy into a temporary file beside the
// target, flushed to the disk and renamed over it, after which the source is removed. A failed
// move leaves the target as it was (a full disk never costs the old copy) and the source in
// place; the error names the system's reason ("No space left on device").
FsResult moveFileReplacing(std::string_view from, std::string_view to);

// Makes the names made, renamed or removed in folder last across a crash of the system. Best
// effort: some file systems cannot flush a folder.
void syncFolder(std::string_view folder);

// Holds the lock of a folder's work while alive, so that read-modify-write cycles of two
// programs on files of that folder do not interleave. The lock is that of a lock file in the
// folder ("klvfolder.lck", filelock.h), never of the folder itself, which anybody who may read it
// can open and lock; a lock held by another past the bound is thrown as LockHeld, naming the
// file. A folder that cannot be opened or written is not locked (writing into it fails later with
// a real reason).
class FolderLock {
public:
    explicit FolderLock(std::string_view folder, std::chrono::milliseconds bound = std::chrono::seconds(3));
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // The lock file of a folder.
    static std::string lockFilePath(std::string_view folder);

private:
    std::optional<FileLock> lock_;
};

}  // namespace klv
