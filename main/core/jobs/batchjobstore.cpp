#include "main/core/jobs/batchjobstore.h"

#include "common/displaytext.h"
#include "platform/fs/sitefolders.h"
#include "platform/store/database.h"

#include <algorithm>
#include <cctype>

namespace klv::jobs {

namespace {

struct UnitTable {
    const char* table;
    const char* code;
    const char* name;
};

// The master table of each unit kind: extensions, cost centres, trunk ports, PIN codes, cost
// centres, account codes.
UnitTable unitTable(int type)
{
    switch (type) {
    case 0:
        return {"mellek.dbf", "MELLEK", "NEV"};
    case 2:
        return {"pabx4.dbf", "PORT", "TELSZAM"};
    case 3:
        return {"pinkod.dbf", "KOD", "NEV"};
    case 5:
        return {"account.dbf", "KOD", "NEV"};
    default:
        return {"csoport.dbf", "KOD", "NEV"};
    }
}

// Takes the statement by value, so callers move it in; collects the first column of each row as
// text.
std::vector<std::string> texts(Statement st)
{
    std::vector<std::string> out;
    while (st.next())
        out.push_back(st.field(0).text());
    return out;
}

JobRecord recordOf(const Statement& st)
{
    JobRecord j;
    j.id = static_cast<int>(st["ID"].integer());
    j.system = st["SYSTEM"].text();
    j.type = static_cast<int>(st["TYPE"].integer());
    j.ltype = static_cast<int>(st["LTYPE"].integer());
    j.status = st["STATUS"].boolean();
    // A date-time or time that comes back empty becomes a default value instead of failing the
    // load.
    j.start = st["START"].dateTime().value_or(DateTime{});
    j.timeType = static_cast<int>(st["TIMETYPE"].integer());
    j.regular = static_cast<int>(st["REGULAR"].integer());
    j.gfile = st["GFILE"].text();
    j.dts = st["DTS"].dateTime().value_or(DateTime{});
    j.dte = st["DTE"].dateTime().value_or(DateTime{});
    j.nstart = st["NSTART"].time().value_or(Time{});
    j.nend = st["NEND"].time().value_or(Time{});
    j.minLimit = st["MINLIMIT"].real();
    j.grLimit = st["GRLIMIT"].real();
    j.rLimit = st["RLIMIT"].real();
    j.inter = st["INTER"].boolean();
    j.mobil = st["MOBIL"].boolean();
    j.nation = st["NATION"].boolean();
    j.local = st["LOCAL"].boolean();
    j.account = st["ACCOUNT"].boolean();
    j.pinkod = st["PINKOD"].boolean();
    j.privat = st["PRIVAT"].boolean();
    j.official = st["OFFICIAL"].boolean();
    j.closed = st["CLOSED"].boolean();
    j.exportType = static_cast<int>(st["EXPORT_TYPE"].integer());
    j.description = st["DESCRIPTION"].text();
    for (size_t k = 0; k < kJobColumns.size(); ++k) {
        j.visible[k] = st.field("V" + std::to_string(k)).boolean();
        // k is passed to integer(); this is the same index newJobRecord stores as column k's
        // position.
        j.position[k] = static_cast<int>(st.field("I" + std::to_string(k)).integer(static_cast<int64_t>(k)));
    }
    return j;
}

// Every field of the editor's row, named as the parameters of the statements below.
Params paramsOf(const JobRecord& j)
{
    // STATUS, GLIST and RLIST are not here, because both statements write them as literals (0, 1
    // and 1).
    Params p{{"id", j.id},
             {"system", j.system},
             {"type", j.type},
             {"ltype", j.ltype},
             {"start", j.start},
             {"timetype", j.timeType},
             {"regular", j.regular},
             {"gfile", j.gfile},
             {"dts", j.dts},
             {"dte", j.dte},
             {"nstart", j.nstart},
             {"nend", j.nend},
             {"minlimit", j.minLimit},
             {"grlimit", j.grLimit},
             {"rlimit", j.rLimit},
             {"inter", j.inter},
             {"nation", j.nation},
             {"local", j.local},
             {"mobil", j.mobil},
             {"pinkod", j.pinkod},
             {"account", j.account},
             {"privat", j.privat},
             {"official", j.official},
             {"closed", j.closed},
             {"export", j.exportType},
             {"descr", j.description}};
    for (size_t k = 0; k < kJobColumns.size(); ++k) {
        // Column k's pair is named :i<k> and :v<k>, matching columnAssignments and the column list
        // of insertNew.
        p.emplace_back("i" + std::to_string(k), j.position[k]);
        p.emplace_back("v" + std::to_string(k), j.visible[k]);
    }
    return p;
}

std::string columnAssignments()
{
    std::string out;
    // Each pair starts with a comma so the text appends to a SET list; k = 0 gives , "I0" = :i0,
    // "V0" = :v0.
    for (size_t k = 0; k < kJobColumns.size(); ++k)
        out += ", \"I" + std::to_string(k) + "\" = :i" + std::to_string(k) + ", \"V" + std::to_string(k) + "\" = :v"
            + std::to_string(k);
    return out;
}

}  // namespace

std::string newCumulativeListName(const DateTime& now)
{
    std::string name = "GBat";
    // Only the digits of DateTimeToStr(now) are kept, in their order, so separators drop out and
    // the name follows that text's field order.
    for (char c : DateTimeToStr(now))
        if (std::isdigit(static_cast<unsigned char>(c)))
            name += c;
    return name;
}

int existingDay(int year, int month, int day)
{
    // A day of 0 or less stands for the month's last day: 32 is then cut to the month's length. A
    // common-year February gives 28, and day 31 of a 30-day month gives 30. The month is clamped
    // to 1–12 first.
    if (day <= 0)
        day = 32;
    return std::min(day, daysInMonth(year, std::clamp(month, 1, 12)));
}

JobRecord newJobRecord(int id, const std::string& siteName, const DateTime& now)
{
    JobRecord j;
    j.id = id;
    j.system = siteName;
    j.start = now;
    j.regular = 1;
    j.gfile = newCumulativeListName(now);
    // The defaults cover the whole previous month. In January that is December of the year before,
    // from its first day at 00:00:00 to its last at 23:59:59.
    const Date previous =
        now.date.month == 1 ? Date{now.date.year - 1, 12, 1} : Date{now.date.year, now.date.month - 1, 1};
    j.dts = DateTime{previous, Time{}};
    j.dte = DateTime{Date{previous.year, previous.month, daysInMonth(previous.year, previous.month)},
                     Time::fromHms(23, 59, 59)};
    j.nstart = Time{};
    j.nend = Time::fromHms(23, 59, 59);
    for (size_t k = 0; k < kJobColumns.size(); ++k) {
        j.visible[k] = true;
        j.position[k] = static_cast<int>(k);
    }
    return j;
}

BatchJobStore::BatchJobStore(std::string sharedDataPath) : shared_(std::move(sharedDataPath)) {}

std::vector<int> BatchJobStore::jobIds() const
{
    Database db(shared_);
    std::vector<int> ids;
    Statement st = db.prepare(R"(SELECT "ID" FROM "BATMAIN.DB" ORDER BY rowid)");
    while (st.next())
        ids.push_back(static_cast<int>(st.field(0).integer()));
    return ids;
}

std::optional<JobRecord> BatchJobStore::load(int id) const
{
    Database db(shared_);
    // With duplicate IDs, the first row by rowid is loaded.
    Statement st = db.prepare(R"(SELECT * FROM "BATMAIN.DB" WHERE "ID" = :id ORDER BY rowid LIMIT 1)");
    st.bind("id", id);
    if (!st.next())
        return std::nullopt;
    return recordOf(st);
}

JobRecord BatchJobStore::insertNew(RightProof<rights::BatchSet>, const std::string& siteName, const DateTime& now)
{
    Database db(shared_);
    Transaction t(db);
    Statement max = db.prepare(R"(SELECT MAX("ID") FROM "BATMAIN.DB")");
    // MAX of an empty table is NULL, so the first job gets ID 0; otherwise it gets the highest ID
    // plus one.
    const int id = max.next() && !max.field(0).isNull() ? static_cast<int>(max.field(0).integer()) + 1 : 0;
    // The read statement is released before the insert on the same connection.
    max = Statement();
    const JobRecord j = newJobRecord(id, siteName, now);
    std::string columns = R"("ID", "SYSTEM", "TYPE", "LTYPE", "STATUS", "START", "TIMETYPE", "REGULAR", "GFILE", "DTS",
                             "DTE", "NSTART", "NEND", "MINLIMIT", "GRLIMIT", "RLIMIT", "GLIST", "RLIST", "INTER",
                             "NATION", "LOCAL", "MOBIL", "PINKOD", "ACCOUNT", "PRIVAT", "OFFICIAL", "CLOSED")";
    std::string values = ":id, :system, :type, :ltype, 0, :start, :timetype, :regular, :gfile, :dts, :dte, :nstart, "
                         ":nend, :minlimit, :grlimit, :rlimit, 1, 1, :inter, :nation, :local, :mobil, :pinkod, "
                         ":account, :privat, :official, :closed";
    for (size_t k = 0; k < kJobColumns.size(); ++k) {
        columns += ", \"I" + std::to_string(k) + "\", \"V" + std::to_string(k) + "\"";
        values += ", :i" + std::to_string(k) + ", :v" + std::to_string(k);
    }
    Params p = paramsOf(j);
    // The export type and the description stay empty in a new row.
    std::erase_if(p, [](const auto& kv) { return kv.first == "export" || kv.first == "descr"; });
    db.execute(R"(INSERT INTO "BATMAIN.DB" ()" + columns + ") VALUES (" + values + ")", p);
    t.commit();
    return j;
}

bool BatchJobStore::save(RightProof<rights::BatchSet>, const JobRecord& j, const std::vector<std::string>& units,
                         const std::vector<std::string>& mails)
{
    Database db(shared_);
    Transaction t(db);
    {
        Statement closed = db.prepare(R"(SELECT "CLOSED" FROM "BATMAIN.DB" WHERE "ID" = :id ORDER BY rowid LIMIT 1)");
        closed.bind("id", j.id);
        // A closed job is left as it is: false comes back before any write, and the transaction is
        // never committed.
        if (closed.next() && closed.field(0).boolean())
            return false;
    }
    // REGULAR is written only for time types 1 and 2. For others the stored value stays, and the
    // regular parameter is dropped since the statement no longer names it.
    const bool keepsRegular = j.timeType == 1 || j.timeType == 2;
    db.execute(std::string(R"(UPDATE "BATMAIN.DB" SET "SYSTEM" = :system, "TYPE" = :type, "LTYPE" = :ltype,
                                "STATUS" = 0, "START" = :start, "TIMETYPE" = :timetype, )")
                   + (keepsRegular ? R"("REGULAR" = :regular, )" : "")
                   + R"("GFILE" = :gfile, "DTS" = :dts, "DTE" = :dte, "NSTART" = :nstart, "NEND" = :nend,
                        "MINLIMIT" = :minlimit, "GRLIMIT" = :grlimit, "RLIMIT" = :rlimit, "GLIST" = 1, "RLIST" = 1,
                        "INTER" = :inter, "NATION" = :nation, "LOCAL" = :local, "MOBIL" = :mobil,
                        "PINKOD" = :pinkod, "ACCOUNT" = :account, "PRIVAT" = :privat, "OFFICIAL" = :official,
                        "CLOSED" = :closed, "EXPORT_TYPE" = :export, "DESCRIPTION" = :descr)"
                   + columnAssignments() + R"( WHERE "ID" = :id)",
               [&] {
                   Params p = paramsOf(j);
                   if (!keepsRegular)
                       std::erase_if(p, [](const auto& kv) { return kv.first == "regular"; });
                   return p;
               }());
    // Units and mails are replaced whole: the job's old rows go, then one row is added per given
    // value in the given order, duplicates included.
    db.execute(R"(DELETE FROM "BATUNIT.DB" WHERE "ID" = :id)", {{"id", j.id}});
    for (const std::string& u : units)
        db.execute(R"(INSERT INTO "BATUNIT.DB" ("ID", "EGYSEG") VALUES (:id, :u))", {{"id", j.id}, {"u", u}});
    db.execute(R"(DELETE FROM "BATMAILS.DB" WHERE "MAIL_ID" = :id)", {{"id", j.id}});
    for (const std::string& m : mails)
        db.execute(R"(INSERT INTO "BATMAILS.DB" ("MAIL_ID", "MAIL_ADDR") VALUES (:id, :m))", {{"id", j.id}, {"m", m}});
    t.commit();
    return true;
}

void BatchJobStore::remove(RightProof<rights::BatchSet>, int id)
{
    Database db(shared_);
    Transaction t(db);
    db.execute(R"(DELETE FROM "BATMAIN.DB" WHERE "ID" = :id)", {{"id", id}});
    // After the job row goes, each child table that exists loses every row whose key is no longer
    // a job ID, so rows left by any earlier job go too. The IS NOT NULL matters: a NULL in a NOT
    // IN list makes the test never true, which would keep every row.
    for (auto [table, key] :
         {std::pair{"BATMAILS.DB", "MAIL_ID"}, {"BATNODS.DB", "ID"}, {"BATUNIT.DB", "ID"}, {"BATFILE.DB", "ID"}})
        if (db.tableExists(table))
            db.exec("DELETE FROM " + quoteIdent(table) + " WHERE " + quoteIdent(key)
                    + R"( NOT IN (SELECT "ID" FROM "BATMAIN.DB" WHERE "ID" IS NOT NULL))");
    t.commit();
}

std::vector<std::string> BatchJobStore::units(int id) const
{
    Database db(shared_);
    Statement st = db.prepare(R"(SELECT "EGYSEG" FROM "BATUNIT.DB" WHERE "ID" = :id ORDER BY rowid)");
    st.bind("id", id);
    return texts(std::move(st));
}

std::vector<std::string> BatchJobStore::mails(int id) const
{
    Database db(shared_);
    Statement st = db.prepare(R"(SELECT "MAIL_ADDR" FROM "BATMAILS.DB" WHERE "MAIL_ID" = :id ORDER BY rowid)");
    st.bind("id", id);
    return texts(std::move(st));
}

std::vector<std::string> BatchJobStore::files(int id) const
{
    Database db(shared_);
    // Sites without BATFILE.DB have no file rows.
    if (!db.tableExists("BATFILE.DB"))
        return {};
    Statement st = db.prepare(R"(SELECT "FILE_NEV" FROM "BATFILE.DB" WHERE "ID" = :id ORDER BY rowid)");
    st.bind("id", id);
    return texts(std::move(st));
}

std::vector<std::string> BatchJobStore::siteNames() const
{
    Database db(shared_);
    if (!db.tableExists("SYS.DBF"))
        return {};
    return texts(db.prepare(R"(SELECT "SysName" FROM "SYS.DBF" ORDER BY rowid)"));
}

std::optional<std::string> BatchJobStore::siteFolder(const std::string& siteName) const
{
    Database db(shared_);
    std::string dir;
    // An unknown site name or a missing SYS.DBF leaves dir empty when siteFolderFor is asked.
    if (db.tableExists("SYS.DBF")) {
        Statement st = db.prepare(R"(SELECT "Dir" FROM "SYS.DBF" WHERE "SysName" = :n ORDER BY rowid LIMIT 1)");
        st.bind("n", siteName);
        if (st.next())
            dir = st.field(0).text();
    }
    return siteFolderFor(shared_, dir);
}

std::vector<UnitChoice> unitChoices(const std::string& siteFolder, int type)
{
    const UnitTable t = unitTable(type);
    Database db(siteFolder);
    std::vector<UnitChoice> out;
    if (!db.tableExists(t.table))
        return out;
    // The rows come in table order and are not sorted, unlike the filter dialog's unit lists.
    Statement st = db.prepare("SELECT " + quoteIdent(t.code) + ", " + quoteIdent(t.name) + " FROM "
                              + quoteIdent(t.table) + " ORDER BY rowid");
    while (st.next())
        out.push_back({st.field(0).text(), st.field(1).text()});
    return out;
}

std::string unitName(const std::string& siteFolder, int type, const std::string& code)
{
    const UnitTable t = unitTable(type);
    Database db(siteFolder);
    if (!db.tableExists(t.table))
        return {};
    // The result is empty when the table or the code is missing; with several rows for a code, the
    // first by rowid names it.
    Statement st = db.prepare("SELECT " + quoteIdent(t.name) + " FROM " + quoteIdent(t.table) + " WHERE "
                              + quoteIdent(t.code) + " = :code ORDER BY rowid LIMIT 1");
    st.bind("code", code);
    return st.next() ? st.field(0).text() : std::string();
}

std::vector<std::string> costCentreMails(const std::string& siteFolder)
{
    Database db(siteFolder);
    if (!db.tableExists("csoport.dbf"))
        return {};
    // Distinct, non-empty addresses, sorted as the database compares text.
    return texts(db.prepare(R"(SELECT DISTINCT "email" FROM "csoport.dbf" WHERE "email" IS NOT NULL AND "email" <> ''
                               ORDER BY "email")"));
}

}  // namespace klv::jobs
