#include "calc/pricingrun.h"

#include "calc/calchelpers.h"
#include "calc/calclog.h"
#include "calc/calcwords.h"
#include "calc/callstate.h"
#include "calc/filedbefore.h"
#include "calc/filedcall.h"
#include "calc/filedcallinserter.h"
#include "calc/killdups.h"
#include "calc/kodkereso.h"
#include "calc/monitorline.h"
#include "calc/pricedcalls.h"
#include "calc/sitemaster.h"
#include "calc/tariffdata.h"
#include "calc/workrow.h"
#include "common/clock.h"
#include "common/crashpoint.h"
#include "common/displaytext.h"
#include "common/monthtablename.h"
#include "platform/fs/paths.h"
#include "platform/notify/notifier.h"
#include "platform/rules/refused.h"
#include "platform/rules/tablerules.h"
#include "platform/store/database.h"
#include "platform/tableio/tableimport.h"
#include "repricing/recalcinf.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>

namespace klv::calc {

namespace {

// The Cancel button ends the run like an error, without a message.
struct Cancelled {};

// New calls for a month whose re-pricing has not ended (its backup still exists): a restore of
// that backup would remove them again, so nothing is filed and the raw file waits.
struct MonthBeingRepriced {
    std::string table;
    std::string backup;
};

// A re-pricing whose backups are not its own any more: another program put them back, and its
// calls are in their months again.
struct BackupsNotOwn {
    std::string what;
};

// Errors after which SQLite may have ended the transaction itself: they fail the run instead
// of being passed over, so that nothing is written outside the transaction.
bool endsTransaction(const DbError& e)
{
    switch (e.code() & 0xff) {
    case 5:   // BUSY
    case 6:   // LOCKED
    case 7:   // NOMEM
    case 9:   // INTERRUPT
    case 10:  // IOERR
    case 11:  // CORRUPT
    case 13:  // FULL
        return true;
    default:
        return false;
    }
}

int64_t numberOr(const std::string& text, int64_t fallback)
{
    try {
        return ParseInteger(text);
    } catch (const std::invalid_argument&) {
        return fallback;  // not a number: the caller's default stands
    }
}

std::string zeroFill12(const std::string& co)
{
    const std::string t = Trim(co);
    return t.size() >= 12 ? t : std::string(12 - t.size(), '0') + t;
}

class PricingRunner {
public:
    PricingRunner(const CalcSettings& s, CalcProgress& p, const PricingOptions& o)
        : settings_(s), progress_(p), options_(o), lang_(s.language), datFolder_(datFolderOf(s.siteFolder))
    {
    }

    bool run();

private:
    void log(const std::string& text) const { WriteCalcLog(settings_.dbFolder, text); }
    void open();
    void loop();
    void priceRow(const WorkRow& row);
    void procPabx(CallState& st, const Date& date);
    void procMell(CallState& st, const WorkRow& row, const Date& date, bool guarded);
    void procPin(CallState& st, const WorkRow& row, const Date& date);
    void loadHolidays(int year, HolidayDays& days);
    void file(const std::optional<RecalcList>& backups);
    void requireOwnBackups(const RecalcList& started);
    bool meetsRule(const PendingWrite& w);
    void executeWrite(const PendingWrite& w);
    void runWrite(const PendingWrite& w);
    // Deletes the rows of table whose key is NULL, each named in klvcalc.log first.
    void dropKeylessRows(const std::string& table, const std::string& key);
    void afterSuccess(const std::optional<RecalcList>& backups, const std::string& listError);
    void writeEventLog();
    std::string errorText(const std::string& message) const;
    uint32_t monthTable(bool incoming, const Date& date);
    const std::string& nodText(const std::string& nod);

    const CalcSettings& settings_;
    CalcProgress& progress_;
    const PricingOptions& options_;
    int lang_;

    std::optional<Database> sharedDb_;
    std::optional<Database> siteDb_;
    std::string workTable_;
    std::string datFolder_;
    bool keepImporterPrice_ = false;
    bool offch_ = false;
    TariffData tariffs_;
    SiteMaster master_;
    KodkeresoContext kodCtx_;
    HolidayDays holidays_{};
    int holidayYear_ = 0;
    std::map<int, HolidayDays> otherYears_;
    int64_t siteNode_ = -1;

    std::optional<PricedCalls> priced_;
    std::set<std::string> touched_;
    uint32_t lastTarget_ = 0;
    int lastTableKey_ = -1;
    std::string lastNod_, lastNodText_ = "00";
    std::vector<CallTicket> tickets_;
    std::vector<PassedCall> passed_;  // the calls of a file read again that were filed before
    std::vector<std::string> eventLog_;
    // The work table's rows while the loop reads them, and the row being priced: an error names
    // its call.
    std::optional<WorkTableRows> tableRows_;
    const WorkRow* currentRow_ = nullptr;
    int64_t unpriced_ = 0;  // outgoing calls no tariff priced
};

void PricingRunner::open()
{
    sharedDb_.emplace(settings_.dbFolder);
    siteDb_.emplace(settings_.siteFolder);
    // The run passes over the work table and the master tables once: a small page cache does,
    // and takes little fresh memory (each page of it faults in anew for every run).
    siteDb_->exec("PRAGMA main.cache_size=-256");

    // The work table lies in the site folder itself.
    const TablePath wt = resolveTablePath(settings_.siteFolder, options_.workTable);
    if (wt.folder != paths::withTrailingSlash(settings_.siteFolder))
        throw DbError("Invalid table name: " + options_.workTable);
    workTable_ = wt.table;
    if (!siteDb_->tableExists(workTable_))
        throw DbError("no such table: " + workTable_);

    {
        Statement st = sharedDb_->prepare("SELECT ImpTip, OFFCH FROM \"kozpont.db\" WHERE Kozpont = :tipus");
        st.bind("tipus", settings_.site.tipus);
        bool impTip = false;
        if (st.next()) {
            impTip = st.field(0).boolean();
            offch_ = st.field(1).boolean();
        }
        keepImporterPrice_ = !impTip && settings_.textCollection;
    }
    tariffs_.load(*sharedDb_);
    master_.load(*siteDb_);
    for (const SiteMaster::DoubledUnit& d : master_.doubledCurrent()) {
        std::string text = calcWords().text("@cDoubledCurrent", lang_);
        text.replace(text.find("%1"), 2, d.table);
        text.replace(text.find("%2"), 2, d.code);
        log("(CalcForm) " + text);
        eventLog_.push_back("CalcForm/" + text);
    }
    siteNode_ = numberOr(settings_.site.nod, -1);

    kodCtx_.tariffs = &tariffs_;
    kodCtx_.customers = &master_.customers();
    kodCtx_.hivTip = settings_.hivTip;
    kodCtx_.offch = offch_;
    kodCtx_.impMod = settings_.site.impMod;
    kodCtx_.defImpDij = settings_.site.defImpDij;
    kodCtx_.holidays = &holidays_;
    kodCtx_.loadYear = [this](int year, HolidayDays& days) { loadHolidays(year, days); };
    kodCtx_.log = [this](const std::string& text) { log(text); };

    priced_.emplace(*siteDb_, options_.pricedMemoryLimit);
}

void PricingRunner::loadHolidays(int year, HolidayDays& days)
{
    // Calls that roll into another year (new year's eve) read its calendar once per run.
    auto it = otherYears_.find(year);
    if (it == otherYears_.end()) {
        HolidayDays loaded{};
        GetHoliday(*sharedDb_, year, loaded, [this](const std::string& t) { log(t); });
        it = otherYears_.emplace(year, loaded).first;
    }
    days = it->second;
}

uint32_t PricingRunner::monthTable(bool incoming, const Date& date)
{
    const int key = (date.year * 12 + date.month) * 2 + (incoming ? 1 : 0);
    if (key != lastTableKey_) {
        const std::string table = (incoming ? "TI" : "TO") + MonthTableName(date);
        lastTarget_ = priced_->target(table);
        lastTableKey_ = key;
        touched_.insert(table);
    }
    return lastTarget_;
}

const std::string& PricingRunner::nodText(const std::string& nod)
{
    if (nod != lastNod_) {
        char text[16];
        std::snprintf(text, sizeof text, "%2.2d", static_cast<int>(numberOr(nod, 0)));
        lastNod_ = nod;
        lastNodText_ = text;
    }
    return lastNodText_;
}

void PricingRunner::procPabx(CallState& st, const Date& date)
{
    const SiteRecord& site = settings_.site;
    if (const TrunkPortRow* port = master_.trunkPort(st.trunkPort, date)) {
        st.costCentre = port->costCentre;
        st.metered = port->metered;
        st.minTime = port->minTime;
        st.deduction = port->deduction;
        st.maxTime = port->maxTime;
        if (const TrunkGroup* g = master_.trunkGroup(port->group)) {
            st.package = g->package;
            st.dropFirstDigit = g->dropFirstDigit;
            st.internal = g->internal;
            st.prefix = g->prefix;
        } else {
            st.package = site.defSzolg;
        }
        return;
    }
    st.metered = site.defCoMod;
    st.minTime = site.defCoMint;
    st.maxTime = site.defCoMaxt;
    st.deduction = site.defCoLevon;
    st.package = site.defSzolg;
    st.prefix = "06" + Trim(site.defKorz);
    master_.addTrunkPort(NewTrunkPort{st.trunkPort, st.metered, st.minTime, st.maxTime, st.deduction, site.defCoElof});
}

void PricingRunner::procMell(CallState& st, const WorkRow& row, const Date& date, bool guarded)
{
    if (const ExtensionRow* e = master_.extension(st.extension, date)) {
        st.costCentre = e->costCentre;
        st.priceFactor = e->priceFactor;
        st.ticket = e->ticket;
        st.extensionName = e->name;
        master_.setLastCall(st.extension, date, guarded);
    } else {
        st.extensionName = st.extension;
        const SiteRecord& site = settings_.site;
        master_.addExtension(NewExtension{st.extension, Trim(st.costCentre), site.defMelFizm, site.defMelImpd, date,
                                          site.defMelElof, numberOr(row.nod, siteNode_)},
                             guarded);
    }
    st.costCentreOfExtension = st.costCentre;
}

void PricingRunner::procPin(CallState& st, const WorkRow& row, const Date& date)
{
    const SiteRecord& site = settings_.site;
    if (const PinRow* p = master_.pin(st.pinDigits, date)) {
        if (!(settings_.cilMap && row.pin > " ")) {
            st.costCentre = p->costCentre;
            st.priceFactor = p->priceFactor;
        }
    } else {
        st.costCentre = "      ";
        st.priceFactor = site.defPinImpd;
        master_.addPin(NewPin{st.pinDigits, site.defPinFizm, site.defPinImpd, numberOr(row.nod, siteNode_)});
    }
    st.costCentreOfPin = st.costCentre;
    if (Trim(st.costCentre).empty())
        st.costCentre = st.costCentreOfExtension;
}

void PricingRunner::priceRow(const WorkRow& row)
{
    const SiteRecord& site = settings_.site;
    CallState st;
    st.trunkPort = zeroFill12(row.co);
    st.extension = Trim(row.ext);
    st.pinDigits = DigitsOnly(row.pin);
    st.calledDigits = DigitsOnly(row.called);

    const Date date = row.date && row.date->isValid() ? *row.date : Date{1990, 1, 1};
    if (date.year != holidayYear_) {
        try {
            GetHoliday(*sharedDb_, date.year, holidays_, [this](const std::string& t) { log(t); });
        } catch (const std::exception& e) {
            log(std::string("(GetHoliday) ") + e.what());
        }
        holidayYear_ = date.year;
        kodCtx_.holidayYear = holidayYear_;
    }

    try {
        procPabx(st, date);
    } catch (const std::exception& e) {
        log(std::string("(ProcPabx) ") + e.what());
    }

    const std::string acc = Trim(row.acc);
    if (site.accFigyel && !acc.empty() && !master_.hasAccount(acc))
        master_.addAccount(acc, site.defAccImpd);

    if (row.incoming) {
        if (!st.extension.empty())
            procMell(st, row, date, false);
    } else {
        if (st.dropFirstDigit && !st.calledDigits.empty())
            st.calledDigits.erase(0, 1);
        const std::string ext = Trim(row.ext);
        st.extension = settings_.cilMap && row.pin > " " ? row.pin.substr(0, ext.size()) : ext;
        st.priceFactor = site.defMelImpd;
        if (!st.extension.empty()) {
            try {
                procMell(st, row, date, true);
            } catch (const std::exception& e) {
                log(std::string("(ProcMell) ") + e.what());
            }
        }
        if (!st.pinDigits.empty() && site.pinFigyel) {
            try {
                procPin(st, row, date);
            } catch (const std::exception& e) {
                log(std::string("(ProcPin) ") + e.what());
            }
        }
        const std::string extClass = Trim(row.extClass);
        if (!extClass.empty() && !master_.hasCostCentre(extClass))
            master_.addCostCentre(extClass);
        if (settings_.varkonda)
            if (const std::string* table = master_.costCentreTable(Trim(st.costCentre)))
                if (const int64_t package = numberOr(*table, 0); package > 0)
                    st.package = package;

        const int64_t duration = row.start > 86400 ? 0 : row.duration;
        if (st.internal) {
            st.place = "Belső hívás";
            st.official = "I";
            st.tariffId = "----";
            st.chargeGroup = 0;
            st.zone.clear();
            st.connectionFee = 0;
            st.price = 0;
        } else {
            try {
                st.price = Kodkereso(kodCtx_, st.calledDigits, row.start, duration, st.callId, st.package, date,
                                     row.official, row.pulses, st);
            } catch (const std::exception& e) {
                log(std::string("(Kodkereso) ") + e.what());
            }
        }
        if (row.start > 86400)
            st.place = "Hibás start idö";
        if (row.data)
            st.price *= site.v24;
        st.price *= st.priceFactor;
    }

    // The row as it will be filed. The work table is read in date order: the month changes
    // rarely, so its table name is worked out once per month and direction.
    const uint32_t target = monthTable(row.incoming, date);
    // Its texts are those of the row and of the state, where they are, until it is stored.
    FiledCallView f;
    f.ext = st.extension;  // of an incoming call: its trimmed EXT
    f.date = row.dateText;
    f.start = row.start;
    f.duration = row.duration;
    f.called = row.called;
    f.co = st.trunkPort;
    f.pulses = row.pulses;
    f.trf = row.trf;
    f.pin = st.pinDigits;
    f.acc = row.acc;
    f.area = st.place;
    f.extClass = st.costCentre;
    f.out = row.out;
    f.nod = nodText(row.nod);
    f.data = row.data;
    f.incoming = row.incoming;
    f.ring = row.ring;
    f.callId = st.callId;
    if (row.incoming) {
        f.official = "I";
        f.netValue = 0;
        f.dk = {};
        f.chargeGroup = 0;
        f.zone = "0";
        f.connectionFee = 0;
    } else {
        f.official = st.official;
        f.netValue = keepImporterPrice_ && st.metered ? row.netValue * st.priceFactor : st.price;
        f.dk = st.tariffId;
        if (st.tariffId == "????")
            ++unpriced_;
        f.chargeGroup = st.chargeGroup;
        f.zone = st.zone;
        f.connectionFee = st.connectionFee;
    }
    const double netValue = f.netValue;
    priced_->add(target, f);

    if (options_.monitor && progress_.monitorOn())
        options_.monitor(buildMonitorLine(
            MonitorCall{row.ext, row.date, row.start, row.duration, row.called, st.place, row.incoming, netValue},
            settings_.op.afa, settings_.currency));

    if (options_.newData && !row.incoming && st.ticket && options_.ticketPrinter)
        tickets_.push_back(CallTicket{settings_.op.name,
                                      settings_.op.addr,
                                      settings_.op.addr2,
                                      st.extension,
                                      st.extensionName,
                                      date,
                                      row.start,
                                      row.duration,
                                      row.called,
                                      grossPrice(netValue, settings_.op.afa),
                                      settings_.currency,
                                      {}});
}

void PricingRunner::loop()
{
    WorkRowSource* rows = options_.rows;
    if (!rows)
        rows = &tableRows_.emplace(*siteDb_, workTable_);
    const int64_t rowCount = rows->count();
    progress_.startPricing(rowCount);
    const int64_t startTick = Clock::tickMs();
    int64_t shownSecond = 0;
    int64_t counter = 1;

    for (;;) {
        // A row that failed to be read has no call to name.
        currentRow_ = nullptr;
        currentRow_ = rows->next();
        if (!currentRow_)
            break;
        if (progress_.cancelRequested())
            throw Cancelled{};
        priceRow(*currentRow_);
        progress_.setPricingPosition(static_cast<int>(counter * 100 / std::max<int64_t>(rowCount, 1)));
        progress_.processEvents();
        const int64_t elapsed = Clock::tickMs() - startTick;
        if (elapsed / 1000 != shownSecond) {
            shownSecond = elapsed / 1000;
            const int64_t estimated = elapsed / counter * rowCount;
            progress_.setTimes(TimeToStr(Time{static_cast<int>(estimated % 86400000)}),
                               TimeToStr(Time{static_cast<int>(elapsed % 86400000)}));
        }
        ++counter;
    }
    currentRow_ = nullptr;
    tableRows_.reset();
}

bool PricingRunner::meetsRule(const PendingWrite& w)
{
    if (!w.rule)
        return true;
    try {
        w.rule(*siteDb_);
        return true;
    } catch (const Refused& r) {
        log(w.prefix + refusalText(w.table, r, lang_));
        return false;
    }
}

void PricingRunner::executeWrite(const PendingWrite& w)
{
    try {
        siteDb_->execute(w.sql, w.params);
    } catch (const DbError& e) {
        // A row the table refuses by a rule of its own is left out and told, as the store's rule.
        const std::optional<TableRuleBreak> rule = tableRuleBreak(e);
        if (!rule)
            throw;
        log(w.prefix + refusalText(rule->table, Refused(rule->key, {}, rule->column), lang_));
    }
}

void PricingRunner::dropKeylessRows(const std::string& table, const std::string& key)
{
    const std::string t = quoteIdent(table);
    Statement rows = siteDb_->prepare("SELECT * FROM " + t + " WHERE " + quoteIdent(key) + " IS NULL ORDER BY rowid");
    while (rows.next()) {
        std::string values;
        for (int i = 0; i < rows.columnCount(); ++i)
            if (!rows.field(i).isNull())
                values += (values.empty() ? "" : ", ") + rows.columnName(i) + "=" + rows.field(i).text();
        log("(CalcForm) " + table + ": " + calcWords().text("@cKeylessRow", lang_) + ": " + values);
    }
    rows.reset();
    siteDb_->execute("DELETE FROM " + t + " WHERE " + quoteIdent(key) + " IS NULL");
}

void PricingRunner::runWrite(const PendingWrite& w)
{
    if (!w.guarded) {
        if (meetsRule(w))
            executeWrite(w);
        return;
    }
    try {
        Savepoint sp(*siteDb_, "klv_write");
        if (meetsRule(w))
            executeWrite(w);
        sp.release();
    } catch (const DbError& e) {
        if (endsTransaction(e))
            throw;
        log(w.prefix + e.what());
    }
}

void PricingRunner::file(const std::optional<RecalcList>& backups)
{
    const bool killDups = progress_.killDupOn();
    // Monthly tables are created by the table definitions library, before the transaction;
    // so is the index that finds duplicates in them.
    if (const FsResult made = paths::ensureFolder(datFolder_); !made)
        throw DbError(made.error);
    {
        Database dat(datFolder_);
        if (!options_.filedFiles.empty())
            RawFileRecord::ensureTable(dat);
        if (!options_.filedProgress.empty())
            RawProgressRecord::ensureTable(dat);
        for (const std::string& table : touched_) {
            if (!dat.tableExists(table)) {
                if (options_.createCallTable)
                    options_.createCallTable(datFolder_, table);
                if (!dat.tableExists(table))
                    throw DbError("The monthly call table could not be created: " + table);
            }
            if (killDups)
                EnsureDupIndex(dat, table);
        }
    }

    siteDb_->attach(datFolder_, "dat");
    try {
        // The raw files go away once they are recorded as filed: that commit must be on the
        // disk before, also where the store otherwise lets the last commits wait.
        if (!options_.filedFiles.empty() || !options_.filedProgress.empty())
            siteDb_->exec("PRAGMA dat.synchronous=FULL");
        Transaction tx(*siteDb_);
        // Checked inside the write transaction: a re-pricing that copies a month's table after
        // this point copies these calls with it.
        if (options_.newData)
            for (const std::string& table : touched_) {
                const std::string backup = backupTableName(table);
                Statement st = siteDb_->prepare(
                    "SELECT 1 FROM dat.sqlite_schema WHERE type = 'table' AND name = :name COLLATE NOCASE");
                st.bind("name", backup);
                if (st.next())
                    throw MonthBeingRepriced{table, backup};
            }
        if (!options_.newData && backups && backups->exists)
            requireOwnBackups(*backups);
        std::map<std::string, int64_t> marks;
        std::map<std::string, int64_t> latest;
        if (killDups || options_.filedBefore)
            for (const std::string& table : touched_)
                marks[table] = DupMark(*siteDb_, "dat", table);
        if (options_.filedBefore)
            for (const std::string& table : touched_)
                latest[table] = LatestFiledMoment(*siteDb_, "dat", table);
        {
            FiledCallInserter inserter(*siteDb_, "dat", priced_->targets());
            priced_->forEach([&](uint32_t target, const FiledCallView& call) { inserter.add(target, call); },
                             [&] { inserter.flush(); });
            inserter.flush();
        }
        for (const PendingWrite& w : master_.writes())
            runWrite(w);
        // The work table's pages go to the free list without being overwritten first: its calls
        // are the ones just filed, and zeroing them would write the whole table once more.
        siteDb_->exec("PRAGMA main.secure_delete=FAST");
        siteDb_->exec("DELETE FROM " + quoteIdent(workTable_));

        // Rows without a key are dropped from the master tables, each named in the log.
        for (const SiteMaster::KeyedTable& t : SiteMaster::keylessRowTables()) {
            try {
                Savepoint sp(*siteDb_, "klv_keyless");
                dropKeylessRows(t.table, t.key);
                sp.release();
            } catch (const DbError& e) {
                if (endsTransaction(e))
                    throw;
                eventLog_.push_back(std::string("CalcForm/") + e.what());
            }
        }

        // A file read again from its start: its calls filed before are passed over, before the
        // duplicates of the others go.
        if (FiledBefore* before = options_.filedBefore)
            for (const auto& [table, mark] : marks) {
                const int64_t passed = PassOverFiledBefore(*siteDb_, "dat", table, mark, latest[table], &passed_);
                (isIncomingTable(table) ? before->incoming : before->outgoing) += passed;
            }
        if (killDups)
            for (const auto& [table, mark] : marks)
                KillDups(*siteDb_, "dat", table, mark);

        if (backups)
            for (const RecalcBackup& b : backups->backups)
                runWrite({"(CalcForm) ", true, "DROP TABLE IF EXISTS dat." + quoteIdent(b.backupTable), {}, {}, {}});
        for (const RawFileId& f : options_.filedFiles)
            RawFileRecord::markFiled(*siteDb_, "dat", f);
        // Calls passed over as filed before may go on after what was read (a file written anew in
        // place, caught midway): its record says so, and the next reading passes them over too.
        const FiledBefore* before = options_.filedBefore;
        const bool passedAny = before && before->incoming + before->outgoing > 0;
        for (RawProgress p : options_.filedProgress) {
            p.mayRepeat = p.mayRepeat || passedAny;
            RawProgressRecord::markRead(*siteDb_, "dat", p);
        }
        crashPoint("filed");
        tx.commit();
        crashPoint("committed");
    } catch (...) {
        try {
            siteDb_->detach("dat");
        } catch (const std::exception& e) {
            log(std::string("(CalcForm) ") + e.what());
        }
        throw;
    }
    siteDb_->detach("dat");
}

void PricingRunner::requireOwnBackups(const RecalcList& started)
{
    // Read inside the write transaction: a restore by another program is either done (its list
    // and backups gone) or waits for this commit.
    std::string error;
    const std::optional<RecalcList> now = readRecalcList(datFolder_, &error);
    if (!now || !now->exists || now->identity != started.identity)
        throw BackupsNotOwn{std::string(kRecalcInf) + " "
                            + (now ? std::string(now->exists ? "written anew" : "removed") : error)};
    for (const RecalcBackup& b : started.backups) {
        Statement st =
            siteDb_->prepare("SELECT 1 FROM dat.sqlite_schema WHERE type = 'table' AND name = :name COLLATE NOCASE");
        st.bind("name", b.backupTable);
        if (!st.next())
            throw BackupsNotOwn{b.backupTable + " put back"};
    }
}

void PricingRunner::writeEventLog()
{
    const std::string user = programFileName();
    for (const std::string& text : eventLog_)
        AddLogEntry(settings_.dbFolder, settings_.maxLogSize, user, text);
    eventLog_.clear();
}

void PricingRunner::afterSuccess(const std::optional<RecalcList>& backups, const std::string& listError)
{
    // A re-pricing says how many calls it could not price (no tariff for them now, for instance
    // of a package that was deleted): filed at 0 with the place "?", nobody would notice.
    if (!options_.newData && unpriced_ > 0) {
        std::string text = calcWords().text("@cUnpriced", lang_);
        text.replace(text.find("%1"), 2, std::to_string(unpriced_));
        log("(CalcForm) " + text);
        showWarning(text);
    }
    if (!options_.newData) {
        if (!backups) {
            log("(CalcForm) " + std::string(kRecalcInf) + ": " + listError);
            showError("\".bak\" fájlok törlése nem sikerült!");
        } else {
            for (const std::string& line : backups->rejected)
                log("(CalcForm) " + std::string(kRecalcInf) + ": not a backup of " + datFolder_ + ": " + line);
            // The list is used up: a stale one would restore old copies over later calls.
            if (backups->exists)
                if (const FsResult r = paths::removeFile(recalcInfPath(datFolder_)); !r)
                    log("(CalcForm) " + r.error);
        }
    }
    writeEventLog();
    // A call passed over (filed before, its file read again) had its ticket printed then.
    for (const PassedCall& p : passed_) {
        const auto same = [&p](const CallTicket& t) {
            return Trim(t.extension) == Trim(p.ext) && Trim(t.called) == Trim(p.called) && t.date == p.date
                && t.start == p.start && t.duration == p.duration;
        };
        if (const auto it = std::find_if(tickets_.begin(), tickets_.end(), same); it != tickets_.end())
            tickets_.erase(it);
    }
    for (CallTicket& t : tickets_) {
        t.printedAt = Clock::now();
        try {
            options_.ticketPrinter->print(t);
        } catch (const std::exception& e) {
            // The call is filed already; the ticket's failure is reported on its own.
            log(std::string("(PrintCallTicket) ") + e.what());
            showError(e.what());
        }
    }
}

std::string PricingRunner::errorText(const std::string& message) const
{
    std::string text = calcWords().text("@cError", lang_);
    if (currentRow_) {
        const WorkRow& r = *currentRow_;
        text += (r.date ? DateToStr(*r.date) : std::string()) + " " + SecondsToText(r.start) + "\nExt: " + r.ext
            + "\nCall:" + r.called + "\n";
    } else {
        text += "\n";
    }
    return text + "Message:" + message;
}

bool PricingRunner::run()
{
    progress_.clearCancel();
    bool cancelled = false;
    std::string failure;
    try {
        // The list a re-pricing starts with: its end drops these backups, and only while they
        // are still its own.
        std::string listError;
        std::optional<RecalcList> backups;
        if (!options_.newData)
            backups = readRecalcList(datFolder_, &listError);
        open();
        loop();
        file(backups);
        afterSuccess(backups, listError);
        return true;
    } catch (const Cancelled&) {
        cancelled = true;
    } catch (const MonthBeingRepriced& m) {
        // Not an error of anybody's: the calls are filed once the re-pricing has ended or been
        // restored.
        if (options_.deferredBy) {
            *options_.deferredBy = m.table;
        } else {
            const std::string text = calcWords().text("@cRepricing", lang_) + " "
                + calcWords().text("@cRepricedMonth", lang_) + " " + m.table;
            log("(CalcForm) " + text);
            eventLog_.push_back("CalcForm/" + text);
        }
        writeEventLog();
        return false;
    } catch (const BackupsNotOwn& b) {
        const std::string text = calcWords().text("@cBackupsGone", lang_);
        log("(CalcForm) " + text + " (" + b.what + ")");
        eventLog_.push_back("CalcForm/" + text);
        writeEventLog();
        showError(text);
        return false;
    } catch (const std::exception& e) {
        failure = e.what();
    }
    // A re-pricing's backups stay: the program that runs it puts them back.
    if (!cancelled)
        showError(errorText(failure));
    writeEventLog();
    return false;
}

}  // namespace

bool CalcStart(const CalcSettings& settings, CalcProgress& progress, const PricingOptions& options)
{
    try {
        PricingRunner runner(settings, progress, options);
        return runner.run();
    } catch (const std::exception& e) {
        showError(e.what());
        return false;
    }
}

}  // namespace klv::calc
