#include "platform/fs/sitelock.h"

#include "common/clock.h"
#include "platform/fs/filecontent.h"
#include "platform/fs/paths.h"

#include <atomic>
#include <unistd.h>

namespace klv {

namespace {

// Each holding of this process gets its own number: two holdings in one second stay apart.
std::atomic<unsigned long> gHoldings{0};

std::string holderNote()
{
    return "pid " + std::to_string(::getpid()) + " since " + Clock::now().toIso() + " #" + std::to_string(++gHoldings);
}

}  // namespace

const char* SiteLock::fileName(SiteLockKind kind)
{
    return kind == SiteLockKind::Import ? "klvimport.lck" : "klvrecalc.lck";
}

std::optional<SiteLock> SiteLock::acquire(const std::string& siteFolder, SiteLockKind kind,
                                          std::chrono::milliseconds wait, const std::function<void()>& whileWaiting)
{
    auto lock = FileLock::acquire(paths::joinPath(siteFolder, fileName(kind)), wait, whileWaiting);
    if (!lock)
        return std::nullopt;
    std::string note = holderNote();
    lock->writeNote(note);
    return SiteLock(std::move(*lock), std::move(note));
}

std::optional<std::string> SiteLock::heldBy(const std::string& siteFolder, SiteLockKind kind)
{
    const std::string path = paths::joinPath(siteFolder, fileName(kind));
    if (FileLock::acquire(path))
        return std::nullopt;
    const FileRead note = readFileBytes(path);
    return note.result.ok() ? note.bytes : std::string();
}

}  // namespace klv
