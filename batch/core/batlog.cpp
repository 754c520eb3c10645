/*
 * Formats and appends the batch log's lines. BatchLog writes its own lines here, and
 * installBatchProgramLog routes every notifier message through the same "stamp > text" form, so
 * both kinds match.
 */
#include "batch/core/batlog.h"

#include "batch/core/batchtexts.h"
#include "common/clock.h"
#include "common/displaytext.h"
#include "platform/fs/paths.h"
#include "platform/log/lockedappend.h"
#include "platform/log/programlog.h"
#include "platform/notify/notifier.h"

namespace klv::batch {

std::string batchLogLine(const DateTime& when, std::string_view text)
{
    std::string line = DateTimeToStr(when);
    line += " > ";
    line += text;
    return line;
}

void installBatchProgramLog(const std::string& programFolder)
{
    // appendLineLocked ends the line with LF; the CR in front keeps the old CR LF line ends.
    setProgramLogFile(paths::joinPath(programFolder, kBatchLogFile),
                      [](const DateTime& when, std::string_view text) { return batchLogLine(when, text) + '\r'; });
}

// The log path is fixed at construction. A different folder needs a new BatchLog.
BatchLog::BatchLog(std::string programFolder, std::string sharedDataPath, std::string user)
    : path_(paths::joinPath(programFolder, kBatchLogFile)),
      sharedDataPath_(std::move(sharedDataPath)),
      user_(std::move(user))
{
}

void BatchLog::BatLog(std::string_view text, bool show) const
{
    const std::string line = batchLogLine(Clock::now(), text);
    // The CR added here, plus the LF the append adds, gives CR LF. The callback reports a line
    // that cannot be written.
    appendLogLine(path_, line + '\r', sharedDataPath_, user_, [](const std::string& reason) {
        showError("Fatális hiba: Naplóba irás nem lehetséges! Oka: " + reason);
    });
    if (show && !unattended())
        showMessage(line);
}

void BatchLog::logError(std::string_view text, bool show) const
{
    // The error is counted before the line is written, so the count grows even when the write
    // fails.
    ++errors_;
    BatLog(text, show);
}

}  // namespace klv::batch
