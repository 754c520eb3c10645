/*
 * Rewrites the group stored in EXTCLASS of collected call rows, so calls follow the group history
 * of their units. relocate opens the site database and lists gyujto, gyujti and the monthly TO/TI
 * tables of the DAT folder for the date range. It then attaches the DAT database and runs one Run
 * over every table inside one transaction, committed only when no stop was requested. The
 * request's mode decides the work. The current unit is handled version by version, the selected
 * units all go into one group, or every unit follows its own versions. The hooks supply status
 * text and the stop request.
 */
#include "plugins/dept/core/relocation.h"

#include "common/monthtablename.h"
#include "platform/fs/paths.h"
#include "platform/store/database.h"

namespace klv::dept {

namespace {

// The DAT folder's database is attached under this alias, and runTables builds the SQL names of
// monthly tables with it, so both must use the same name.
constexpr const char* kDatAlias = "klv_dat";

struct RunTable {
    std::string display;  // "gyujto.dbf", "DAT/TO230100.dbf"
    std::string sql;      // the quoted name in SQL text
};

std::optional<std::string> datFolder(const std::string& siteFolder)
{
    // The DAT folder is found whatever the case of its name. Without it, only the site's collector
    // tables take part.
    auto dat = paths::resolveCaseInsensitive(siteFolder, "DAT");
    if (!dat || !paths::folderExists(*dat))
        return std::nullopt;
    return paths::withTrailingSlash(*dat);
}

// The tables of the range that exist; the DAT folder's database is reached as kDatAlias.
std::vector<RunTable> runTables(Database& site, Database* dat, const Date& start, const Date& end)
{
    std::vector<RunTable> tables;
    for (const char* t : {"gyujto.dbf", "gyujti.dbf"})
        if (site.tableExists(t))
            tables.push_back({t, quoteIdent(t)});
    // A missing DAT database or a reversed range leaves only the site's collector tables.
    if (!dat || end < start)
        return tables;
    // Months are walked by their first day, so the range's ends need not be first days. From
    // 2023-01-15 to 2023-03-02 the loop visits January, February and March, up to six tables.
    Date month{start.year, start.month, 1};
    const Date last{end.year, end.month, 1};
    while (month <= last) {
        for (const char* prefix : {"TO", "TI"}) {
            const std::string name = prefix + MonthTableName(month);
            if (dat->tableExists(name))
                tables.push_back({"DAT/" + name, std::string(kDatAlias) + "." + quoteIdent(name)});
        }
        // December rolls over to January of the next year.
        month = month.month == 12 ? Date{month.year + 1, 1, 1} : Date{month.year, month.month + 1, 1};
    }
    return tables;
}

// The calls of a unit kind whose unit is `unitSql` (":unit" or a sub-select).
std::string callsOf(UnitKind kind, const std::string& unitSql)
{
    // Extension calls have no PIN, and trunk calls have neither PIN nor EXT. Each call row
    // therefore matches exactly one kind.
    switch (kind) {
    case UnitKind::Extensions:
        return "\"EXT\" " + unitSql + " AND " + blankSql("\"PIN\"");
    case UnitKind::Pins:
        return "\"PIN\" " + unitSql;
    case UnitKind::Trunks:
        return "\"CO\" " + unitSql + " AND " + blankSql("\"PIN\"") + " AND " + blankSql("\"EXT\"");
    }
    // For a value outside the enum, the condition "0" matches no row.
    return "0";
}

const char* callField(UnitKind kind)
{
    switch (kind) {
    case UnitKind::Extensions:
        return "EXT";
    case UnitKind::Pins:
        return "PIN";
    case UnitKind::Trunks:
        return "CO";
    }
    return "EXT";
}

struct Version {
    std::string group;
    Date valid;
};

// Versions come in order of their Valid day, with rowid breaking ties. Rows whose Valid is not a
// date are skipped.
std::vector<Version> versionsOf(Database& site, UnitKind kind, const std::string& key)
{
    const UnitKindInfo& k = kindInfo(kind);
    Statement st = site.prepare("SELECT " + quoteIdent(k.groupField) + ", \"Valid\" FROM " + quoteIdent(k.table)
                                + " WHERE " + quoteIdent(k.keyField) + " = :unit ORDER BY \"Valid\", rowid");
    st.bind("unit", key);
    std::vector<Version> out;
    while (st.next())
        if (auto valid = st.field(1).date())
            out.push_back({st.field(0).text(), *valid});
    return out;
}

class Run {
public:
    Run(Database& site, const RelocationRequest& r, const RelocationHooks& h) : site_(site), r_(r), h_(h) {}

    // False when stopped.
    bool table(const RunTable& t)
    {
        switch (r_.mode) {
        case RelocationMode::CurrentUnit:
            return currentUnit(t);
        case RelocationMode::SelectedUnits:
            status(t.display);
            // Every call of a selected unit in the range takes the one chosen group. fillSelected
            // must have filled klv_units first.
            site_.execute("UPDATE " + t.sql + " SET \"EXTCLASS\" = :grp WHERE \"DDATE\" BETWEEN :start AND :end AND "
                              + callsOf(r_.kind, "IN (SELECT \"unit\" FROM temp.\"klv_units\")"),
                          {{"grp", r_.selectedGroup}, {"start", r_.start}, {"end", r_.end}});
            return true;
        case RelocationMode::AllUnits:
            status(t.display);
            allUnits(t);
            return true;
        }
        return true;
    }

    // Mode 1: the selected units into the run's scratch table. False when stopped.
    bool fillSelected()
    {
        // The scratch table lives in the connection's temp schema. It is emptied before filling,
        // so it holds only this request's units.
        site_.exec("CREATE TEMP TABLE IF NOT EXISTS \"klv_units\" (\"unit\" CHAR(25))");
        site_.exec("DELETE FROM temp.\"klv_units\"");
        Statement ins = site_.prepare("INSERT INTO temp.\"klv_units\" (\"unit\") VALUES (:unit)");
        for (const std::string& key : r_.selectedUnits) {
            if (stopped())
                return false;
            status(key);
            ins.bind("unit", key);
            ins.run();
        }
        return true;
    }

    bool stopped() const { return h_.stopRequested && h_.stopRequested(); }

private:
    void status(const std::string& text) const
    {
        if (h_.status)
            h_.status(text);
    }

    bool currentUnit(const RunTable& t)
    {
        // With no unit selected there is nothing to change, and the table counts as done.
        if (r_.selectedUnits.empty())
            return true;
        const std::string& key = r_.selectedUnits.front();
        Statement update = site_.prepare("UPDATE " + t.sql + " SET \"EXTCLASS\" = :grp WHERE "
                                         + callsOf(r_.kind, "= :unit") + " AND \"DDATE\" BETWEEN :from AND :to");
        std::optional<Date> previous;
        for (const Version& v : versionsOf(site_, r_.kind, key)) {
            if (stopped())
                return false;
            status(t.display + "/" + key);
            // Each version covers the days after the previous version's Valid up to its own Valid,
            // clipped to the range. With versions A (Valid 2023-03-31) and B (Valid 3000-01-01)
            // and range 2023-03-01..2023-06-30, A gets 03-01..03-31 and B gets 04-01..06-30.
            Date from = previous ? previous->addDays(1) : r_.start;
            if (from < r_.start)
                from = r_.start;
            const Date to = v.valid < r_.end ? v.valid : r_.end;
            previous = v.valid;
            // A version that ends before the range start gives to < from and is skipped, but it
            // still sets previous.
            if (to < from)
                continue;
            update.bind("grp", v.group).bind("unit", key).bind("from", from).bind("to", to);
            update.run();
        }
        return true;
    }

    // Each call takes the group of its unit's first version that ends on or after its day; a
    // call after the unit's last version stays as it is.
    void allUnits(const RunTable& t)
    {
        const UnitKindInfo& k = kindInfo(r_.kind);
        // This is a correlated sub-select: the unit's versions in the site database whose Valid
        // falls on or after the call's DDATE. The main. prefix keeps the unit table apart from the
        // attached DAT database.
        const std::string version = " FROM main." + quoteIdent(k.table) + " AS u WHERE u." + quoteIdent(k.keyField)
            + " = " + t.sql + ".\"" + callField(r_.kind) + "\" AND u.\"Valid\" >= " + t.sql + ".\"DDATE\"";
        site_.execute("UPDATE " + t.sql + " SET \"EXTCLASS\" = (SELECT u." + quoteIdent(k.groupField) + version
                          + " ORDER BY u.\"Valid\", u.rowid LIMIT 1) WHERE \"DDATE\" BETWEEN :start AND :end AND "
                          + callsOf(r_.kind, "IS NOT NULL") + " AND EXISTS (SELECT 1" + version + ")",
                      {{"start", r_.start}, {"end", r_.end}});
    }

    Database& site_;
    const RelocationRequest& r_;
    const RelocationHooks& h_;
};

}  // namespace

std::vector<std::string> relocationTables(const std::string& siteFolder, const Date& start, const Date& end)
{
    Database site(siteFolder);
    std::optional<Database> dat;
    if (auto folder = datFolder(siteFolder))
        dat.emplace(*folder);
    std::vector<std::string> names;
    for (const RunTable& t : runTables(site, dat ? &*dat : nullptr, start, end))
        names.push_back(t.display);
    return names;
}

RelocationOutcome relocate(const RelocationRequest& request, const RelocationHooks& hooks)
{
    Database site(request.siteFolder);
    std::vector<RunTable> tables;
    const auto dat = datFolder(request.siteFolder);
    if (dat) {
        // This separate DAT connection only lists the tables and closes at the end of the block.
        // The statements reach those tables through the attachment.
        Database datDb(*dat);
        tables = runTables(site, &datDb, request.start, request.end);
        site.attach(*dat, kDatAlias);
    } else {
        tables = runTables(site, nullptr, request.start, request.end);
    }

    RelocationOutcome outcome = RelocationOutcome::Stopped;
    {
        Transaction tx(site);
        Run run(site, request, hooks);
        // In selected mode the scratch table is filled first, and a stop there skips every table.
        bool going = request.mode != RelocationMode::SelectedUnits || run.fillSelected();
        for (size_t i = 0; going && i < tables.size(); ++i)
            going = !run.stopped() && run.table(tables[i]);
        if (going) {
            tx.commit();
            outcome = RelocationOutcome::Done;
        }
    }
    // An empty status text is sent after every run, whether done or stopped.
    if (hooks.status)
        hooks.status({});
    return outcome;
}

std::optional<std::pair<Date, Date>> collectedRange(Database& site)
{
    if (!site.tableExists("gyujto.dbf"))
        return std::nullopt;
    // Only gyujto.dbf is measured. Both ends must read as dates, or there is no range.
    Statement st = site.prepare(R"(SELECT MIN("DDATE"), MAX("DDATE") FROM "gyujto.dbf")");
    if (!st.next())
        return std::nullopt;
    const auto first = st.field(0).date();
    const auto last = st.field(1).date();
    if (!first || !last)
        return std::nullopt;
    return std::make_pair(*first, *last);
}

}  // namespace klv::dept
