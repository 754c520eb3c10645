#pragma once
// The one way the programs open a file by its name. Anyone who may write a site, data, collection
// or bill folder can lay a pipe (FIFO), a device or a link under a name the programs use: an open
// that waits for a writer holds the program for ever, a device may read without end or do
// something merely by being opened, and a link at a name the program writes would let that person
// write wherever the program may. So:
// - a name is looked at before it is opened, opened without waiting (O_NONBLOCK, cleared once
//   open) and without becoming the program's terminal, and what was opened is checked to be a
//   regular file; anything else is refused with what it is;
// - a name the program writes to is never followed: a link there is refused (a replace,
//   atomicfile.h, replaces the link itself and leaves what it pointed to alone); nor is a file
//   written through that is not the programs' own (filemodes.h): one with a second name (a hard
//   link), or another user's that they may change at will;
// - a name that is only read may be a link to a regular file, as the old programs allowed,
//   unless it is a program's own record (own): that is read as the programs' own file or not at
//   all;
// - a file the open makes takes its permission bits from its folder (filemodes.h), whatever the
//   umask.
// A lock on a file that others share (a log) is waited for within a bound (lockWithin).

#include "platform/fs/filemodes.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string>

namespace klv {

enum class OpenFor {
    Read,       // an existing file, read only
    Append,     // every write goes to its end; created when missing
    Update,     // read and written in place; created when missing
    Truncate,   // emptied, or created when missing; written from its start
    CreateNew,  // created; a name already there (of anything, a link too) is refused
};

struct OpenOptions {
    MadeFor made = MadeFor::Readers;  // who may open a file the open makes
    bool sync = false;                // every write reaches the disk before it returns (a file
                                      // another program polls)
    bool own = false;                 // read as a program's own record (above)
};

// errno of an open refused because the name holds a regular file that is not the programs' own
// (a second name, a stranger's): a program that must have the name back sets it aside.
inline constexpr int kNotOwnFile = EMLINK;

// open(2)'s flags for how.
int openFlagsFor(OpenFor how);

// Opens path for how. -1 with errno set when it cannot be (ENOENT: there is no such file), and
// why set to the reason in words: the system's where it gives one, else what the name leads to
// ("not a file but a pipe (FIFO)", "not a file but a symbolic link").
int openFile(const std::string& path, OpenFor how, std::string* why = nullptr, OpenOptions options = {});

// The same with open(2)'s flags, for the few callers that are handed them (the dBase library's
// access texts, a lock file). Flags that write or create are opened as openFile opens them, and
// so is a read with O_NOFOLLOW: as the programs' own file.
int openRegularFile(const std::string& path, int flags, MadeFor made = MadeFor::Readers, std::string* why = nullptr);

// A file without a name in folder, open for reading and writing, gone with its last descriptor
// (where the file system makes no such file: one of mode 600 whose name is removed at once);
// -1 with errno set.
int openUnnamedFile(const std::string& folder);

// A stream on a file without a name in the temporary folder ($TMPDIR, else /tmp), gone when it is
// closed; nullptr with errno set when none can be made.
std::FILE* openUnnamedStream();

// What a name that is not a regular file leads to, in words ("not a file but a pipe (FIFO)"); the
// mode is that of stat().
std::string notRegularFileText(unsigned mode);

// Empty when path names nothing or a regular file (the name itself, a link is not followed);
// otherwise what it is, in words. For files another library opens by name (the table store).
std::string notRegularNameText(const std::string& path);

enum class LockWait {
    Taken,        // the lock is held by the caller now
    Held,         // another holder kept it for the whole bound
    Unsupported,  // the file system has no locks; nothing to wait for
};

// The most a program waits for a log or a shared file that another holds locked: honest holders
// keep it for one line.
inline constexpr std::chrono::milliseconds kSharedFileLockBound{3000};

// Takes flock's lock on fd (exclusive or shared), waiting at most bound for its holder; a bound
// of zero tries once.
LockWait lockWithin(int fd, bool exclusive, std::chrono::milliseconds bound = kSharedFileLockBound);

}  // namespace klv
