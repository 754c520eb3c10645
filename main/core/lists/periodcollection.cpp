#include "main/core/lists/periodcollection.h"

#include "common/monthtablename.h"
#include "dbstru/layouts.h"
#include "main/core/lists/calledprefix.h"
#include "main/core/lists/callorder.h"
#include "main/core/lists/filterprofiles.h"
#include "main/core/lists/listinfo.h"
#include "main/core/lists/rowidarray.h"
#include "platform/fs/paths.h"
#include "platform/store/database.h"

#include <cmath>
#include <unordered_map>
#include <utility>
#include <vector>

namespace klv::lists {

namespace {

constexpr const char* kDatAlias = "klv_dat";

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
    "CO IN (SELECT p.PORT FROM \"PABX4.DBF\" AS p JOIN \"COGRP.DB\" AS g ON p.GRP = g.id WHERE g.id_szolg = :kod)";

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

PeriodCollector::PeriodCollector(TableChecks& checks, CollectionRequest request, CollectionProgress* progress)
    : checks_(checks), req_(std::move(request)), progress_(progress)
{
    req_.siteFolder = paths::withTrailingSlash(req_.siteFolder);
    req_.sharedFolder = paths::withTrailingSlash(req_.sharedFolder);
    site_ = std::make_unique<Database>(req_.siteFolder);
    shared_ = std::make_unique<Database>(req_.sharedFolder);
}

PeriodCollector::~PeriodCollector() = default;

bool PeriodCollector::stop() { return progress_ && progress_->cancelled(); }

CollectionResult PeriodCollector::run()
{
    CollectionResult result;
    result.profileId = resolveProfile();
    if (req_.outgoing)
        result.outgoingRows = collectDirection(false);
    if (req_.incoming)
        result.incomingRows = collectDirection(true);
    // The discounts belong to the calls just collected: applied again to an earlier collection
    // they would lower its prices a second time.
    if (req_.discounts && req_.outgoing)
        applyBandDiscounts();
    if (req_.callTypeMode == 0)
        markOfficialCalls();
    else if (req_.callTypeMode == 2)
        markPrivateCalls();

    // The outgoing information row carries the period chosen also when only incoming calls were
    // collected, with the total of the outgoing calls as they stand.
    checks_.run(tableCheck("CHKDB_GYUJTOK", req_.siteFolder, kOutgoingTable, false));
    checks_.run(tableCheck("CHKDB_INFO", req_.siteFolder, kOutgoingInfo));
    // Only the discounts change the prices after the copy.
    result.netTotal = req_.outgoing && !req_.discounts ? outgoingNet_ : periodNetTotal();
    const int64_t changed =
        site_->execute("UPDATE \"gyujto.db\" SET KI = :ki, VI = :vi, NKI = :nki, NVI = :nvi, NE = :ne, PROF_ID = :prof",
                       {{"ki", req_.start},
                        {"vi", req_.end},
                        {"nki", Time{req_.windowStart * 1000}},
                        {"nvi", Time{req_.windowEnd * 1000}},
                        {"ne", result.netTotal},
                        {"prof", profileId_}});
    if (changed == 0)
        writeInfo(kOutgoingInfo, 0, result.netTotal, false);
    if (progress_)
        progress_->progress(100);
    return result;
}

int PeriodCollector::resolveProfile()
{
    FilterProfile p;
    p.name = req_.profileName;
    p.dtKezd = req_.start;
    p.dtBef = req_.end;
    p.nKezd = req_.windowStart;
    p.nBef = req_.windowEnd;
    if (const auto found = findProfile(*shared_, req_.profileName)) {
        shared_->execute(
            "UPDATE \"filter.db\" SET dtKezd = :kezd, dtBef = :bef, NKezd = :nkezd, NBef = :nbef "
            "WHERE Profile = :name",
            {{"kezd", p.dtKezd}, {"bef", p.dtBef}, {"nkezd", p.nKezd}, {"nbef", p.nBef}, {"name", p.name}});
        profileId_ = found->id;
    } else {
        p.id = nextProfileId(*shared_);
        insertCollectionProfile(*shared_, p);
        profileId_ = p.id;
    }
    return profileId_;
}

int64_t PeriodCollector::collectDirection(bool incoming)
{
    const char* table = incoming ? kIncomingTable : kOutgoingTable;
    const char* info = incoming ? kIncomingInfo : kOutgoingInfo;
    checks_.run(tableCheck("CHKDB_GYUJTOK", req_.siteFolder, table, true));
    checks_.run(tableCheck("CHKDB_INFO", req_.siteFolder, info));

    int64_t rows = 0;
    if (progress_) {
        progress_->progress(0);
        progress_->counted(0, 0);
    }
    const Date first = req_.start.date;
    const Date last = req_.end.date;
    const int64_t totalDays = last.dayNumber() - first.dayNumber();
    // Each month's table is read once; the months follow each other, so the rows arrive in date
    // and start order.
    Date month{first.year, first.month, 1};
    while (month <= last && !stop()) {
        const std::string monthTable = std::string(incoming ? "DAT/TI" : "DAT/TO") + MonthTableName(month);
        rows += copyPeriodRows(monthTable, table);
        month = month.month == 12 ? Date{month.year + 1, 1, 1} : Date{month.year, month.month + 1, 1};
        if (progress_) {
            progress_->counted(incoming ? 0 : rows, incoming ? rows : 0);
            if (totalDays >= 1) {
                const int64_t done = std::min(month.dayNumber(), last.dayNumber() + 1) - first.dayNumber();
                progress_->progress(static_cast<int>(std::min<int64_t>(done, totalDays) * 50 / totalDays));
            }
        }
    }

    double net = 0;
    if (!incoming) {
        net = outgoingNet_ = periodNetTotal();
        FilterProfile p;
        p.name = req_.profileName;
        p.dtKezd = req_.start;
        p.dtBef = req_.end;
        p.nKezd = req_.windowStart;
        p.nBef = req_.windowEnd;
        p.kimeno = req_.outgoing;
        p.bejovo = req_.incoming;
        p.savos = req_.discounts;
        updateCollectionPeriod(*shared_, p);
    }
    writeInfo(info, rows, net, true);
    return rows;
}

int64_t PeriodCollector::copyPeriodRows(const std::string& monthTable, const std::string& target)
{
    const TablePath where = resolveTablePath(req_.siteFolder, monthTable);
    if (!paths::fileExists(where.folder + kStoreFileName))
        return 0;
    if (!datAttached_) {
        site_->attach(where.folder, kDatAlias);
        datAttached_ = true;
    }
    if (!attachedTableExists(*site_, kDatAlias, where.table))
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
    // A month's calls are filed as they come, mostly in time order already; then the copy keeps
    // their own order and spares the sort.
    const std::string source = quoteIdent(kDatAlias) + "." + quoteIdent(where.table);
    const std::optional<std::vector<int64_t>> order = dateStartOrder(
        *site_, "SELECT rowid, DDATE, START FROM " + source + " WHERE " + where_ + " ORDER BY rowid", params);
    const std::string insert = "INSERT INTO " + quoteIdent(target) + " ("
        + layouts::columnList(layouts::kCallListRecord) + ") SELECT " + layouts::callToListColumns();
    if (!order)
        return site_->execute(insert + " FROM " + source + " WHERE " + where_ + " ORDER BY rowid", params);

    // Calls out of order are read by row id in the order of their keys: a sort of the keys alone
    // costs a fraction of a sort of the whole calls in SQL. Mapped pages spare a read call for
    // each call read.
    site_->exec("PRAGMA " + quoteIdent(kDatAlias) + ".mmap_size = 1073741824");
    site_->exec("CREATE TEMP TABLE IF NOT EXISTS klv_periodorder (seq INTEGER PRIMARY KEY, src INTEGER)");
    site_->exec("DELETE FROM temp.klv_periodorder");
    site_->execute("INSERT INTO temp.klv_periodorder (seq, src) SELECT key, value FROM json_each(:ids)",
                   {{"ids", rowIdArray(*order)}});
    const int64_t rows = site_->execute(insert + " FROM temp.klv_periodorder AS o JOIN " + source + " ON " + source
                                        + ".rowid = o.src ORDER BY o.seq");
    site_->exec("DELETE FROM temp.klv_periodorder");
    return rows;
}

double PeriodCollector::periodNetTotal()
{
    Statement q = site_->prepare("SELECT TOTAL(N_VAL) FROM \"gyujto.dbf\"");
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

void PeriodCollector::applyBandDiscounts()
{
    struct Band {
        int64_t kod;
        double startRng, startDisc, nextRng, nextDisc;
    };
    std::vector<Band> bands;
    {
        Statement q = site_->prepare("SELECT Kod, StartRng, StartDisc, NextRng, NextDisc FROM \"DISCNT.DBF\" "
                                     "WHERE Name IS NOT NULL ORDER BY rowid");
        while (q.next())
            bands.push_back(
                {q.field(0).integer(), q.field(1).real(), q.field(2).real(), q.field(3).real(), q.field(4).real()});
    }
    for (const Band& b : bands) {
        Statement sum =
            site_->prepare(std::string("SELECT TOTAL(N_VAL) FROM \"gyujto.dbf\" WHERE substr(CALLED, 1, 2) NOT IN "
                                       "('00', '17') AND ")
                           + kPackagePorts);
        sum.bind("kod", b.kod);
        sum.next();
        const double c = sum.field(0).real();
        sum.reset();
        const double d = bandDiscount(c, b.startRng, b.startDisc, b.nextRng, b.nextDisc);
        const double factor = c == 0 ? 1.0 : (c - d) / c;
        if (factor != 1.0)
            site_->execute(std::string("UPDATE \"gyujto.dbf\" SET N_VAL = N_VAL * :f WHERE ") + kPackagePorts,
                           {{"f", factor}, {"kod", b.kod}});
    }
    if (progress_) {
        progress_->progress(60);
        stop();
    }
}

void PeriodCollector::markOfficialCalls()
{
    if (progress_)
        progress_->status(CollectionProgress::Status::ErasingTypes, {});
    if (req_.outgoing && req_.typeSearch)
        markCalls(kOutgoingTable, false);
    if (req_.incoming && req_.typeSearch)
        markCalls(kIncomingTable, false);
}

void PeriodCollector::markPrivateCalls()
{
    if (progress_)
        progress_->status(CollectionProgress::Status::ErasingTypes, {});
    if (req_.outgoing && req_.typeSearch)
        markCalls(kOutgoingTable, true);
    if (req_.incoming && req_.typeSearch)
        markCalls(kIncomingTable, false);
}

void PeriodCollector::markCalls(const char* table, bool privateOnly)
{
    const std::string t = quoteIdent(table);
    if (!privateOnly)
        site_->exec("UPDATE " + t + " SET OFFICIAL = 'I', OO = 'I'");

    // The register: number -> official; the first row of a number counts.
    std::unordered_map<std::string, bool> reg;
    {
        Statement q =
            site_->prepare(privateOnly ? "SELECT TELSZAM, TIP FROM \"UGYFEL.DBF\" WHERE TIP = 0 ORDER BY rowid"
                                       : "SELECT TELSZAM, TIP FROM \"UGYFEL.DBF\" ORDER BY rowid");
        while (q.next())
            reg.emplace(q.field(0).text(), q.field(1).boolean());
    }

    if (progress_)
        progress_->status(CollectionProgress::Status::CollectingNumbers, {});
    std::vector<std::pair<std::string, std::string>> pairs;  // called number, trunk-group prefix
    {
        Statement q = site_->prepare(
            "SELECT DISTINCT c.CALLED, COALESCE(g.PRK, '') FROM " + t
            + " AS c LEFT JOIN \"PABX4.DBF\" AS p ON c.CO = p.PORT LEFT JOIN \"COGRP.DB\" AS g ON p.GRP = g.ID "
              "WHERE c.OFFICIAL = :mark AND c.CALLED IS NOT NULL ORDER BY c.CALLED");
        q.bind("mark", std::string(1, privateOnly ? kOfficial : kUnknown));
        while (q.next())
            pairs.emplace_back(q.field(0).text(), q.field(1).text());
    }
    if (!pairs.empty() && !site_->indexExists(table, "called"))
        site_->createIndex(table, "called", {"CALLED"});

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
            site_->execute(update, params);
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
