#include "calc/repricingwait.h"

#include "calc/calclog.h"
#include "calc/calcwords.h"
#include "platform/fs/filecontent.h"
#include "platform/fs/paths.h"
#include "platform/fs/sitelock.h"
#include "platform/notify/notifier.h"

namespace klv::calc {

namespace {

constexpr const char* kWaitFile = "klvimport.wait";

}  // namespace

std::string repricingNote(const std::string& siteFolder)
{
    return readFileBytes(paths::joinPath(siteFolder, SiteLock::fileName(SiteLockKind::Repricing))).bytes;
}

bool firstRepricingWait(const std::string& siteFolder, const std::string& note)
{
    const std::string path = paths::joinPath(siteFolder, kWaitFile);
    const FileRead told = readFileBytes(path);
    if (told.exists && told.bytes == note)
        return false;
    // Not kept: the next wait is told again, which is better than never.
    writeFileAtomic(path, note);
    return true;
}

void tellRepricingWait(const CalcSettings& s, const std::string& note, const std::string& monthTable)
{
    if (!firstRepricingWait(s.siteFolder, note)) {
        noteRepeatedError();
        return;
    }
    std::string text = "[" + s.site.sysName + "] " + calcWords().text("@cRepricing", s.language);
    if (!monthTable.empty())
        text += " " + calcWords().text("@cRepricedMonth", s.language) + " " + monthTable;
    WriteCalcLog(s.dbFolder, "(TextImp) " + text);
    AddLogEntry(s.dbFolder, s.maxLogSize, programFileName(), text);
    showError(text);
}

}  // namespace klv::calc
