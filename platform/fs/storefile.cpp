#include "platform/fs/storefile.h"

#include "platform/fs/fileopener.h"
#include "platform/fs/fswords.h"

#include <sqlite3.h>

namespace klv {

int storeOpenFlags() { return SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW; }

int openStoreFile(const std::string& path, sqlite3** db, std::string* why)
{
    *db = nullptr;
    if (std::string what = notRegularNameText(path); !what.empty()) {
        if (why)
            *why = std::move(what);
        return SQLITE_CANTOPEN;
    }
    const int rc = sqlite3_open_v2(path.c_str(), db, storeOpenFlags(), nullptr);
    // A link laid under the name after the look.
    if (rc != SQLITE_OK && *db && sqlite3_extended_errcode(*db) == SQLITE_CANTOPEN_SYMLINK && why)
        *why = fsText("@cIsLink");
    return rc;
}

}  // namespace klv
