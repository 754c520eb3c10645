#include "calc/calclog.h"

#include "common/clock.h"
#include "platform/log/lockedappend.h"
#include "platform/notify/notifier.h"
#include "platform/store/database.h"

#include <filesystem>

namespace klv::calc {

void WriteCalcLog(const std::string& dbFolder, const std::string& text)
{
    // A log held by another program, or laid as no file, must not stop the pricing: its lines go
    // to the event log, which is said once.
    appendLogLine(dbFolder + "klvcalc.log", text, dbFolder, programFileName(),
                  [](const std::string& reason) { showError("Log irás hiba: " + reason); });
}

std::string programFileName()
{
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.filename().string();
}

void AddLogEntry(const std::string& dbFolder, int maxLogSize, const std::string& user, const std::string& text)
{
    try {
        Database db(dbFolder);
        db.execute("INSERT INTO \"log.db\" (DT, USR, EVT) VALUES (:dt, :usr, :evt)",
                   {{"dt", Clock::now()}, {"usr", user}, {"evt", text}});
        Statement count = db.prepare("SELECT COUNT(*) FROM \"log.db\"");
        const int64_t rows = count.next() ? count.field(0).integer() : 0;
        count = Statement();
        if (rows > maxLogSize) {
            Statement cut = db.prepare("SELECT DT FROM \"log.db\" ORDER BY DT DESC LIMIT 1 OFFSET :skip");
            cut.bind("skip", static_cast<int64_t>(std::max(maxLogSize, 0)));
            if (cut.next()) {
                const Value cutoff = cut.field(0).value();
                cut = Statement();
                db.execute("DELETE FROM \"log.db\" WHERE DT < :cutoff", {{"cutoff", cutoff}});
            }
        }
    } catch (const std::exception& e) {
        // The event log must never stop a pricing run; the failure is kept in the text log.
        WriteCalcLog(dbFolder, std::string("(AddLogEntry) ") + e.what());
    }
}

}  // namespace klv::calc
