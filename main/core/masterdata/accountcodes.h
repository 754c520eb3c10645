#pragma once
// Account codes of a site (account.dbf, site folder): codes callers key in before a call so that
// its cost is booked to a topic, each with a name and a price multiplier. The table has no key:
// the window changes and deletes the row it shows, by its rowid, so that a row an older site
// holds twice, or under a code the rules name, can be put right.

#include "platform/rights/rightproof.h"
#include "platform/rules/namerules.h"

#include <optional>
#include <string>

namespace klv {

struct AccountCode {
    std::string name;
    std::string code;
    double multiplier = 0;  // ImpDij
};

class AccountCodes {
public:
    explicit AccountCodes(std::string siteFolder) : folder_(std::move(siteFolder)) {}

    // True when a row has exactly this code. Throws DbError.
    bool codeExists(const std::string& code) const;
    // A new row: its name and code are not blank ("@cNameEmpty", "@cCodeEmpty"), both fit their
    // columns ("@cTooLong") and no row has the code yet ("@cCodeExists").
    void add(RightProof<rights::Account>, const AccountCode& row);
    // The code and name a window showed for a row: a row that no longer holds them (another
    // program filled the table anew since) is not the row chosen.
    struct Shown {
        std::string code, name;
    };
    // The row `rowId` gets the new values; returns the rows changed, 0 where the row is gone or
    // no longer as `shown`. The code is not blank, the texts fit, and a changed code is a code
    // (platform/text/textform.h) that no other row has; the name may be empty. A code the row
    // keeps is kept as it is stored.
    int modify(RightProof<rights::Account>, int64_t rowId, const AccountCode& row,
               const std::optional<Shown>& shown = std::nullopt);
    // Deletes the row `rowId`, where it is still as `shown`; the rows deleted.
    int remove(RightProof<rights::Account>, int64_t rowId, const std::optional<Shown>& shown = std::nullopt);

private:
    std::string folder_;
};

// The rule of add over the rows a text import of account.dbf gives (KOD, NEV): each row names
// its code and topic, and no code is an earlier row's ("@cCodeExists").
ImportRowRule accountCodeImportRule();

// The multiplier a typed text gives ("." or "," as the point); nullopt when it is no number.
std::optional<double> typedNumber(const std::string& text);

}  // namespace klv
