#pragma once
// The batch program's text log "KalvoBat.dbg" in the program folder: lines of
// "yyyy.mm.dd hh:mm:ss > text" ending in CR LF, only ever appended, each under a lock so that
// lines of several writers never mix. The notifier writes there too (installBatchProgramLog),
// so that every message of the libraries and of the import lands in this one file.

#include "common/datetime.h"

#include <string>
#include <string_view>

namespace klv::batch {

// One line as the log holds it, without its CR LF.
std::string batchLogLine(const DateTime& when, std::string_view text);

// Makes programFolder + "KalvoBat.dbg" the program's log (platform/log/programlog.h), in the
// batch program's line form.
void installBatchProgramLog(const std::string& programFolder);

class BatchLog {
public:
    // Lines that the log file cannot take go to the event log of sharedDataPath (none when empty),
    // under user.
    explicit BatchLog(std::string programFolder, std::string sharedDataPath = {}, std::string user = {});

    const std::string& path() const { return path_; }

    // Appends text as one line stamped with the clock's now. With show set the line is also
    // shown, unless the program runs unattended (it is in the log already then). A file held
    // locked past the bound or that cannot be written sends its lines to the event log; that is
    // reported through the notifier once.
    void BatLog(std::string_view text, bool show = false) const;
    // A line that tells of a failure (a step, a table, a mail that cannot be delivered): written
    // as BatLog writes it, and counted, so that "/closeafter" can end with a non-zero exit code.
    void logError(std::string_view text, bool show = false) const;
    int errorCount() const { return errors_; }

private:
    std::string path_;
    std::string sharedDataPath_;
    std::string user_;
    mutable int errors_ = 0;
};

}  // namespace klv::batch
