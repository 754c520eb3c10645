#include "calc/import/collectionfile.h"

#include "calc/calcwords.h"
#include "calc/import/importfiles.h"
#include "calc/import/importrun.h"
#include "calc/import/rawreading.h"
#include "common/crashpoint.h"
#include "common/textlines.h"
#include "common/textreplace.h"
#include "platform/fs/openwriters.h"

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

// A collector that honours the hand-over writes a new tele.dat once the old one is taken over:
// then it no longer writes the file it wrote before.
bool collectorMovedOn(const FolderHandle& collection, const RawReading& raw)
{
    const auto dat = collection.find("tele.dat");
    return dat && collection.hasFile(*dat) && !raw.isFile(collection, *dat);
}

// Why a file is read from its start though rows knew it, in the words of klvcalc.log.
std::string readAgainWhy(const RawReading& raw, bool fromStart, int language)
{
    if (!fromStart)
        return calcWords().text("@cReadAgainGoesOn", language);
    return calcWords().text(raw.start() == RawReading::Start::Changed ? "@cReadAgainChanged" : "@cReadAgainNew",
                            language);
}

// One raw file of a folder, read on from where the last import stopped.
class FileReading {
public:
    FileReading(ImportRun& run, const CollectionFileRoad& road, const FolderHandle& folder, const std::string& name)
        : run_(run), road_(road), raw_(folder, name, &run.progressRecord()), first_(raw_.look())
    {
        if (const std::optional<RawProgress>& last = raw_.known()) {
            carry_ = raw_.offset() > 0 ? last->carry : std::string();
            // The last look was at this same file: a copy of it, known by what it holds, was not
            // looked at.
            if (last->seenSize >= 0 && raw_.isFileOf(*last))
                lastLook_ = RawFileLook{static_cast<uint64_t>(last->seenSize), last->seenTime, last->seenAt};
        }
    }

    RawReading& raw() { return raw_; }
    const RawFileLook& first() const { return first_; }

    // Reads the complete lines that reached the file since the last import, and a last line
    // without its line end once the file stayed as the last import left it (or at once when
    // `wholeLastLine`). A last line of NUL bytes alone waits while `nulTailWaits`: it is room
    // that its writer laid out (a file made at its full size) and fills in place, no record.
    // False when the pricing failed: nothing was filed, and the next import reads the same bytes
    // again.
    bool readNew(bool wholeLastLine, bool nulTailWaits = false)
    {
        uint64_t end = raw_.completeEnd(first_.size);
        if (end < first_.size) {
            const bool leftSo =
                lastLook_ && static_cast<uint64_t>(raw_.known()->offset) == raw_.offset() && *lastLook_ == first_;
            if (wholeLastLine
                || (leftSo && !(nulTailWaits && raw_.onlyNulBytes(end, first_.size))
                    && staysQuiet(run_, raw_, first_, lastLook_->at)))
                end = first_.size;
        }
        if (end > raw_.offset())
            return readOn(end, first_);
        return true;
    }

    // Reads what reached the file up to `now`, its last line taken whole.
    bool readRest(const RawFileLook& now) { return now.size <= raw_.offset() || readOn(now.size, now); }

    // True when nobody may still write the file: it stayed as it is now for the quiet time at
    // least (since an earlier look found it so: the last import's, or with `watchNow` this
    // import's first, the rest of the time watched), and no process of this machine holds it open
    // for writing (one that does is named in klvcalc.log, with the file `waiting` for it).
    bool letGo(bool watchNow, const std::string& waiting)
    {
        const RawFileLook now = raw_.look();
        int64_t since = 0;
        for (const std::optional<RawFileLook>& look : {lastLook_, watchNow ? std::optional(first_) : std::nullopt})
            if (look && look->at > 0 && *look == now && (since == 0 || look->at < since))
                since = look->at;
        if (since == 0 || !staysQuiet(run_, raw_, now, since))
            return false;
        std::string holder;
        if (!heldOpenForWriting(raw_.fd(), &holder))
            return true;
        // Nothing else would tell why the next file waits while the holder lives.
        run_.calcLog(
            "(TextImp) [" + run_.settings().site.sysName + "] "
            + FillArgs(calcWords().text("@cHeldForWriting", run_.settings().language), {raw_.path(), holder, waiting}));
        return false;
    }

    // Notes how this import found the file, when nothing that it filed did: the next import
    // tells from it whether the file stayed as it is.
    void noteLook()
    {
        if (filed_)
            return;
        const RawFileLook now = raw_.look();
        const std::optional<RawProgress>& last = raw_.known();
        // A row of an earlier version is written as one of this kind all the same: found by its
        // digest of all bytes read, it would cost a reading of them all at each import.
        if (last && last->id > 0 && last->seenSize == static_cast<int64_t>(now.size) && last->seenTime == now.modified)
            return;
        RawProgress seen = raw_.progress();
        if (last) {
            seen.errorFile = last->errorFile;
            seen.errorSize = last->errorSize;
        }
        seen.carry = carry_;
        seen.seenSize = static_cast<int64_t>(now.size);
        seen.seenTime = now.modified;
        seen.seenAt = now.at;
        raw_.setId(run_.noteProgress(seen));
    }

private:
    // Reads the file on to `end`, prices what it read and records how far, in one commit; `seen`
    // is the look at the file that decided `end`.
    bool readOn(uint64_t end, const RawFileLook& seen)
    {
        const RawProgress from = raw_.progress();
        // A file without a row gets one first: every later write of this import finds it.
        if (raw_.id() == 0) {
            RawProgress fresh = from;
            fresh.carry = carry_;
            raw_.setId(run_.noteProgress(fresh));
        }
        std::optional<ErrorFile> errors;
        NoLines noLines;
        if (road_.errorFolder) {
            run_.beginReading(raw_.progress(), *road_.errorFolder, "hibas.txt");
            errors.emplace(*road_.errorFolder, "hibas.txt");
        }
        run_.progress().setCaption(raw_.path());
        run_.ctx().carry = carry_;
        std::istream& in = raw_.stream(end);
        try {
            road_.reader(run_.ctx(), in, end - raw_.offset(),
                         errors ? static_cast<LineSink&>(*errors) : static_cast<LineSink&>(noLines));
        } catch (const ReadError& e) {
            throw std::runtime_error("Cannot read " + raw_.path() + ": " + e.what());
        }
        if (in.bad())
            throw std::runtime_error("Cannot read " + raw_.path());
        if (errors)
            errors->close();
        if (road_.names)
            run_.updateNames();
        crashPoint("read");
        RawProgress read = raw_.progress();
        read.carry = carry_ = run_.ctx().carry;
        // The next import knows it found the file so: a last line left for it is read once the
        // file stays so, and a file its writer let go of is moved aside.
        read.seenSize = static_cast<int64_t>(seen.size);
        read.seenTime = seen.modified;
        read.seenAt = seen.at;
        if (raw_.cutWhileRead()) {
            const std::string text =
                ReplaceAllStr(calcWords().text("@cCutWhileRead", run_.settings().language), "%1", raw_.path());
            run_.calcLog("(TextImp) [" + run_.settings().site.sysName + "] "
                         + ReplaceAllStr(text, "%2", std::to_string(raw_.offset())));
        }
        // Read from its start, the file's calls may have been filed before: those are passed over,
        // and so are those of its rest, once some were (a file written anew in place whose first
        // part the reading found). A file that no longer holds what was read keeps passing them
        // over until a reading on finds none.
        const bool fromStart = from.offset == 0;
        const std::string why = readAgainWhy(raw_, fromStart, run_.settings().language);
        read.mayRepeat = fromStart && raw_.start() == RawReading::Start::Changed;
        if (!run_.price(raw_.path(), {}, {read}, fromStart || from.mayRepeat ? &why : nullptr))
            return false;
        raw_.setMayRepeat(read.mayRepeat || run_.passedOver() > 0);
        filed_ = true;
        return true;
    }

    ImportRun& run_;
    const CollectionFileRoad& road_;
    RawReading raw_;
    const RawFileLook first_;
    // How the last import found the file, when it still holds what that one read.
    std::optional<RawFileLook> lastLook_;
    std::string carry_;
    bool filed_ = false;
};

// The backup about to be replaced in folder: what reached it since it was read is read and filed
// first. True when it may go: there is none, or it was read to its end and nobody may still
// write it (a collector that held the file when it was moved writes into the backup). A backup
// that no row knows as the file it was (an earlier version's, a file laid there) was never read
// forward here: it is replaced as it is.
bool backupMayGo(ImportRun& run, const CollectionFileRoad& road, const FolderHandle& folder, const std::string& waiting)
{
    const std::optional<std::string> name = folder.find("tele.bak");
    if (!name || !folder.hasFile(*name))
        return true;  // nothing, or no file that anybody reads: the move replaces the name
    FileReading bak(run, road, folder, *name);
    if (bak.raw().start() != RawReading::Start::ReadOn)
        return true;
    if (!bak.readNew(false))
        return false;
    // Only once an import found it as it is: a writer that held the file when it was moved may
    // pause longer than the quiet time.
    if (bak.raw().offset() >= bak.raw().look().size && bak.letGo(false, waiting))
        return true;
    bak.noteLook();
    return false;
}

}  // namespace

void ReadCollectionFile(ImportRun& run, const CollectionFileRoad& road)
{
    const FolderHandle& collection = run.collectionFolder();
    const std::string name = collection.find("tele.wrk").value_or("tele.wrk");
    FileReading wrk(run, road, collection, name);
    RawReading& raw = wrk.raw();
    if (!wrk.readNew(road.ownFile || !raw.nameIsThisFile(), true))
        return;

    if (!raw.nameIsThisFile()) {
        // Another file took its name, or it was removed, while it was read: nobody can open it
        // again, so what reached it is read now. The file at the name is the next import's.
        wrk.readRest(raw.look());
        return;
    }
    if (!road.ownFile
        && (!collectorMovedOn(collection, raw) || !wrk.letGo(true, collection.pathOf(*collection.find("tele.dat"))))) {
        // Its writer may still write it: the next import reads on.
        wrk.noteLook();
        return;
    }
    const RawFileLook now = raw.look();
    if (!wrk.readRest(now))
        return;
    if (raw.look() != now || !raw.nameIsThisFile())
        return;  // written meanwhile after all: read on by the next import
    const FolderHandle& bakFolder = road.bakFolder ? *road.bakFolder : run.siteFolder();
    if (!backupMayGo(run, road, bakFolder, raw.path()))
        return;  // the backup is still written: tele.wrk waits for it
    run.keepAsBackup(name, bakFolder,
                     [&](const FolderHandle& other) { return backupMayGo(run, road, other, raw.path()); });
    // A write between the last look and the move went into the backup, where nobody reads it:
    // what reached the file meanwhile is read now.
    if (!raw.nameIsThisFile())
        wrk.readRest(raw.look());
}

}  // namespace klv::calc
