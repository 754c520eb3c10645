// The administration pages (GET): the frame page, the department tree, the unit list of a
// department and the edit forms. Deletes come as forms posted with the session's token.

#include "web/core/adminpages.h"

#include "common/displaytext.h"
#include "platform/rules/unitversion.h"
#include "platform/text/ascii.h"
#include "web/core/htmltext.h"
#include "web/core/optionlists.h"
#include "web/core/pages.h"
#include "web/core/rights.h"
#include "web/core/sites.h"
#include "web/core/unitlists.h"

#include <charconv>
#include <cstdio>
#include <set>

namespace klv::web {

namespace {

// Null gives an empty string; otherwise "%.10g" keeps up to ten significant digits and drops
// trailing zeros, so 12.5 prints as "12.5", 3.0 as "3" and 1e12 as "1e+12".
std::string numberText(const Field& f)
{
    if (f.isNull())
        return {};
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.10g", f.real());
    return buf;
}

// The entry checks of every administration page: a session (else the time-out page), a whole
// number as report type, which the session keeps, and the administrator right (else home).
std::optional<PageResult> entryChecks(PageContext& ctx)
{
    // A missing session is answered with the time-out page before any parameter is read.
    if (!ctx.session)
        return PageResult::Timeout;
    // rt must parse as a whole number, and the user must be an administrator, or the answer is
    // home; only then is the report type stored, so URLs built from the session afterwards carry
    // it.
    const auto rt = wholeNumber(ctx.query("rt"));
    if (!rt || !isAdmin(ctx.session->rights))
        return PageResult::Home;
    ctx.session->reportType = *rt;
    return std::nullopt;
}

// rest is appended unescaped, so callers must pass it already encoded; ampersands are written as
// "&amp;" because the result goes into markup.
std::string adminUrl(const Session& s, std::string_view rest)
{
    return "admin.html?sessid=" + s.id + "&amp;rt=" + std::to_string(s.reportType) + std::string(rest);
}

// The code is URL-encoded and the name HTML-escaped; the item is left open so the caller can nest
// a sub-list before closing it with "</li>".
std::string departmentItem(const Session& s, const std::string& kod, const std::string& nev)
{
    return "<li><a href=\"admin_list.html?sessid=" + s.id + "&amp;rt=" + std::to_string(s.reportType)
        + "&amp;deptkod=" + urlEncode(kod) + "\" target=\"right\">-" + htmlEscape(nev) + "</a>";
}

struct DeptRow {
    std::string kod, parent, nev;
};

// Rows come in table order, which is the order siblings appear in the tree; a missing table gives
// an empty list.
std::vector<DeptRow> departments(Database& site)
{
    std::vector<DeptRow> rows;
    if (!site.tableExists("CSOPORT.DBF"))
        return rows;
    Statement st = site.prepare("SELECT \"Kod\", \"Parent\", \"Nev\" FROM \"CSOPORT.DBF\" ORDER BY rowid");
    while (st.next())
        rows.push_back({st.field(0).text(), st.field(1).text(), st.field(2).text()});
    return rows;
}

// Appends the children of code as a nested list, recursing into each child; an empty code stands
// for the default group, whose children are the rows with an empty parent and a non-empty code.
void BuildDeptTree(std::string& out, const Session& s, const std::vector<DeptRow>& rows, const std::string& code,
                   std::set<std::string>& shown)
{
    std::string items;
    for (const DeptRow& r : rows) {
        const bool child = code.empty() ? (r.parent.empty() && !r.kod.empty()) : r.parent == code;
        // The shared set shows each code only once, so a loop of parents such as A→B→A lists A,
        // then B under it, and stops when A comes up again.
        if (!child || !shown.insert(r.kod).second)
            continue;
        items += departmentItem(s, r.kod, r.nev);
        // A row that is its own parent is listed but not descended into.
        if (r.kod != r.parent)
            BuildDeptTree(items, s, rows, r.kod, shown);
        items += "</li>\n";
    }
    // A department without children gets no empty "<ul>".
    if (!items.empty())
        out += "<ul>\n" + items + "</ul>\n";
}

// Options are ordered by name, and a department without a name shows its code; the option whose
// code equals selected is marked selected.
std::string departmentOptions(Database& site, const std::string& selected)
{
    std::string out;
    if (!site.tableExists("CSOPORT.DBF"))
        return out;
    Statement st = site.prepare("SELECT \"Kod\", \"Nev\" FROM \"CSOPORT.DBF\" ORDER BY \"Nev\"");
    while (st.next()) {
        const std::string kod = st.field(0).text(), nev = st.field(1).text();
        out += "<option value=\"" + htmlEscape(kod) + "\"" + (kod == selected ? " selected" : "") + ">"
            + htmlEscape(nev.empty() ? kod : nev) + "</option>\n";
    }
    return out;
}

// The action is the edit form's URL with delete=1 added, and the session's token goes along as a
// hidden field.
std::string deleteForm(const Session& s, const std::string& action)
{
    return "<form method=\"post\" action=\"" + action
        + "&amp;delete=1\" class=\"delete\"><input type=\"hidden\" "
          "name=\"token\" value=\""
        + s.token + "\"><button type=\"submit\">Törlés</button></form>";
}

PageResult ShowAdminPage(PageContext& ctx)
{
    Session& s = *ctx.session;
    PageTags tags;
    if (hasParam(ctx.req.query, "system")) {
        // A system value that is not a whole number becomes 0.
        const int wanted = wholeNumber(ctx.query("system")).value_or(0);
        if (ctx.config.singleSite) {
            s.systemId = wanted;
        } else {
            // A site that cannot be used is refused by name; the pages stay on the session's site.
            std::vector<SiteRow> sites = readSites(ctx.data(), SiteOrder::ById);
            const SiteChoice choice = chooseSite(ctx.data(), s, sites, {wanted, s.systemId});
            // A negative site means no usable choice, so the session keeps its site and folder.
            if (choice.site >= 0) {
                s.systemId = choice.site;
                s.sysDataPath = choice.folder;
            }
            ctx.notice = choice.refused;
            ctx.noticeIsFailure = !choice.refused.empty();
        }
    }
    tags.markup("NOTICE", ctx.noticeParagraph());
    tags.text("RT", std::to_string(s.reportType));
    const std::string query = "?sessid=" + s.id + "&amp;rt=" + std::to_string(s.reportType);
    tags.markup("LEFTURL", "admin_left.html" + query);
    // The right frame opens on the default group's list, because deptkod is empty.
    tags.markup("RIGHTURL", "admin_list.html" + query + "&amp;deptkod=");
    ctx.answerTemplate("admin.html", std::move(tags), {}, true);
    return PageResult::Answered;
}

PageResult ShowAdminLeft(PageContext& ctx)
{
    Session& s = *ctx.session;
    std::vector<SiteRow> sites = readSites(ctx.data(), SiteOrder::ById);
    // In single-site mode only the session's own site is offered.
    if (ctx.config.singleSite)
        std::erase_if(sites, [&](const SiteRow& r) { return r.sysId != s.systemId; });
    SiteTables site(ctx);
    const std::vector<DeptRow> rows = departments(site.db());
    std::string tree = "<ul>\n";
    std::set<std::string> shown;
    for (const DeptRow& r : rows) {
        // A row is taken at the top level when its parent is kTopParent or its code is empty;
        // every other row appears only under its parent.
        if (r.parent != kTopParent && !r.kod.empty())
            continue;
        // A code that was already shown, such as a duplicate row, is skipped.
        if (!shown.insert(r.kod).second)
            continue;
        tree += departmentItem(s, r.kod, r.nev);
        // The default group (no code) holds the departments without a parent, whatever its own
        // parent field says; the set of shown codes ends any loop of parents.
        if (r.kod != r.parent || r.kod.empty())
            BuildDeptTree(tree, s, rows, r.kod, shown);
        tree += "</li>\n";
    }
    tree += "</ul>\n";
    PageTags tags;
    tags.markup("FULL_NAME", htmlForm(s.userName));
    tags.text("RT", std::to_string(s.reportType));
    tags.markup("OPTSYS", siteOptions(sites, s.systemId));
    tags.markup("DEPTLIST", tree);
    ctx.answerTemplate("admin_left.html", std::move(tags), {}, true);
    return PageResult::Answered;
}

// kind picks the form: 'D' for a department, 'E' for an extension, 'P' for a PIN code; new=1 shows
// an entry field in place of the existing code.
PageResult ShowAdminEdit(PageContext& ctx, char kind)
{
    Session& s = *ctx.session;
    SiteTables site(ctx);
    Database& db = site.db();
    const bool fresh = ctx.query("new") == "1";
    const std::string unit = ctx.query("unit");
    const std::string deptkod = ctx.query("deptkod");
    // The row of the list that was chosen: an older site may hold the current version of a code
    // twice, and the form changes the one it shows.
    const int64_t row = kind == 'D' ? -1 : shownUnitRow(db, kind == 'E', unit, shownRow(ctx)).value_or(-1);
    // The row goes into the form URL only for an existing unit, so saving a new entry names no
    // row.
    const std::string formUrl = adminUrl(s,
                                         "&amp;edit=" + std::string(1, kind) + "&amp;unit=" + urlEncode(unit)
                                             + (row >= 0 && !fresh ? "&amp;row=" + std::to_string(row) : "")
                                             + "&amp;deptkod=" + urlEncode(deptkod) + (fresh ? "&amp;new=1" : ""));
    // Department codes take up to 6 characters and unit codes up to 12.
    const int width = kind == 'D' ? 6 : 12;
    // An entry that its save refused comes back as it was typed.
    const bool refused = ctx.noticeIsFailure && ctx.req.method == "POST";
    // A refused new entry gets its typed code back; getname=1 on a unit form puts the unit code in
    // the field; otherwise the field starts empty.
    const std::string typedCode = refused && fresh   ? ctx.form("newunit")
        : kind != 'D' && ctx.query("getname") == "1" ? unit
                                                     : "";
    const std::string input = fresh
        ? "<input type=\"hidden\" name=\"new\" value=\"1\"><input type=\"text\" id=\"id\" name=\"newunit\" maxlength=\""
            + std::to_string(width) + "\" size=\"" + std::to_string(width) + "\" value=\"" + htmlEscape(typedCode)
            + "\">"
        : htmlEscape(kind == 'D' ? deptkod : unit);

    PageTags tags;
    tags.text("RT", std::to_string(s.reportType));
    tags.markup("FORMURL", formUrl);
    tags.markup("INPUT", input);
    tags.text("UNIT", unit);
    tags.text("DEPTK", deptkod);
    // A new entry has nothing to delete, so it gets no delete form.
    tags.markup("DELFORM", fresh ? "" : deleteForm(s, formUrl));
    tags.markup("NOTICE", ctx.noticeParagraph());

    if (kind == 'D') {
        std::optional<std::string> parent;
        Params key{{"k", deptkod}};
        // The default group has a null code, so it needs IS NULL instead of a bound parameter.
        std::string sql =
            "SELECT * FROM \"CSOPORT.DBF\" WHERE " + std::string(deptkod.empty() ? "\"Kod\" IS NULL" : "\"Kod\" = :k");
        if (db.tableExists("CSOPORT.DBF")) {
            Statement st = db.prepare(sql + " LIMIT 1");
            if (!deptkod.empty())
                st.bind("k", deptkod);
            if (st.next()) {
                parent = st["Parent"].text();
                tags.text("NAME", st["Nev"].text()).text("ADDR1", st["Cim1"].text()).text("ADDR2", st["Cim2"].text());
                tags.text("SAP", st["SAP_code"].text()).text("EMAIL", st["eMail"].text());
                tags.text("ELOF", numberText(st["Elof"]));
            }
        }
        // A refused save replaces the stored values with what was posted, the parent included.
        if (refused) {
            tags.text("NAME", ctx.form("name")).text("ADDR1", ctx.form("addr1")).text("ADDR2", ctx.form("addr2"));
            tags.text("SAP", ctx.form("sap")).text("EMAIL", ctx.form("email")).text("ELOF", ctx.form("elof"));
            parent = ctx.form("dept");
        }
        // With neither a stored row nor a posted parent, the top level is selected.
        const std::string selected = parent.value_or(kTopParent);
        // The default group's parent cannot be chosen: its select is disabled unless this is a new
        // department.
        const bool choose = !deptkod.empty() || fresh;
        const std::string top = std::string("<option value=\"") + kTopParent + "\""
            + (selected == kTopParent ? " selected" : "") + ">(legfelső szint)</option>\n";
        tags.markup("PARENT",
                    std::string("<select name=\"dept\" id=\"dept\" class=\"full\"")
                        + (choose ? ">\n" + top + departmentOptions(db, selected) : " disabled>") + "</select>");
        ctx.answerTemplate("admin_rd.html", std::move(tags), {}, true);
        return PageResult::Answered;
    }

    const bool extension = kind == 'E';
    // A unit form that does not match the session's report type (2 for extensions, 3 for PIN
    // codes) gets the admin_ror page instead.
    if ((extension && s.reportType != 2) || (!extension && s.reportType != 3)) {
        ctx.answerTemplate("admin_ror.html", std::move(tags), {}, true);
        return PageResult::Answered;
    }
    const char* table = extension ? "mellek.dbf" : "pinkod.dbf";
    std::string deptSelected = deptkod;
    int nod = -1;
    // New entries start with DIJSZ at 1 and, for extensions, ELOF at 0.
    if (fresh) {
        tags.text("DIJSZ", "1");
        if (extension)
            tags.text("ELOF", "0");
    }
    if (row >= 0) {
        Statement st = db.prepare("SELECT * FROM " + quoteIdent(table) + " WHERE rowid = :row");
        st.bind("row", row);
        if (st.next()) {
            tags.text("NAME", st["Nev"].text()).text("ADDR1", st["Cim1"].text()).text("ADDR2", st["Cim2"].text());
            nod = static_cast<int>(st["Nod"].integer(-1));
            // A new entry that names a row takes the name, addresses and Nod from that row but
            // keeps its own defaults and department.
            if (!fresh) {
                tags.text("DIJSZ", numberText(st["ImpDij"]));
                // Extensions keep their department in Csoport, PIN codes in ID.
                deptSelected = st[extension ? "Csoport" : "ID"].text();
                if (extension) {
                    tags.text("SAP", st["SAP"].text());
                    tags.text("ELOF", numberText(st["Elof"]));
                }
            }
        }
    }
    if (refused) {
        tags.text("NAME", ctx.form("name")).text("ADDR1", ctx.form("addr1")).text("ADDR2", ctx.form("addr2"));
        tags.text("SAP", ctx.form("sap")).text("DIJSZ", ctx.form("dijsz")).text("ELOF", ctx.form("elof"));
        deptSelected = ctx.form("dept");
        // A posted Nod that is not a whole number falls back to -1.
        nod = wholeNumber(ctx.form("nod")).value_or(-1);
    }
    tags.text("DEPTK", deptSelected);
    tags.markup("DEPTL", departmentOptions(db, deptSelected));
    tags.markup("SYSL", NodOptions(ctx.data(), nod));
    ctx.answerTemplate(extension ? "admin_rm.html" : "admin_rp.html", std::move(tags), {}, true);
    return PageResult::Answered;
}

// Deletes, posted with the session's token: an extension or PIN code with every version, or
// a department, whose sub-departments, units and trunk lines move to its parent.
PageResult DeleteUnit(PageContext& ctx, char kind)
{
    Session& s = *ctx.session;
    SiteTables site(ctx);
    Database& db = site.db();
    const std::string unit = ctx.query("unit");
    const std::string deptkod = ctx.query("deptkod");
    if (kind == 'E' || kind == 'P') {
        // Logged only when deleteUnit reports a deletion, and an empty unit deletes nothing; the
        // same department's list is shown afterwards.
        if (!unit.empty() && deleteUnit(db, kind == 'E', unit))
            ctx.log("Törölve: " + std::string(kind == 'E' ? "mellek.dbf" : "pinkod.dbf") + " " + unit + " ("
                    + s.userName + ")");
        return ShowAdminList(ctx, deptkod);
    }
    if (!deptkod.empty() && db.tableExists("CSOPORT.DBF")) {
        // A department without a row gives an empty parent.
        const std::string parent = departmentParent(db, deptkod).value_or("");
        // Units of a top department go to the default group: "------" names no department.
        deleteDepartment(db, deptkod, parent, parent == kTopParent ? "" : parent);
        ctx.log("Törölve: CSOPORT.DBF " + deptkod + " (" + s.userName + ")");
    }
    // After a department is deleted the frame page is shown again, so the tree is rebuilt.
    return ShowAdminPage(ctx);
}

}  // namespace

// own_ is filled only when the session's site folder differs from the main data folder.
SiteTables::SiteTables(PageContext& ctx) : ctx_(ctx)
{
    // The folder of the session's site as the site table has it now; a site that cannot be used
    // is refused by name rather than read from another folder.
    if (ctx.session && !ctx.config.singleSite)
        ctx.session->sysDataPath = GetSystemDataDir(ctx.session->dataPath, ctx.data(), ctx.session->systemId);
    if (ctx.session && ctx.session->sysDataPath != ctx.dataPath())
        own_.emplace(ctx.store(ctx.session->sysDataPath));
}

std::optional<int64_t> shownRow(const PageContext& ctx)
{
    const std::string text = ctx.query("row");
    int64_t row = 0;
    // from_chars must consume the whole text: "12" gives 12, while "", "12x", " 12" and a value
    // too large for int64_t give no row.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), row);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return row;
}

std::optional<std::string> departmentParent(Database& site, const std::string& code)
{
    if (!site.tableExists("CSOPORT.DBF"))
        return std::nullopt;
    // An empty code means the default group, matched with IS NULL.
    Statement st = site.prepare(code.empty() ? "SELECT \"Parent\" FROM \"CSOPORT.DBF\" WHERE \"Kod\" IS NULL LIMIT 1"
                                             : "SELECT \"Parent\" FROM \"CSOPORT.DBF\" WHERE \"Kod\" = :k LIMIT 1");
    if (!code.empty())
        st.bind("k", code);
    // No matching row gives nullopt, which callers can tell apart from an empty parent.
    if (!st.next())
        return std::nullopt;
    return st.field(0).text();
}

// Walks upward from start's parent and is true when dept comes up on the way; for C→B→A, asking
// for A visits B and then A. It returns false at a missing row, an empty parent or a repeated
// code, so a loop of parents cannot hang it, and start itself is never compared.
bool IsDeptAncestor(Database& site, const std::string& dept, const std::string& start)
{
    std::set<std::string> seen{start};
    std::string current = start;
    while (true) {
        const auto parent = departmentParent(site, current);
        if (!parent || parent->empty())
            return false;
        if (*parent == dept)
            return true;
        if (!seen.insert(*parent).second)
            return false;
        current = *parent;
    }
}

PageResult ShowAdminList(PageContext& ctx, const std::string& deptCode)
{
    // Reached before ServeAdminPages runs its own checks, so this page checks for itself.
    if (const auto refused = entryChecks(ctx))
        return *refused;
    Session& s = *ctx.session;
    SiteTables site(ctx);
    Database& db = site.db();
    PageTags tags;
    std::string deptName;
    if (db.tableExists("CSOPORT.DBF")) {
        Statement st = db.prepare(deptCode.empty() ? "SELECT \"Nev\" FROM \"CSOPORT.DBF\" WHERE \"Kod\" IS NULL LIMIT 1"
                                                   : "SELECT \"Nev\" FROM \"CSOPORT.DBF\" WHERE \"Kod\" = :k LIMIT 1");
        if (!deptCode.empty())
            st.bind("k", deptCode);
        if (st.next())
            deptName = st.field(0).text();
    }
    tags.text("DEPTNAME", deptName);
    tags.text("DEPT", deptCode);
    tags.markup("FULL_NAME", htmlForm(s.userName));
    tags.text("RT", std::to_string(s.reportType));
    tags.markup("DEPTURL", adminUrl(s, "&amp;edit=D&amp;deptkod=" + urlEncode(deptCode)));
    tags.markup("NEWURL",
                adminUrl(s,
                         "&amp;edit=" + std::string(s.reportType == 3 ? "P" : "E")
                             + "&amp;new=1&amp;deptkod=" + urlEncode(deptCode)));

    std::optional<Statement> rows;
    const char* edit = "";
    // Only report types 2 and 3 list units; any other type leaves rows empty, so the block draws
    // nothing.
    const bool extensions = s.reportType == 2, pins = s.reportType == 3;
    if (extensions || pins) {
        tags.text("LOGO", extensions ? "telephone.png" : "key.png");
        tags.text("EP", extensions ? "E" : "P");
        tags.text("RTNAME", extensions ? "mellék" : "pinkód");
        tags.text("RTNAMES", extensions ? "mellékek" : "pinkódok");
        edit = extensions ? "E" : "P";
        const char* table = extensions ? "mellek.dbf" : "pinkod.dbf";
        if (db.tableExists(table)) {
            const std::string dept = extensions ? "\"Csoport\"" : "\"ID\"";
            const std::string sql = extensions
                ? "SELECT \"Mellek\", \"Nev\", \"ImpDij\", \"Elof\", rowid FROM \"mellek.dbf\""
                : "SELECT \"Kod\", \"Nev\", \"ImpDij\", NULL, rowid FROM \"pinkod.dbf\"";
            // Only current versions in this department are listed, ordered by code and then rowid,
            // so duplicates of a code keep a stable order and each link carries its own rowid.
            rows.emplace(db.prepare(sql + " WHERE " + currentVersionSql("\"Valid\"") + " AND "
                                    + (deptCode.empty() ? dept + " IS NULL" : dept + " = :d") + " ORDER BY 1, 5"));
            if (!deptCode.empty())
                rows->bind("d", deptCode);
        }
    }
    RowBlocks blocks;
    // Returns false once the statement has no more rows; row parity picks the stripe style.
    blocks["ADMINUNIT"] = [&](int row, PageTags& t) {
        if (!rows || !rows->next())
            return false;
        const std::string code = rows->field(0).text();
        t.markup("RESULT_ROW",
                 "<td><a href=\""
                     + adminUrl(s,
                                "&amp;unit=" + urlEncode(code) + "&amp;row=" + std::to_string(rows->field(4).integer())
                                    + "&amp;deptkod=" + urlEncode(deptCode) + "&amp;edit=" + edit)
                     + "\" target=\"right\">" + htmlEscape(code) + "</a></td><td>" + htmlEscape(rows->field(1).text())
                     + "</td><td class=\"r\">" + htmlEscape(numberText(rows->field(2))) + "</td><td class=\"r\">"
                     + htmlEscape(rows->field(3).isNull() ? "" : moneyText(rows->field(3).real())) + "</td>");
        t.text("STYLE", row % 2 == 1 ? "stEven" : "stOdd");
        return true;
    };
    ctx.answerTemplate("admin_list.html", std::move(tags), blocks, true);
    return PageResult::Answered;
}

PageResult ServeAdminPages(PageContext& ctx)
{
    // The path is compared in lower case, so any letter case matches.
    const std::string path = asciiLowered(ctx.req.path);
    if (path == "/admin_list.html")
        return ShowAdminList(ctx, ctx.query("deptkod"));
    if (const auto refused = entryChecks(ctx))
        return *refused;
    if (path == "/admin_left.html")
        return ShowAdminLeft(ctx);
    if (path != "/admin.html")
        return PageResult::Home;
    const std::string edit = ctx.query("edit");
    const char kind = edit.empty() ? '\0' : edit.front();
    const bool known = kind == 'D' || kind == 'E' || kind == 'P';
    // A delete needs a known kind and the POST method; a GET with delete=1, such as a followed
    // link, goes home and changes nothing.
    if (ctx.query("delete") == "1") {
        // A delete changes data: it is taken only as a form posted with the session's token.
        if (!known || ctx.req.method != "POST")
            return PageResult::Home;
        return DeleteUnit(ctx, kind);
    }
    // A missing or unknown edit kind shows the frame page.
    return known ? ShowAdminEdit(ctx, kind) : ShowAdminPage(ctx);
}

}  // namespace klv::web
