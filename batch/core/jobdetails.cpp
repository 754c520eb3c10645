#include "batch/core/jobdetails.h"

#include "batch/core/jobcollection.h"
#include "batch/core/jobschedule.h"
#include "common/clock.h"
#include "common/numtext.h"
#include "dbstru/layouts.h"
#include "main/core/lists/listnames.h"
#include "main/core/lists/runlists.h"
#include "main/core/lists/savedlists.h"
#include "platform/dbase/dbasefile.h"
#include "platform/dbase/dbasewriter.h"
#include "platform/fs/filecontent.h"
#include "platform/fs/paths.h"
#include "platform/store/database.h"

#include <atomic>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>

#include <unistd.h>

namespace klv::batch {

namespace {

// CREATE TABLE schema."table" with the columns of a layout, replacing one of that name.
template <class Columns>
void createTable(Database& db, const std::string& schema, const std::string& table, const Columns& columns)
{
    const std::string qualified = quoteIdent(schema) + "." + quoteIdent(table);
    db.exec("DROP TABLE IF EXISTS " + qualified);
    std::string sql = layouts::createTableSql(table, columns);
    sql.replace(0, std::string("CREATE TABLE ").size(), "CREATE TABLE " + quoteIdent(schema) + ".");
    db.exec(sql);
}

// The condition on a unit's calls: one of its codes (bound as :c0, :c1 ...), where the empty
// code stands for the calls without one.
std::string unitCondition(const std::string& column, const std::vector<std::string>& codes, Params& params)
{
    std::string named;
    bool empty = false;
    for (const std::string& code : codes) {
        if (code.empty()) {
            empty = true;
            continue;
        }
        const std::string name = "c" + std::to_string(params.size());
        named += (named.empty() ? ":" : ", :") + name;
        params.emplace_back(name, code);
    }
    std::string condition;
    if (!named.empty())
        condition = column + " IN (" + named + ")";
    if (empty)
        condition += (condition.empty() ? "" : " OR ") + column + " IS NULL OR " + column + " = ''";
    return "(" + condition + ")";
}

// The cost centres whose calls a centre's figure in the cumulative list holds: the centre and
// every centre below it that the list kept, as its roll-up adds a kept centre into its kept
// parent. Read from the list's structure rows, so that the detail list's total is the figure
// that made the centre due.
std::vector<std::string> keptSubtree(Database& site, const std::string& centre)
{
    std::multimap<std::string, std::string> children;
    Statement st = site.prepare(R"(SELECT "ktgh", "PARENT" FROM "BatGongy.DBF" WHERE "Exp" = '0' ORDER BY rowid)");
    while (st.next())
        children.emplace(st.field(1).text(), st.field(0).text());
    std::vector<std::string> codes{centre};
    std::set<std::string> seen{centre};
    for (size_t i = 0; i < codes.size(); ++i) {
        const auto [from, to] = children.equal_range(codes[i]);
        for (auto it = from; it != to; ++it)
            if (seen.insert(it->second).second)
                codes.push_back(it->second);
    }
    return codes;
}

struct UnitSums {
    double total = 0;
    int64_t count = 0;
    double seconds = 0;
    double below = 0;
    double belowSeconds = 0;
};

// The unit's calls (those whose unit column holds one of codes) into table (a qualified name),
// its calls below the detail limit folded into the two summary rows.
UnitSums fillUnitTable(Database& site, const BatchJob& job, const std::string& t, const std::string& unit,
                       const std::vector<std::string>& codes)
{
    const std::string column = quoteIdent(unitColumn(job.type));
    Params unitParams;
    const std::string condition = unitCondition(column, codes, unitParams);
    site.execute("INSERT INTO " + t + R"( SELECT * FROM "BATGYUJT.DBF" WHERE )" + condition
                     + R"( ORDER BY "DDATE", "START", rowid)",
                 unitParams);

    UnitSums s;
    {
        Statement st =
            site.prepare(R"(SELECT TOTAL("N_VAL"), COUNT(*), TOTAL("DUR") FROM )" + t + R"( WHERE "N_VAL" > 0)");
        if (st.next()) {
            s.total = st.field(0).real();
            s.count = st.field(1).integer();
            s.seconds = st.field(2).real();
        }
    }
    {
        Statement st = site.prepare(R"(SELECT TOTAL("N_VAL"), TOTAL("DUR") FROM )" + t
                                    + R"( WHERE "N_VAL" > 0 AND "N_VAL" < :limit)");
        st.bind("limit", job.rLimit);
        if (st.next()) {
            s.below = st.field(0).real();
            s.belowSeconds = st.field(1).real();
        }
    }
    site.execute("DELETE FROM " + t + R"( WHERE "N_VAL" < :limit)", {{"limit", job.rLimit}});
    const std::string summary = "INSERT INTO " + t
        + R"( ("EXT", "START", "DUR", "RING", "AREA", "N_VAL") VALUES (:ext, -1, :dur, -1, :area, :nval))";
    site.execute(summary, {{"ext", unit}, {"dur", s.belowSeconds}, {"area", kBelowLimitArea}, {"nval", s.below}});
    site.execute(summary, {{"ext", unit}, {"dur", s.seconds}, {"area", kAllChargedArea}, {"nval", s.total}});
    site.exec("UPDATE " + t + R"( SET "OO" = "OFFICIAL")");
    return s;
}

const char* listTypeLetter(int type)
{
    switch (static_cast<JobUnitKind>(type)) {
    case JobUnitKind::Extension:
        return "E";
    case JobUnitKind::TrunkPort:
        return "C";
    case JobUnitKind::PinCode:
        return "P";
    case JobUnitKind::AccountCode:
        return "A";
    default:
        return "D";
    }
}

lists::ListInfo jobListInfo(const BatchJob& job, const std::string& unit, const UnitSums& sums, double fee)
{
    lists::ListInfo i;
    i.lt = listTypeLetter(job.type);
    i.unit = unit;
    i.ki = job.dts;
    i.vi = job.dte;
    i.nki = job.nstart;
    i.nvi = job.nend;
    i.re = job.rLimit;
    i.ne = sums.total;
    i.elof = fee;
    i.rs = sums.count;
    i.nemzetk = job.inter;
    i.belfold = job.nation;
    i.mobil = job.mobil;
    i.helyi = job.local;
    i.hiv = job.official;
    i.mag = job.privat;
    i.ism = true;
    i.pin = job.pinkod;
    i.tema = job.account;
    i.profId = 0;
    return i;
}

}  // namespace

void SafeFileName(std::string& name)
{
    for (char& c : name) {
        if (c == ' ')
            c = '_';
        else if (std::string_view("\"*+,./:;<=>?\\").find(c) != std::string_view::npos)
            c = '#';
    }
}

std::string detailListName(int type, const std::string& unit, const DateTime& now)
{
    static const char* const kPrefixes[] = {"E_", "K_", "F_", "P_", "K_", "T_"};
    const char* prefix = type >= 0 && type <= 5 ? kPrefixes[type] : "K_";
    std::string name = prefix + unit + "_" + std::to_string(now.date.year) + "-" + twoDigits(now.date.month) + "-"
        + twoDigits(now.date.day) + "_" + twoDigits(now.time.hour()) + twoDigits(now.time.minute())
        + twoDigits(now.time.second());
    SafeFileName(name);
    return name;
}

std::string joinedListName(int jobId, const Date& today)
{
    return "KlvLst_" + std::to_string(today.year) + twoDigits(today.month) + twoDigits(today.day) + "_ID"
        + std::to_string(jobId) + ".dbf";
}

std::string SaveCumulation(const std::string& siteFolder, const std::string& gfile, lists::RunLists* record)
{
    const std::string lst = lists::listFolder(siteFolder);
    // GFILE is typed in the job editor: it names a file of the list folder and nothing else.
    std::string base = gfile;
    for (char& c : base)
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20)
            c = '_';
    const auto numbered = [&](int n) {
        char number[8];
        std::snprintf(number, sizeof number, "%03d", n);
        return lst + base + " (" + number + ").gnl";
    };
    // The list is made whole under a name of this run's own, then takes the first free number:
    // a run cut short holds no number that another writer may take meanwhile, and its record
    // names no file but its own.
    static std::atomic<int> made{0};
    const std::string part =
        lst + "." + base + "-" + std::to_string(::getpid()) + "-" + std::to_string(++made) + ".gnlpart";
    Database site(siteFolder);
    site.dropIndexes(kJobCumulativeTable);
    std::string path;
    try {
        if (record) {
            record->recordFile(part, std::nullopt);
            record->recordFile(DbaseWriter::unfinishedPath(part), std::nullopt);
        }
        exportTableToDbase(site, kJobCumulativeTable, part);
        const std::optional<lists::FileIdentity> identity = lists::fileIdentity(part);
        for (int n = 0; n <= 999 && path.empty(); ++n) {
            if (lists::nameThere(numbered(n)))
                continue;
            if (record)
                record->recordFile(numbered(n), identity);
            if (const FsResult moved = paths::renameFile(part, numbered(n)); moved)
                path = numbered(n);
            else if (!lists::nameThere(numbered(n)))
                throw FileError(moved.error);
        }
        if (path.empty()) {
            // Every number taken: the last is written over.
            path = numbered(999);
            if (record)
                record->recordFile(path, identity);
            if (const FsResult moved = moveFileReplacing(part, path); !moved)
                throw FileError(moved.error);
        }
    } catch (...) {
        if (lists::nameThere(part))
            static_cast<void>(paths::removeFile(part));
        throw;
    }
    site.dropTable(kJobCumulativeTable);
    return path;
}

JobDetails::JobDetails(std::string sharedDataPath, const BatchLog& log, Exporter exporter,
                       std::function<void()> keepAlive)
    : shared_(std::move(sharedDataPath)), log_(log), exporter_(std::move(exporter)), keepAlive_(std::move(keepAlive))
{
}

std::vector<std::string> JobDetails::selectUnits(Database& site, const BatchJob& job)
{
    std::vector<std::string> units;
    if (job.listKind() == JobListKind::DetailOnly) {
        Database shared(shared_);
        return readJobUnits(shared, job.id);
    }
    const auto kind = job.unitKind();
    const bool tree = kind == JobUnitKind::CostCentre || kind == JobUnitKind::CostCentrePin;
    Statement st =
        site.prepare(R"(SELECT "egyseg" FROM "BatGongy.DBF" WHERE "ossz" >= :limit AND "Exp" = :exp ORDER BY rowid)");
    st.bind("limit", job.grLimit);
    st.bind("exp", tree ? "0" : "1");
    while (st.next())
        units.push_back(st.field(0).text());
    return units;
}

double JobDetails::unitFee(Database& site, const BatchJob& job, const std::string& unit)
{
    const char* sql = nullptr;
    if (job.unitKind() == JobUnitKind::Extension && site.tableExists("mellek.dbf"))
        sql = R"(SELECT "ELOF" FROM "mellek.dbf" WHERE "MELLEK" = :u ORDER BY rowid LIMIT 1)";
    else if (job.unitKind() == JobUnitKind::TrunkPort && site.tableExists("pabx4.dbf"))
        sql = R"(SELECT "ELOFIZ" FROM "pabx4.dbf" WHERE "PORT" = :u ORDER BY rowid LIMIT 1)";
    if (!sql)
        return 0;
    Statement st = site.prepare(sql);
    st.bind("u", unit);
    return st.next() ? st.field(0).real() : 0;
}

DetailResult JobDetails::Reszletezes(const BatchJob& job, lists::RunLists* record)
{
    DetailResult result;
    log_.BatLog("Reszletezes: QryGongy(SELECT EGYSEG FROM \"BATGONGY.DBF\" WHERE OSSZ >= :limit) ");
    const bool exporting = job.exportType > 0;
    // The list folder, "LST" in any case, made as "LST" when missing: the exports go there too.
    const std::string lst = lists::listFolder(job.siteFolder);
    Database site(job.siteFolder);
    const std::vector<std::string> units = selectUnits(site, job);
    // A run made up later names its lists by the moment it was due: the runs of several missed
    // periods in one cycle keep a list each, and the name says which day it is.
    const std::optional<DateTime> madeUp = job.madeUpFor ? dueMoment(job) : std::nullopt;

    std::string joined;
    if (exporting) {
        joined = joinedListName(job.id, madeUp ? madeUp->date : Clock::today());
        createTable(site, "main", joined, layouts::kCallListRecord);
        result.producedFiles.push_back(": ./LST/" + joined.substr(0, joined.size() - 4));
    }
    // Each detail list is a saved list, made whole in its own store and then put in its place.
    std::optional<lists::SavedListWriter> writer;
    if (!exporting) {
        writer.emplace(site, lst, lists::ListReplace::Yes);
        if (record)
            writer->onPlacing([record](const lists::PlacedList& list) { record->record(list); });
    }

    double lastTotal = 0;
    const std::string column = unitColumn(job.type);
    const bool subtrees = job.listKind() != JobListKind::DetailOnly
        && (job.unitKind() == JobUnitKind::CostCentre || job.unitKind() == JobUnitKind::CostCentrePin);
    for (const std::string& unit : units) {
        log_.BatLog("Reszletezes: QryGyujt(SELECT * FROM \"BATGYUJT.DBF\" WHERE " + column + " = :egyseg ");
        const double fee = unitFee(site, job, unit);
        // A cost centre of the cumulative list is due by its figure, which holds the centres
        // below it: its list holds their calls too.
        const std::vector<std::string> codes = subtrees ? keptSubtree(site, unit) : std::vector<std::string>{unit};
        if (exporting) {
            Transaction t(site);
            createTable(site, "main", kExportWorkTable, layouts::kCallListRecord);
            const UnitSums sums = fillUnitTable(site, job, quoteIdent(kExportWorkTable), unit, codes);
            lastTotal = sums.total;
            log_.BatLog("Reszletezes:" + std::to_string(sums.count) + " rekord mentve");
            site.exec("INSERT INTO " + quoteIdent(joined) + " SELECT * FROM " + quoteIdent(kExportWorkTable)
                      + " ORDER BY rowid");
            t.commit();
        } else {
            const std::string name = detailListName(job.type, unit, madeUp.value_or(Clock::now()));
            writer->begin(name);
            {
                Transaction t(site);
                // The list table of the store the writer attached.
                const std::string listTable = quoteIdent(writer->alias()) + "." + quoteIdent(lists::kListTable);
                const UnitSums sums = fillUnitTable(site, job, listTable, unit, codes);
                lastTotal = sums.total;
                log_.BatLog("Reszletezes:" + std::to_string(sums.count) + " rekord mentve");
                log_.BatLog("Reszletezes: CreateInfo");
                writer->writeInfo(jobListInfo(job, unit, sums, fee));
                t.commit();
            }
            writer->publish({unit});
            result.producedFiles.push_back(unit + ": ./LST/" + lists::listStoreFile(writer->published()));
        }
        if (keepAlive_)
            keepAlive_();
    }
    writer.reset();

    if (job.listKind() != JobListKind::DetailOnly) {
        std::string file;
        if (exporting) {
            file = exporter_(job, "batgongy.dbf", lastTotal);
            if (!file.empty())
                result.exportedFiles.push_back(file);
        } else {
            file = SaveCumulation(job.siteFolder, job.gfile, record);
        }
        log_.BatLog("Összesítés Kész: " + file);
    }
    if (exporting) {
        const std::string file = exporter_(job, joined, lastTotal);
        if (!file.empty())
            result.exportedFiles.push_back(file);
    }
    log_.BatLog("Részletezés kész.");
    return result;
}

}  // namespace klv::batch
