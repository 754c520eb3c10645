#include "main/core/calls/worktime.h"

#include "platform/store/database.h"

namespace klv {

WorkTimeWindow workTimeWindow(Database& site, int kind, const std::string& code, const Date& date)
{
    // A version holds up to and including its VALID day, as for every dated record.
    const bool pin = kind == 4;
    Statement q = site.prepare(
        pin ? R"(SELECT MIDOKEZD, MIDOBEF FROM "pinkod.dbf" WHERE kod = :code AND VALID >= :d ORDER BY rowid LIMIT 1)"
            : R"(SELECT MIDOKEZD, MIDOBEF FROM "mellek.dbf" WHERE mellek = :code AND VALID >= :d ORDER BY rowid LIMIT 1)");
    q.bind("code", code).bind("d", date);
    WorkTimeWindow w;
    if (q.next()) {
        w.startSec = static_cast<int>(q["MIDOKEZD"].integer());
        w.endSec = static_cast<int>(q["MIDOBEF"].integer());
    }
    return w;
}

}  // namespace klv
