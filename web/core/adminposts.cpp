// The administration forms (POST): an extension, a PIN code or a department saved, and the
// search of a unit's department. Every value goes in as a bound parameter.

#include "common/numtext.h"
#include "platform/rules/unitversion.h"
#include "web/core/adminpages.h"
#include "web/core/masterstore.h"
#include "web/core/pages.h"
#include "web/core/rights.h"

namespace klv::web {

namespace {

// A posted number with "," read as ".": nullopt when the text is no number.
std::optional<double> postedNumber(const PageContext& ctx, std::string_view name)
{
    std::string text = ctx.form(name);
    for (char& c : text)
        if (c == ',')
            c = '.';
    return parseFloatStr(text, '.');
}

// An entry that its table refused: the form, shown again as it was typed, says why.
void refuse(PageContext& ctx, std::optional<std::string> why)
{
    if (!why)
        return;
    ctx.notice = std::move(*why);
    ctx.noticeIsFailure = true;
}

void saveUnit(PageContext& ctx, Database& db, bool extension)
{
    const UnitForm unit{.name = ctx.form("name"),
                        .addr1 = ctx.form("addr1"),
                        .addr2 = ctx.form("addr2"),
                        .sap = extension ? ctx.form("sap") : std::string(),
                        .dept = ctx.form("dept"),
                        .nod = wholeNumber(ctx.form("nod")).value_or(0),
                        .factor = postedNumber(ctx, "dijsz"),
                        .fee = postedNumber(ctx, "elof")};
    if (ctx.form("new") == "1") {
        const std::string code = ctx.form("newunit");
        refuse(ctx, extension ? insertExtension(db, code, unit) : insertPinCode(db, code, unit));
        return;
    }
    const std::string code = ctx.query("unit");
    const std::optional<int64_t> row = shownRow(ctx);
    refuse(ctx, extension ? updateExtension(db, code, row, unit) : updatePinCode(db, code, row, unit));
}

void saveDepartment(PageContext& ctx, Database& db)
{
    const std::string posted = ctx.form("dept");
    DepartmentForm dept{.name = ctx.form("name"),
                        .addr1 = ctx.form("addr1"),
                        .addr2 = ctx.form("addr2"),
                        .sap = ctx.form("sap"),
                        .email = ctx.form("email"),
                        .parent = posted,
                        .fee = postedNumber(ctx, "elof")};
    if (ctx.form("new") == "1") {
        refuse(ctx, insertDepartment(db, ctx.form("newunit"), dept));
        return;
    }
    const std::string code = ctx.query("deptkod");
    dept.parent = kTopParent;
    if (!code.empty()) {
        dept.parent = departmentParent(db, code).value_or(kTopParent);
        // A department never goes under itself or under one of its own sub-departments.
        if (posted != code && !IsDeptAncestor(db, code, posted))
            dept.parent = posted;
    }
    refuse(ctx, updateDepartment(db, code, dept));
}

}  // namespace

PageResult PostAdmin(PageContext& ctx)
{
    const std::string ut = ctx.form("ut");
    if (ut != "E" && ut != "P" && ut != "D") {
        ctx.answerErrorBox();
        return PageResult::Answered;
    }
    if (!ctx.session) {
        ctx.answerErrorBox();
        return PageResult::Answered;
    }
    if (isAdmin(ctx.session->rights)) {
        SiteTables site(ctx);
        if (ut == "D")
            saveDepartment(ctx, site.db());
        else
            saveUnit(ctx, site.db(), ut == "E");
    }
    return ServeAdminPages(ctx);
}

PageResult PostSearch(PageContext& ctx)
{
    if (!ctx.session) {
        ctx.answerErrorBox();
        return PageResult::Answered;
    }
    const std::string code = ctx.form("srchedit");
    std::string dept;
    if (isAdmin(ctx.session->rights)) {
        SiteTables site(ctx);
        Database& db = site.db();
        const bool extension = ctx.query("rt") == "2";
        const char* table = extension ? "mellek.dbf" : "pinkod.dbf";
        if (db.tableExists(table)) {
            // The department of the unit's current version, which the list shows; an older one's
            // where it has none now.
            Statement st =
                db.prepare(std::string(extension ? "SELECT \"Csoport\" FROM \"mellek.dbf\" WHERE \"Mellek\" = :c"
                                                 : "SELECT \"ID\" FROM \"pinkod.dbf\" WHERE \"Kod\" = :c")
                           + " ORDER BY " + versionDaySql("\"Valid\"") + " DESC, rowid LIMIT 1");
            st.bind("c", code);
            if (st.next())
                dept = st.field(0).text();
        }
    }
    return ShowAdminList(ctx, dept);
}

}  // namespace klv::web
