#include "dbstru/engine/singlecheck.h"

#include "dbstru/engine/checkengine.h"
#include "dbstru/engine/guard.h"
#include "dbstru/engine/tablerules.h"

namespace klv::dbstru {

bool checkOne(std::string_view prefix, const std::string& path, const std::string& table, const TableDef& def,
              CheckArgs args)
{
    args.path = path;
    std::vector<std::string> breaking;
    const bool done = guarded(prefix, [&] {
        Database db(path);
        breaking = checkTable(db, table, def, args);
    });
    // Said after the check's transaction, so that nobody waits on the message with the table locked.
    tellRowsBreakingRules(prefix, breaking);
    return done;
}

}  // namespace klv::dbstru
