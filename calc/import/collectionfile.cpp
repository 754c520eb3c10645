#include "calc/import/collectionfile.h"

#include "calc/calcwords.h"
#include "calc/crashpoint.h"
#include "calc/import/importfiles.h"
#include "calc/import/importrun.h"
#include "calc/import/rawreading.h"
#include "common/textlines.h"
#include "common/textreplace.h"
#include "platform/fs/paths.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <stdexcept>
#include <thread>

namespace klv::calc {

namespace {

using namespace std::chrono_literals;

struct NoLines : LineSink {
    void writeLine(std::string_view) override {}
};

// True when the file stays as `seen` for the quiet time: an earlier look found it so `since`
// (ns since the epoch; 0: none did), and it stays unchanged while the rest of that time passes
// (waited for here, the window kept alive). False as soon as it changes. The time is this
// machine's own: a file's time stamp comes from whoever wrote it (a file server, a writer with a
// clock of its own) and says nothing of how long ago that was here.
bool staysQuiet(ImportRun& run, const RawReading& raw, const RawFileLook& seen, int64_t since = 0)
{
    using namespace std::chrono;
    const nanoseconds quiet = run.request().quietTime;
    nanoseconds already{0};
    if (since > 0)
        already = std::clamp(system_clock::now().time_since_epoch() - nanoseconds(since), nanoseconds{0}, quiet);
    const auto watchedEnough = steady_clock::now() + (quiet - already);
    for (;;) {
        if (raw.look() != seen)
            return false;
        if (steady_clock::now() >= watchedEnough)
            return true;
        crashPoint("watching");
        run.ctx().keepAlive();
        std::this_thread::sleep_for(20ms);
    }
}

// When an earlier look found the file as `now`: the earliest of looks that did, 0 when none.
int64_t foundSoSince(const RawFileLook& now, std::initializer_list<std::optional<RawFileLook>> looks)
{
    for (const std::optional<RawFileLook>& look : looks)
        if (look && look->at > 0 && *look == now)
            return look->at;
    return 0;
}

// A collector that honours the hand-over writes a new tele.dat once the old one is taken over:
// then it no longer writes the file it wrote before.
bool collectorMovedOn(const std::string& collection, const RawReading& raw)
{
    const auto dat = paths::findCaseInsensitive(collection, "tele.dat");
    return dat && paths::fileExists(*dat) && !raw.isFile(*dat);
}

// Reads the file on to `end`, prices what it read and records how far, in one commit; `seen`
// is the look at the file that decided `end`. False when the pricing failed: nothing was filed
// and the next import reads the same bytes again.
// `carry`: what the reading of the part before left for this one; set to what this one leaves.
bool readOn(ImportRun& run, RawReading& raw, uint64_t end, const CollectionFileRoad& road, const RawFileLook& seen,
            std::string& carry)
{
    const RawProgress from = raw.progress();
    std::optional<ErrorFile> errors;
    NoLines noLines;
    if (!road.errorFolder.empty()) {
        run.beginReading(from, road.errorFolder, "hibas.txt");
        errors.emplace(road.errorFolder, "hibas.txt");
    }
    run.progress().setCaption(raw.path());
    run.ctx().carry = carry;
    std::istream& in = raw.stream(end);
    try {
        road.reader(run.ctx(), in, end - raw.offset(), errors ? static_cast<LineSink&>(*errors) : noLines);
    } catch (const ReadError& e) {
        throw std::runtime_error("Cannot read " + raw.path() + ": " + e.what());
    }
    if (in.bad())
        throw std::runtime_error("Cannot read " + raw.path());
    if (errors)
        errors->close();
    if (road.names)
        run.updateNames();
    crashPoint("read");
    RawProgress read = raw.progress();
    read.carry = carry = run.ctx().carry;
    // The next import knows it found the file so: a last line left for it is read once the file
    // stays so, and a file its writer let go of is moved aside.
    read.seenSize = static_cast<int64_t>(seen.size);
    read.seenTime = seen.modified;
    read.seenAt = seen.at;
    if (raw.cutWhileRead()) {
        const std::string text =
            ReplaceAllStr(calcWords().text("@cCutWhileRead", run.settings().language), "%1", raw.path());
        run.calcLog("(TextImp) [" + run.settings().site.sysName + "] "
                    + ReplaceAllStr(text, "%2", std::to_string(raw.offset())));
    }
    return run.price(raw.path(), {}, {read});
}

}  // namespace

void ReadCollectionFile(ImportRun& run, const CollectionFileRoad& road)
{
    const std::string& collection = run.settings().collectionFolder;
    const std::string path = fileIn(collection, "tele.wrk");
    const std::optional<RawProgress> last = run.progress(path);
    const CalcSettings& s = run.settings();
    const auto raw =
        std::make_unique<RawReading>(path, last, std::vector<std::string>{s.collectionFolder, s.siteFolder});

    const RawFileLook first = raw->look();
    // How the last import found the file, when it still begins with what that one read.
    std::optional<RawFileLook> lastLook;
    if (last && !raw->restarted() && last->seenSize >= 0)
        lastLook = RawFileLook{static_cast<uint64_t>(last->seenSize), last->seenTime, last->seenAt};
    std::string carry = last && raw->offset() > 0 ? last->carry : std::string();
    uint64_t end = raw->completeEnd(first.size);
    if (end < first.size) {
        // A last line without its line end: whole once it stayed as the last import left it.
        const bool leftSo = lastLook && static_cast<uint64_t>(last->offset) == raw->offset() && *lastLook == first;
        if (road.ownFile || !raw->nameIsThisFile()
            || (leftSo && staysQuiet(run, *raw, first, foundSoSince(first, {lastLook}))))
            end = first.size;
    }
    if (end > raw->offset()) {
        if (!readOn(run, *raw, end, road, first, carry))
            return;
    } else if (end < first.size
               && !(last && last->seenSize == static_cast<int64_t>(first.size) && last->seenTime == first.modified
                    && !raw->restarted())) {
        RawProgress seen = raw->progress();
        seen.carry = carry;
        seen.seenSize = static_cast<int64_t>(first.size);
        seen.seenTime = first.modified;
        seen.seenAt = first.at;
        run.noteProgress(seen);
    }

    if (!raw->nameIsThisFile()) {
        // Another file took its name, or it was removed, while it was read: nobody can open it
        // again, so what reached it is read now. The file at the name is the next import's.
        const RawFileLook now = raw->look();
        if (now.size > raw->offset())
            readOn(run, *raw, now.size, road, now, carry);
        return;
    }
    if (!road.ownFile && !collectorMovedOn(collection, *raw))
        return;  // its writer may still write it: the next import reads on
    const RawFileLook now = raw->look();
    if (!road.ownFile && !staysQuiet(run, *raw, now, foundSoSince(now, {lastLook, first})))
        return;
    if (now.size > raw->offset() && !readOn(run, *raw, now.size, road, now, carry))
        return;
    if (raw->look() != now || !raw->nameIsThisFile())
        return;  // written meanwhile after all: read on by the next import
    run.keepAsBackup(road.bakFolder);
    // A write between the last look and the move went into the backup, where nobody reads it:
    // what reached the file meanwhile is read now.
    if (!raw->nameIsThisFile())
        if (const RawFileLook moved = raw->look(); moved.size > raw->offset())
            readOn(run, *raw, moved.size, road, moved, carry);
}

}  // namespace klv::calc
