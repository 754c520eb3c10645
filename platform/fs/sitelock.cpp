/*
 * Takes and inspects the lock files of a site folder. acquire takes a FileLock on the kind's file,
 * then writes a holder note (process number, moment and a count of this process's holdings) into
 * it and keeps the lock and the note together. state tries to take the same lock: when it cannot,
 * another holding has it. It then reads the file and keeps its text only when that text has the
 * exact form holderNote writes.
 */
#include "platform/fs/sitelock.h"

#include "common/clock.h"
#include "platform/fs/filecontent.h"
#include "platform/fs/paths.h"

#include <atomic>
#include <cctype>
#include <string_view>
#include <unistd.h>

namespace klv {

namespace {

// Each holding of this process gets its own number: two holdings in one second stay apart.
std::atomic<unsigned long> gHoldings{0};

std::string holderNote()
{
    // The count goes up before it is written, so a process's first holding is "#1".
    return "pid " + std::to_string(::getpid()) + " since " + Clock::now().toIso() + " #" + std::to_string(++gHoldings);
}

// A note as holderNote() writes it: "pid <digits> since <yyyy-mm-dd hh:mm:ss> #<digits>".
bool isHolderNote(std::string_view text)
{
    // Takes from the front of text as many digits as it finds, up to `most`; true only when it
    // took at least one.
    const auto digits = [&text](size_t most) {
        size_t n = 0;
        while (n < text.size() && n < most && std::isdigit(static_cast<unsigned char>(text[n])))
            ++n;
        text.remove_prefix(n);
        return n > 0;
    };
    const auto word = [&text](std::string_view w) {
        if (!text.starts_with(w))
            return false;
        text.remove_prefix(w.size());
        return true;
    };
    constexpr size_t kMostDigits = 20;
    if (!word("pid ") || !digits(kMostDigits) || !word(" since "))
        return false;
    // 19 is the length of "yyyy-mm-dd hh:mm:ss"; a shorter rest gives fromIso less and it decides.
    const std::string_view at = text.substr(0, 19);
    if (!DateTime::fromIso(at))
        return false;
    text.remove_prefix(at.size());
    // Requiring the rest to be empty turns down a valid note with anything after it.
    return word(" #") && digits(kMostDigits) && text.empty();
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

SiteLockState SiteLock::state(const std::string& siteFolder, SiteLockKind kind)
{
    SiteLockState state;
    const std::string path = paths::joinPath(siteFolder, fileName(kind));
    try {
        // A nullopt from acquire means the file is locked by someone else, so held becomes true.
        state.held = !FileLock::acquire(path);
    } catch (const FileError& e) {
        state.problem = e.what();
        return state;
    }
    // At most kNoteLimit bytes are read; a failed read or text of another form leaves note empty.
    const FileRead note = readFileBytes(path, kNoteLimit);
    if (note.result.ok() && isHolderNote(note.bytes))
        state.note = note.bytes;
    return state;
}

}  // namespace klv
