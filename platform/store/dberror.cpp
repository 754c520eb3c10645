#include "platform/store/dberror.h"

#include "platform/fs/diskfull.h"

#include <sqlite3.h>

namespace klv {

bool sqliteDiskFull(int resultCode, int systemErrno)
{
    const int primary = resultCode & 0xff;
    return primary == SQLITE_FULL
        || ((primary == SQLITE_IOERR || primary == SQLITE_CANTOPEN) && isDiskFullErrno(systemErrno));
}

DbError sqliteError(sqlite3* db, int rc, const std::string& message, const std::string& where)
{
    const std::string at = where.empty() ? std::string() : ": " + where;
    // SQLite keeps the error number only for I/O errors and failed opens.
    const int systemErrno = db ? sqlite3_system_errno(db) : 0;
    if (sqliteDiskFull(rc, systemErrno))
        return DbError(kDiskFullText + at, rc, true);
    return DbError(message + at, rc);
}

}  // namespace klv
