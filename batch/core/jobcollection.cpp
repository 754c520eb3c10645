/*
 * Builds a job's call list in its site folder in steps that must run in order. CollectCalls finds
 * the folder, prepares batgyt.dbf and fills BATTEMP.DBF with the job's units; CopyPeriodCalls
 * appends each month table's calls of the period and daily window to batgyt.dbf.
 * ApplyTrunkDiscounts scales N_VAL per discount range and MarkOfficialCalls sets OFFICIAL and OO
 * over the whole work table, and only then selectJobCalls copies the rows of the job's units and
 * call kinds into BATGYUJT.DBF. The steps share the site Database opened in CollectCalls;
 * trunkDiscount holds the discount arithmetic alone.
 */
#include "batch/core/jobcollection.h"

#include "batch/core/siterows.h"
#include "common/monthtablename.h"
#include "dbstru/klvdbstru.h"
#include "platform/fs/paths.h"
#include "platform/store/database.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace klv::batch {

namespace {

// The list columns filled from a monthly call table; OO takes the call's OFFICIAL.
constexpr const char* kCopiedColumns =
    "\"EXT\", \"DDATE\", \"START\", \"DUR\", \"CALLED\", \"CO\", \"IMP\", \"TRF\", \"PIN\", \"ACC\", \"AREA\", "
    "\"OFFICIAL\", \"N_VAL\", \"EXTCLASS\", \"OUT\", \"NOD\", \"DK\"";

int secondsOf(const Time& t) { return t.secondsOfDay(); }

bool attachedTableExists(Database& db, const std::string& alias, const std::string& table)
{
    // The name is matched without regard to case, so a month table whose name differs only in case
    // still counts.
    Statement st = db.prepare("SELECT 1 FROM " + quoteIdent(alias)
                              + ".sqlite_schema WHERE type = 'table' AND name = :name COLLATE NOCASE");
    st.bind("name", table);
    return st.next();
}

}  // namespace

std::string jobSiteFolder(const std::string& sharedDataPath, const std::string& system)
{
    const bool oneSys = readOperatorRow(sharedDataPath).oneSys;
    std::string dir;
    if (!oneSys) {
        Database shared(sharedDataPath);
        // Only the first sys.dbf row of that SysName counts; with no such row, or for a
        // single-site operator, dir stays empty.
        Statement st = shared.prepare(R"(SELECT "Dir" FROM "sys.dbf" WHERE "SysName" = :name ORDER BY rowid LIMIT 1)");
        st.bind("name", system);
        if (st.next())
            dir = st.field(0).text();
    }
    // Trailing blanks of the stored folder name are dropped before the folder path is built.
    while (!dir.empty() && dir.back() == ' ')
        dir.pop_back();
    const auto folder = siteFolder(sharedDataPath, dir, oneSys);
    if (!folder)
        throw std::runtime_error("A telephely mappája kívül esik az adatmappán: " + dir);
    return *folder;
}

double trunkDiscount(double turnover, double startRange, double startDiscount, double nextRange, double nextDiscount)
{
    // Example: StartRng 1000, StartDisc 50, NextRng 500, NextDisc 20, turnover 2300: above = 1300,
    // trunc(1300 / 500) = 2, discount 50 + 2 * 20 = 90. A turnover of 1000 or less gives 0.
    const double above = turnover - startRange;
    if (above <= 0)
        return 0;
    double discount = startDiscount;
    // A NextRng of 0 means no further steps and keeps the division from running.
    if (nextRange != 0)
        discount += std::trunc(above / nextRange) * nextDiscount;
    return discount;
}

JobCollection::JobCollection(std::string sharedDataPath, const BatchLog& log, std::function<void()> keepAlive)
    : shared_(std::move(sharedDataPath)), log_(log), keepAlive_(std::move(keepAlive))
{
}

void JobCollection::CollectCalls(BatchJob& job)
{
    // 1. The site folder, logged whatever happens while it is looked up.
    std::string folder;
    // The open line is logged on both paths so the failing system is in the log; after a throw the
    // folder part is still empty.
    try {
        folder = jobSiteFolder(shared_, job.system);
    } catch (...) {
        log_.BatLog("Gyujtes: " + job.system + " megnyitás, " + folder + " mappában.");
        throw;
    }
    log_.BatLog("Gyujtes: " + job.system + " megnyitás, " + folder + " mappában.");
    job.siteFolder = folder;
    if (!paths::folderExists(folder))
        throw std::runtime_error("A telephely mappája nem létezik: " + folder);

    // 4. The work table anew and the job's units.
    CHKDB_GYUJTOK(folder.c_str(), kJobWorkTable, true);
    Database site(folder);
    if (!site.tableExists(kJobWorkTable))
        throw DbError(std::string(kJobWorkTable) + " nem hozható létre");
    // Dropped and made again so that units of an earlier job never remain in the filter.
    site.dropTable(kJobUnitTable);
    log_.BatLog("Gyujtes: CREATE TABLE \"BATTEMP.DBF\" (T_EGYSEG CHAR(12))");
    site.exec(R"(CREATE TABLE "BATTEMP.DBF" ("T_EGYSEG" CHAR(12)))");
    log_.BatLog("Gyujtes: INSERT INTO \"BATTEMP.DBF\" (T_EGYSEG) VALUES ( :egyseg )");
    {
        // All unit rows go in within one transaction committed after the loop.
        Transaction t(site);
        Statement insert = site.prepare(R"(INSERT INTO "BATTEMP.DBF" ("T_EGYSEG") VALUES (:egyseg))");
        for (const std::string& unit : job.units) {
            insert.bind("egyseg", unit);
            insert.run();
        }
        t.commit();
    }

    // 5. The month tables of the period, each once.
    if (job.dts.date <= job.dte.date) {
        int year = job.dts.date.year;
        int month = job.dts.date.month;
        // Months compare as year * 12 + month: a period from 2023-11 to 2024-02 visits 2023-11,
        // 2023-12, 2024-01 and 2024-02, each table once.
        while (year * 12 + month <= job.dte.date.year * 12 + job.dte.date.month) {
            const std::string name = "DAT/TO" + MonthTableName(Date{year, month, 1});
            const TablePath path = resolveTablePath(folder, name);
            // A month without a store file is passed over without a log line.
            if (paths::fileExists(path.folder + kStoreFileName)) {
                log_.BatLog("Gyujtes: " + name + " adataiból");
                CopyPeriodCalls(site, job, name, kJobWorkTable);
                if (keepAlive_)
                    keepAlive_();
            }
            if (++month > 12) {
                month = 1;
                ++year;
            }
        }
    }

    // 6, 7. Discounts and marks on every call of the period, before the job's filter.
    ApplyTrunkDiscounts(site);
    MarkOfficialCalls(site);

    // 8, 9.
    selectJobCalls(site, job);
}

int64_t JobCollection::CopyPeriodCalls(Database& site, const BatchJob& job, const std::string& monthTable,
                                       const std::string& target)
{
    // Tested again here as the method can be called on its own; a missing store file or table adds
    // 0 rows.
    const TablePath path = resolveTablePath(site.folder(), monthTable);
    if (!paths::fileExists(path.folder + kStoreFileName))
        return 0;
    AttachedFolder dat(site, path.folder, "klv_month");
    if (!attachedTableExists(site, dat.alias(), path.table))
        return 0;
    // The WHERE clause splits the period into the first day from t1, the whole days between, and
    // the last day up to t2; when start and end share a day, :same bounds START by both t1 and t2
    // and turns the last-day branch off. Every call must also lie in the daily window w1..w2. From
    // 2024-03-05 08:00 to 2024-03-07 17:00, a call at 07:00 on the 5th and one at 18:00 on the 7th
    // are left out.
    const bool sameDay = job.dts.date == job.dte.date;
    return site.execute("INSERT INTO " + quoteIdent(target) + " (" + kCopiedColumns + ", \"OO\") SELECT "
                            + kCopiedColumns + ", \"OFFICIAL\" FROM " + dat.table(path.table)
                            + R"( WHERE (("DDATE" = :d1 AND "START" >= :t1 AND (:same = 0 OR "START" <= :t2))
                                     OR ("DDATE" > :d1 AND "DDATE" < :d2)
                                     OR ("DDATE" = :d2 AND :same = 0 AND "START" <= :t2))
                                    AND "START" >= :w1 AND "START" <= :w2)",
                        {{"d1", job.dts.date},
                         {"d2", job.dte.date},
                         {"t1", secondsOf(job.dts.time)},
                         {"t2", secondsOf(job.dte.time)},
                         {"same", sameDay},
                         {"w1", secondsOf(job.nstart)},
                         {"w2", secondsOf(job.nend)}});
}

void JobCollection::ApplyTrunkDiscounts(Database& site)
{
    log_.BatLog(" Discount: összeg számítás");
    struct Range {
        std::string code;
        double startRange, startDiscount, nextRange, nextDiscount;
    };
    std::vector<Range> ranges;
    {
        // Only ranges with a non-empty Name are applied, in rowid order.
        Statement st = site.prepare(
            R"(SELECT "Kod", "StartRng", "StartDisc", "NextRng", "NextDisc" FROM "Discnt.dbf"
               WHERE "Name" IS NOT NULL AND "Name" <> '' ORDER BY rowid)");
        while (st.next())
            ranges.push_back(
                {st.field(0).text(), st.field(1).real(), st.field(2).real(), st.field(3).real(), st.field(4).real()});
    }
    // The same port condition picks the rows summed and the rows scaled: calls whose CO is a
    // pabx4.dbf port listed under the range's code.
    const std::string ports = R"("CO" IN (SELECT "PORT" FROM "pabx4.dbf" WHERE "KODTBL" = :kod))";
    for (const Range& r : ranges) {
        // The turnover leaves out calls whose DK starts with N, yet the UPDATE below scales every
        // call on those ports, those included. A later range sums the values already scaled by an
        // earlier one.
        Statement sum = site.prepare(R"(SELECT TOTAL("N_VAL") FROM "batgyt.dbf"
                                        WHERE COALESCE("DK", '') NOT LIKE 'N%' AND )"
                                     + ports);
        sum.bind("kod", r.code);
        const double turnover = sum.next() ? sum.field(0).real() : 0;
        // The sum statement is released before the UPDATE writes the same table.
        sum = Statement();
        const double discount = trunkDiscount(turnover, r.startRange, r.startDiscount, r.nextRange, r.nextDiscount);
        // Turnover 2300 with discount 90 gives (2300 - 90) / 2300 ≈ 0.9609, spreading the discount
        // over the calls in proportion to their charge; a zero turnover leaves charges as they are
        // and divides by nothing.
        const double factor = turnover == 0 ? 1.0 : (turnover - discount) / turnover;
        log_.BatLog(" Discount: update");
        site.execute(R"(UPDATE "batgyt.dbf" SET "N_VAL" = "N_VAL" * :factor WHERE )" + ports,
                     {{"factor", factor}, {"kod", r.code}});
    }
}

void JobCollection::MarkOfficialCalls(Database& site)
{
    // A number is matched by its leading characters only: no character of the directory acts
    // as a wildcard. Private marks come second, so a number matching both kinds ends private.
    const std::string matches = R"(EXISTS (SELECT 1 FROM "UGYFEL.DBF" AS u WHERE u."TIP" = :tip
                                           AND u."TELSZAM" IS NOT NULL AND u."TELSZAM" <> ''
                                           AND substr("batgyt.dbf"."CALLED", 1, length(u."TELSZAM")) = u."TELSZAM"))";
    log_.BatLog(" Gyujto: Hivatalos hívások keresése...");
    // Calls matching no directory entry keep the OFFICIAL and OO they were copied with.
    site.execute(R"(UPDATE "batgyt.dbf" SET "OFFICIAL" = 'H', "OO" = 'H' WHERE )" + matches, {{"tip", true}});
    log_.BatLog(" Gyujto: Magán hívások keresése...");
    site.execute(R"(UPDATE "batgyt.dbf" SET "OFFICIAL" = 'M', "OO" = 'M' WHERE )" + matches, {{"tip", false}});
}

void JobCollection::selectJobCalls(Database& site, const BatchJob& job)
{
    log_.BatLog("Gyujtes: Egyéb feltételek szürése...");
    const std::string column = quoteIdent(unitColumn(job.type));
    std::string where = column + R"( IN (SELECT "T_EGYSEG" FROM "BATTEMP.DBF"))";
    // An empty unit in the job's list also takes calls with no EXTCLASS, for the two cost-centre
    // kinds only; for other kinds it matches only an empty column value.
    const bool emptyUnit = std::find(job.units.begin(), job.units.end(), std::string()) != job.units.end();
    const auto kind = job.unitKind();
    if (emptyUnit && (kind == JobUnitKind::CostCentre || kind == JobUnitKind::CostCentrePin))
        where = "(" + where + R"( OR "EXTCLASS" IS NULL OR "EXTCLASS" = ''))";
    // Each switch left off removes one kind: official H, private M, calls with a PIN or an
    // account, and DK starting with N, M or B.
    if (!job.official)
        where += R"( AND COALESCE("OFFICIAL", '') <> 'H')";
    if (!job.privat)
        where += R"( AND COALESCE("OFFICIAL", '') <> 'M')";
    if (!job.pinkod)
        where += R"( AND COALESCE("PIN", '') = '')";
    if (!job.account)
        where += R"( AND COALESCE("ACC", '') = '')";
    // The direction is the first letter of DK; a call without one counts local.
    if (!job.inter)
        where += R"( AND COALESCE("DK", '') NOT LIKE 'N%')";
    if (!job.mobil)
        where += R"( AND COALESCE("DK", '') NOT LIKE 'M%')";
    if (!job.nation)
        where += R"( AND COALESCE("DK", '') NOT LIKE 'B%')";
    // With local off and the N, M and B switches off too, no call passes.
    if (!job.local)
        where += R"( AND upper(substr(COALESCE("DK", ''), 1, 1)) IN ('N', 'M', 'B'))";

    CHKDB_GYUJTOK(site.folder().c_str(), kJobCallTable, true);
    if (!site.tableExists(kJobCallTable))
        throw DbError(std::string(kJobCallTable) + " nem hozható létre");
    // SELECT * fills BATGYUJT.DBF by column position, so its columns must match batgyt.dbf in
    // order; rows keep their copy order by rowid.
    const int64_t rows =
        site.execute(R"(INSERT INTO "BATGYUJT.DBF" SELECT * FROM "batgyt.dbf" WHERE )" + where + " ORDER BY rowid");
    log_.BatLog("Gyujtes: " + std::to_string(rows) + " rekord legyüjtve.");
}

}  // namespace klv::batch
