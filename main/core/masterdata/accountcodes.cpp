/*
 * Keeps the account-code table of a site folder: each call opens its own Database on the folder
 * and, for writes, runs its checks and its statement in one Transaction that is committed only at
 * the end. Changes and deletes find a row by rowid and pass through codeOfShownRow, so that a row
 * refilled since the window showed it is left alone and 0 is returned. Rows of a text import are
 * checked by a rule that remembers the codes of earlier rows, and typed multipliers are read by
 * typedNumber.
 */
#include "main/core/masterdata/accountcodes.h"

#include "common/numtext.h"
#include "platform/rules/namerules.h"
#include "platform/rules/refused.h"
#include "platform/rules/registerrules.h"
#include "platform/rules/tablerules.h"
#include "platform/store/database.h"

#include <algorithm>
#include <memory>

namespace klv {

bool AccountCodes::codeExists(const std::string& code) const
{
    Database db(folder_);
    Statement st = db.prepare(R"(SELECT COUNT(*) FROM "account.dbf" WHERE "KOD" = :kod)");
    st.bind("kod", code);
    // No row from the statement counts as no match; the code is compared by SQL equality.
    return st.next() && st.field(0).integer() > 0;
}

void AccountCodes::add(RightProof<rights::Account>, const AccountCode& row)
{
    Database db(folder_);
    Transaction tx(db);
    // The checks run inside the transaction, so a refusal throws before the insert and commit are
    // reached.
    checkNewAccountCode(db, row.code, row.name);
    underTableRules(
        [&] {
            db.execute(R"(INSERT INTO "account.dbf" ("KOD", "NEV", "IMPDIJ") VALUES (:kod, :nev, :dij))",
                       {{"kod", row.code}, {"nev", row.name}, {"dij", row.multiplier}});
        },
        {{"KOD", row.code}});
    tx.commit();
}

namespace {

// Whether the row `rowId` is there, as the window showed it where it says how.
std::optional<std::string> codeOfShownRow(Database& db, int64_t rowId, const std::optional<AccountCodes::Shown>& shown)
{
    Statement old = db.prepare(R"(SELECT "KOD", "NEV" FROM "account.dbf" WHERE rowid = :row)");
    old.bind("row", rowId);
    // Without shown, any existing row qualifies; with it, both the stored code and name must still
    // equal what the window showed.
    if (!old.next() || (shown && (old.field(0).text() != shown->code || old.field(1).text() != shown->name)))
        return std::nullopt;
    return old.field(0).text();
}

}  // namespace

int AccountCodes::modify(RightProof<rights::Account>, int64_t rowId, const AccountCode& row,
                         const std::optional<Shown>& shown)
{
    Database db(folder_);
    Transaction tx(db);
    const std::optional<std::string> stored = codeOfShownRow(db, rowId, shown);
    if (!stored)
        return 0;
    const std::string oldCode = *stored;
    // A row keeps its own code as it is stored; a new one is a code no other row has.
    const bool codeKept = row.code == oldCode;
    checkAccountCode(db, row.code, row.name, false);
    if (!codeKept) {
        requireCodeForm(row.code);
        if (valueTaken(db, "account.dbf", "KOD", row.code, "rowid = :row", {{"row", rowId}}))
            throw Refused("@cCodeExists", ": " + row.code);
    }
    const int64_t changed = underTableRules(
        [&] {
            // A code the row keeps is not written again: the store would write it in its own form.
            if (codeKept)
                return db.execute(R"(UPDATE "account.dbf" SET "NEV" = :nev, "IMPDIJ" = :dij WHERE rowid = :row)",
                                  {{"nev", row.name}, {"dij", row.multiplier}, {"row", rowId}});
            return db.execute(
                R"(UPDATE "account.dbf" SET "KOD" = :kod, "NEV" = :nev, "IMPDIJ" = :dij WHERE rowid = :row)",
                {{"kod", row.code}, {"nev", row.name}, {"dij", row.multiplier}, {"row", rowId}});
        },
        {{"KOD", row.code}});
    tx.commit();
    // The row count from execute is narrowed to int; it is 0 or 1 here since rowid selects one
    // row.
    return static_cast<int>(changed);
}

int AccountCodes::remove(RightProof<rights::Account>, int64_t rowId, const std::optional<Shown>& shown)
{
    Database db(folder_);
    Transaction tx(db);
    // A row that is gone or no longer as shown is not deleted, and 0 is returned.
    if (!codeOfShownRow(db, rowId, shown))
        return 0;
    const int64_t deleted = db.execute(R"(DELETE FROM "account.dbf" WHERE rowid = :row)", {{"row", rowId}});
    tx.commit();
    return static_cast<int>(deleted);
}

ImportRowRule accountCodeImportRule()
{
    // The seen-codes set lives behind a shared_ptr, so every copy of the returned rule shares it
    // across the rows of one import; codes are compared with Letters::Exact.
    return [codes = std::make_shared<ImportedNames>(Letters::Exact)](const ImportRow& imported) {
        // AccountCode lists name before code, so NEV comes first here; the multiplier is 0 since
        // the import gives none.
        const AccountCode row{importedText(imported, "NEV"), importedText(imported, "KOD"), 0};
        requireAccountFilled(row.code, row.name, true);
        requireCodeForm(row.code);
        codes->add(row.code, "@cCodeExists");
    };
}

std::optional<double> typedNumber(const std::string& text)
{
    std::string t = text;
    // Every comma becomes a point before parsing: "1,5" becomes "1.5" and gives 1.5.
    std::replace(t.begin(), t.end(), ',', '.');
    return parseFloatStr(t, '.');
}

}  // namespace klv
