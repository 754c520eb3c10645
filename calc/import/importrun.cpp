/*
 * Carries one import of a site from reading to filing. It holds the exchange layout read from the
 * shared database, the site database with its work table, the ImportedCalls sink the readers fill
 * through the reader context, the site and collection folder handles, and the records of filed
 * files and reading progress. requireLocatedFields rejects a layout before anything is read.
 * beginReading prepares the error file for a reading, and price files the calls read, after which
 * warnings held back during filing are shown. keepAsBackup moves the worked file away once its
 * calls are filed.
 */
#include "calc/import/importrun.h"

#include "calc/calclog.h"
#include "calc/calcwords.h"
#include "calc/import/importfiles.h"
#include "calc/import/namelist.h"
#include "calc/repricingwait.h"
#include "common/crashpoint.h"
#include "common/textreplace.h"
#include "platform/fs/collectionfolder.h"
#include "platform/fs/filecontent.h"
#include "platform/fs/fswords.h"
#include "platform/fs/paths.h"
#include "platform/fs/sitefolders.h"
#include "platform/notify/notifier.h"
#include "repricing/repricingwait.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace klv::calc {

namespace {

// 4 MiB: the budget for priced rows held in memory while the imported calls are also in memory.
constexpr size_t kPricedBesideImported = size_t{4} << 20;

ExchangeLayout layoutOf(const CalcSettings& s)
{
    Database shared(s.dbFolder);
    return readExchangeLayout(shared, s.site.tipus);
}

ReaderSite readerSite(const CalcSettings& s)
{
    return ReaderSite{s.site.tipus, s.site.nod, s.site.pinFigyel, s.hivTip, s.language};
}

// With oneSys the site folder is opened without a site subfolder. A failure throws with the site's
// system name in brackets.
FolderHandle siteHandleOf(const CalcSettings& s)
{
    std::string why;
    FolderHandle folder =
        openSiteFolder(s.dbFolder, s.op.oneSys ? std::string_view() : std::string_view(s.site.dir), &why);
    if (!folder.isOpen())
        throw std::runtime_error("[" + s.site.sysName + "] " + why);
    return folder;
}

}  // namespace

// calls_ takes table_, and ctx_ takes layout_ and calls_. These initialisers rely on those members
// being built before the ones that take them.
ImportRun::ImportRun(const CalcSettings& settings, CalcProgress& progress, const TextImpRequest& request,
                     const std::string& workTable)
    : settings_(settings),
      progress_(progress),
      request_(request),
      workTable_(workTable),
      layout_(layoutOf(settings)),
      siteDb_(settings.siteFolder),
      table_(siteDb_, workTable),
      calls_(table_, request.callMemory),
      ctx_(layout_, readerSite(settings), calls_, progress, pins),
      siteHandle_(siteHandleOf(settings)),
      record_(datFolderOf(settings.siteFolder)),
      progressRecord_(datFolderOf(settings.siteFolder))
{
    // The collection folder is opened only for a found site. Its failure is kept in
    // collectionError_ rather than thrown.
    if (settings.site.found) {
        collectionHandle_ =
            openCollectionFolder(settings.site.route, settings.site.dir, settings.dbFolder, &collectionError_);
        // No folder at all is no error: nothing was collected.
        if (!collectionHandle_.isOpen() && errno == ENOENT)
            collectionError_.clear();
    }
    ctx_.tellCut = [this](const std::string& text) { calcLog("(TextImp) [" + settings_.site.sysName + "] " + text); };
}

// With textReaders false, only CALLDEL counts. Unlocated {"EXTP", "CALLDEL"} then gives "CALLDEL"
// alone, while true gives both. Any field left logs and throws before a line is read.
void ImportRun::requireLocatedFields(bool textReaders) const
{
    std::string fields;
    for (const std::string& f : layout_.unlocated)
        if (textReaders || f == "CALLDEL")
            fields += (fields.empty() ? "" : ", ") + f;
    if (fields.empty())
        return;
    const std::string text = "Kozpont.db: the layout \"" + layout_.kozpont + "\" cannot locate its fields " + fields
        + "; set them in the exchange record layout editor. Nothing was read.";
    calcLog("(TextImp) [" + settings_.site.sysName + "] " + text);
    throw std::runtime_error(text);
}

void ImportRun::updateNames()
{
    // The work-table rows become visible before the names are written. The names are cleared
    // afterwards so the next update does not repeat them.
    calls_.commit();
    UpdateExtensionNames(
        siteDb_, settings_.site, layout_.mellnev, ctx_.names, [this](const std::string& line) { calcLog(line); },
        settings_.language);
    ctx_.names.clear();
}

bool ImportRun::price(const std::string& source, const std::vector<RawFileId>& files,
                      const std::vector<RawProgress>& read, const std::string* readAgain)
{
    // The commit makes rows already moved to the work table visible to the pricing. memoryRows is
    // null when no call is in memory, and the pricing then reads the work table.
    calls_.commit();
    const std::unique_ptr<WorkRowSource> inMemory = calls_.memoryRows();
    std::unique_ptr<TicketPrinter> defaultPrinter;
    PricingOptions o;
    o.workTable = workTable_;
    o.rows = inMemory.get();
    // The calls read are in memory already: the priced ones go on to the scratch table early, so
    // that the two together stay within about the import's own limit.
    if (inMemory)
        o.pricedMemoryLimit = kPricedBesideImported;
    o.newData = true;
    o.monitor = request_.monitor;
    o.createCallTable = request_.createCallTable;
    o.ticketPrinter = request_.ticketPrinter;
    o.filedFiles = files;
    o.filedProgress = read;
    FiledBefore filedBefore;
    // filedBefore is collected only when readAgain is given. passedOver_ can therefore be above
    // zero only then, which is what makes the *readAgain in the log line sound.
    if (readAgain)
        o.filedBefore = &filedBefore;
    std::string deferredBy;
    o.deferredBy = &deferredBy;
    if (!o.ticketPrinter) {
        defaultPrinter = makeDefaultTicketPrinter();
        o.ticketPrinter = defaultPrinter.get();
    }
    const bool filed = CalcStart(settings_, progress_, o);
    // The filing's transaction has ended either way: what the readers held back may be shown.
    if (ctx_.held)
        ctx_.held->show();
    if (filed) {
        calls_.forgetMemory();
        // Only calls not filed before are added. With 120 outgoing read and 20 found filed before,
        // filedOut_ grows by 100.
        filedOut_ += ctx_.outgoing - filedBefore.outgoing;
        filedIn_ += ctx_.incoming - filedBefore.incoming;
        ctx_.resetCounts();
        passedOver_ = filedBefore.outgoing + filedBefore.incoming;
        if (const int64_t passed = passedOver_; passed > 0)
            calcLog("(TextImp) [" + settings_.site.sysName + "] "
                    + FillArgs(calcWords().text("@cFiledBefore", settings_.language),
                               {source, std::to_string(passed), *readAgain}));
        return true;
    }
    pricingFailed_ = true;
    passedOver_ = 0;
    // A non-empty deferredBy means the filing waited on a repricing and is reported as such.
    // Otherwise the failure is logged with the number of calls read and their source.
    if (deferredBy.empty())
        calcLog("(TextImp) [" + settings_.site.sysName + "] "
                + FillArgs(calcWords().text("@cNotFiledPricing", settings_.language),
                           {std::to_string(ctx_.calls()), source}));
    else
        tellRepricingWait(settings_, repricingLockState(settings_.siteFolder), deferredBy);
    return false;
}

bool ImportRun::alreadyFiled(const RawFileId& file) const
{
    // Only the Filed state stops a file. A file with any other recorded state is read again.
    if (record_.find(file).state != RawFileState::Filed)
        return false;
    calcLog("(TextImp) [" + settings_.site.sysName + "] "
            + ReplaceAllStr(calcWords().text("@cFiledAlready", settings_.language), "%1", file.path));
    return true;
}

int64_t ImportRun::noteProgress(const RawProgress& progress) const { return progressRecord_.note(progress); }

// The smallest errorSize among unfiled readings of this error file becomes the length kept. With a
// file of 5000 bytes and readings at 4000 and 3000, the file is cut to 3000 and that reading is
// named in the log. Because of "<=", a later reading of equal size takes the name.
int64_t ImportRun::beginReading(const RawProgress& at, const FolderHandle& errorFolder, const std::string& name) const
{
    const std::string errorName = nameIn(errorFolder, name);
    const std::string errorFile = errorFolder.pathOf(errorName);
    // Through the folder, as the error file is written: a link, a pipe or a folder at its name is
    // refused, never followed to cut another file.
    std::string why;
    const OpenFd file(errorFolder.openFile(errorName, OpenFor::Update, &why));
    if (!file)
        throw std::runtime_error(fsText("@cWrite", {"\"" + errorFile + "\""}) + ": " + why);
    struct stat st {};
    if (::fstat(file.get(), &st) != 0)
        throw std::runtime_error("Cannot read " + errorFile + ": " + std::strerror(errno));
    const int64_t size = static_cast<int64_t>(st.st_size);
    // What follows the length noted by a reading cut short is no filed reading's: it goes before
    // any reading writes, so that no later reading takes back lines that another filed since.
    // The reading cut short writes its lines again when it is read again.
    int64_t keep = size;
    std::string whose;
    const std::vector<RawProgress> unfiled = progressRecord_.unfiledReadings(errorFile);
    for (const RawProgress& reading : unfiled)
        if (reading.errorSize <= keep) {
            keep = reading.errorSize;
            whose = reading.path;
        }
    if (keep < size) {
        if (::ftruncate(file.get(), static_cast<off_t>(keep)) != 0)
            throw std::runtime_error("Cannot write " + errorFile + ": " + std::strerror(errno));
        calcLog("(TextImp) " + FillArgs(calcWords().text("@cTakenBack", settings_.language), {errorFile, whose}));
    }
    // Every unfiled reading except the current one is forgotten, since its lines were just cut
    // away.
    for (const RawProgress& reading : unfiled)
        if (reading.id != at.id)
            progressRecord_.forgetUnfiledReading(reading.id);
    const std::optional<RawProgress> last = progressRecord_.row(at.id);
    const bool sameReading = last && last->offset == at.offset && last->tail == at.tail;
    // The same offset and tail with the same error file and length need no new note, so the id is
    // returned as it stands.
    if (sameReading && last->errorFile == errorFile && last->errorSize == keep)
        return at.id;
    RawProgress noted = at;
    // For the same reading, what was last seen of the file and the carry are kept rather than
    // reset.
    if (sameReading) {
        noted.seenSize = last->seenSize;
        noted.seenTime = last->seenTime;
        noted.seenAt = last->seenAt;
        noted.carry = last->carry;
    }
    noted.errorFile = errorFile;
    noted.errorSize = keep;
    return progressRecord_.note(noted);
}

// The worked file is renamed to tele.bak in the backup folder. If that fails, the backup folder is
// another folder and mayGo allows it, it is renamed to tele.bak inside the collection folder
// instead. After any failure the text is logged and shown.
void ImportRun::keepAsBackup(const std::string& wrkName, const FolderHandle& bakFolder,
                             const std::function<bool(const FolderHandle&)>& mayGo)
{
    const FolderHandle& collection = collectionHandle_;
    crashPoint("moving");
    const FsResult moved = collection.rename(wrkName, bakFolder, nameIn(bakFolder, "tele.bak"), true);
    if (moved) {
        crashPoint("moved");
        return;
    }
    std::string text = "[" + settings_.site.sysName + "] " + moved.error;
    // The calls are filed; the file must only make way for the next hand-over.
    if (!bakFolder.sameFolder(collection) && mayGo(collection)) {
        const std::string here = nameIn(collection, "tele.bak");
        if (const FsResult kept = collection.rename(wrkName, collection, here, true); kept)
            text +=
                "; " + ReplaceAllStr(calcWords().text("@cKeptHere", settings_.language), "%1", collection.pathOf(here));
        else
            text += "; " + kept.error;
    }
    calcLog("(TextImp) " + text);
    showError(text);
}

void ImportRun::eventLog(const std::string& text) const
{
    // Goes to the program's event log, unlike calcLog, which writes the calculation log.
    AddLogEntry(settings_.dbFolder, settings_.maxLogSize, programFileName(), text);
}

void ImportRun::calcLog(const std::string& text) const { WriteCalcLog(settings_.dbFolder, text); }

}  // namespace klv::calc
