#include "main/core/lists/periodcollection.h"

#include "common/monthtablename.h"
#include "dbstru/layouts.h"
#include "main/core/lists/calledprefix.h"
#include "main/core/lists/callorder.h"
#include "main/core/lists/filterprofiles.h"
#include "main/core/lists/listinfo.h"
#include "main/core/lists/listtables.h"
#include "main/core/lists/rowidarray.h"
#include "platform/fs/paths.h"
#include "platform/fs/stagingfolder.h"
#include "platform/log/programlog.h"
#include "platform/store/database.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace klv::lists {

namespace {

constexpr const char* kDatAlias = "klv_dat";
// The site folder's store, as the staging store's connection reaches it.
constexpr const char* kSiteAlias = "klv_site";
// The staging store, as the site folder's connection reaches it for the swap.
constexpr const char* kStageAlias = "klv_stage";

// The tables a collection is made in until it takes the collected tables' place.
constexpr const char* kOutgoingStaging = "klv_gyujto_new";
constexpr const char* kIncomingStaging = "klv_gyujti_new";

// The function of the copying statements that shows each copied call to the watch.
constexpr const char* kWatchFunction = "klv_watch";

// The list columns of a monthly table's row, its start shown to the watch on the way.
std::string watchedColumns()
{
    std::string columns = layouts::callToListColumns();
    const std::string start = quoteIdent("START");
    columns.replace(columns.find(start), start.size(),
                    std::string(kWatchFunction) + "(\"DDATE\", \"START\", \"N_VAL\")");
    return columns;
}

// insertSelect ("INSERT INTO ... SELECT <columns>") run over the rows of source with these row
// ids, in their order; returns the rows inserted. Each id is looked up where it stands, with no
// sort of the rows on the way.
int64_t copyInOrder(Database& db, const std::string& insertSelect, const std::string& source,
                    const std::vector<int64_t>& ids)
{
    db.exec("CREATE TEMP TABLE IF NOT EXISTS klv_periodorder (seq INTEGER PRIMARY KEY, src INTEGER)");
    db.exec("DELETE FROM temp.klv_periodorder");
    db.execute("INSERT INTO temp.klv_periodorder (seq, src) SELECT key, value FROM json_each(:ids)",
               {{"ids", rowIdArray(ids)}});
    const int64_t rows = db.execute(insertSelect + " FROM temp.klv_periodorder AS o CROSS JOIN " + source + " ON "
                                    + source + ".rowid = o.src ORDER BY o.seq");
    db.exec("DELETE FROM temp.klv_periodorder");
    return rows;
}

// The end of a minute chosen without seconds: its last second.
int minuteEnd(int secondsOfDay) { return secondsOfDay - secondsOfDay % 60 + 59; }

bool attachedTableExists(Database& db, const std::string& alias, const std::string& table)
{
    Statement q = db.prepare("SELECT 1 FROM " + quoteIdent(alias)
                             + ".sqlite_schema WHERE type = 'table' AND name = :name COLLATE NOCASE");
    q.bind("name", table);
    return q.next();
}

// The calls of the trunk ports whose group belongs to a service package.
constexpr const char* kPackagePorts =
    "CO IN (SELECT p.PORT FROM klv_site.\"PABX4.DBF\" AS p JOIN klv_site.\"COGRP.DB\" AS g "
    "ON p.GRP = g.id WHERE g.id_szolg = :kod)";

}  // namespace

double bandDiscount(double turnover, double startRange, double startDiscount, double nextRange, double nextDiscount)
{
    if (turnover - startRange <= 0)
        return 0;
    double d = startDiscount;
    if (nextRange != 0)
        d += std::trunc((turnover - startRange) / nextRange) * nextDiscount;
    return d;
}

// One direction of the collection: its staging table, the collected table it replaces and the
// rows copied.
struct PeriodCollector::Staged {
    bool incoming = false;
    std::string table;   // the staging table
    std::string target;  // gyujto.dbf or gyujti.dbf
    const char* info = nullptr;
    int64_t rows = 0;
    std::optional<double> net;  // TOTAL(N_VAL) of the rows as copied, when the copy could tell
};

PeriodCollector::PeriodCollector(TableChecks& checks, CollectionRequest request, CollectionProgress* progress)
    : checks_(checks), req_(std::move(request)), progress_(progress)
{
    req_.siteFolder = paths::withTrailingSlash(req_.siteFolder);
    req_.sharedFolder = paths::withTrailingSlash(req_.sharedFolder);
    site_ = std::make_unique<Database>(req_.siteFolder);
    shared_ = std::make_unique<Database>(req_.sharedFolder);
    // The collected tables are copies of the monthly calls: the pages of one replaced or given up
    // need not be overwritten with zeros, which would write a whole collection twice more (into
    // the log and back). Content left on pages still in use is overwritten all the same.
    site_->exec("PRAGMA main.secure_delete = FAST");
}

void PeriodCollector::openStaging()
{
    staging_ = std::make_unique<StagingFolder>(req_.siteFolder);
    stage_ = std::make_unique<Database>(staging_->folder());
    // Nothing of it outlives the collection: it needs no log on disk beyond its own pages.
    stage_->exec("PRAGMA journal_mode = MEMORY; PRAGMA synchronous = OFF");
    stage_->attach(req_.siteFolder, kSiteAlias);
    stage_->defineFunction(kWatchFunction, 3,
                           [this](const std::vector<Value>& args) { return watch_.pass(args[0], args[1], args[2]); });
}

void PeriodCollector::closeStaging() noexcept
{
    stage_.reset();
    datAttached_ = false;
    staging_.reset();
}

PeriodCollector::~PeriodCollector() = default;

bool PeriodCollector::stop()
{
    // A cancel, once asked for, holds for the rest of the run.
    if (!cancelled_ && progress_ && progress_->cancelled())
        cancelled_ = true;
    return cancelled_;
}

CollectionResult PeriodCollector::run()
{
    CollectionResult result;
    result.profileId = resolveProfile();
    std::vector<Staged> staged;
    for (const bool incoming : {false, true}) {
        if (!(incoming ? req_.incoming : req_.outgoing))
            continue;
        Staged& s = staged.emplace_back();
        s.incoming = incoming;
        s.table = incoming ? kIncomingStaging : kOutgoingStaging;
        s.target = incoming ? kIncomingTable : kOutgoingTable;
        s.info = incoming ? kIncomingInfo : kOutgoingInfo;
    }
    try {
        openStaging();
        for (Staged& s : staged) {
            if (stop())
                break;
            s.rows = collectDirection(s);
            (s.incoming ? result.incomingRows : result.outgoingRows) = s.rows;
        }
        const Staged* out = req_.outgoing ? &staged.front() : nullptr;
        // The discounts belong to the calls just collected: applied again to an earlier collection
        // they would lower its prices a second time.
        if (out && req_.discounts && !stop())
            applyBandDiscounts(out->table);
        if ((req_.callTypeMode == 0 || req_.callTypeMode == 2) && !stop()) {
            if (progress_)
                progress_->status(CollectionProgress::Status::ErasingTypes, {});
            // Mode 2 lets the register's private numbers override the outgoing marks only; the
            // incoming calls are marked from the whole register in either mode.
            if (req_.typeSearch)
                for (const Staged& s : staged)
                    if (!stop())
                        markCalls(s.table, req_.callTypeMode == 2 && !s.incoming);
        }
        if (stop()) {
            dropStaged();
            result.cancelled = true;
            return result;
        }

        // Collecting only incoming calls leaves the outgoing calls and their information row as
        // they were: the row keeps telling the period those calls were collected for.
        checks_.run(tableCheck("CHKDB_GYUJTOK", req_.siteFolder, kOutgoingTable, false));
        checks_.run(tableCheck("CHKDB_INFO", req_.siteFolder, kOutgoingInfo));
        if (req_.incoming)
            checks_.run(tableCheck("CHKDB_INFO", req_.siteFolder, kIncomingInfo));
        // Only the discounts change the prices after the copy.
        const std::optional<double> copiedNet = out && !req_.discounts ? out->net : std::nullopt;
        result.netTotal = copiedNet ? *copiedNet
            : out                   ? netTotal(*stage_, out->table)
                                    : netTotal(*site_, kOutgoingTable);
        // Its own connection is done with it: the swap reads it through the site store's.
        stage_.reset();
        datAttached_ = false;
        swapIn(staged, result.netTotal);
    } catch (...) {
        dropStaged();
        throw;
    }
    closeStaging();
    try {
        // What waited in the log file goes to the store's file now, without waiting for readers.
        site_->exec("PRAGMA main.wal_autocheckpoint = 1000; PRAGMA main.wal_checkpoint(PASSIVE)");
    } catch (const std::exception& e) {
        writeProgramLog(std::string("wal_checkpoint: ") + e.what());
    }

    if (req_.outgoing) {
        FilterProfile p = requestedProfile();
        p.kimeno = req_.outgoing;
        p.bejovo = req_.incoming;
        p.savos = req_.discounts;
        updateCollectionPeriod(*shared_, p);
    }
    if (progress_) {
        progress_->progress(100);
        progress_->status(CollectionProgress::Status::None, {});
    }
    return result;
}

void PeriodCollector::swapIn(const std::vector<Staged>& staged, double outgoingNet)
{
    // The staging store stays as it is until the collected tables are written: a swap that fails
    // on a full disk is taken back whole, and the staging store then goes with its pages. The
    // collection reaches the store's file only once the staging store has gone (the log file is
    // checkpointed then, not at the commit), so that the disk never holds it three times.
    Database& db = *site_;
    db.exec("PRAGMA main.wal_autocheckpoint = 0");
    AttachedFolder stage(db, staging_->folder(), kStageAlias);
    Transaction tx(db);
    for (const Staged& s : staged) {
        // The collected table starts without indexes (the marking's stay behind), as a table made
        // anew does. Both tables have the layout's own columns: the rows go over as they are
        // stored, row ids and order with them, without being read field by field.
        db.dropTable(s.target);
        createTableIn(db, "main", s.target, layouts::kCallListRecord);
        db.exec("INSERT INTO main." + quoteIdent(s.target) + " SELECT * FROM " + stage.table(s.table));
        writeInfo(s.info, s.rows, s.incoming ? 0 : outgoingNet, true);
    }
    // Without an outgoing collection the outgoing row is written only where there is none yet.
    if (!req_.outgoing && !readListInfo(db, kOutgoingInfo))
        writeInfo(kOutgoingInfo, 0, outgoingNet, false);
    tx.commit();
}

void PeriodCollector::dropStaged() noexcept
{
    // The staging store goes with every page the collection wrote, and so does what a failed
    // swap wrote into the site store's log file, which keeps its size while the desktop program
    // holds the store open: the imports before the next collection find the room.
    closeStaging();
    giveBackLogRoom();
}

void PeriodCollector::giveBackLogRoom() noexcept
{
    try {
        site_->exec("PRAGMA main.wal_autocheckpoint = 1000; PRAGMA main.wal_checkpoint(TRUNCATE)");
    } catch (const std::exception& e) {
        writeProgramLog(std::string("wal_checkpoint: ") + e.what());
    }
}

FilterProfile PeriodCollector::requestedProfile() const
{
    FilterProfile p;
    p.name = req_.profileName;
    p.dtKezd = req_.start;
    p.dtBef = req_.end;
    p.nKezd = req_.windowStart;
    p.nBef = req_.windowEnd;
    return p;
}

int PeriodCollector::resolveProfile()
{
    profileId_ = collectionProfile(*shared_, requestedProfile());
    return profileId_;
}

int64_t PeriodCollector::collectDirection(Staged& staged)
{
    stage_->dropTable(staged.table);
    createTableIn(*stage_, "main", staged.table, layouts::kCallListRecord);

    int64_t rows = 0;
    if (progress_) {
        progress_->progress(0);
        progress_->counted(0, 0);
    }
    watch_ = CopiedCallWatch();
    wholeSort_ = false;
    const Date first = req_.start.date;
    const Date last = req_.end.date;
    const int64_t totalDays = last.dayNumber() - first.dayNumber();
    // Each month's table is read once, by one statement that copies its calls in their own
    // order and watches that order as it goes.
    Date month{first.year, first.month, 1};
    while (month <= last && !stop()) {
        const std::string monthTable = std::string(staged.incoming ? "DAT/TI" : "DAT/TO") + MonthTableName(month);
        rows += copyPeriodRows(monthTable, staged.table);
        month = month.month == 12 ? Date{month.year + 1, 1, 1} : Date{month.year, month.month + 1, 1};
        if (progress_) {
            progress_->counted(staged.incoming ? 0 : rows, staged.incoming ? rows : 0);
            if (totalDays >= 1) {
                const int64_t done = std::min(month.dayNumber(), last.dayNumber() + 1) - first.dayNumber();
                progress_->progress(static_cast<int>(std::min<int64_t>(done, totalDays) * 50 / totalDays));
            }
        }
    }
    staged.net = watch_.total();
    if (wholeSort_ && !stop()) {
        sortCollected(staged.table);
        staged.net.reset();  // added up in another order
    }
    return rows;
}

int64_t PeriodCollector::copyPeriodRows(const std::string& monthTable, const std::string& target)
{
    const TablePath where = resolveTablePath(req_.siteFolder, monthTable);
    if (!paths::fileExists(where.folder + kStoreFileName))
        return 0;
    if (!datAttached_) {
        stage_->attach(where.folder, kDatAlias);
        datAttached_ = true;
    }
    if (!attachedTableExists(*stage_, kDatAlias, where.table))
        return 0;

    const Date sd = req_.start.date;
    const Date ed = req_.end.date;
    const int kido = req_.start.time.secondsOfDay();
    const int bido = minuteEnd(req_.end.time.secondsOfDay());
    const int nkido = req_.windowStart;
    const int nbido = minuteEnd(req_.windowEnd);
    std::string where_;
    Params params{{"nk", nkido}, {"nb", nbido}, {"sd", sd}, {"kido", kido}, {"bido", bido}};
    if (sd == ed) {
        where_ = "DDATE = :sd AND START BETWEEN :kido AND :bido AND START BETWEEN :nk AND :nb";
    } else {
        where_ = "START BETWEEN :nk AND :nb AND ((DDATE = :sd AND START >= :kido) OR (DDATE > :sd AND DDATE < :ed) "
                 "OR (DDATE = :ed AND START <= :bido))";
        params.emplace_back("ed", ed);
    }
    const std::string source = quoteIdent(kDatAlias) + "." + quoteIdent(where.table);
    const std::string insert =
        "INSERT INTO " + quoteIdent(target) + " (" + layouts::columnList(layouts::kCallListRecord) + ") SELECT ";

    // A month's calls are filed as they come, mostly in time order already; then they are copied
    // in their own order with no sort. The watch sees them in the order they are written only
    // while the table is read in its own order, without an index.
    const CopiedCallWatch before = watch_;
    watch_.stopAtDisorder = true;
    try {
        const int64_t rows = stage_->execute(
            insert + watchedColumns() + " FROM " + source + " NOT INDEXED WHERE " + where_ + " ORDER BY rowid", params);
        watch_.stopAtDisorder = false;
        return rows;
    } catch (const DbError&) {
        watch_.stopAtDisorder = false;
        if (!watch_.stopped())
            throw;
    }

    // Out of order: the statement stopped and was undone. The calls are read by row id in the
    // order of their keys: a sort of the keys alone costs a fraction of a sort of the whole calls
    // in SQL. Mapped pages spare a read call for each call read.
    watch_ = before;
    const std::optional<std::vector<int64_t>> order = dateStartOrder(
        *stage_, "SELECT rowid, DDATE, START FROM " + source + " WHERE " + where_ + " ORDER BY rowid", params);
    stage_->exec("PRAGMA " + quoteIdent(kDatAlias) + ".mmap_size = 1073741824");
    const int64_t rows = order
        ? copyInOrder(*stage_, insert + watchedColumns(), source, *order)
        : stage_->execute(
            insert + watchedColumns() + " FROM " + source + " NOT INDEXED WHERE " + where_ + " ORDER BY rowid", params);
    // Still out of order: the month's calls come before those of an earlier month.
    if (!watch_.inOrder())
        wholeSort_ = true;
    return rows;
}

void PeriodCollector::sortCollected(const std::string& table)
{
    Database& db = *stage_;
    const std::optional<std::vector<int64_t>> order =
        dateStartOrder(db, "SELECT rowid, DDATE, START FROM " + quoteIdent(table) + " ORDER BY rowid", {});
    if (!order)
        return;
    const std::string sorted = table + "_sorted";
    db.dropTable(sorted);
    createTableIn(db, "main", sorted, layouts::kCallListRecord);
    const std::string columns = layouts::columnList(layouts::kCallListRecord);
    copyInOrder(db, "INSERT INTO " + quoteIdent(sorted) + " (" + columns + ") SELECT " + columns, quoteIdent(table),
                *order);
    Transaction tx(db);
    db.dropTable(table);
    db.renameTable(sorted, table);
    tx.commit();
}

double PeriodCollector::netTotal(Database& db, const std::string& table)
{
    Statement q = db.prepare("SELECT TOTAL(N_VAL) FROM " + quoteIdent(table));
    q.next();
    return q.field(0).real();
}

void PeriodCollector::writeInfo(const char* infoTable, int64_t rows, double netTotal, bool full)
{
    const Params params{{"ki", req_.start},
                        {"vi", req_.end},
                        {"nki", Time{req_.windowStart * 1000}},
                        {"nvi", Time{req_.windowEnd * 1000}},
                        {"rs", rows},
                        {"ne", netTotal},
                        {"prof", profileId_}};
    if (full) {
        const int64_t changed = site_->execute(
            "UPDATE " + quoteIdent(infoTable)
                + " SET KI = :ki, VI = :vi, NKI = :nki, NVI = :nvi, RS = :rs, NE = :ne, RE = 0, ELOF = 0, Nemzetk = 1, "
                  "Belfold = 1, Mobil = 1, Helyi = 1, Hiv = 1, Mag = 1, Ism = 1, Pin = 1, Tema = 1, PROF_ID = :prof",
            params);
        if (changed > 0)
            return;
    }
    // An information table without its row gets one.
    ListInfo info;
    info.ki = req_.start;
    info.vi = req_.end;
    info.nki = Time{req_.windowStart * 1000};
    info.nvi = Time{req_.windowEnd * 1000};
    info.rs = rows;
    info.ne = netTotal;
    info.profId = profileId_;
    writeListInfo(*site_, infoTable, info);
}

void PeriodCollector::applyBandDiscounts(const std::string& table)
{
    struct Band {
        int64_t kod;
        double startRng, startDisc, nextRng, nextDisc;
    };
    std::vector<Band> bands;
    {
        Statement q = stage_->prepare("SELECT Kod, StartRng, StartDisc, NextRng, NextDisc FROM klv_site.\"DISCNT.DBF\" "
                                      "WHERE Name IS NOT NULL ORDER BY rowid");
        while (q.next())
            bands.push_back(
                {q.field(0).integer(), q.field(1).real(), q.field(2).real(), q.field(3).real(), q.field(4).real()});
    }
    for (const Band& b : bands) {
        Statement sum = stage_->prepare("SELECT TOTAL(N_VAL) FROM " + quoteIdent(table)
                                        + " WHERE substr(CALLED, 1, 2) NOT IN ('00', '17') AND " + kPackagePorts);
        sum.bind("kod", b.kod);
        sum.next();
        const double c = sum.field(0).real();
        sum.reset();
        const double d = bandDiscount(c, b.startRng, b.startDisc, b.nextRng, b.nextDisc);
        const double factor = c == 0 ? 1.0 : (c - d) / c;
        if (factor != 1.0)
            stage_->execute("UPDATE " + quoteIdent(table) + " SET N_VAL = N_VAL * :f WHERE " + kPackagePorts,
                            {{"f", factor}, {"kod", b.kod}});
    }
    if (progress_) {
        progress_->progress(60);
        stop();
    }
}

void PeriodCollector::markCalls(const std::string& table, bool privateOnly)
{
    const std::string t = quoteIdent(table);
    if (!privateOnly)
        stage_->exec("UPDATE " + t + " SET OFFICIAL = 'I', OO = 'I'");

    // The register: number -> official; the first row of a number counts.
    std::unordered_map<std::string, bool> reg;
    {
        Statement q = stage_->prepare(
            privateOnly ? "SELECT TELSZAM, TIP FROM klv_site.\"UGYFEL.DBF\" WHERE TIP = 0 ORDER BY rowid"
                        : "SELECT TELSZAM, TIP FROM klv_site.\"UGYFEL.DBF\" ORDER BY rowid");
        while (q.next())
            reg.emplace(q.field(0).text(), q.field(1).boolean());
    }

    if (progress_)
        progress_->status(CollectionProgress::Status::CollectingNumbers, {});
    std::vector<std::pair<std::string, std::string>> pairs;  // called number, trunk-group prefix
    {
        Statement q = stage_->prepare(
            "SELECT DISTINCT c.CALLED, COALESCE(g.PRK, '') FROM " + t
            + " AS c LEFT JOIN klv_site.\"PABX4.DBF\" AS p ON c.CO = p.PORT LEFT JOIN klv_site.\"COGRP.DB\" AS g "
              "ON p.GRP = g.ID WHERE c.OFFICIAL = :mark AND c.CALLED IS NOT NULL ORDER BY c.CALLED");
        q.bind("mark", std::string(1, privateOnly ? kOfficial : kUnknown));
        while (q.next())
            pairs.emplace_back(q.field(0).text(), q.field(1).text());
    }
    if (!pairs.empty() && !stage_->indexExists(table, "called"))
        stage_->createIndex(table, "called", {"CALLED"});

    const std::string update = "UPDATE " + t + " SET OFFICIAL = :mark, OO = :mark WHERE " + calledPrefixCondition();
    size_t done = 0;
    for (const auto& [number, trunkPrefix] : pairs) {
        if (stop())
            break;
        if (progress_)
            progress_->status(CollectionProgress::Status::Searching, number);
        for (size_t n = number.size(); n >= 1; --n) {
            const std::string prefix = number.substr(0, n);
            const auto it = reg.find(registerKey(prefix, trunkPrefix));
            if (it == reg.end())
                continue;
            const char mark = privateOnly ? kPrivate : (it->second ? kOfficial : kPrivate);
            Params params = calledPrefixParams(prefix);
            params.emplace_back("mark", std::string(1, mark));
            stage_->execute(update, params);
            if (progress_)
                progress_->status(CollectionProgress::Status::Rating, {});
            break;
        }
        ++done;
        if (progress_)
            progress_->progress(static_cast<int>(60 + done * 40 / pairs.size()));
    }
    if (progress_) {
        progress_->progress(100);
        progress_->status(CollectionProgress::Status::None, {});
    }
}

}  // namespace klv::lists
