#include "web/core/masterstore.h"

#include "common/utf8text.h"
#include "platform/store/database.h"
#include "platform/text/trim.h"

#include <stdexcept>

namespace klv::web {

namespace {

struct TableRule {
    const char* table;
    const char* key;
    const char* noun;  // what the form makes: "mellék", "pinkód", "költséghely"
    bool dated;        // a code is there when it has a current version
};

const TableRule kExtensions{"mellek.dbf", "Mellek", "mellék", true};
const TableRule kPinCodes{"pinkod.dbf", "Kod", "pinkód", true};
const TableRule kDepartments{"CSOPORT.DBF", "Kod", "költséghely", false};

// The code as it will be stored, or why it cannot be: blank, longer than its column (in
// characters, as the store counts them), or there already. Checked inside the transaction that
// writes the row, so that two forms posted at once cannot both make the same code.
std::optional<std::string> refusal(Database& site, const TableRule& rule, const std::string& code)
{
    if (!site.tableExists(rule.table))
        throw std::runtime_error(std::string("Hiányzó tábla: ") + rule.table);
    const std::string notMade = std::string(", az új ") + rule.noun + " nem jött létre.";
    if (code.empty())
        return "Üres a kód" + notMade;
    const ColumnInfo* column = site.column(rule.table, rule.key);
    if (column && column->width > 0 && utf8Length(code) > static_cast<size_t>(column->width))
        return "A kód legfeljebb " + std::to_string(column->width) + " karakter lehet, a beírt "
            + std::to_string(utf8Length(code)) + " karakteres" + notMade;
    Statement st = site.prepare("SELECT 1 FROM " + quoteIdent(rule.table) + " WHERE " + quoteIdent(rule.key) + " = :c"
                                + (rule.dated ? " AND \"Valid\" = :v" : "") + " LIMIT 1");
    st.bind("c", code);
    if (rule.dated)
        st.bind("v", kCurrentVersion);
    if (st.next())
        return std::string("Már létezik ilyen kódú ") + rule.noun + " (" + code + ")" + notMade;
    return std::nullopt;
}

std::optional<std::string> insertUnit(Database& site, const TableRule& rule, const NewUnit& unit, bool extension)
{
    const std::string code(trimBlanks(unit.code));
    Transaction tx(site);
    if (auto refused = refusal(site, rule, code))
        return refused;
    Params p{{"code", code},
             {"Nev", unit.name},
             {"Cim1", unit.addr1},
             {"Cim2", unit.addr2},
             {"Nod", unit.nod},
             {"dept", unit.dept},
             {"ImpDij", unit.factor.value_or(1.0)},
             {"valid", kCurrentVersion},
             {"Fizmod", "K"}};
    std::string cols = quoteIdent(rule.key) + ", \"Nev\", \"Cim1\", \"Cim2\", \"Nod\", "
        + quoteIdent(extension ? "Csoport" : "ID") + ", \"ImpDij\", \"Valid\", \"Fizmod\", \"MIdoKezd\", \"MIdoBef\"";
    std::string vals = ":code, :Nev, :Cim1, :Cim2, :Nod, :dept, :ImpDij, :valid, :Fizmod, 0, 86399";
    if (extension) {
        cols += ", \"SAP\", \"Elof\", \"Beszedjegy\", \"LastCall\"";
        vals += ", :SAP, :Elof, 0, :last";
        p.emplace_back("SAP", unit.sap);
        p.emplace_back("Elof", unit.fee.value_or(0.0));
        p.emplace_back("last", Date{2000, 1, 1});
    }
    site.execute("INSERT INTO " + quoteIdent(rule.table) + " (" + cols + ") VALUES (" + vals + ")", p);
    tx.commit();
    return std::nullopt;
}

}  // namespace

std::optional<std::string> insertExtension(Database& site, const NewUnit& unit)
{
    return insertUnit(site, kExtensions, unit, true);
}

std::optional<std::string> insertPinCode(Database& site, const NewUnit& unit)
{
    return insertUnit(site, kPinCodes, unit, false);
}

std::optional<std::string> insertDepartment(Database& site, const NewDepartment& dept)
{
    const std::string code(trimBlanks(dept.code));
    Transaction tx(site);
    if (auto refused = refusal(site, kDepartments, code))
        return refused;
    site.execute(
        "INSERT INTO \"CSOPORT.DBF\" (\"Kod\", \"Nev\", \"Cim1\", \"Cim2\", \"SAP_code\", \"eMail\", \"Parent\", "
        "\"Elof\", \"Fizmod\", \"N_lim_min\", \"N_lim_max\", \"H_lim_min\", \"H_lim_max\", \"Aktiv\") VALUES "
        "(:Kod, :Nev, :Cim1, :Cim2, :SAP_code, :eMail, :Parent, :Elof, 'K', 0, 0, 0, 0, 1)",
        {{"Kod", code},
         {"Nev", dept.name},
         {"Cim1", dept.addr1},
         {"Cim2", dept.addr2},
         {"SAP_code", dept.sap},
         {"eMail", dept.email},
         {"Parent", dept.parent},
         {"Elof", dept.fee.value_or(0.0)}});
    tx.commit();
    return std::nullopt;
}

}  // namespace klv::web
