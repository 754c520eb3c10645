/*
 * Applies the shared name, code and width rules to a site's account codes and customer numbers.
 * Refusals come in a fixed order: blank fields first, then column widths, then code form and
 * uniqueness for new rows only.
 */
#include "platform/rules/registerrules.h"

#include "platform/rules/columnfit.h"
#include "platform/rules/namerules.h"
#include "platform/rules/refused.h"

namespace klv {

void requireAccountFilled(std::string_view code, std::string_view name, bool isNew)
{
    // Only a new row must have a name; a change may leave it blank, but any name given must still
    // hold no control character.
    if (isNew)
        requireNotBlank(name, "@cNameEmpty");
    requireNameForm(name);
    requireNotBlank(code, "@cCodeEmpty");
}

void checkAccountCode(Database& site, std::string_view code, std::string_view name, bool isNew)
{
    requireAccountFilled(code, name, isNew);
    requireFits(site, kAccountTable, "KOD", code);
    requireFits(site, kAccountTable, "NEV", name);
}

void checkNewAccountCode(Database& site, std::string_view code, std::string_view name)
{
    checkAccountCode(site, code, name, true);
    // The form check follows the blank and width checks, so an over-long code reports "@cTooLong"
    // first.
    requireCodeForm(code);
    if (valueTaken(site, kAccountTable, "KOD", code))
        throw Refused("@cCodeExists", ": " + std::string(code));
}

void checkCustomerNumber(Database& site, std::string_view number, std::string_view name, std::string_view address)
{
    requireNotBlank(number, "@cNumberEmpty");
    requireFits(site, kCustomerTable, "TELSZAM", number);
    requireFits(site, kCustomerTable, "NEV", name);
    requireFits(site, kCustomerTable, "CIM", address);
}

void checkNewCustomerNumber(Database& site, std::string_view number, std::string_view name, std::string_view address)
{
    checkCustomerNumber(site, number, name, address);
    requireCodeForm(number);
    // Unlike the account code's refusal, "@cExists" carries no detail naming the number.
    if (valueTaken(site, kCustomerTable, "TELSZAM", number))
        throw Refused("@cExists");
}

}  // namespace klv
