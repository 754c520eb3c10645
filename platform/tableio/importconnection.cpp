/*
 * Raises the connection's page cache and, where it can, keeps temporary storage in memory for one
 * import. Each setting is read first, so that the destructor can put it back.
 */
#include "platform/tableio/importconnection.h"

#include "platform/log/programlog.h"
#include "platform/store/database.h"

#include <cstdio>
#include <string>

namespace klv {

ConnectionForImport::ConnectionForImport(Database& db) : db_(db)
{
    cacheBefore_ = pragma("main.cache_size", -2000);
    // A negative cache_size counts kibibytes, so -65536 is 64 MiB.
    db_.exec("PRAGMA main.cache_size = -65536");
    // A temp schema_version of 0 means there is no temporary object for the switch to drop.
    if (pragma("temp.schema_version", 1) == 0 && !db_.inTransaction()) {
        tempBefore_ = pragma("temp_store", 0);
        db_.exec("PRAGMA temp_store = MEMORY");
    }
}

ConnectionForImport::~ConnectionForImport()
{
    try {
        db_.exec("PRAGMA main.cache_size = " + std::to_string(cacheBefore_));
        if (tempBefore_)
            db_.exec("PRAGMA temp_store = " + std::to_string(*tempBefore_));
    } catch (const std::exception& e) {
        // The connection goes on as it is; what failed is told where a program's faults go.
        if (!writeProgramLog(e.what()))
            std::fprintf(stderr, "%s\n", e.what());
    }
}

int64_t ConnectionForImport::pragma(const char* name, int64_t fallback)
{
    Statement st = db_.prepare(std::string("PRAGMA ") + name);
    const int64_t value = st.next() ? st.field(0).integer() : fallback;
    st.reset();
    return value;
}

}  // namespace klv
