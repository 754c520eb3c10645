/*
 * Reads one user's rows of log.db in the shared data folder, ordered by DT and then by insertion,
 * as tab-separated lines.
 */
#include "batch/core/eventloglines.h"

#include "common/displaytext.h"
#include "platform/store/database.h"

namespace klv::batch {

std::vector<std::string> eventLogLines(const std::string& sharedDataPath, const std::string& user)
{
    Database db(sharedDataPath);
    Statement st = db.prepare(R"(SELECT DT, EVT FROM "log.db" WHERE USR = :usr ORDER BY DT, rowid)");
    st.bind("usr", user);
    std::vector<std::string> lines;
    while (st.next()) {
        const auto dt = st["DT"].dateTime();
        // A DT that does not read as a date-time is shown as its raw text.
        lines.push_back((dt ? DateTimeToStr(*dt) : st["DT"].text()) + '\t' + st["EVT"].text());
    }
    return lines;
}

}  // namespace klv::batch
