// The administration forms (POST): an extension, a PIN code or a department saved, and the
// search of a unit's department. Every value goes in as a bound parameter.

#include "common/numtext.h"
#include "web/core/adminpages.h"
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

bool currentVersionExists(Database& db, const char* table, const char* key, const std::string& code)
{
    Statement st = db.prepare("SELECT 1 FROM " + quoteIdent(table) + " WHERE " + quoteIdent(key)
                              + " = :c AND \"Valid\" = :v LIMIT 1");
    st.bind("c", code).bind("v", kCurrentVersion);
    return st.next();
}

void saveUnit(PageContext& ctx, Database& db, bool extension)
{
    const char* table = extension ? "mellek.dbf" : "pinkod.dbf";
    const char* key = extension ? "Mellek" : "Kod";
    const char* dept = extension ? "Csoport" : "ID";
    if (!db.tableExists(table))
        throw std::runtime_error(std::string("Hiányzó tábla: ") + table);
    const auto factor = postedNumber(ctx, "dijsz");
    const auto fee = postedNumber(ctx, "elof");
    Params p{{"Nev", ctx.form("name")},
             {"Cim1", ctx.form("addr1")},
             {"Cim2", ctx.form("addr2")},
             {"Nod", wholeNumber(ctx.form("nod")).value_or(0)},
             {"dept", ctx.form("dept")}};
    if (extension)
        p.emplace_back("SAP", ctx.form("sap"));

    if (ctx.form("new") != "1") {
        std::string sets =
            "\"Nev\" = :Nev, \"Cim1\" = :Cim1, \"Cim2\" = :Cim2, \"Nod\" = :Nod, " + quoteIdent(dept) + " = :dept";
        if (extension)
            sets += ", \"SAP\" = :SAP";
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
        return;
    }
    const std::string code = ctx.form("newunit");
    if (code.find_first_not_of(' ') == std::string::npos)
        return;
    // A code that already has a current version gets no second one; the form, shown again as it
    // was typed, says why.
    if (currentVersionExists(db, table, key, code)) {
        ctx.notice = extension ? "Már létezik ilyen kódú mellék (" + code + "), az új mellék nem jött létre."
                               : "Már létezik ilyen kódú pinkód (" + code + "), az új pinkód nem jött létre.";
        ctx.noticeIsFailure = true;
        return;
    }
    p.emplace_back("code", code);
    p.emplace_back("ImpDij", factor.value_or(1.0));
    p.emplace_back("valid", kCurrentVersion);
    p.emplace_back("Fizmod", "K");
    std::string cols = quoteIdent(key) + ", \"Nev\", \"Cim1\", \"Cim2\", \"Nod\", " + quoteIdent(dept)
        + ", \"ImpDij\", \"Valid\", \"Fizmod\", \"MIdoKezd\", \"MIdoBef\"";
    std::string vals = ":code, :Nev, :Cim1, :Cim2, :Nod, :dept, :ImpDij, :valid, :Fizmod, 0, 86399";
    if (extension) {
        cols += ", \"SAP\", \"Elof\", \"Beszedjegy\", \"LastCall\"";
        vals += ", :SAP, :Elof, 0, :last";
        p.emplace_back("Elof", fee.value_or(0.0));
        p.emplace_back("last", Date{2000, 1, 1});
    }
    db.execute("INSERT INTO " + quoteIdent(table) + " (" + cols + ") VALUES (" + vals + ")", p);
}

void saveDepartment(PageContext& ctx, Database& db)
{
    if (!db.tableExists("CSOPORT.DBF"))
        throw std::runtime_error("Hiányzó tábla: CSOPORT.DBF");
    const auto fee = postedNumber(ctx, "elof");
    const std::string posted = ctx.form("dept");
    Params p{{"Nev", ctx.form("name")},
             {"Cim1", ctx.form("addr1")},
             {"Cim2", ctx.form("addr2")},
             {"SAP_code", ctx.form("sap")},
             {"eMail", ctx.form("email")}};

    if (ctx.form("new") != "1") {
        const std::string code = ctx.query("deptkod");
        std::string parent = kTopParent;
        if (!code.empty()) {
            parent = departmentParent(db, code).value_or(kTopParent);
            // A department never goes under itself or under one of its own sub-departments.
            if (posted != code && !IsDeptAncestor(db, code, posted))
                parent = posted;
        }
        std::string sets = "\"Nev\" = :Nev, \"Cim1\" = :Cim1, \"Cim2\" = :Cim2, \"SAP_code\" = :SAP_code, \"eMail\" = "
                           ":eMail, \"Parent\" = :Parent";
        p.emplace_back("Parent", parent);
        if (fee) {
            sets += ", \"Elof\" = :Elof";
            p.emplace_back("Elof", *fee);
        }
        if (!code.empty())
            p.emplace_back("k", code);
        db.execute(
            "UPDATE \"CSOPORT.DBF\" SET " + sets + " WHERE " + (code.empty() ? "\"Kod\" IS NULL" : "\"Kod\" = :k"), p);
        return;
    }
    const std::string code = ctx.form("newunit");
    if (code.find_first_not_of(' ') == std::string::npos || departmentParent(db, code))
        return;
    p.emplace_back("Kod", code);
    p.emplace_back("Parent", posted);
    p.emplace_back("Elof", fee.value_or(0.0));
    db.execute(
        "INSERT INTO \"CSOPORT.DBF\" (\"Kod\", \"Nev\", \"Cim1\", \"Cim2\", \"SAP_code\", \"eMail\", \"Parent\", "
        "\"Elof\", \"Fizmod\", \"N_lim_min\", \"N_lim_max\", \"H_lim_min\", \"H_lim_max\", \"Aktiv\") VALUES "
        "(:Kod, :Nev, :Cim1, :Cim2, :SAP_code, :eMail, :Parent, :Elof, 'K', 0, 0, 0, 0, 1)",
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
