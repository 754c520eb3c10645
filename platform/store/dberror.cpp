#include "platform/store/dberror.h"

#include "platform/fs/diskfull.h"
#include "platform/fs/fileopener.h"
#include "platform/fs/storefile.h"
#include "platform/words/wordtable.h"

#include <sqlite3.h>

namespace klv {

bool sqliteDiskFull(int resultCode, int systemErrno)
{
    const int primary = resultCode & 0xff;
    return primary == SQLITE_FULL
        || ((primary == SQLITE_IOERR || primary == SQLITE_CANTOPEN) && isDiskFullErrno(systemErrno));
}

namespace {

// Errors that concern a store's files rather than a statement: a lock held past the busy time, an
// open or an I/O that failed.
bool concernsFiles(int rc)
{
    const int primary = rc & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED || primary == SQLITE_IOERR || primary == SQLITE_CANTOPEN
        || primary == SQLITE_PROTOCOL;
}

const WordTable& lockWords()
{
    static const WordTable words{
        {"@cStoreLocked", "Az adattárat egy másik program zárolva tartotta, a várakozás ideje lejárt",
         "Another program kept the store locked past the wait",
         "Un alt program a tinut depozitul blocat peste asteptare"},
    };
    return words;
}

bool isLockError(int rc)
{
    const int primary = rc & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED || primary == SQLITE_PROTOCOL;
}

// The store file named, or a file SQLite keeps beside it (its write-ahead log, its shared index,
// its journal) that is no file, named as what it is: where another program laid a pipe or a link.
// For a lock that stayed held, the file another program holds locked, where it can be told.
std::string storeFileText(const std::string& file, bool locked)
{
    for (const char* beside : {"-wal", "-shm", "-journal"}) {
        const std::string path = file + beside;
        if (const std::string what = notRegularNameText(path); !what.empty())
            return path + ": " + what;
    }
    if (locked)
        if (std::string held = storeLockHeldText(file); !held.empty())
            return held;
    return file;
}

// The store files of the connection: the one named, or each of its databases.
std::string storeFilesText(sqlite3* db, const std::string& where, bool locked)
{
    if (!where.empty())
        return storeFileText(where, locked);
    std::string text;
    for (int i = 0; db; ++i) {
        const char* schema = sqlite3_db_name(db, i);
        if (!schema)
            break;
        const char* file = sqlite3_db_filename(db, schema);
        if (file && *file)
            text += (text.empty() ? "" : ", ") + storeFileText(file, locked);
    }
    return text;
}

}  // namespace

std::string storeLockedWords() { return lockWords().text("@cStoreLocked"); }

DbError sqliteError(sqlite3* db, int rc, const std::string& message, const std::string& where)
{
    // SQLite keeps the error number only for I/O errors and failed opens.
    const int systemErrno = db ? sqlite3_system_errno(db) : 0;
    if (sqliteDiskFull(rc, systemErrno))
        return DbError(kDiskFullText + (where.empty() ? std::string() : ": " + where), rc, true);
    const std::string files = concernsFiles(rc) ? storeFilesText(db, where, isLockError(rc)) : where;
    // SQLite says a lock held past the wait in English ("database is locked"): the user reads it in
    // the program's language, with the file and, where the system tells it, who holds it.
    const std::string said = isLockError(rc) ? storeLockedWords() : message;
    return DbError(said + (files.empty() ? std::string() : ": " + files), rc);
}

}  // namespace klv
