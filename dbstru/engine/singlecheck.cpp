#include "dbstru/engine/singlecheck.h"

#include "dbstru/engine/checkengine.h"
#include "dbstru/engine/guard.h"

namespace klv::dbstru {

bool checkOne(std::string_view prefix, const std::string& path, const std::string& table, const TableDef& def,
              CheckArgs args)
{
    args.path = path;
    return guarded(prefix, [&] {
        Database db(path);
        checkTable(db, table, def, args);
    });
}

}  // namespace klv::dbstru
