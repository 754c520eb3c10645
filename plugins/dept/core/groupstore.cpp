/*
 * Reads, checks and writes single rows of csoport.dbf for the group dialog. A blank code stands
 * for the default group throughout: codeCondition and rowCondition turn it into a test for a blank
 * Kod and leave :kod unbound. insertGroup and updateGroup run the structure checks inside a
 * transaction and then wrap the statement itself in the table rules. groupCodeImportRule applies
 * the same code uniqueness to a text import, keeping its own set of the codes already seen.
 */
#include "plugins/dept/core/groupstore.h"

#include "platform/rules/structurerules.h"
#include "platform/rules/tablerules.h"
#include "platform/store/database.h"
#include "platform/text/ascii.h"
#include "plugins/dept/core/grouptree.h"
#include "plugins/dept/core/unitkind.h"

#include <memory>
#include <set>

namespace klv::dept {

namespace {

// A blank code needs no parameter, so every caller binds :kod only when the code is not empty.
std::string codeCondition(const std::string& kod) { return kod.empty() ? blankSql("\"Kod\"") : "\"Kod\" = :kod"; }

// The row a code names: the first blank-coded row for the default group.
std::string rowCondition(const std::string& kod)
{
    if (!kod.empty())
        return "\"Kod\" = :kod";
    // The sub-select picks the rowid of the first blank-coded row, so an update of the default
    // group changes one row even when several rows have a blank Kod.
    return "rowid = (SELECT rowid FROM \"csoport.dbf\" WHERE " + blankSql("\"Kod\"") + " ORDER BY rowid LIMIT 1)";
}

GroupTexts textsOf(const GroupFields& f)
{
    return {.name = f.nev, .addr1 = f.cim1, .addr2 = f.cim2, .mobile = f.mobile, .email = f.email, .sap = f.sap};
}

// These parameters are shared by insert and update. Each caller adds kod and parent itself,
// because the update binds kod only for a non-blank code.
Params fieldParams(const GroupFields& f)
{
    return {{"nev", f.nev},         {"cim1", f.cim1},       {"cim2", f.cim2},       {"fizmod", f.fizmod},
            {"kodtbl", f.kodtbl},   {"mobile", f.mobile},   {"email", f.email},     {"nlimmin", f.nLimMin},
            {"nlimmax", f.nLimMax}, {"hlimmin", f.hLimMin}, {"hlimmax", f.hLimMax}, {"sap", f.sap},
            {"aktiv", f.aktiv}};
}

}  // namespace

std::optional<GroupFields> readGroup(Database& site, const std::string& kod)
{
    Statement st =
        site.prepare("SELECT * FROM \"csoport.dbf\" WHERE " + codeCondition(kod) + " ORDER BY rowid LIMIT 1");
    if (!kod.empty())
        st.bind("kod", kod);
    if (!st.next())
        return std::nullopt;
    GroupFields f;
    f.kod = trimBlanks(st["Kod"].text());
    f.nev = st["Nev"].text();
    f.cim1 = st["Cim1"].text();
    f.cim2 = st["Cim2"].text();
    f.mobile = st["Mobile"].text();
    f.email = st["eMail"].text();
    f.nLimMin = static_cast<int>(st["N_lim_min"].integer());
    f.nLimMax = static_cast<int>(st["N_lim_max"].integer());
    f.hLimMin = static_cast<int>(st["H_lim_min"].integer());
    f.hLimMax = static_cast<int>(st["H_lim_max"].integer());
    f.fizmod = st["Fizmod"].text();
    f.parent = trimBlanks(st["Parent"].text());
    f.kodtbl = trimBlanks(st["KODTBL"].text());
    f.sap = st["SAP_code"].text();
    // A null Aktiv counts as active, which matches the default of GroupFields.
    f.aktiv = st["Aktiv"].isNull() || st["Aktiv"].boolean();
    return f;
}

std::optional<std::string> groupNameOfCode(Database& site, const std::string& kod)
{
    Statement st = site.prepare(R"(SELECT "Nev" FROM "csoport.dbf" WHERE "Kod" = :kod ORDER BY rowid LIMIT 1)");
    st.bind("kod", kod);
    if (!st.next())
        return std::nullopt;
    return st.field(0).text();
}

bool codeAvailable(Database& site, const std::string& kod)
{
    // Only the emptiness test uses the trimmed code, so "   " is refused. The root-mark test and
    // the table lookup use the code as given.
    return !trimBlanks(kod).empty() && kod != kRootMark && !groupNameOfCode(site, kod);
}

std::string groupNameOfSap(Database& site, const std::string& sap)
{
    if (sap.empty())
        return {};
    Statement st = site.prepare(R"(SELECT "Nev" FROM "csoport.dbf" WHERE "SAP_code" = :sap ORDER BY rowid LIMIT 1)");
    st.bind("sap", sap);
    return st.next() ? st.field(0).text() : std::string();
}

std::function<std::optional<std::string>(const ImportRow& row)> groupCodeImportRule()
{
    // Each call of groupCodeImportRule starts with an empty set. Copies of the returned function
    // share that set through the shared_ptr.
    return [codes = std::make_shared<std::set<std::string>>()](const ImportRow& row) -> std::optional<std::string> {
        std::string kod;
        // Field names match case-insensitively. A row with no Kod field, or with a null one,
        // counts as the blank code, so a second such row is reported as "".
        for (const auto& [field, value] : row)
            if (equalsNoCase(field, "Kod") && !value.isNull())
                kod = std::string(trimBlanks(value.toString()));
        // The insert fails for a code already seen. Rows "A", "B", "A" give nullopt, nullopt, "A".
        if (!codes->insert(kod).second)
            return kod;
        return std::nullopt;
    };
}

bool insertGroup(Database& site, const GroupFields& fields)
{
    // Checked before the transaction opens, so a root-mark parent writes nothing.
    if (fields.parent == kRootMark)
        return false;
    Transaction tx(site);
    // The check runs inside the same transaction as the insert that follows.
    checkNewGroup(site, fields.kod, textsOf(fields));
    Params p = fieldParams(fields);
    p.emplace_back("kod", fields.kod);
    p.emplace_back("parent", fields.parent);
    underTableRules(
        [&] {
            site.execute(
                R"(INSERT INTO "csoport.dbf" ("KOD", "NEV", "CIM1", "CIM2", "FIZMOD", "KODTBL", "PARENT", "MOBILE",
                    "EMAIL", "N_LIM_MIN", "N_LIM_MAX", "H_LIM_MIN", "H_LIM_MAX", "SAP_code", "Aktiv")
                    VALUES (:kod, :nev, :cim1, :cim2, :fizmod, :kodtbl, :parent, :mobile, :email, :nlimmin,
                    :nlimmax, :hlimmin, :hlimmax, :sap, :aktiv))",
                p);
        },
        {{"Kod", fields.kod}, {"Nev", fields.nev}});
    tx.commit();
    return true;
}

void updateGroup(Database& site, const std::string& kod, const GroupFields& fields,
                 const std::optional<std::string>& chosenParent)
{
    Transaction tx(site);
    checkGroupChange(site, kod, textsOf(fields));
    std::string parent;
    // The default group keeps the root mark as its parent, whatever was chosen.
    if (kod.empty()) {
        parent = kRootMark;
    } else {
        // A missing row reads as an empty GroupFields, so the fallback parent is blank, which
        // means under the default group.
        parent = readGroup(site, kod).value_or(GroupFields{}).parent;
        // The choice is taken only when it is not the root mark and not the group or one of its
        // descendants. Choosing a child of kod keeps the stored parent.
        if (chosenParent && *chosenParent != kRootMark && !isAtOrBelow(site, *chosenParent, kod))
            parent = *chosenParent;
    }
    Params p = fieldParams(fields);
    p.emplace_back("parent", parent);
    // For the default group rowCondition holds no :kod, so it is left unbound.
    if (!kod.empty())
        p.emplace_back("kod", kod);
    underTableRules(
        [&] {
            site.execute(R"(UPDATE "csoport.dbf" SET "NEV" = :nev, "CIM1" = :cim1, "CIM2" = :cim2, "FIZMOD" = :fizmod,
                    "KODTBL" = :kodtbl, "PARENT" = :parent, "MOBILE" = :mobile, "EMAIL" = :email,
                    "N_LIM_MIN" = :nlimmin, "N_LIM_MAX" = :nlimmax, "H_LIM_MIN" = :hlimmin,
                    "H_LIM_MAX" = :hlimmax, "SAP_code" = :sap, "Aktiv" = :aktiv WHERE )"
                             + rowCondition(kod),
                         p);
        },
        {{"Nev", fields.nev}});
    tx.commit();
}

}  // namespace klv::dept
