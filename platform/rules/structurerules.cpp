/*
 * Checks cost-centre rows (csoport.dbf) and extension and PIN-code units before they are written,
 * and makes an import rule for cost-centre names. A new group or unit passes the code checks and a
 * uniqueness lookup, then the same checks as a change. A group change reads every group name into
 * a NameIndex in which the group's own rows carry key -1. The group may therefore keep its own
 * name, while no other row may hold it in any letter case.
 */
#include "platform/rules/structurerules.h"

#include "platform/rules/columnfit.h"
#include "platform/rules/refused.h"
#include "platform/store/database.h"
#include "platform/text/textform.h"

#include <memory>

namespace klv {

namespace {

// The rows of the cost centre of code: the first row of that code, or of a blank code.
std::string groupRows(const std::string& code)
{
    // A blank code cannot be matched by value, so the blank centre is the first row whose code
    // trims to empty; any other code matches its rows through :self.
    return code.empty() ? R"(rowid = (SELECT rowid FROM "csoport.dbf" WHERE TRIM(COALESCE("Kod", '')) = ''
                                      ORDER BY rowid LIMIT 1))"
                        : R"("Kod" = :self)";
}

}  // namespace

void checkNewGroup(Database& site, const std::string& code, const GroupTexts& texts)
{
    requireCode(code, "@cCodeEmpty");
    requireFits(site, kGroupTable, "Kod", code);
    // kTopGroupMark is refused as if taken, so no row can claim it.
    if (withoutBlanks(code) == kTopGroupMark || valueTaken(site, kGroupTable, "Kod", code))
        throw Refused("@cCodeExists", ": " + std::string(withoutBlanks(code)));
    // No row has the new code: the rule of a change is the rule of the rest.
    checkGroupChange(site, code, texts);
}

void checkGroupChange(Database& site, const std::string& code, const GroupTexts& texts)
{
    requireName(texts.name);
    for (const auto& [column, text] : {std::pair{"Nev", &texts.name},
                                       {"Cim1", &texts.addr1},
                                       {"Cim2", &texts.addr2},
                                       {"Mobile", &texts.mobile},
                                       {"eMail", &texts.email},
                                       {"SAP_code", &texts.sap}})
        requireFits(site, kGroupTable, column, *text);
    // The centre's own rows count as one key, so that it keeps a name it has.
    Params self;
    // A blank code binds nothing, as its condition in groupRows has no :self.
    if (!code.empty())
        self.emplace_back("self", code);
    // This centre's rows read as key -1 and every other row by its rowid; requireFree with self -1
    // then lets the centre's own stored name pass and refuses a name another row holds.
    NameIndex(site, "SELECT CASE WHEN " + groupRows(code) + R"( THEN -1 ELSE rowid END, "Nev" FROM "csoport.dbf")",
              Letters::AnyCase, self)
        .requireFree(texts.name, -1, "@cNameExists");
}

ImportRowRule groupNameImportRule()
{
    // The shared_ptr gives each rule one ImportedNames, shared by copies of the function, so names
    // repeated anywhere in one import are found.
    return [names = std::make_shared<ImportedNames>(Letters::AnyCase)](const ImportRow& row) {
        const std::string name = importedText(row, "Nev");
        requireName(name);
        names->add(name, "@cNameExists");
    };
}

// Any value other than Extensions names the PIN-code table.
const char* unitTableName(UnitTable table) { return table == UnitTable::Extensions ? "mellek.dbf" : "pinkod.dbf"; }

void checkNewUnit(Database& site, UnitTable table, const std::string& key, const UnitTexts& texts)
{
    const char* name = unitTableName(table);
    const char* keyColumn = table == UnitTable::Extensions ? "Mellek" : "Kod";
    requireCode(key, "@cCodeEmpty");
    requireFits(site, name, keyColumn, key);
    if (valueTaken(site, name, keyColumn, key))
        throw Refused("@cCodeExists", ": " + std::string(withoutBlanks(key)));
    checkUnitChange(site, table, texts);
}

void checkUnitChange(Database& site, UnitTable table, const UnitTexts& texts)
{
    // A unit's name may be blank; only its form is checked.
    requireNameForm(texts.name);
    const char* name = unitTableName(table);
    const bool extension = table == UnitTable::Extensions;
    // The last two columns differ by table: an extension's SAP and Csoport, a PIN code's Torzsszam
    // and ID, with texts.group going to ID.
    for (const auto& [column, text] : {std::pair{"Nev", &texts.name},
                                       {"Cim1", &texts.addr1},
                                       {"Cim2", &texts.addr2},
                                       {extension ? "SAP" : "Torzsszam", extension ? &texts.sap : &texts.personalNo},
                                       {extension ? "Csoport" : "ID", &texts.group}})
        requireFits(site, name, column, *text);
}

}  // namespace klv
