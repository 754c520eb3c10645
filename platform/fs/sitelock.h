#pragma once
// The locks of a site folder, one file each in the folder, held with FileLock (released when the
// holding process ends, however it ends):
// - Import ("klvimport.lck"): one program at a time reads, prices and files the site's calls
//   (the pricing library's TextImp and Calcit);
// - Repricing ("klvrecalc.lck"): held by a re-pricing from its first step to its last, and by a
//   restore of the backups a re-pricing left. Backups that nobody's lock guards are those of a
//   re-pricing whose program died.
// The holder writes a note into the file (process and moment), so that each holding can be told
// apart from another one by those who find the lock held.

#include "platform/fs/filelock.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace klv {

enum class SiteLockKind { Import, Repricing };

struct SiteLockState {
    bool held = false;  // another holding has the lock now
    // The note of the holding that has the lock, or had it last, as this system writes it
    // ("pid 4711 since 2024-03-01 10:00:00 #1"); empty when the file holds none. Text of another
    // kind in the file is never taken over.
    std::string note;
    // What is wrong with a lock file that cannot be one, with its path; held and note say nothing
    // then.
    std::string problem;
};

class SiteLock {
public:
    // Waits up to `wait` for the lock, calling whileWaiting between attempts (the host's window
    // stays alive). nullopt while another program holds it; a lock file that cannot be opened is
    // thrown as FileError.
    static std::optional<SiteLock> acquire(const std::string& siteFolder, SiteLockKind kind,
                                           std::chrono::milliseconds wait = {},
                                           const std::function<void()>& whileWaiting = {});
    // Whether another holding has the lock now, and its note; a lock file that cannot serve as one
    // (a link, a pipe ...) is told as a problem, never waited for or followed.
    static SiteLockState state(const std::string& siteFolder, SiteLockKind kind);

    // The lock file's name in the site folder.
    static const char* fileName(SiteLockKind kind);

    // The note this holder wrote.
    const std::string& note() const { return note_; }
    // False once the lock file lost its name (deleted by hand): another program may then take
    // the lock of a new file beside this one.
    bool stillNamed() const { return lock_.stillNamed(); }

private:
    SiteLock(FileLock lock, std::string note) : lock_(std::move(lock)), note_(std::move(note)) {}
    FileLock lock_;
    std::string note_;
};

}  // namespace klv
