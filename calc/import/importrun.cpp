#include "calc/import/importrun.h"

#include "calc/calclog.h"
#include "calc/calcwords.h"
#include "calc/crashpoint.h"
#include "calc/import/importfiles.h"
#include "calc/import/namelist.h"
#include "calc/repricingwait.h"
#include "platform/fs/filecontent.h"
#include "platform/fs/paths.h"
#include "platform/notify/notifier.h"
#include "repricing/repricingwait.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <stdexcept>

namespace klv::calc {

namespace {

// The size of a file; 0 when it is gone.
uint64_t fileSizeOf(const std::string& path)
{
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    return ec ? 0 : static_cast<uint64_t>(size);
}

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

bool ImportRun::price(const std::string& source, const std::vector<RawFileId>& files)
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

std::optional<RawFileId> ImportRun::lastFiled(const std::string& path) const { return record_.lastFiled(path); }

bool ImportRun::alreadyFiled(const RawFileId& file) const
{
    if (record_.find(file).state != RawFileState::Filed)
        return false;
    calcLog("(TextImp) [" + settings_.site.sysName + "] " + file.path
            + ": its calls were filed already; it is not read again");
    return true;
}

std::optional<uint64_t> ImportRun::alreadyFiled(const RawSnapshot& file) const
{
    if (alreadyFiled(file.id()))
        return file.size();
    if (const std::optional<uint64_t> prefix = file.filedPrefix()) {
        calcLog("(TextImp) [" + settings_.site.sysName + "] " + file.path() + ": its first " + std::to_string(*prefix)
                + " bytes were filed already; what reached it after them is read by the next import");
        return prefix;
    }
    return std::nullopt;
}

void ImportRun::beginReading(const RawFileId& file, const std::string& errorFolder, const std::string& name) const
{
    const std::string errorFile = fileIn(errorFolder, name);
    requireInside(errorFolder, errorFile);
    std::error_code ec;
    const auto length = std::filesystem::file_size(errorFile, ec);
    const int64_t size = ec ? 0 : static_cast<int64_t>(length);
    const RawFileEntry entry = record_.find(file);
    if (entry.state == RawFileState::Reading && entry.errorFile == errorFile && entry.errorSize <= size) {
        if (size > entry.errorSize) {
            std::filesystem::resize_file(errorFile, static_cast<uintmax_t>(entry.errorSize), ec);
            if (ec)
                throw std::runtime_error("Cannot write " + errorFile + ": " + ec.message());
            calcLog("(TextImp) " + errorFile + ": the lines of an unfinished reading of " + file.path
                    + " were taken back");
        }
        return;
    }
    record_.markReading(file, errorFile, size);
}

void ImportRun::keepAsBackup(const std::string& bakFolder, uint64_t readBytes)
{
    const std::string wrk = fileIn(settings_.collectionFolder, "tele.wrk");
    const std::string bak = fileIn(bakFolder, "tele.bak");
    try {
        if (fileSizeOf(wrk) > readBytes) {
            // The backup first: cut short here, the next import finds the part read filed.
            keepUnread(wrk, readBytes, bak, wrk);
            return;
        }
        if (const FsResult r = moveFileReplacing(wrk, bak); !r)
            throw std::runtime_error(r.error);
        crashPoint("moved");
        // A writer that held the file open may have added to it between the look and the move.
        if (fileSizeOf(bak) > readBytes)
            keepUnread(bak, readBytes, bak, wrk);
    } catch (const std::exception& e) {
        calcLog(std::string("(TextImp) ") + e.what());
        showError(e.what());
    }
}

void ImportRun::keepUnread(const std::string& from, uint64_t readBytes, const std::string& bak,
                           const std::string& wrk) const
{
    const FileRead all = readFileBytes(from);
    if (!all.result)
        throw std::runtime_error(all.result.error);
    const std::string_view bytes(all.bytes);
    const std::string_view read = bytes.substr(0, static_cast<size_t>(std::min<uint64_t>(readBytes, bytes.size())));
    std::string unread(bytes.substr(read.size()));
    const auto write = [](const std::string& path, std::string_view content) {
        if (const FsResult r = writeFileAtomic(path, content); !r)
            throw std::runtime_error(r.error);
    };
    if (from == wrk) {
        write(bak, read);
        write(wrk, unread);
    } else {
        // A new tele.wrk beside it came later than the bytes it kept.
        if (const FileRead newer = readFileBytes(wrk); newer.exists && newer.result)
            unread += newer.bytes;
        write(wrk, unread);
        write(bak, read);
    }
    calcLog("(TextImp) [" + settings_.site.sysName + "] " + wrk + ": " + std::to_string(bytes.size() - read.size())
            + " bytes reached it after its reading began; they stay in it for the next import");
}

void ImportRun::eventLog(const std::string& text) const
{
    AddLogEntry(settings_.dbFolder, settings_.maxLogSize, programFileName(), text);
}

void ImportRun::calcLog(const std::string& text) const { WriteCalcLog(settings_.dbFolder, text); }

}  // namespace klv::calc
