#include "calc/import/importrun.h"

#include "calc/calclog.h"
#include "calc/calcwords.h"
#include "calc/crashpoint.h"
#include "calc/import/importfiles.h"
#include "calc/import/namelist.h"
#include "calc/repricingwait.h"
#include "common/textreplace.h"
#include "platform/fs/filecontent.h"
#include "platform/fs/paths.h"
#include "platform/notify/notifier.h"
#include "repricing/repricingwait.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace klv::calc {

namespace {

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

}  // namespace

ImportRun::ImportRun(const CalcSettings& settings, CalcProgress& progress, const TextImpRequest& request,
                     const std::string& workTable)
    : settings_(settings),
      progress_(progress),
      request_(request),
      workTable_(workTable),
      layout_(layoutOf(settings)),
      siteDb_(settings.siteFolder),
      table_(siteDb_, workTable),
      calls_(table_),
      ctx_(layout_, readerSite(settings), calls_, progress, pins),
      record_(datFolderOf(settings.siteFolder))
{
    ctx_.tellCut = [this](const std::string& text) { calcLog("(TextImp) [" + settings_.site.sysName + "] " + text); };
}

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
    calls_.commit();
    UpdateExtensionNames(
        siteDb_, settings_.site, layout_.mellnev, ctx_.names, [this](const std::string& line) { calcLog(line); },
        settings_.language);
    ctx_.names.clear();
}

bool ImportRun::price(const std::string& source, const std::vector<RawFileId>& files,
                      const std::vector<RawProgress>& read)
{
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
    std::string deferredBy;
    o.deferredBy = &deferredBy;
    if (!o.ticketPrinter) {
        defaultPrinter = makeDefaultTicketPrinter();
        o.ticketPrinter = defaultPrinter.get();
    }
    if (CalcStart(settings_, progress_, o)) {
        calls_.forgetMemory();
        filedOut_ += ctx_.outgoing;
        filedIn_ += ctx_.incoming;
        ctx_.resetCounts();
        return true;
    }
    pricingFailed_ = true;
    if (deferredBy.empty())
        calcLog("(TextImp) [" + settings_.site.sysName + "] " + std::to_string(ctx_.calls())
                + " calls read were not filed, their pricing failed; " + source + " is read again at the next import");
    else
        tellRepricingWait(settings_, repricingLockState(settings_.siteFolder), deferredBy);
    return false;
}

bool ImportRun::alreadyFiled(const RawFileId& file) const
{
    if (record_.find(file).state != RawFileState::Filed)
        return false;
    calcLog("(TextImp) [" + settings_.site.sysName + "] " + file.path
            + ": its calls were filed already; it is not read again");
    return true;
}

std::optional<RawProgress> ImportRun::progress(const std::string& path) const { return record_.progress(path); }

void ImportRun::noteProgress(const RawProgress& progress) const { record_.noteProgress(progress); }

void ImportRun::beginReading(const RawProgress& at, const std::string& errorFolder, const std::string& name) const
{
    const std::string errorFile = fileIn(errorFolder, name);
    requireInside(errorFolder, errorFile);
    // Through the opener, as the error file is written: a link, a pipe or a folder at its name is
    // refused, never followed to cut another file.
    RegularFile file = RegularFile::open(errorFile, OpenFor::Update);
    if (!file.isOpen())
        throw std::runtime_error(file.error());
    const int64_t size = static_cast<int64_t>(file.size());
    const std::optional<RawProgress> last = record_.progress(at.path);
    if (last && last->offset == at.offset && last->digest == at.digest && last->errorFile == errorFile
        && last->errorSize <= size) {
        if (size > last->errorSize) {
            if (::ftruncate(file.fd(), static_cast<off_t>(last->errorSize)) != 0)
                throw std::runtime_error("Cannot write " + errorFile + ": " + std::strerror(errno));
            calcLog("(TextImp) " + errorFile + ": the lines of an unfinished reading of " + at.path
                    + " were taken back");
        }
        return;
    }
    RawProgress noted = at;
    if (last && last->offset == at.offset && last->digest == at.digest) {
        noted.seenSize = last->seenSize;
        noted.seenTime = last->seenTime;
        noted.seenAt = last->seenAt;
        noted.carry = last->carry;
    }
    noted.errorFile = errorFile;
    noted.errorSize = size;
    record_.noteProgress(noted);
}

void ImportRun::keepAsBackup(const std::string& bakFolder)
{
    const std::string& collection = settings_.collectionFolder;
    const std::string wrk = fileIn(collection, "tele.wrk");
    const std::string bak = fileIn(bakFolder, "tele.bak");
    crashPoint("moving");
    const FsResult moved = moveFileReplacing(wrk, bak);
    if (moved) {
        crashPoint("moved");
        return;
    }
    std::string text = "[" + settings_.site.sysName + "] " + moved.error;
    // The calls are filed; the file must only make way for the next hand-over.
    if (const std::string here = fileIn(collection, "tele.bak"); here != bak) {
        if (const FsResult kept = moveFileReplacing(wrk, here); kept)
            text += "; " + ReplaceAllStr(calcWords().text("@cKeptHere", settings_.language), "%1", here);
        else
            text += "; " + kept.error;
    }
    calcLog("(TextImp) " + text);
    showError(text);
}

void ImportRun::eventLog(const std::string& text) const
{
    AddLogEntry(settings_.dbFolder, settings_.maxLogSize, programFileName(), text);
}

void ImportRun::calcLog(const std::string& text) const { WriteCalcLog(settings_.dbFolder, text); }

}  // namespace klv::calc
