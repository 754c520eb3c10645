#pragma once
// The rules of a site's account codes (account.dbf) and customer-number register (ugyfel.dbf),
// which the master-data windows and imports and the pricing library's registration of what a call
// names all meet. Each refusal is a Refused (refused.h); nothing has been written when it is
// thrown.

#include <string_view>

namespace klv {

class Database;

inline constexpr const char* kAccountTable = "account.dbf";
inline constexpr const char* kCustomerTable = "ugyfel.dbf";

// An account code's row names its code ("@cCodeEmpty") and, a new row, its topic ("@cNameEmpty").
void requireAccountFilled(std::string_view code, std::string_view name, bool isNew);
// ... and both fit their columns ("@cTooLong").
void checkAccountCode(Database& site, std::string_view code, std::string_view name, bool isNew);
// A new account code: checkAccountCode's rules, no blank at either end of the code
// ("@cCodeBlanks") and no row has the code yet ("@cCodeExists").
void checkNewAccountCode(Database& site, std::string_view code, std::string_view name);

// A number of the register and the texts of its row: the number is not blank ("@cNumberEmpty")
// and every text fits its column ("@cTooLong").
void checkCustomerNumber(Database& site, std::string_view number, std::string_view name, std::string_view address);
// A new number: checkCustomerNumber's rules, no blank at either end ("@cCodeBlanks"), and no row
// has the number yet ("@cExists"), compared as the register keeps it.
void checkNewCustomerNumber(Database& site, std::string_view number, std::string_view name, std::string_view address);

}  // namespace klv
