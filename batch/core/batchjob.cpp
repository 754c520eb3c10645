/*
 * Reads scheduled list jobs from BATMAIN.DB and their units from BATUNIT.DB into BatchJob values,
 * one row at a time through a prepared Statement.
 */
#include "batch/core/batchjob.h"

#include "platform/store/database.h"

#include <stdexcept>

namespace klv::batch {

namespace {

// An empty or unreadable date-time column gives a default DateTime rather than failing the whole
// row.
DateTime dateTimeOf(const Field& f) { return f.dateTime().value_or(DateTime{}); }

Time timeOf(const Field& f) { return f.time().value_or(Time{}); }

// Maps one BATMAIN.DB row column by column; the caller must already have stepped the statement
// onto a row with next().
BatchJob jobOf(const Statement& st)
{
    BatchJob j;
    j.id = static_cast<int>(st["ID"].integer());
    j.system = st["SYSTEM"].text();
    j.type = static_cast<int>(st["TYPE"].integer());
    j.ltype = static_cast<int>(st["LTYPE"].integer());
    j.status = st["STATUS"].boolean();
    j.start = dateTimeOf(st["START"]);
    j.timeType = static_cast<int>(st["TIMETYPE"].integer());
    j.regular = static_cast<int>(st["REGULAR"].integer());
    j.gfile = st["GFILE"].text();
    j.dts = dateTimeOf(st["DTS"]);
    j.dte = dateTimeOf(st["DTE"]);
    j.nstart = timeOf(st["NSTART"]);
    j.nend = timeOf(st["NEND"]);
    j.minLimit = st["MINLIMIT"].real();
    j.grLimit = st["GRLIMIT"].real();
    j.rLimit = st["RLIMIT"].real();
    j.glist = st["GLIST"].boolean();
    j.rlist = st["RLIST"].boolean();
    j.inter = st["INTER"].boolean();
    j.nation = st["NATION"].boolean();
    j.local = st["LOCAL"].boolean();
    j.mobil = st["MOBIL"].boolean();
    j.pinkod = st["PINKOD"].boolean();
    j.account = st["ACCOUNT"].boolean();
    j.privat = st["PRIVAT"].boolean();
    j.official = st["OFFICIAL"].boolean();
    j.closed = st["CLOSED"].boolean();
    j.exportType = static_cast<int>(st["EXPORT_TYPE"].integer());
    j.description = st["DESCRIPTION"].text();
    return j;
}

}  // namespace

const char* unitColumn(int type)
{
    // Indexed by TYPE, so the order must follow JobUnitKind: both 1 (cost centre with extensions)
    // and 4 (cost centre with PIN codes) name EXTCLASS.
    static const char* const kColumns[] = {"EXT", "EXTCLASS", "CO", "PIN", "EXTCLASS", "ACC"};
    if (type < 0 || type > 5)
        throw std::invalid_argument("unknown unit kind " + std::to_string(type));
    return kColumns[type];
}

// Units are left empty here; only readJob fills them.
std::vector<BatchJob> readJobs(Database& shared)
{
    std::vector<BatchJob> jobs;
    Statement st = shared.prepare(R"(SELECT * FROM "BATMAIN.DB" ORDER BY rowid)");
    while (st.next())
        jobs.push_back(jobOf(st));
    return jobs;
}

bool readJob(Database& shared, int id, BatchJob& job)
{
    // LIMIT 1 with ORDER BY rowid: when several rows share an ID, the earliest stored one is the
    // job.
    Statement st = shared.prepare(R"(SELECT * FROM "BATMAIN.DB" WHERE "ID" = :id ORDER BY rowid LIMIT 1)");
    st.bind("id", id);
    if (!st.next())
        return false;
    job = jobOf(st);
    // Units are read only after the row is found, so a missing job leaves job untouched and costs
    // one query.
    job.units = readJobUnits(shared, id);
    return true;
}

std::vector<std::string> readJobUnits(Database& shared, int id)
{
    std::vector<std::string> units;
    // Only column 0, EGYSEG, is selected, which is why field(0) is its text.
    Statement st = shared.prepare(R"(SELECT "EGYSEG" FROM "BATUNIT.DB" WHERE "ID" = :id ORDER BY rowid)");
    st.bind("id", id);
    while (st.next())
        units.push_back(st.field(0).text());
    return units;
}

}  // namespace klv::batch
