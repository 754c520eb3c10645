/*
 * Builds and runs the statements of a call query on the session's database, where the site's DAT
 * store is attached as "dat" and its own store as "site". loadUnits fills the temporary "units"
 * table, which the conditions of unitCondition read, so it must run before copyMonth.
 * createCallTable and copyMonth then fill the session's call table month by month. summarize
 * groups that table into four rows, and buildDetail turns it into a numbered, ordered detail table
 * with unit names looked up. sumShown then stores running totals of each row's shown bytes, so
 * that shownUpTo can size a page from a few rows.
 */
#include "web/core/querysql.h"

#include "common/monthtablename.h"
#include "dbstru/layouts.h"
#include "platform/rules/unitversion.h"
#include "platform/store/database.h"
#include "web/core/formfields.h"
#include "web/core/queryjob.h"
#include "web/core/resultcolumns.h"
#include "web/core/sessions.h"

namespace klv::web {

namespace {

using layouts::Column;

// The session's call table. copyMonth names exactly these columns in its SELECT from each month
// table, so every one of them must exist in every month table.
const Column kCallColumns[] = {
    {"EXT", "CHAR(12)"},    {"DDATE", "DATE"},       {"START", "INTEGER"},  {"DUR", "INTEGER"},
    {"CALLED", "CHAR(16)"}, {"CO", "CHAR(12)"},      {"IMP", "DECIMAL(6)"}, {"TRF", "CHAR(12)"},
    {"PIN", "CHAR(12)"},    {"ACC", "CHAR(12)"},     {"AREA", "CHAR(16)"},  {"OFFICIAL", "CHAR(1)"},
    {"N_VAL", "FLOAT"},     {"EXTCLASS", "CHAR(6)"}, {"OUT", "CHAR(1)"},    {"NOD", "CHAR(2)"},
    {"DK", "CHAR(4)"},      {"RING", "INTEGER"},
};

// The detail table's columns in result order. buildDetail fills them by position from the values
// c0..c16, so this order must match its values array and the column numbers of resultcolumns.h.
const Column kDetailColumns[] = {
    {"ExtName", "TEXT"}, {"DDATE", "DATE"},  {"START", "INTEGER"}, {"DUR", "INTEGER"},  {"CALLED", "TEXT"},
    {"Line", "TEXT"},    {"IMP", "NUMERIC"}, {"TRF", "TEXT"},      {"PinName", "TEXT"}, {"Account", "TEXT"},
    {"AREA", "TEXT"},    {"Type", "TEXT"},   {"N_VAL", "NUMERIC"}, {"DEPT", "TEXT"},    {"OUT", "TEXT"},
    {"NOD", "TEXT"},     {"DK", "TEXT"},
};

// Looks only in the attached "site" store, with the name compared regardless of case
// (attachedHas).
bool siteHas(Database& db, const char* table) { return attachedHas(db, "site", table); }

// Gives the unit filters as a string of " AND ..." terms that is appended after copyMonth's date
// condition; it is empty when all unit lists are empty. Each term is a subquery on temp.units by
// kind.
std::string unitCondition(const QueryJob& job, bool trunkTable)
{
    const UnitLists& u = job.units;
    if (u.allEmpty())
        return {};
    std::vector<std::string> parts;
    if (!job.nodes.empty())
        parts.push_back("(\"NOD\" IN (SELECT code FROM units WHERE kind = 0) OR \"NOD\" IS NULL)");
    if (!u.extensions.empty())
        parts.push_back("\"EXT\" IN (SELECT code FROM units WHERE kind = 4)");
    if (!u.pins.empty())
        parts.push_back("\"PIN\" IN (SELECT code FROM units WHERE kind = 5)");
    if (!u.departments.empty()) {
        // An empty code among the chosen departments also lets through calls whose EXTCLASS is
        // NULL; for example, departments {"", "12"} give the IN ... OR IS NULL form.
        bool empty = false;
        for (const std::string& d : u.departments)
            empty = empty || d.empty();
        parts.push_back(empty ? "(\"EXTCLASS\" IN (SELECT code FROM units WHERE kind = 6) OR \"EXTCLASS\" IS NULL)"
                              : "\"EXTCLASS\" IN (SELECT code FROM units WHERE kind = 6)");
    }
    if (!u.accounts.empty())
        parts.push_back("\"ACC\" IN (SELECT code FROM units WHERE kind = 7)");
    // Trunk groups match calls through the ports that site PABX4.DBF lists for those groups, with
    // the codes cast to integers to meet GRP. Without a trunk table the term is "0", so no call of
    // the month is copied.
    if (!u.trunkGroups.empty())
        parts.push_back(trunkTable ? "\"CO\" IN (SELECT \"Port\" FROM \"site\".\"PABX4.DBF\" WHERE \"GRP\" IN "
                                     "(SELECT CAST(code AS INTEGER) FROM units WHERE kind = 8))"
                                   : "0");
    std::string out;
    for (const std::string& p : parts)
        out += " AND " + p;
    return out;
}

}  // namespace

// The schema is quoted as an identifier and the table is bound as a parameter. COLLATE NOCASE lets
// "mellek.dbf" find a table stored as "MELLEK.DBF".
bool attachedHas(Database& db, const char* schema, const std::string& table)
{
    Statement st = db.prepare("SELECT 1 FROM " + quoteIdent(schema)
                              + ".sqlite_schema WHERE type = 'table' AND name = :n COLLATE NOCASE");
    st.bind("n", table);
    return st.next();
}

// For example, session "abc" gives "_wwwcalabc.dbf"; detailTableOf builds its name the same way.
std::string callTableOf(const std::string& sessionId) { return kCallTable + sessionId + ".dbf"; }

std::string detailTableOf(const std::string& sessionId) { return kDetailTable + sessionId + ".dbf"; }

std::string CallTableName(bool incoming, const Date& date) { return (incoming ? "TI" : "TO") + MonthTableName(date); }

// Steps from the first day of the start month while that day is not after the end. A period from
// the 20th of one month to the 5th of the month two later therefore checks three months. Months
// with no table are skipped.
std::vector<std::string> monthTablesOf(Database& dat, bool incoming, const Date& from, const Date& to)
{
    std::vector<std::string> tables;
    if (to < from)
        return tables;
    for (Date month{from.year, from.month, 1}; month <= to;
         month = month.month == 12 ? Date{month.year + 1, 1, 1} : Date{month.year, month.month + 1, 1}) {
        const std::string name = CallTableName(incoming, month);
        if (dat.tableExists(name))
            tables.push_back(name);
    }
    return tables;
}

void createCallTable(Database& db, const std::string& table)
{
    // Dropping first means a session's new query never finds rows left by its previous one.
    db.dropTable(table);
    db.exec(layouts::createTableSql(table, kCallColumns));
}

void loadUnits(Database& db, const QueryJob& job)
{
    // The temporary table belongs to this connection. It is made anew on each call, so units of an
    // earlier query do not linger. The (kind, code) index serves the IN subqueries of
    // unitCondition.
    db.exec("DROP TABLE IF EXISTS temp.units; CREATE TEMP TABLE units (kind INTEGER, code TEXT); "
            "CREATE INDEX temp.units_kind ON units (kind, code)");
    Statement ins = db.prepare("INSERT INTO temp.units (kind, code) VALUES (:k, :c)");
    const auto add = [&](int kind, const std::vector<std::string>& codes) {
        for (const std::string& c : codes) {
            ins.bind("k", kind).bind("c", c);
            ins.run();
        }
    };
    add(0, job.nodes);
    for (int kind = kUnitExtension; kind <= kUnitTrunkGroup; ++kind)
        add(kind, job.units.of(kind));
}

// Copies rows straight from the attached month table into the call table, with DDATE BETWEEN
// taking both period ends.
void copyMonth(Database& db, const QueryJob& job, const std::string& callTable, const std::string& monthTable,
               bool trunkTable)
{
    const std::string cols = layouts::columnList(kCallColumns);
    std::string sql = "INSERT INTO " + quoteIdent(callTable) + " (" + cols + ") SELECT " + cols + " FROM \"dat\"."
        + quoteIdent(monthTable) + " WHERE \"DDATE\" BETWEEN :from AND :to";
    Params params{{"from", job.fromDate}, {"to", job.toDate}};
    if (!job.calledPrefix.empty()) {
        // The prefix is escaped for LIKE with backslash as the escape character, then "%" is
        // appended, so the condition matches numbers that begin with it.
        sql += " AND \"CALLED\" LIKE :called ESCAPE '\\'";
        params.emplace_back("called", escapeLike(job.calledPrefix) + "%");
    }
    sql += unitCondition(job, trunkTable);
    db.execute(sql, params);
}

std::vector<SummaryRow> summarize(Database& db, const std::string& callTable, int reportType)
{
    // The four rows are created with zeros first, so a kind with no calls still appears.
    static const char* const labels[] = {
        "Helyi hívások:      ", "Távolsági hívások:  ", "Mobil hívások:      ", "Nemzetközi hívások: "};
    std::vector<SummaryRow> rows;
    for (const char* label : labels)
        rows.push_back({label, 0, 0, 0.0});
    // Outgoing calls (reportType 0) get their kind from the first letter of DK: H→0, M→2, N→3,
    // anything else→1. Incoming calls get it from CALLED: not starting with '0'→0, "00…"→3, one of
    // three four-digit prefixes→2, else 1. For example, CALLED "5551234" counts as row 0.
    const std::string kind = reportType == 0
        ? "CASE substr(COALESCE(\"DK\", ''), 1, 1) WHEN 'H' THEN 0 WHEN 'M' THEN 2 WHEN 'N' THEN 3 ELSE 1 END"
        : "CASE WHEN substr(COALESCE(\"CALLED\", ''), 1, 1) <> '0' THEN 0 WHEN substr(\"CALLED\", 1, 2) = '00' THEN 3 "
          "WHEN substr(\"CALLED\", 1, 4) IN ('0620', '0630', '0670') THEN 2 ELSE 1 END";
    // Only outgoing calls with a positive N_VAL are summed.
    const std::string where = reportType == 0 ? " WHERE \"N_VAL\" > 0" : "";
    Statement st = db.prepare("SELECT " + kind
                              + " AS r, COUNT(*), COALESCE(SUM(\"DUR\"), 0), COALESCE(SUM(\"N_VAL\"), "
                                "0) FROM "
                              + quoteIdent(callTable) + where + " GROUP BY r");
    while (st.next()) {
        const auto r = static_cast<size_t>(st.field(0).integer());
        // r is used as an index into rows.
        if (r < rows.size()) {
            rows[r].count = st.field(1).integer();
            rows[r].duration = st.field(2).integer();
            rows[r].value = st.field(3).real();
        }
    }
    return rows;
}

int64_t buildDetail(Database& db, const QueryJob& job, const std::string& callTable, const std::string& detailTable)
{
    // Nr is the rowid of a freshly made table, so the rows inserted by the ordered INSERT below
    // take 1, 2, 3, … in the chosen order.
    db.dropTable(detailTable);
    std::string create = "CREATE TABLE " + quoteIdent(detailTable) + " (\"Nr\" INTEGER PRIMARY KEY";
    for (const Column& c : kDetailColumns)
        create += ", " + quoteIdent(c.name) + " " + c.type;
    db.exec(create + ", \"Shown\" INTEGER)");

    // The name of a dated unit is that of the version valid on the call's day, so that a unit
    // with several versions still gives one row per call.
    const auto dated = [&](const char* table, const char* key, const char* column, const char* value) {
        // With no such table in the site store, the column is NULL. Otherwise it takes the version
        // with the earliest Valid day not before the call's DDATE. For versions valid to days 100
        // and 200, a call on day 150 gets the second. A call after the last version's day gets
        // NULL.
        if (!siteHas(db, table))
            return std::string("NULL");
        return std::string("(SELECT x.") + quoteIdent(value) + " FROM \"site\"." + quoteIdent(table) + " x WHERE x."
            + quoteIdent(key) + " = t." + quoteIdent(column) + " AND " + versionDaySql("x.\"Valid\"")
            + " >= t.\"DDATE\" ORDER BY " + versionDaySql("x.\"Valid\"") + ", x.rowid LIMIT 1)";
    };
    // Takes the Nev of the first matching row, whatever its validity.
    const auto plain = [&](const char* table, const char* key, const char* column) {
        if (!siteHas(db, table))
            return std::string("NULL");
        return std::string("(SELECT x.\"Nev\" FROM \"site\".") + quoteIdent(table) + " x WHERE x." + quoteIdent(key)
            + " = t." + quoteIdent(column) + " LIMIT 1)";
    };
    const bool outgoing = job.reportType == 0;
    // Column 12 holds N_VAL for outgoing calls and RING for incoming ones. Column 0 reads "[EXT]
    // name", with a missing part left as empty text.
    const std::string values[kResultColumns] = {
        "'[' || COALESCE(t.\"EXT\", '') || '] ' || COALESCE(" + dated("mellek.dbf", "Mellek", "EXT", "Nev") + ", '')",
        "t.\"DDATE\"",
        "t.\"START\"",
        "t.\"DUR\"",
        "t.\"CALLED\"",
        dated("PABX4.DBF", "Port", "CO", "Telszam"),
        "t.\"IMP\"",
        "t.\"TRF\"",
        dated("pinkod.dbf", "Kod", "PIN", "Nev"),
        plain("account.dbf", "Kod", "ACC"),
        "t.\"AREA\"",
        "t.\"OFFICIAL\"",
        outgoing ? "t.\"N_VAL\"" : "t.\"RING\"",
        plain("CSOPORT.DBF", "Kod", "EXTCLASS"),
        "t.\"OUT\"",
        "t.\"NOD\"",
        "t.\"DK\"",
    };
    std::string select, shown;
    for (int k = 0; k < kResultColumns; ++k) {
        // Each value is named c0…c16, and shown lists q.c0…q.c16 as the arguments of klv_shown.
        select += (k == 0 ? "SELECT " : ", ") + values[k] + " AS c" + std::to_string(k);
        shown += (k == 0 ? "" : ", ") + std::string("q.c") + std::to_string(k);
    }
    select += " FROM " + quoteIdent(callTable) + " t";
    Params params;
    if (outgoing) {
        // Outgoing rows below job.minValue are left out, and a NULL N_VAL counts as 0.
        select += " WHERE COALESCE(t.\"N_VAL\", 0) >= :limit";
        params.emplace_back("limit", job.minValue);
    }
    // Each row keeps the most bytes it takes on a page, so that a page's size is known before
    // it is built.
    const int reportType = job.reportType;
    // Registered on this connection for the INSERT below. It captures reportType by value and sums
    // shownBytes over the seventeen values of a row.
    db.defineFunction("klv_shown", kResultColumns, [reportType](const std::vector<Value>& args) {
        int64_t bytes = 0;
        for (int k = 0; k < kResultColumns; ++k)
            bytes += static_cast<int64_t>(shownBytes(args[static_cast<size_t>(k)], k, reportType));
        return Value(bytes);
    });
    // The numbers refer to the outer SELECT q.*, so 1 is c0 (ExtName) and 9 is c8 (PinName). Order
    // 2 gives "ORDER BY 9, 2, 3": pin name, then date and start time. Other order values sort by
    // date and time alone.
    static const char* const orders[] = {"1", "9", "14", "10", "6", "13"};  // result column numbers, from 1
    std::string order = " ORDER BY ";
    if (job.order >= 1 && job.order <= 6)
        order += std::string(orders[job.order - 1]) + ", ";
    order += "2, 3";

    std::string cols;
    for (const Column& c : kDetailColumns)
        cols += (cols.empty() ? "" : ", ") + quoteIdent(c.name);
    const int64_t rows =
        db.execute("INSERT INTO " + quoteIdent(detailTable) + " (" + cols + ", \"Shown\") SELECT q.*, klv_shown("
                       + shown + ") FROM (" + select + ") q" + order,
                   params);
    // Must follow the INSERT, since it reads the Shown values just stored.
    sumShown(db, detailTable);
    return rows;
}

std::string shownSumsTableOf(const std::string& detailTable) { return detailTable + ".sum"; }

// Every kShownStep-th row of the result keeps what the rows up to it show, in a table of its own
// made in one pass: a page's size then adds up at most two short runs of rows, however long the
// result.
void sumShown(Database& db, const std::string& detailTable)
{
    const std::string sums = shownSumsTableOf(detailTable);
    // Any sums table left from an earlier result of the same name is dropped first.
    db.dropTable(sums);
    db.exec("CREATE TABLE " + quoteIdent(sums) + " (\"Nr\" INTEGER PRIMARY KEY, \"ShownTo\" INTEGER)");
    Statement rows = db.prepare("SELECT \"Nr\", \"Shown\" FROM " + quoteIdent(detailTable) + " ORDER BY \"Nr\"");
    Statement insert = db.prepare("INSERT INTO " + quoteIdent(sums) + " (\"Nr\", \"ShownTo\") VALUES (:nr, :to)");
    int64_t total = 0;
    while (rows.next()) {
        total += rows.field(1).integer();
        // With kShownStep 64, rows 64, 128, … store the total of Shown up to and including
        // themselves.
        if (const int64_t nr = rows.field(0).integer(); nr % kShownStep == 0) {
            insert.reset();
            insert.bind("nr", nr).bind("to", total);
            insert.run();
        }
    }
}

int64_t shownUpTo(Database& db, const std::string& detailTable, int64_t nr)
{
    if (nr <= 0)
        return 0;
    // nr is rounded down to a stored step. For nr 150, kept is 128: ShownTo of row 128 plus the
    // Shown of rows 129..150. Below 64, kept is 0 and the rows are summed from row 1. A missing
    // sums row counts as 0.
    const int64_t kept = nr / kShownStep * kShownStep;
    int64_t total = 0;
    if (kept > 0) {
        Statement at =
            db.prepare("SELECT \"ShownTo\" FROM " + quoteIdent(shownSumsTableOf(detailTable)) + " WHERE \"Nr\" = :nr");
        at.bind("nr", kept);
        if (at.next())
            total = at.field(0).integer();
    }
    Statement rest = db.prepare("SELECT COALESCE(SUM(\"Shown\"), 0) FROM " + quoteIdent(detailTable)
                                + " WHERE \"Nr\" > :kept AND \"Nr\" <= :nr");
    rest.bind("kept", kept).bind("nr", nr);
    rest.next();
    return total + rest.field(0).integer();
}

}  // namespace klv::web
