#include "main/core/lists/listgeneration.h"

#include "common/timetext.h"
#include "dbstru/layouts.h"
#include "main/core/calls/callfieldtext.h"
#include "main/core/calls/worktime.h"
#include "main/core/lists/listtables.h"
#include "main/core/lists/periodcollection.h"
#include "main/core/lists/rowidarray.h"
#include "main/core/lists/savedlists.h"
#include "main/core/lists/unitrowids.h"
#include "platform/fs/paths.h"
#include "platform/store/database.h"
#include "platform/text/ascii.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <optional>
#include <stdexcept>
#include <utility>

namespace klv::lists {

namespace {

constexpr const char* kWork = "\"temp\".\"klv_listwork\"";

// The sort columns of the order choices 0..9.
constexpr const char* kOrders[] = {
    "rowid", "DDATE, START", "N_VAL", "DUR", "EXT", "PIN", "EXTCLASS", "CO", "ACC", "CALLED",
};

// The mobile-bill items that are calls, by the unit of their quantity.
constexpr const char* kCallUnits = "('p:mp', 'perc', 'mp')";

constexpr std::string_view kDomesticMobilePrefix = "Belföldi mobilhívás a ";
constexpr std::string_view kDomesticPrefix = "Belföldi hívás a ";

// The place text of a mobile-bill call.
std::string billArea(const std::string& country, const std::string& direction, const std::string& service)
{
    if (country.empty())
        return direction;
    for (std::string_view prefix : {kDomesticMobilePrefix, kDomesticPrefix})
        if (service.starts_with(prefix))
            return service.substr(prefix.size());
    return service;
}

// The last moment of the minute an end time names, as a day number bound (exclusive).
double minuteEndDayNumber(const DateTime& end)
{
    DateTime t = end;
    t.time = Time::fromHms(end.time.hour(), end.time.minute(), 0);
    return t.addSeconds(60).dayNumber();
}

}  // namespace

// The service lines of the mobile bills and the amounts the detail limit merged.
struct ListGenerator::Totals {
    struct Service {
        std::string text;
        double sum = 0;
    };
    std::vector<Service> services;
    double belowSum = 0;
    double belowDur = 0;
    double total = 0;
    double totalDur = 0;
};

ListGenerator::ListGenerator(TableChecks& checks, ListRequest request, ListOutput* output)
    : checks_(checks), req_(std::move(request)), output_(output), totals_(std::make_unique<Totals>())
{
    req_.siteFolder = paths::withTrailingSlash(req_.siteFolder);
}

ListGenerator::~ListGenerator() = default;

double ListGenerator::unitSubscription(const std::vector<ReportUnit>& units)
{
    const char* sql = nullptr;
    if (req_.kind == UnitKind::Extension)
        sql = "SELECT TOTAL(Elof) FROM \"mellek.dbf\" WHERE Mellek = :code AND Valid = '3000-01-01'";
    else if (req_.kind == UnitKind::Trunk)
        sql = "SELECT TOTAL(Elofiz) FROM \"PABX4.DBF\" WHERE Port = :code AND Valid = '3000-01-01'";
    else
        return 0;
    Database& db = *site_;
    double sum = 0;
    for (const ReportUnit& u : units) {
        Statement q = db.prepare(sql);
        q.bind("code", u.code);
        if (q.next())
            sum += q.field(0).real();
    }
    return sum;
}

GenerationResult ListGenerator::run()
{
    GenerationResult result;
    // A unit handed twice is one unit: its calls and its fee are counted once.
    req_.units = distinctUnits(req_.units);
    centresListed_.clear();
    if (req_.units.empty())
        return result;
    checks_.run(tableCheck("CHKDB_GYUJTOK", req_.siteFolder, kReportTable, true));
    site_ = std::make_unique<Database>(req_.siteFolder);
    Database& db = *site_;
    // The sorts of a run and the pages of the collected calls stay in memory.
    db.exec("PRAGMA mmap_size = 1073741824");
    db.exec("DROP TABLE IF EXISTS " + std::string(kWork));
    createTableIn(db, "temp", "klv_listwork", layouts::kCallListRecord);
    work_ = kWork;

    const bool perUnit = req_.filters.allForm == 1;
    const bool saved = req_.filters.allo && req_.filters.allTip == static_cast<int>(ListFileKind::SavedList);
    // The many lists of a run reach the disk when the system writes them; one list at once.
    std::unique_ptr<SavedListWriter> writer;
    if (saved)
        writer = std::make_unique<SavedListWriter>(db, listFolder(req_.siteFolder), ListReplace::No,
                                                   perUnit ? FileSync::Deferred : FileSync::Durable);
    listWriter_ = writer.get();

    if (output_)
        output_->progress(0);
    if (!(perUnit && saved && req_.units.size() > 1 && saveListsOfOnePass(*writer, result))) {
        namesGiven_.clear();  // the pass wrote nothing under the names it gave
        makeListsOneByOne(writer.get(), result);
    }
    try {
        db.exec("DELETE FROM " + std::string(kWork));
        db.exec("DELETE FROM \"gyujt2.dbf\"");
    } catch (const std::exception& e) {
        // The lists are saved whole by now: a failure of the work tables' upkeep (a full disk)
        // must not read as if they were not.
        throw ListsPartlySaved(e.what(), result.savedLists, {});
    }
    return result;
}

void ListGenerator::makeListsOneByOne(SavedListWriter* writer, GenerationResult& result)
{
    Database& db = *site_;
    const bool perUnit = req_.filters.allForm == 1;
    const bool saved = writer != nullptr;
    if (req_.units.size() > 1) {
        findUnitRows();
        if (!unitRows_)
            ensureUnitIndex();
    }
    size_t done = 0;
    for (size_t position = 0; position < req_.units.size(); ++position) {
        const ReportUnit& unit = req_.units[position];
        if (output_ && output_->cancelled()) {
            result.cancelled = true;
            break;
        }
        if (perUnit && saved) {
            // A saved list of one unit is made in its own store, whole or not at all, and with
            // its units file.
            try {
                const std::string name = writer->beginFree(listName(unit));
                {
                    Transaction tx(db);
                    work_ = writer->listTable();
                    makeUnitList(position, 0, true);
                    const int64_t rows = appendSummaryRows();
                    writer->writeInfo(listInfo(unit, rows, unitSubscription({unit})));
                    tx.commit();
                }
                work_ = kWork;
                writer->publish(unitLines({unit}));
                result.savedLists.push_back(name);
                ++result.listsMade;
            } catch (const std::exception& e) {
                work_ = kWork;
                writer->discard();
                throw ListsPartlySaved(e.what(), result.savedLists, unitsFrom(position));
            }
        } else if (perUnit) {
            makeUnitList(position, 0, true);
            finishList({unit}, writer, result);
            db.exec("DELETE FROM " + work_);
            db.exec("DELETE FROM \"gyujt2.dbf\"");
        } else {
            makeUnitList(position, lastRowId(), false);
        }
        ++done;
        if (output_)
            output_->progress(static_cast<int>(done * 100 / req_.units.size()));
    }
    if (!perUnit && !result.cancelled && output_ && output_->cancelled())
        result.cancelled = true;
    if (!perUnit && !result.cancelled) {
        // One list of all units: its detail limit is applied once over all their calls, so that
        // the below-limit row and the grand total hold what every unit merged.
        applyDetailLimit();
        finishList(req_.units, writer, result);
    }
}

std::string ListGenerator::listName(const ReportUnit& unit)
{
    // Two units of one name in a run (PIN holders of one name, codes alike once made safe for a
    // file name) would write one list over the other, and so would a run in the same second as a
    // run before: the later ones are numbered.
    const std::string base = listFileName(unit, req_.kind, req_.withSubGroups, listTimestamp());
    std::string name = base;
    for (int n = 2; !namesGiven_.insert(asciiLowered(name)).second || (listWriter_ && listWriter_->taken(name)); ++n)
        name = base + "_" + std::to_string(n);
    return name;
}

bool ListGenerator::anyUnitBilled()
{
    Database& db = *site_;
    if (!db.tableExists("TESZKOZ.DB"))
        return true;  // the bill calls' own path reports what is missing
    Statement q = db.prepare("SELECT 1 FROM \"TESZKOZ.DB\" WHERE TULAJDONOS = :code AND SZAMLAZANDO = 'I' AND "
                             "RENDELVE = :assigned LIMIT 1");
    for (const ReportUnit& unit : req_.units) {
        q.bind("code", unit.code).bind("assigned", req_.kind == UnitKind::Pin ? "P" : "M");
        const bool billed = q.next();
        q.reset();
        if (billed)
            return true;
    }
    return false;
}

bool ListGenerator::saveListsOfOnePass(SavedListWriter& writer, GenerationResult& result)
{
    // Mobile-bill calls come from the bills of each unit, not from the collected table.
    if (req_.filters.tmob && (req_.kind == UnitKind::Extension || req_.kind == UnitKind::Pin) && anyUnitBilled())
        return false;
    std::optional<UnitRowQuery> query = unitRowQuery();
    if (!query)
        return false;
    const size_t count = req_.units.size();
    std::vector<std::string> names, codes;
    for (const ReportUnit& unit : req_.units) {
        names.push_back(listName(unit));
        codes.push_back(unit.code);
    }

    if (req_.detailMode == 0)
        query->mergeBelow = req_.valueLimit;

    // One pass over the collected calls copies each unit's into a table of its own among the
    // connection's temporary ones (their tables made first: a change of the schema makes every
    // prepared statement prepare again); each list is then made from its table, whole in its own
    // store. A cancel keeps the lists finished before it.
    Database& db = *site_;
    std::vector<std::string> tables;
    std::optional<std::vector<UnitRows>> lists;
    {
        Transaction tx(db);
        for (size_t i = 0; i < count; ++i) {
            const std::string table = "klv_unit" + std::to_string(i);
            db.exec("DROP TABLE IF EXISTS temp." + quoteIdent(table));
            createTableIn(db, "temp", table, layouts::kCallListRecord);
            tables.push_back("temp." + quoteIdent(table));
        }
        std::vector<std::string> columns;
        for (const layouts::Column& c : layouts::kCallListRecord)
            columns.emplace_back(c.name);
        lists = copyUnitRows(db, *query, codes, columns, tables);
        if (!lists) {
            outOfDateOrder_ = true;
            return false;  // the transaction takes back what the pass wrote
        }
        tx.commit();
    }
    const std::string columns = layouts::columnList(layouts::kCallListRecord);
    for (size_t i = 0; i < count; ++i) {
        if (output_ && output_->cancelled()) {
            result.cancelled = true;
            break;
        }
        try {
            names[i] = writer.beginFree(names[i]);
            {
                Transaction tx(db);
                db.exec("INSERT INTO " + writer.listTable() + " (" + columns + ") SELECT " + columns + " FROM "
                        + tables[i] + " ORDER BY rowid");
                finishListOfPass(writer, i, (*lists)[i]);
                tx.commit();
            }
            writer.publish(unitLines({req_.units[i]}));
            db.exec("DROP TABLE " + tables[i]);
        } catch (const std::exception& e) {
            work_ = kWork;
            writer.discard();
            throw ListsPartlySaved(e.what(), result.savedLists, unitsFrom(i));
        }
        result.savedLists.push_back(names[i]);
        ++result.listsMade;
        if (output_)
            output_->progress(static_cast<int>((i + 1) * 100 / count));
    }
    return true;
}

std::vector<std::string> ListGenerator::unitsFrom(size_t position) const
{
    std::vector<std::string> units;
    for (size_t i = position; i < req_.units.size(); ++i)
        units.push_back(unitLines({req_.units[i]}).front());
    return units;
}

void ListGenerator::finishListOfPass(SavedListWriter& writer, size_t position, const UnitRows& rows)
{
    work_ = writer.listTable();
    Totals& t = *totals_;
    std::optional<int64_t> listed;
    if (req_.detailMode == 0) {
        t.belowSum = rows.belowSum;
        t.belowDur = rows.belowDur;
        t.total = rows.restSum + rows.belowSum;
        t.totalDur = rows.restDur + rows.belowDur;
        listed = rows.listed;
    } else {
        t.belowSum = t.belowDur = 0;
        applyDetailLimit();
    }
    const ReportUnit& unit = req_.units[position];
    const int64_t listRows = appendSummaryRows(listed);
    writer.writeInfo(listInfo(unit, listRows, unitSubscription({unit})));
    work_ = kWork;
}

void ListGenerator::makeUnitList(size_t position, int64_t firstRow, bool wholeList)
{
    const ReportUnit& unit = req_.units[position];
    const bool bill = req_.filters.tmob && (req_.kind == UnitKind::Extension || req_.kind == UnitKind::Pin);
    if (unitRows_) {
        // The short calls of the collected table were left out by the pass; only the bill's
        // calls are left to look at.
        selectRows((*unitRows_)[position].ids);
        if (bill) {
            const int64_t collectedEnd = lastRowId();
            addMobileBillCalls(unit, wholeList);
            dropShortCalls(std::max(firstRow, collectedEnd));
        }
    } else {
        selectUnitCalls(unit);
        if (bill)
            addMobileBillCalls(unit, wholeList);
        dropShortCalls(firstRow);
    }
    if (wholeList) {
        totals_->belowSum = totals_->belowDur = 0;
        applyDetailLimit();
    }
}

int64_t ListGenerator::lastRowId()
{
    Statement q = site_->prepare("SELECT COALESCE(MAX(rowid), 0) FROM " + work_);
    q.next();
    return q.field(0).integer();
}

void ListGenerator::ensureUnitIndex()
{
    std::vector<std::string> columns;
    switch (req_.kind) {
    case UnitKind::Trunk:
        columns = {"CO"};
        break;
    case UnitKind::Extension:
        columns = req_.cilRemap ? std::vector<std::string>{"EXT", "PIN"} : std::vector<std::string>{"EXT"};
        break;
    case UnitKind::CostCentre:
        columns = {"EXTCLASS"};
        break;
    case UnitKind::Account:
        columns = {"ACC"};
        break;
    case UnitKind::Pin:
        columns = {"PIN"};
        break;
    }
    // Each unit reads only its own calls. Where one column names the unit, the index carries the
    // list's order too, so that the calls come sorted. The collected table is made anew by each
    // collection, which drops these indexes with it.
    std::vector<std::vector<std::string>> indexes;
    const bool oneColumn = columns.size() == 1 && !(req_.kind == UnitKind::CostCentre && req_.withSubGroups);
    const int order = req_.filters.order1 >= 0 && req_.filters.order1 <= 9 ? req_.filters.order1 : 0;
    if (oneColumn) {
        std::vector<std::string> key = columns;
        if (order > 0)
            for (std::string rest = kOrders[order]; !rest.empty();) {
                const size_t comma = rest.find(", ");
                key.push_back(rest.substr(0, comma));
                rest = comma == std::string::npos ? std::string() : rest.substr(comma + 2);
            }
        indexes.push_back(key);
    } else {
        for (const std::string& c : columns)
            indexes.push_back({c});
    }
    for (const std::vector<std::string>& key : indexes) {
        std::string name = "unit";
        for (const std::string& c : key)
            name += "_" + c;
        if (!site_->indexExists(kOutgoingTable, name))
            site_->createIndex(kOutgoingTable, name, key);
    }
}

void ListGenerator::selectUnitCalls(const ReportUnit& unit)
{
    const FilterProfile& f = req_.filters;
    Params params;
    std::string where;
    switch (req_.kind) {
    case UnitKind::Trunk:
        where = "CO = :code";
        params.emplace_back("code", unit.code);
        break;
    case UnitKind::Extension:
        if (req_.cilRemap) {
            where = "((EXT = :code AND PIN IS NULL) OR PIN LIKE :codelike ESCAPE '\\')";
            params.emplace_back("codelike", escapeLike(unit.code) + "%");
        } else {
            where = "EXT = :code";
        }
        params.emplace_back("code", unit.code);
        break;
    case UnitKind::CostCentre: {
        std::vector<std::string> codes{unit.code};
        if (req_.withSubGroups)
            for (std::string& c : subDepartments(*site_, unit.code))
                codes.push_back(std::move(c));
        bool nullRows = unit.code.empty();
        if (req_.withSubGroups && req_.filters.allForm != 1) {
            // In one list of all units, a centre below two chosen ones has its calls listed once.
            nullRows = nullRows && !centresListed_.contains(unit.code);
            std::erase_if(codes, [&](const std::string& c) { return !centresListed_.insert(c).second; });
            if (codes.empty())
                return;
        }
        std::string list;
        for (size_t i = 0; i < codes.size(); ++i) {
            const std::string name = "param" + std::to_string(i);
            list += (i ? ", :" : ":") + name;
            params.emplace_back(name, codes[i]);
        }
        where = "(EXTCLASS IN (" + list + ")" + (nullRows ? " OR EXTCLASS IS NULL)" : ")");
        break;
    }
    case UnitKind::Account:
        where = "ACC = :code";
        params.emplace_back("code", unit.code);
        break;
    case UnitKind::Pin:
        where = "PIN = :code";
        params.emplace_back("code", unit.code);
        break;
    }
    where += " AND " + callFilter(params);
    const int order = f.order1 >= 0 && f.order1 <= 9 ? f.order1 : 0;
    const std::string columns = layouts::columnList(layouts::kCallListRecord);
    site_->execute("INSERT INTO " + work_ + " (" + columns + ") SELECT " + columns + " FROM \"gyujto.dbf\" WHERE "
                       + where + " ORDER BY " + kOrders[order],
                   params);
}

std::string ListGenerator::callFilter(Params& params) const
{
    const FilterProfile& f = req_.filters;
    std::string where = "1";
    if (!f.hiv)
        where += " AND OFFICIAL <> 'H'";
    if (!f.mag)
        where += " AND OFFICIAL <> 'M'";
    if (!f.ism)
        where += " AND OFFICIAL <> 'I'";
    if (!f.pin && !req_.cilRemap)
        where += " AND PIN IS NULL";
    if (!f.tema)
        where += " AND ACC IS NULL";
    if (!f.nemzetk)
        where += " AND DK NOT LIKE 'N%'";
    if (!f.belfold)
        where += " AND DK NOT LIKE 'B%'";
    if (!f.mobil)
        where += " AND DK NOT LIKE 'M%'";
    if (!f.helyi)
        where += " AND DK NOT LIKE 'H%'";
    if (!req_.nodes.empty()) {
        std::string list;
        for (size_t i = 0; i < req_.nodes.size(); ++i) {
            const std::string name = "nod" + std::to_string(i);
            list += (i ? ", :" : ":") + name;
            params.emplace_back(name, req_.nodes[i]);
        }
        where += " AND (NOD IS NULL OR CAST(trim(NOD) AS INTEGER) IN (" + list + "))";
    }
    return where;
}

void ListGenerator::addMobileBillCalls(const ReportUnit& unit, bool freshServices)
{
    Database& db = *site_;
    const FilterProfile& f = req_.filters;
    const bool pin = req_.kind == UnitKind::Pin;
    const WorkTimeWindow work = workTimeWindow(db, pin ? 4 : 1, unit.code, req_.periodStart.date);
    std::string types;
    for (const auto& [on, letter] : {std::pair{f.hiv, "'H'"}, std::pair{f.mag, "'M'"}, std::pair{f.ism, "'I'"}})
        if (on)
            types += (types.empty() ? "" : ", ") + std::string(letter);
    const std::string devices =
        "ESZKOZ IN (SELECT ESZKOZ FROM \"TESZKOZ.DB\" WHERE TULAJDONOS = :code AND SZAMLAZANDO = 'I' AND "
        "RENDELVE = :assigned) AND IDOPONT >= :from AND IDOPONT < :to";
    const Params deviceParams{{"code", unit.code},
                              {"assigned", pin ? "P" : "M"},
                              {"from", req_.periodStart.dayNumber()},
                              {"to", minuteEndDayNumber(req_.periodEnd)}};

    Statement calls = db.prepare("SELECT ESZKOZ, IDOPONT, SZ_EGYS, M_EGYS, HIVOTT_SZ, ORSZAG, IRANY, SZOLGALTAT, "
                                 "NETTO_DIJ, HIVOTT_TIP FROM \"TMOBIL.DBF\" WHERE "
                                 + devices + " AND M_EGYS IN " + kCallUnits
                                 + (types.empty() ? "" : " AND HIVOTT_TIP IN (" + types + ")") + " ORDER BY IDOPONT");
    calls.bindAll(deviceParams);
    Statement insert = db.prepare("INSERT INTO " + work_
                                  + " (EXT, CO, DDATE, START, DUR, CALLED, AREA, OFFICIAL, OO, N_VAL, DK) VALUES "
                                    "(:dev, :dev, :d, :start, :dur, :called, :area, :mark, :mark, :val, 'M---')");
    while (calls.next()) {
        const DateTime when = DateTime::fromDayNumber(calls["IDOPONT"].real());
        const int start = when.time.secondsOfDay();
        const std::string quantity = calls["SZ_EGYS"].text();
        const int dur = calls["M_EGYS"].text() == "mp" ? static_cast<int>(std::strtol(quantity.c_str(), nullptr, 10))
                                                       : TimeStrToSec(quantity);
        const bool outside = start < work.startSec || start > work.endSec;
        insert.bind("dev", RemoveSpaces(calls["ESZKOZ"].text()))
            .bind("d", when.date)
            .bind("start", start)
            .bind("dur", dur)
            .bind("called", calls["HIVOTT_SZ"].text())
            .bind("area", billArea(calls["ORSZAG"].text(), calls["IRANY"].text(), calls["SZOLGALTAT"].text()))
            .bind("mark", outside ? std::string(1, kPrivate) : calls["HIVOTT_TIP"].text())
            .bind("val", calls["NETTO_DIJ"].real());
        insert.run();
    }

    if (freshServices)
        totals_->services.clear();
    Statement services = db.prepare("SELECT SZOLGALTAT, TOTAL(NETTO_DIJ) FROM \"TMOBIL.DBF\" WHERE " + devices
                                    + " AND M_EGYS NOT IN " + kCallUnits + " GROUP BY SZOLGALTAT ORDER BY SZOLGALTAT");
    services.bindAll(deviceParams);
    while (services.next()) {
        const std::string text = services.field(0).text();
        const double sum = services.field(1).real();
        if (text.empty() && sum == 0)
            continue;
        auto it = std::find_if(totals_->services.begin(), totals_->services.end(),
                               [&](const Totals::Service& s) { return s.text == text; });
        if (it == totals_->services.end())
            totals_->services.push_back({text, sum});
        else
            it->sum += sum;
    }
}

std::string ListGenerator::shortCallCondition(Params& params) const
{
    const FilterProfile& f = req_.filters;
    params.emplace_back("n", f.nemzIdo);
    params.emplace_back("b", f.belfIdo);
    params.emplace_back("m", f.mobIdo);
    params.emplace_back("h", f.helyIdo);
    // The duration comes first: with minimums of 0 no call kind is matched at all.
    return "((DUR < :n AND DK LIKE 'N%') OR (DUR < :b AND DK LIKE 'B%') OR (DUR < :m AND DK LIKE 'M%') OR "
           "(DUR < :h AND DK NOT LIKE 'N%' AND DK NOT LIKE 'B%' AND DK NOT LIKE 'M%'))";
}

void ListGenerator::dropShortCalls(int64_t firstRow)
{
    Params params{{"first", firstRow}};
    const std::string shortCall = shortCallCondition(params);
    site_->execute("DELETE FROM " + work_ + " WHERE rowid > :first AND " + shortCall, params);
}

std::optional<UnitRowQuery> ListGenerator::unitRowQuery() const
{
    UnitRowQuery q;
    q.table = quoteIdent(kOutgoingTable);
    switch (req_.kind) {
    case UnitKind::Trunk:
        q.unitColumn = "CO";
        break;
    case UnitKind::Extension:
        if (req_.cilRemap)
            return std::nullopt;  // a PIN call may belong to several extensions
        q.unitColumn = "EXT";
        break;
    case UnitKind::CostCentre:
        if (req_.withSubGroups)
            return std::nullopt;  // a call belongs to every group above its own
        q.unitColumn = "EXTCLASS";
        q.emptyCodeTakesNull = true;
        break;
    case UnitKind::Account:
        q.unitColumn = "ACC";
        break;
    case UnitKind::Pin:
        q.unitColumn = "PIN";
        break;
    }
    // The table's own order serves the order of the table and, when the collection left the
    // calls in date order, the date order; the other orders need their sort.
    const int order = req_.filters.order1 >= 0 && req_.filters.order1 <= 9 ? req_.filters.order1 : 0;
    if (order > 1)
        return std::nullopt;
    q.dateOrder = order == 1;
    // A short call is never listed; a NULL duration or call kind keeps it, as the deletion does.
    // As a CASE condition it stops at the first comparison that fails.
    const std::string shortCall = shortCallCondition(q.params);
    q.condition = callFilter(q.params) + " AND CASE WHEN " + shortCall + " THEN 0 ELSE 1 END";
    return q;
}

void ListGenerator::findUnitRows()
{
    unitRows_.reset();
    const std::optional<UnitRowQuery> q = unitRowQuery();
    if (!q || outOfDateOrder_)
        return;
    std::vector<std::string> codes;
    codes.reserve(req_.units.size());
    for (const ReportUnit& u : req_.units)
        codes.push_back(u.code);
    unitRows_ = unitRows(*site_, *q, codes);
}

void ListGenerator::selectRows(const std::vector<int64_t>& rowIds)
{
    if (rowIds.empty())
        return;
    // The ids come in list order, and the join keeps it: each id is looked up where it stands,
    // with no sort of the rows on the way.
    const std::string columns = layouts::columnList(layouts::kCallListRecord);
    std::string source;
    for (const layouts::Column& c : layouts::kCallListRecord)
        source += (source.empty() ? "klv_calls." : ", klv_calls.") + quoteIdent(c.name);
    site_->execute("INSERT INTO " + work_ + " (" + columns + ") SELECT " + source
                       + " FROM json_each(:ids) AS klv_ids CROSS JOIN " + quoteIdent(kOutgoingTable)
                       + " AS klv_calls ON klv_calls.rowid = klv_ids.value",
                   {{"ids", rowIdArray(rowIds)}});
}

void ListGenerator::applyDetailLimit()
{
    Database& db = *site_;
    Totals& t = *totals_;
    const std::string& work = work_;
    double restSum = 0, restDur = 0;
    if (req_.detailMode == 1) {
        // The cheapest calls are merged while their sum stays below the limit. Each row is taken
        // out by its own row id: two calls may agree in every field.
        Statement rows = db.prepare("SELECT rowid, N_VAL, DUR FROM " + work + " ORDER BY N_VAL, rowid");
        std::vector<int64_t> merged;
        double below = 0, belowDur = 0;
        while (rows.next()) {
            const double value = rows.field(1).real();
            if (!(req_.valueLimit > value + below))
                break;
            below += value;
            belowDur += rows.field(2).real();
            merged.push_back(rows.field(0).integer());
        }
        rows.reset();
        Statement del = db.prepare("DELETE FROM " + work + " WHERE rowid = :id");
        for (int64_t id : merged) {
            del.bind("id", id);
            del.run();
        }
        t.belowSum += below;
        t.belowDur += belowDur;
        Statement rest = db.prepare("SELECT TOTAL(N_VAL), TOTAL(DUR) FROM " + work);
        rest.next();
        restSum = rest.field(0).real();
        restDur = rest.field(1).real();
    } else {
        // One pass sums both what is merged and what stays, each in table order.
        Statement sum = db.prepare("SELECT TOTAL(CASE WHEN N_VAL < :limit THEN N_VAL END), TOTAL(CASE WHEN N_VAL < "
                                   ":limit THEN DUR END), COUNT(CASE WHEN N_VAL < :limit THEN 1 END), TOTAL(CASE WHEN "
                                   "N_VAL < :limit THEN NULL ELSE N_VAL END), TOTAL(CASE WHEN N_VAL < :limit THEN "
                                   "NULL ELSE DUR END) FROM "
                                   + work);
        sum.bind("limit", req_.valueLimit);
        sum.next();
        t.belowSum += sum.field(0).real();
        t.belowDur += sum.field(1).real();
        const int64_t merged = sum.field(2).integer();
        restSum = sum.field(3).real();
        restDur = sum.field(4).real();
        sum.reset();
        if (merged > 0)
            db.execute("DELETE FROM " + work + " WHERE N_VAL < :limit", {{"limit", req_.valueLimit}});
    }
    t.total = restSum + t.belowSum;
    t.totalDur = restDur + t.belowDur;
}

int64_t ListGenerator::appendSummaryRows(std::optional<int64_t> knownRows)
{
    Database& db = *site_;
    const Totals& t = *totals_;
    int64_t rows = 0;
    if (knownRows) {
        rows = *knownRows;
    } else {
        Statement count = db.prepare("SELECT COUNT(*) FROM " + work_);
        count.next();
        rows = count.field(0).integer();
    }
    const std::string insert = "INSERT INTO " + work_
        + " (START, AREA, N_VAL, DUR) VALUES (:start, :area, "
          ":val, :dur)";
    db.execute(insert,
               {{"start", kBelowLimitStart}, {"area", req_.belowLimitText}, {"val", t.belowSum}, {"dur", t.belowDur}});
    for (const Totals::Service& s : t.services)
        db.execute(insert, {{"start", kBelowLimitStart}, {"area", s.text}, {"val", s.sum}, {"dur", Value()}});
    db.execute(insert,
               {{"start", kGrandTotalStart}, {"area", req_.grandTotalText}, {"val", t.total}, {"dur", t.totalDur}});
    return rows;
}

ListInfo ListGenerator::listInfo(const ReportUnit& unit, int64_t rows, double subscription) const
{
    const FilterProfile& f = req_.filters;
    ListInfo i;
    i.lt = std::string(1, listTypeLetter(req_.kind));
    i.unit = unitText(unit, req_.kind, req_.withSubGroups, req_.pinMask);
    i.ki = req_.periodStart;
    i.vi = req_.periodEnd;
    i.nki = req_.windowStart;
    i.nvi = req_.windowEnd;
    i.re = req_.valueLimit;
    i.ne = totals_->total;
    for (const Totals::Service& s : totals_->services)
        i.ne += s.sum;
    i.elof = subscription;
    i.rs = rows;
    i.hiv = f.hiv;
    i.mag = f.mag;
    i.ism = f.ism;
    i.pin = f.pin;
    i.tema = f.tema;
    i.nemzetk = f.nemzetk;
    i.belfold = f.belfold;
    i.mobil = f.mobil;
    i.helyi = f.helyi;
    i.profId = req_.profileId;
    return i;
}

std::vector<std::string> ListGenerator::unitLines(const std::vector<ReportUnit>& units) const
{
    // A list of one unit has that unit's text; a list of several a line per unit, where a PIN
    // code is named by its holder only.
    if (units.size() == 1)
        return {unitText(units.front(), req_.kind, req_.withSubGroups, req_.pinMask)};
    std::vector<std::string> lines;
    for (const ReportUnit& u : units)
        lines.push_back(unitText(u, req_.kind, req_.withSubGroups, req_.pinMask || req_.kind == UnitKind::Pin));
    return lines;
}

void ListGenerator::finishList(const std::vector<ReportUnit>& units, SavedListWriter* writer, GenerationResult& result)
{
    const int64_t rows = appendSummaryRows();
    const ReportUnit& first = units.front();
    GeneratedList list{.db = *site_,
                       .table = work_,
                       .info = listInfo(first, rows, unitSubscription(units)),
                       .unitLines = unitLines(units),
                       .baseName = listName(first),
                       .fileKind = static_cast<ListFileKind>(req_.filters.allTip),
                       .request = req_};
    if (!req_.filters.allo) {
        copyToReportTable(list);
        if (output_)
            output_->showList(list);
    } else if (list.fileKind == ListFileKind::SavedList && writer) {
        list.baseName = writer->beginFree(list.baseName);
        {
            Transaction tx(*site_);
            const std::string columns = layouts::columnList(layouts::kCallListRecord);
            site_->exec("INSERT INTO " + writer->listTable() + " (" + columns + ") SELECT " + columns + " FROM " + work_
                        + " ORDER BY rowid");
            writer->writeInfo(list.info);
            tx.commit();
        }
        writer->publish(list.unitLines);
        result.savedLists.push_back(list.baseName);
    } else {
        if (!output_)
            throw std::runtime_error("No writer for the list file " + list.baseName);
        copyToReportTable(list);
        output_->writeListFile(list);
    }
    ++result.listsMade;
}

void ListGenerator::copyToReportTable(GeneratedList& list)
{
    Database& db = *site_;
    {
        Transaction tx(db);
        db.exec("DELETE FROM \"gyujt2.dbf\"");
        const std::string columns = layouts::columnList(layouts::kCallListRecord);
        db.exec("INSERT INTO \"gyujt2.dbf\" (" + columns + ") SELECT " + columns + " FROM " + list.table
                + " ORDER BY rowid");
        writeListInfo(db, kReportInfo, list.info);
        // The units file first, so that the work list is never there without it.
        const std::string units = req_.siteFolder + kReportUnits;
        const bool existed = paths::fileExists(units);
        writeUnitLines(units, list.unitLines);
        try {
            tx.commit();
        } catch (...) {
            removeNewUnitFile(units, existed);
            throw;
        }
    }
    list.table = kReportTable;
}

}  // namespace klv::lists
