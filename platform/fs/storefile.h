#pragma once
// A table store's file opened by SQLite the way the opener opens files (fileopener.h): a link
// at its name is never followed and anything but a regular file is refused, so that whoever may
// write a site folder cannot have the store written elsewhere or wait on a pipe.

#include <string>

struct sqlite3;

namespace klv {

// Opens (creating when missing) the SQLite database file at path into *db for reading and
// writing, one connection to a thread. Returns SQLite's result code; when the name leads to a
// link or to no regular file, SQLITE_CANTOPEN with why set to what it is in words.
int openStoreFile(const std::string& path, sqlite3** db, std::string* why);

// The flags of openStoreFile, which a database attached to a connection opened by it inherits.
int storeOpenFlags();

}  // namespace klv
