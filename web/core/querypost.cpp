// The query form's POST: checks what was asked against the user's rights, remembers the
// choices and hands the query to a worker; the wait page follows.

#include "common/numtext.h"
#include "platform/fs/paths.h"
#include "platform/store/database.h"
#include "web/core/pages.h"
#include "web/core/prefs.h"
#include "web/core/queryrunner.h"
#include "web/core/querysize.h"
#include "web/core/querysql.h"
#include "web/core/sites.h"
#include "web/core/unitlists.h"
#include "web/core/weblog.h"

namespace klv::web {

namespace {

// The date of three texts; nullopt when a text is not a whole number or the date is invalid.
std::optional<Date> EncodeDateStr(std::string_view year, std::string_view month, std::string_view day)
{
    const auto y = wholeNumber(year), m = wholeNumber(month), d = wholeNumber(day);
    if (!y || !m || !d)
        return std::nullopt;
    const Date date{*y, *m, *d};
    if (!date.isValid())
        return std::nullopt;
    return date;
}

// A list field with the trailing blanks of each entry cut, as the tables keep codes.
std::vector<std::string> codes(const PageContext& ctx, std::string_view name)
{
    std::vector<std::string> out = listField(ctx.req.body, name);
    for (std::string& c : out)
        while (!c.empty() && c.back() == ' ')
            c.pop_back();
    return out;
}

std::optional<std::string> datFolderOf(const std::string& siteFolder)
{
    const auto dat = paths::findCaseInsensitive(siteFolder, "DAT");
    if (!dat || !paths::fileExists(paths::joinPath(*dat, kStoreFileName)))
        return std::nullopt;
    return paths::withTrailingSlash(*dat);
}

void storeChoices(Database& data, int userId, const QueryJob& job, double typedValue)
{
    const Params p{{"s", job.fromDate}, {"e", job.toDate},  {"vl", typedValue},
                   {"o", job.order},    {"x", job.wantXls}, {"u", userId}};
    if (data.execute("UPDATE \"wwwPref.db\" SET \"LastStart\" = :s, \"LastEnd\" = :e, \"VL\" = :vl, \"ORDR\" = :o, "
                     "\"xls\" = :x WHERE \"UserID\" = :u",
                     p)
        == 0) {
        UserPrefs prefs = defaultPrefs();
        prefs.lastStart = job.fromDate;
        prefs.lastEnd = job.toDate;
        prefs.minValue = typedValue;
        prefs.order = job.order;
        prefs.xls = job.wantXls;
        insertPrefs(data, userId, prefs);
    }
}

}  // namespace

PageResult PostQuery(PageContext& ctx)
{
    const auto rt = wholeNumber(ctx.query("rt"));
    if (!ctx.session)
        return PageResult::Timeout;
    Session& s = *ctx.session;
    if (s.query.pending)
        return PageResult::Query;

    s.query.resultOpen = false;
    s.query.failed = false;
    // The workbooks and picture of the last query go with its result: a later query's rights
    // say nothing about the units they show.
    if (std::string error; !s.removeOutputs(error)) {
        ctx.answerError(error);
        return PageResult::Answered;
    }
    QueryJob job;
    job.wantXls = ctx.form("xls") == "1";
    const bool wantGraph = ctx.form("graph") == "1";
    job.calledPrefix = ctx.form("calln");
    job.order = wholeNumber(ctx.form("ordr")).value_or(0);
    const int site = wholeNumber(ctx.form("system")).value_or(0);
    const int rights = s.rights;
    const bool admin = isAdmin(rights);
    const bool single = ctx.config.singleSite;
    Database& data = ctx.data();
    if (!single) {
        // Only a site the user may choose and whose folder can be used; one that cannot be used
        // is named on the home page.
        std::vector<SiteRow> sites = readSites(data, SiteOrder::ById);
        const SiteChoice choice = chooseSite(data, s, sites, {site});
        if (choice.site != site) {
            ctx.notice = choice.refused;
            ctx.noticeIsFailure = !choice.refused.empty();
            return PageResult::Home;
        }
        s.sysDataPath = choice.folder;
    } else {
        s.sysDataPath = s.dataPath;
    }
    s.systemId = site;

    job.units.extensions = codes(ctx, "ext");
    job.units.pins = codes(ctx, "pin");
    job.units.departments = codes(ctx, "dep");
    job.units.accounts = codes(ctx, "acc");
    job.units.trunkGroups = codes(ctx, "col");
    job.nodes = codes(ctx, "sys");
    {
        Transaction tx(data);
        for (int type = kUnitExtension; type <= kUnitTrunkGroup; ++type)
            SaveUnitSelection(data, s.userId, type, job.units.of(type));
        tx.commit();
    }
    if (!admin && job.units.allEmpty())
        return PageResult::Home;
    try {
        Transaction tx(data);
        data.execute("DELETE FROM \"wwwfNods.db\" WHERE \"UserID\" = :u", {{"u", s.userId}});
        for (const std::string& nod : job.nodes)
            if (const auto n = wholeNumber(nod))
                data.execute("INSERT INTO \"wwwfNods.db\" (\"UserID\", \"Nod\") VALUES (:u, :n)",
                             {{"u", s.userId}, {"n", *n}});
        tx.commit();
    } catch (const std::exception& e) {
        // The nodes are only remembered for the next form; the query goes on without them.
        ctx.log(std::string("wwwfNods.db: ") + e.what());
    }

    std::string typed = ctx.form("minval");
    if (const size_t comma = typed.find(','); comma != std::string::npos)
        typed[comma] = '.';
    const auto value = parseFloatStr(typed, '.');
    if (!value)
        return PageResult::Home;
    if (!rt || (*rt != 0 && *rt != 1) || !mayQuery(rights, *rt))
        return PageResult::Home;
    if (!admin && !CheckUnitRights(data, s.userId, site, single, job.units))
        return PageResult::Home;
    const auto from = EncodeDateStr(ctx.form("syear"), ctx.form("smonth"), ctx.form("sday"));
    const auto to = EncodeDateStr(ctx.form("eyear"), ctx.form("emonth"), ctx.form("eday"));
    if (!from || !to)
        return PageResult::Home;

    job.session = ctx.session;
    job.docDir = s.docDir;
    job.columnIndex = s.columnIndex;
    job.columnVisible = s.columnVisible;
    job.siteFolder = s.sysDataPath;
    job.fromDate = *from;
    job.toDate = *to;
    job.reportType = *rt;
    job.minValue = *rt == 0 ? *value : 0;
    s.query.reportType = *rt;
    s.query.fromDate = *from;
    s.query.toDate = *to;
    s.query.minValue = job.minValue;
    s.query.wantXls = job.wantXls;
    s.query.wantGraph = wantGraph;
    s.query.order = job.order;
    s.query.site = site;
    s.query.units = job.units;
    storeChoices(data, s.userId, job, *value);

    // A period is read month table by month table; one longer than the longest allowed, or
    // one that ends before it starts, does not start.
    const int64_t days = to->dayNumber() - from->dayNumber() + 1;
    const auto dat = datFolderOf(s.sysDataPath);
    if (dat && days >= 1 && days <= ctx.config.maxPeriodDays) {
        Database datDb(*dat);
        job.datFolder = *dat;
        job.monthTables = monthTablesOf(datDb, *rt == 1, *from, *to);
        const StorePool::Lease siteStore = ctx.store(job.siteFolder);
        job.expectedCalls = expectedCalls(datDb, *siteStore, job);
    }
    PageTags tags;
    tags.text("RT", std::to_string(*rt));
    if (job.monthTables.empty()) {
        s.query.pending = false;
        ctx.answerTemplate("qryerror.html", std::move(tags));
        return PageResult::Answered;
    }
    s.query.pending = true;
    s.statusText = "Leválogatás";
    job.address = ctx.req.peer;
    ctx.core.queries().submit(std::move(job));
    tags.text("STAT", "Leválogatás");
    ctx.answerTemplate("qrywait.html", std::move(tags));
    return PageResult::Answered;
}

}  // namespace klv::web
