#pragma once
// A table store's file opened by SQLite the way the opener opens files (fileopener.h): a link
// at its name is never followed and anything but a regular file is refused, so that whoever may
// write a site folder cannot have the store written elsewhere or wait on a pipe.

#include <string>

struct sqlite3;

namespace klv {

// Opens (creating when missing, unless not `create`) the SQLite database file at path into *db for
// reading and writing, one connection to a thread. Returns SQLite's result code; when the name
// (or that of its -wal or -shm) leads to a link or to no regular file, SQLITE_CANTOPEN with why
// set to what it is in words (storeFileProblem).
int openStoreFile(const std::string& path, sqlite3** db, std::string* why, bool create = true);

// Empty when the store file's name and the names of the files SQLite keeps beside it (its
// write-ahead log "-wal", shared index "-shm" and rollback journal "-journal") lead to nothing or
// to regular files of one name; otherwise what the store file's name leads to, or the other
// file's path and what it leads to ("...-shm: not a file but a pipe (FIFO)", "...-wal: the file has
// other names too"), in words: SQLite writes and empties those files in place.
std::string storeFileProblem(const std::string& path);

// The file of a store that another process keeps locked, for the words of a store that stayed
// locked: "<path>-shm: another program keeps it locked" when another holds the write lock of the
// store's shared index, "<path>: ..." when another holds the store file's own write locks; empty
// when neither (or this process holds them).
std::string storeLockHeldText(const std::string& path);

// A store file that is missing made empty (SQLite takes it for a new database) with its folder's
// rule (filemodes.h), whatever the umask: SQLite would make it 0644, and its -wal and -shm take
// its mode. False with why set when it cannot be made; a name there is left to the open.
bool makeStoreFileIfMissing(const std::string& path, std::string* why);

// The flags of openStoreFile, which a database attached to a connection opened by it inherits.
int storeOpenFlags(bool create = true);

}  // namespace klv
