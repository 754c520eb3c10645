/*
 * Builds the status-bar text of the date span in a site's two call tables. For gyujto.dbf ("Out")
 * and gyujti.dbf ("In") it reads the earliest and latest DDATE and shows each pair as "first -
 * last".
 */
#include "main/shell/datarange.h"

#include "common/displaytext.h"
#include "platform/store/database.h"

namespace klv {

namespace {

std::string range(Database& db, const char* table)
{
    // Day number 0 stands for both ends when the table is missing or when MIN/MAX give no date, as
    // happens on an empty table.
    Date first = Date::fromDayNumber(0);
    Date last = first;
    if (db.tableExists(table)) {
        Statement q = db.prepare(std::string("SELECT MIN(DDATE) AS F, MAX(DDATE) AS L FROM ") + quoteIdent(table));
        if (q.next()) {
            first = q["F"].date().value_or(first);
            last = q["L"].date().value_or(last);
        }
    }
    return DateToStr(first) + " - " + DateToStr(last);
}

}  // namespace

std::string dataRangeText(const std::string& siteFolder)
{
    Database db(siteFolder);
    return "Out:" + range(db, "gyujto.dbf") + "     In:" + range(db, "gyujti.dbf");
}

}  // namespace klv
