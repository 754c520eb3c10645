#pragma once
// The customer-number register of a site (UGYFEL.DBF, site folder): outside numbers whose calls
// are official (TIP true) or private, each with a name, an address and a category (TSZCS.DBF
// Kod). The listing-period collection marks calls by it.

#include "platform/rights/rightproof.h"
#include "platform/rules/namerules.h"
#include "platform/store/value.h"

#include <optional>
#include <string>
#include <vector>

namespace klv {

class Database;

// The register is kept in its own window and marked from the called-number statistics.
using RegisterRight = RightOf<rights::Numbers, rights::Called>;

struct CustomerNumber {
    std::string number;  // Telszam
    std::string name;
    std::string address;   // Cim
    int category = 0;      // Csop
    bool official = true;  // Tip
};

enum class RegisterOrder { None, Name, Number };

// What the register window lists: the filter of its "Szűrés" menu and its order buttons.
struct RegisterView {
    std::optional<bool> type;         // TIP = type
    std::optional<int> category;      // CSOP = category
    std::optional<std::string> name;  // NEV as typed (no wildcards); blank: rows without a name
    RegisterOrder order = RegisterOrder::Number;
    bool byCategory = false;
};

// The list statement of the register (rowid, TELSZAM, NEV, CIM, CSOP, CSOPNEV, TIP) and its values.
std::string registerQuery(const RegisterView& view, Params& params);

// What a directory look-up wrote into the register.
struct LookupNamesWritten {
    std::optional<std::string> last;     // the last number written to; nullopt: nothing written
    std::vector<std::string> shortened;  // the numbers whose name was shortened to the column
    int width = 0;                       // the characters of the name column
};

class CustomerRegister {
public:
    explicit CustomerRegister(std::string siteFolder) : folder_(std::move(siteFolder)) {}

    // True when a row has exactly this number. Throws DbError.
    bool exists(const std::string& number) const;
    // Adds the number. Refused "@cNumberEmpty" for a blank number, "@cTooLong" for a text longer
    // than its column, "@cExists" for a number that is there already.
    void add(RegisterRight, const CustomerNumber& row);
    // The row `rowId` takes the fields, by the rules of add: a number the row keeps stays as it is
    // stored, a changed one is a code (platform/text/textform.h) that no other row has ("@cExists").
    // One row, also of a number an older site holds twice. Returns the rows changed: 0 where the
    // row is gone, or no longer holds the number `shown` the window showed for it (another program
    // filled the table anew since).
    int update(RegisterRight, int64_t rowId, const CustomerNumber& row,
               const std::optional<std::string>& shown = std::nullopt);
    // Deletes the row `rowId`, where it still holds the number `shown`; the rows deleted.
    int remove(RegisterRight, int64_t rowId, const std::optional<std::string>& shown = std::nullopt);
    // Category or type of every row of the numbers, in one transaction.
    void setCategory(RegisterRight, const std::vector<std::string>& numbers, int category);
    void setType(RegisterRight, const std::vector<std::string>& numbers, bool official);
    // The names of a directory look-up, line by line against the numbers sent: only when both
    // have as many lines, and only for lines whose number and name are not empty. A name longer
    // than the name column is stored shortened to it, "…" its last character, and reported.
    LookupNamesWritten writeLookupNames(RegisterRight, const std::string& numbersText, const std::string& namesText);
    // The indexes a text import leaves out: "Telsz" on the number, then "Nev" on the name; an
    // index the rows don't allow (two rows of one number) is left out and named in the result.
    std::vector<std::string> addImportIndexes(RegisterRight);

private:
    std::string folder_;
};

// The rule of add over the rows a text import of UGYFEL.DBF gives: each has a number
// ("@cNumberEmpty") that no earlier row has ("@cExists").
ImportRowRule customerImportRule();

// Marks a number the way a call list or the called-number statistics mark its calls, in one
// transaction (a part of the caller's): official or private sets the type of the number's rows,
// or adds it under name (NULL for ""; a name longer than the column is shortened with "…"
// as its last character); nullopt takes the number out of the register. The number is the
// register's key, cut to its column by the caller.
void markRegisterNumber(RegisterRight, Database& site, const std::string& number, std::optional<bool> official,
                        const std::string& name);

// How a number of the called-party directory was filed.
enum class DirectoryFiling { Added, Updated };

// Files a number that the called-party directory gives, in the transaction the caller holds on
// the register's folder: a new number is added official, under name, in the category of that
// name (made with the largest code + 1 when none has it; no category for ""); a number that is
// there takes the name and the category. Refused by the rules of add() and of
// NumberCategories::add() before anything is written.
DirectoryFiling fileDirectoryNumber(RightProof<rights::Numbers>, Database& site, const std::string& number,
                                    const std::string& name, const std::string& category);

struct NumberCategory {
    int code = 0;  // Kod
    std::string name;
    std::string note;  // MEGJ
};

class NumberCategories {
public:
    explicit NumberCategories(std::string siteFolder) : folder_(std::move(siteFolder)) {}

    // Every category in table order. Throws DbError.
    std::vector<NumberCategory> all() const;
    // The code of the first category of that name, 0 when there is none.
    int codeOf(const std::string& name) const;
    // A new category (largest code + 1, 1 in an empty table); returns its code. A category is
    // chosen by its name: the name is not blank ("@cNameEmpty"), fits its column as the note
    // does ("@cTooLong") and is no other category's ("@cNameExists").
    int add(RightProof<rights::Numbers>, const std::string& name, const std::string& note);
    // Name and note of a category, by the same rules; a category keeps its own name.
    void modify(RightProof<rights::Numbers>, int code, const std::string& name, const std::string& note);
    void remove(RightProof<rights::Numbers>, int code);

private:
    std::string folder_;
};

}  // namespace klv
