#pragma once

#include <stdexcept>
#include <string>

struct sqlite3;

namespace klv {

// An error of the table store; what() is SQLite's own message (or the store's, for its checks),
// and on a full disk the program's words for it.
class DbError : public std::runtime_error {
public:
    explicit DbError(const std::string& message, int code = 1, bool diskFull = false)
        : std::runtime_error(message), code_(code), diskFull_(diskFull)
    {
    }
    int code() const { return code_; }
    bool isBusy() const { return code_ == 5 || code_ == 6; }  // SQLITE_BUSY, SQLITE_LOCKED
    // The write failed for want of room on the disk.
    bool isDiskFull() const { return diskFull_; }

private:
    int code_;
    bool diskFull_;
};

// Whether an SQLite result code, with the system's error number of the call that failed, means
// a full disk: SQLITE_FULL, or an I/O error (an extended WAL, its index or a sync) whose write
// found no room, or a file that could not be made for want of room. Other I/O errors are what
// they say.
bool sqliteDiskFull(int resultCode, int systemErrno);

// What a statement that found its store locked past the busy time says first, in the program's
// language; the files and who holds them follow.
std::string storeLockedWords();

// The error of a failed SQLite call on db with result code rc: `message` (SQLite's text), or the
// program's words for a full disk, followed by `where` when given. An error of the store's files
// (a lock held past the busy time, a failed open, an I/O error) names them: `where`, or else every
// database of the connection; a write-ahead log, shared index or journal beside one that is no
// file is named in its place, as what it is.
DbError sqliteError(sqlite3* db, int rc, const std::string& message, const std::string& where = {});

}  // namespace klv
