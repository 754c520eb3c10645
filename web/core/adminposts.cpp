// The administration forms (POST): an extension, a PIN code or a department saved, and the
// search of a unit's department. Every value goes in as a bound parameter.

#include "common/numtext.h"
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

// A new entry that its table refused: the form, shown again as it was typed, says why.
void refuse(PageContext& ctx, std::optional<std::string> why)
{
    if (!why)
        return;
    ctx.notice = std::move(*why);
    ctx.noticeIsFailure = true;
}

void saveUnit(PageContext& ctx, Database& db, bool extension)
{
    const auto factor = postedNumber(ctx, "dijsz");
    const auto fee = postedNumber(ctx, "elof");
    const int nod = wholeNumber(ctx.form("nod")).value_or(0);
    if (ctx.form("new") == "1") {
        const NewUnit unit{.code = ctx.form("newunit"),
                           .name = ctx.form("name"),
                           .addr1 = ctx.form("addr1"),
                           .addr2 = ctx.form("addr2"),
                           .sap = extension ? ctx.form("sap") : std::string(),
                           .dept = ctx.form("dept"),
                           .nod = nod,
                           .factor = factor,
                           .fee = fee};
        refuse(ctx, extension ? insertExtension(db, unit) : insertPinCode(db, unit));
        return;
    }
    const char* table = extension ? "mellek.dbf" : "pinkod.dbf";
    const char* key = extension ? "Mellek" : "Kod";
    const char* dept = extension ? "Csoport" : "ID";
    if (!db.tableExists(table))
        throw std::runtime_error(std::string("Hiányzó tábla: ") + table);
    Params p{{"Nev", ctx.form("name")},
             {"Cim1", ctx.form("addr1")},
             {"Cim2", ctx.form("addr2")},
             {"Nod", nod},
             {"dept", ctx.form("dept")}};
    std::string sets =
        "\"Nev\" = :Nev, \"Cim1\" = :Cim1, \"Cim2\" = :Cim2, \"Nod\" = :Nod, " + quoteIdent(dept) + " = :dept";
    if (extension) {
        sets += ", \"SAP\" = :SAP";
        p.emplace_back("SAP", ctx.form("sap"));
    }
    if (factor) {
        sets += ", \"ImpDij\" = :ImpDij";
        p.emplace_back("ImpDij", *factor);
    }
    if (extension && fee) {
        sets += ", \"Elof\" = :Elof";
        p.emplace_back("Elof", *fee);
    }
    p.emplace_back("unit", ctx.query("unit"));
    p.emplace_back("valid", kCurrentVersion);
    db.execute("UPDATE " + quoteIdent(table) + " SET " + sets + " WHERE " + quoteIdent(key)
                   + " = :unit AND \"Valid\" = :valid",
               p);
}

void saveDepartment(PageContext& ctx, Database& db)
{
    const auto fee = postedNumber(ctx, "elof");
    const std::string posted = ctx.form("dept");
    if (ctx.form("new") == "1") {
        refuse(ctx,
               insertDepartment(db,
                                {.code = ctx.form("newunit"),
                                 .name = ctx.form("name"),
                                 .addr1 = ctx.form("addr1"),
                                 .addr2 = ctx.form("addr2"),
                                 .sap = ctx.form("sap"),
                                 .email = ctx.form("email"),
                                 .parent = posted,
                                 .fee = fee}));
        return;
    }
    if (!db.tableExists("CSOPORT.DBF"))
        throw std::runtime_error("Hiányzó tábla: CSOPORT.DBF");
    const std::string code = ctx.query("deptkod");
    std::string parent = kTopParent;
    if (!code.empty()) {
        parent = departmentParent(db, code).value_or(kTopParent);
        // A department never goes under itself or under one of its own sub-departments.
        if (posted != code && !IsDeptAncestor(db, code, posted))
            parent = posted;
    }
    Params p{{"Nev", ctx.form("name")},     {"Cim1", ctx.form("addr1")},  {"Cim2", ctx.form("addr2")},
             {"SAP_code", ctx.form("sap")}, {"eMail", ctx.form("email")}, {"Parent", parent}};
    std::string sets = "\"Nev\" = :Nev, \"Cim1\" = :Cim1, \"Cim2\" = :Cim2, \"SAP_code\" = :SAP_code, \"eMail\" = "
                       ":eMail, \"Parent\" = :Parent";
    if (fee) {
        sets += ", \"Elof\" = :Elof";
        p.emplace_back("Elof", *fee);
    }
    if (!code.empty())
        p.emplace_back("k", code);
    db.execute("UPDATE \"CSOPORT.DBF\" SET " + sets + " WHERE " + (code.empty() ? "\"Kod\" IS NULL" : "\"Kod\" = :k"),
               p);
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
            Statement st = db.prepare(
                extension ? "SELECT \"Csoport\" FROM \"mellek.dbf\" WHERE \"Mellek\" = :c ORDER BY rowid LIMIT 1"
                          : "SELECT \"ID\" FROM \"pinkod.dbf\" WHERE \"Kod\" = :c ORDER BY rowid LIMIT 1");
            st.bind("c", code);
            if (st.next())
                dept = st.field(0).text();
        }
    }
    return ShowAdminList(ctx, dept);
}

}  // namespace klv::web
