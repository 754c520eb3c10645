#include "calc/import/importrun.h"

#include "calc/calclog.h"
#include "calc/import/importfiles.h"
#include "calc/import/namelist.h"
#include "platform/fs/paths.h"
#include "platform/notify/notifier.h"

#include <memory>

namespace klv::calc {

namespace {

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
      work_(siteDb_, workTable),
      ctx_(layout_, readerSite(settings), work_, progress, pins)
{
}

void ImportRun::updateNames()
{
    work_.commit();
    UpdateExtensionNames(siteDb_, settings_.site, layout_.mellnev, ctx_.names);
    ctx_.names.clear();
}

bool ImportRun::price(const std::string& source)
{
    work_.commit();
    std::unique_ptr<TicketPrinter> defaultPrinter;
    PricingOptions o;
    o.workTable = workTable_;
    o.newData = true;
    o.monitor = request_.monitor;
    o.createCallTable = request_.createCallTable;
    o.ticketPrinter = request_.ticketPrinter;
    if (!o.ticketPrinter) {
        defaultPrinter = makeDefaultTicketPrinter();
        o.ticketPrinter = defaultPrinter.get();
    }
    if (CalcStart(settings_, progress_, o)) {
        filedOut_ += ctx_.outgoing;
        filedIn_ += ctx_.incoming;
        return true;
    }
    pricingFailed_ = true;
    calcLog("(TextImp) [" + settings_.site.sysName + "] " + std::to_string(ctx_.calls())
            + " calls read were not filed, their pricing failed; " + source + " is read again at the next import");
    return false;
}

void ImportRun::keepAsBackup(const std::string& bakFolder)
{
    const std::string wrk = fileIn(settings_.collectionFolder, "tele.wrk");
    std::string problem;
    if (const auto old = paths::findCaseInsensitive(bakFolder, "tele.bak"))
        if (const FsResult r = paths::removeFile(*old); !r)
            problem = r.error;
    if (problem.empty())
        if (const FsResult r = paths::renameFile(wrk, paths::joinPath(bakFolder, "tele.bak")); !r)
            problem = r.error;
    if (!problem.empty()) {
        calcLog("(TextImp) " + problem);
        showError(problem);
    }
}

void ImportRun::eventLog(const std::string& text) const
{
    AddLogEntry(settings_.dbFolder, settings_.maxLogSize, programFileName(), text);
}

void ImportRun::calcLog(const std::string& text) const { WriteCalcLog(settings_.dbFolder, text); }

}  // namespace klv::calc
