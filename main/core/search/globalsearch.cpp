#include "main/core/search/globalsearch.h"

#include "common/money.h"
#include "common/monthtablename.h"
#include "common/trimtext.h"
#include "dbstru/layouts.h"
#include "main/core/lists/calledprefix.h"
#include "main/core/lists/listinfo.h"
#include "main/core/lists/listtables.h"
#include "main/core/lists/savedlists.h"
#include "platform/fs/paths.h"
#include "platform/fs/sitefolders.h"
#include "platform/store/database.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>

namespace klv::search {

namespace {

constexpr const char* kDatAlias = "srchdat";
constexpr const char* kCalledIndex = "called";
constexpr const char* kFoundTable = "globalfound";

std::string lowered(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool samePlace(const std::string& a, const std::string& b)
{
    std::error_code e1, e2;
    const auto ca = std::filesystem::weakly_canonical(paths::withTrailingSlash(a), e1);
    const auto cb = std::filesystem::weakly_canonical(paths::withTrailingSlash(b), e2);
    return !e1 && !e2 && ca == cb;
}

std::vector<std::string> trimmedAll(const std::vector<std::string>& entries)
{
    std::vector<std::string> out;
    out.reserve(entries.size());
    for (const std::string& e : entries)
        out.push_back(Trim(e));
    return out;
}

// The row condition with its parameters: the extension terms AND the number terms, the period.
struct RowCondition {
    std::string sql;
    Params params;
};

RowCondition rowCondition(const GlobalSearchTerms& terms)
{
    RowCondition c;
    std::string numbers;
    int n = 0;
    for (const std::string& number : trimmedAll(terms.numbers)) {
        std::string term;
        if (number.empty()) {
            term = "1";  // an empty entry stands for every number
        } else {
            const std::string lo = "lo" + std::to_string(n), hi = "hi" + std::to_string(n);
            term = "(CALLED >= :" + lo + " AND CALLED < :" + hi + ")";
            Params range = lists::calledPrefixParams(number);
            c.params.emplace_back(lo, range[0].second);
            c.params.emplace_back(hi, range[1].second);
            ++n;
        }
        numbers += (numbers.empty() ? "" : " OR ") + term;
    }
    std::string extensions;
    int e = 0;
    for (const std::string& ext : trimmedAll(terms.extensions)) {
        const std::string name = "ext" + std::to_string(e++);
        extensions += (extensions.empty() ? "" : " OR ") + std::string("EXT = :") + name;
        c.params.emplace_back(name, ext);
    }
    c.sql = extensions.empty() ? "(" + numbers + ")" : "(" + extensions + ") AND (" + numbers + ")";

    // The calls of the period only: the end's minute is taken whole.
    c.sql += " AND (DDATE > :d0 OR (DDATE = :d0 AND START >= :s0))"
             " AND (DDATE < :d1 OR (DDATE = :d1 AND START < :s1))";
    c.params.emplace_back("d0", terms.start.date);
    c.params.emplace_back("s0", terms.start.time.secondsOfDay());
    c.params.emplace_back("d1", terms.end.date);
    c.params.emplace_back("s1", terms.end.time.secondsOfDay() / 60 * 60 + 60);
    return c;
}

// The names of the tables of the attached site database, lowered.
std::set<std::string> attachedTables(Database& db)
{
    std::set<std::string> out;
    Statement q = db.prepare(std::string("SELECT name FROM ") + kDatAlias + ".sqlite_master WHERE type = 'table'");
    while (q.next())
        out.insert(lowered(q.field(0).text()));
    return out;
}

// The tables of the attached site database that have an index led by CALLED, lowered.
std::set<std::string> tablesWithCalledIndex(Database& db)
{
    std::set<std::string> out;
    Statement q = db.prepare(std::string("SELECT m.tbl_name FROM ") + kDatAlias
                             + ".sqlite_master AS m, pragma_index_info(m.name, '" + kDatAlias
                             + "') AS i WHERE m.type = 'index' AND i.seqno = 0 AND i.name = 'CALLED' COLLATE NOCASE");
    while (q.next())
        out.insert(lowered(q.field(0).text()));
    return out;
}

}  // namespace

TermsCheck checkTerms(const GlobalSearchTerms& terms)
{
    if (terms.start > terms.end)
        return TermsCheck::StartLater;
    if (terms.numbers.empty())
        return TermsCheck::NoNumbers;
    return TermsCheck::Ok;
}

std::vector<std::string> outgoingMonthTables(const Date& first, const Date& last)
{
    std::vector<std::string> out;
    if (last < first)
        return out;
    int y = first.year, m = first.month;
    while (y < last.year || (y == last.year && m <= last.month)) {
        out.push_back("TO" + MonthTableName(Date{y, m, 1}));
        if (++m > 12) {
            m = 1;
            ++y;
        }
    }
    return out;
}

// A site's monthly tables: those of the period that lack the index on CALLED, which a number
// look-up reads (the first search of a month makes it, once), and the names of all, lowered.
struct GlobalSearch::Site {
    std::string name;
    std::optional<std::string> datFolder;  // none: the site has no monthly tables
    std::set<std::string> tables;
    std::vector<std::string> missing;
};

GlobalSearch::GlobalSearch(std::string sharedDataPath) : shared_(paths::withTrailingSlash(sharedDataPath)) {}

std::optional<GlobalSearchTotals> GlobalSearch::run(const GlobalSearchTerms& terms, const std::string& totalText,
                                                    const SearchStep& step, const IndexStep& indexStep)
{
    Database db(shared_);
    // The calls found are gathered in a temporary table, so that no write transaction of the
    // shared folder stays open while the window handles its messages between the steps, and
    // Global.dbf is written at once at the end.
    db.exec(std::string("DROP TABLE IF EXISTS temp.") + quoteIdent(kFoundTable));
    lists::createTableIn(db, "temp", kFoundTable, layouts::kCallListRecord);

    std::vector<std::pair<std::string, std::string>> sites;  // name, folder name
    {
        Statement q = db.prepare(R"(SELECT SysName, Dir FROM "SYS.DBF" ORDER BY rowid)");
        while (q.next())
            sites.emplace_back(q.field(0).text(), q.field(1).text());
    }
    // The sites' months first, so that the making of the missing indexes can tell how far it is.
    std::vector<Site> read;
    int missing = 0;
    for (const auto& [name, dir] : sites) {
        // A folder name that would lead out of the shared data folder is no site folder.
        if (const std::optional<std::string> folder = siteFolderFor(shared_, dir)) {
            read.push_back(readSite(db, name, *folder, terms));
            missing += static_cast<int>(read.back().missing.size());
        }
    }
    bool stopped = false;
    int made = 0;
    for (const Site& site : read) {
        if (!indexSite(site, indexStep, made, missing) || !searchSite(db, site, terms, step)) {
            stopped = true;
            break;
        }
    }

    const std::string global = quoteIdent(kGlobalTable);
    const std::string found = std::string("temp.") + quoteIdent(kFoundTable);
    const std::string columns = layouts::columnList(layouts::kCallListRecord);
    GlobalSearchTotals totals;
    Transaction tx(db);
    db.exec("DROP TABLE IF EXISTS " + global);
    lists::createTableIn(db, "main", kGlobalTable, layouts::kCallListRecord);
    if (!stopped) {
        db.exec("INSERT INTO " + global + " (" + columns + ") SELECT " + columns + " FROM " + found
                + " ORDER BY rowid");
        Statement q = db.prepare("SELECT COUNT(*), TOTAL(N_VAL), TOTAL(DUR) FROM " + global);
        q.next();
        totals.calls = q.field(0).integer();
        totals.net = roundHalfEven(q.field(1).real(), 4);
        totals.duration = static_cast<int64_t>(q.field(2).real());
        q.reset();
        // The grand total row: no date and START -2, so that the list windows neither count it
        // as a call nor add its value to the net total once more.
        db.execute("INSERT INTO " + global + " (START, DUR, AREA, N_VAL) VALUES (-2, :dur, :area, :net)",
                   {{"dur", totals.duration}, {"area", totalText}, {"net", totals.net}});
    }
    tx.commit();
    db.exec("DROP TABLE " + found);
    if (stopped)
        return std::nullopt;
    return totals;
}

GlobalSearch::Site GlobalSearch::readSite(Database& db, const std::string& siteName, const std::string& siteFolder,
                                          const GlobalSearchTerms& terms) const
{
    Site site;
    site.name = siteName;
    const std::optional<std::string> datFolder = paths::findCaseInsensitive(siteFolder, "DAT");
    if (!datFolder || !paths::fileExists(paths::joinPath(*datFolder, kStoreFileName)))
        return site;
    site.datFolder = datFolder;
    AttachedFolder dat(db, *datFolder, kDatAlias);
    site.tables = attachedTables(db);
    const std::set<std::string> indexed = tablesWithCalledIndex(db);
    for (const std::string& t : outgoingMonthTables(terms.start.date, terms.end.date))
        if (site.tables.count(lowered(t)) && !indexed.count(lowered(t)))
            site.missing.push_back(t);
    return site;
}

bool GlobalSearch::indexSite(const Site& site, const IndexStep& indexStep, int& made, int total) const
{
    if (site.missing.empty())
        return true;
    // Where the folder cannot be written now (a pricing run holds it, or no rights), the search
    // reads the months without the index, which finds the same calls.
    std::optional<Database> dat;
    try {
        dat.emplace(*site.datFolder);
    } catch (const DbError&) {
        made += static_cast<int>(site.missing.size());
        return true;
    }
    for (size_t i = 0; i < site.missing.size(); ++i) {
        if (indexStep && !indexStep(site.name, site.missing[i], made, total))
            return false;
        try {
            dat->createIndex(site.missing[i], kCalledIndex, {"CALLED"});
        } catch (const DbError&) {
            made += static_cast<int>(site.missing.size() - i);
            return true;  // the site's other months are read without it as well, see above
        }
        ++made;
    }
    return true;
}

bool GlobalSearch::searchSite(Database& db, const Site& site, const GlobalSearchTerms& terms,
                              const SearchStep& step) const
{
    // One site's database is attached at a time, and each monthly table is read by a statement of
    // its own: no limit of the engine on attached databases or compound selects is reached,
    // however many sites and months there are.
    std::optional<AttachedFolder> dat;
    if (site.datFolder)
        dat.emplace(db, *site.datFolder, kDatAlias);

    const RowCondition cond = rowCondition(terms);
    const std::string columns = layouts::columnList(layouts::kCallListRecord);
    std::string last;
    for (Date day = terms.start.date; day <= terms.end.date; day = day.addDays(1)) {
        if (step && !step(site.name, day))
            return false;
        const std::string table = "TO" + MonthTableName(day);
        if (table == last || !site.tables.count(lowered(table)))
            continue;
        last = table;
        db.execute(std::string("INSERT INTO temp.") + quoteIdent(kFoundTable) + " (" + columns + ") SELECT "
                       + layouts::callToListColumns() + " FROM " + dat->table(table) + " WHERE " + cond.sql
                       + " ORDER BY DDATE, START",
                   cond.params);
    }
    return true;
}

std::vector<std::string> searchTermLines(const GlobalSearchTerms& terms, const std::string& extensionsHeading,
                                         const std::string& numbersHeading)
{
    std::vector<std::string> lines{std::string(40, '-')};
    if (!terms.extensions.empty()) {
        lines.push_back(extensionsHeading);
        for (const std::string& e : terms.extensions)
            lines.push_back(Trim(e));
    }
    if (!terms.numbers.empty()) {
        lines.emplace_back();
        lines.push_back(numbersHeading);
        for (const std::string& n : terms.numbers)
            lines.push_back(Trim(n));
    }
    return lines;
}

std::optional<ListTarget> GlobalSearch::listTarget(const std::string& lstFolder, const std::string& chosen) const
{
    const std::string path = paths::toSlashes(chosen);
    const size_t slash = path.rfind('/');
    ListTarget target;
    target.folder = slash == std::string::npos ? lstFolder : path.substr(0, slash + 1);
    const std::optional<std::string> name = lists::savedListName(target.folder, chosen);
    if (!name)
        return std::nullopt;
    target.name = *name;
    // The result table the list is copied from.
    if (samePlace(target.folder, shared_) && lowered(target.name) == "global")
        return std::nullopt;
    // The collected period has the shape of a saved list, but every list and report reads it.
    if (lowered(target.name) == "gyujto" || lowered(target.name) == "gyujti")
        return std::nullopt;
    // The name of a month's call table stays the month's, in any folder.
    if (hasMonthTableShape(target.name))
        return std::nullopt;
    // Nor does a list take the name of a table of the folder: the list's files would stand for
    // that table where the old system kept its files.
    if (!paths::fileExists(paths::joinPath(target.folder, kStoreFileName)))
        return target;
    Database db(target.folder);
    if (db.tableExists(target.name + ".dbf") || db.tableExists(target.name + ".db"))
        return std::nullopt;
    return target;
}

void GlobalSearch::save(const std::string& folder, const std::string& name, const GlobalSearchTerms& terms,
                        const GlobalSearchTotals& totals, const std::string& extensionsHeading,
                        const std::string& numbersHeading, lists::ListReplace replace)
{
    lists::ListInfo info;
    info.lt = "G";
    info.unit = "----";
    info.ki = terms.start;
    info.vi = terms.end;
    info.nki = Time{0};
    info.nvi = Time{static_cast<int>(0.9999 * 86400000.0 + 0.5)};
    info.re = 0;
    info.ne = totals.net;
    info.elof = 0;
    info.rs = totals.calls;
    info.profId = 0;
    Database db(shared_);
    lists::saveList(db, "main." + quoteIdent(kGlobalTable), folder, name, info,
                    searchTermLines(terms, extensionsHeading, numbersHeading), replace);
}

}  // namespace klv::search
