#include "platform/fs/storefile.h"

#include "platform/fs/fileopener.h"
#include "platform/fs/fswords.h"

#include <sqlite3.h>

namespace klv {

namespace {

// SQLite counts every allocation of every connection under one lock of the process, which
// connections of several threads (the web server's, the readers of a list folder) then take by
// turns. Nothing here reads those counts. It can be turned off only before SQLite starts: when
// something started it earlier, the counts stay, and only the speed differs.
bool withoutMemoryCounts() { return sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK; }

}  // namespace

std::string storeFileProblem(const std::string& path)
{
    if (std::string what = notRegularNameText(path); !what.empty())
        return what;
    for (const char* beside : {"-wal", "-shm"}) {
        const std::string other = path + beside;
        if (const std::string what = notRegularNameText(other); !what.empty())
            return other + ": " + what;
    }
    return {};
}

int storeOpenFlags(bool create)
{
    return SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW;
}

int openStoreFile(const std::string& path, sqlite3** db, std::string* why, bool create)
{
    *db = nullptr;
    if (std::string what = storeFileProblem(path); !what.empty()) {
        if (why)
            *why = std::move(what);
        return SQLITE_CANTOPEN;
    }
    [[maybe_unused]] static const bool uncounted = withoutMemoryCounts();
    const int rc = sqlite3_open_v2(path.c_str(), db, storeOpenFlags(create), nullptr);
    // A link laid under the name after the look.
    if (rc != SQLITE_OK && *db && sqlite3_extended_errcode(*db) == SQLITE_CANTOPEN_SYMLINK && why)
        *why = fsText("@cIsLink");
    return rc;
}

}  // namespace klv
