#include "main/core/sites/collecteddates.h"

#include "common/displaytext.h"
#include "platform/store/database.h"

namespace klv {

namespace {

// An empty table has no range: its dates stay blank rather than showing the zero date 1899.12.30.
std::string range(Database& db, const char* table)
{
    std::string first, last;
    if (db.tableExists(table)) {
        Statement q = db.prepare(std::string("SELECT MIN(DDATE) AS F, MAX(DDATE) AS L FROM ") + quoteIdent(table));
        if (q.next()) {
            if (const auto f = q["F"].date())
                first = DateToStr(*f);
            if (const auto l = q["L"].date())
                last = DateToStr(*l);
        }
    }
    return first + " - " + last;
}

}  // namespace

std::string dataRangeText(const std::string& siteFolder)
{
    Database db(siteFolder);
    return "Out:" + range(db, "gyujto.dbf") + "     In:" + range(db, "gyujti.dbf");
}

}  // namespace klv
