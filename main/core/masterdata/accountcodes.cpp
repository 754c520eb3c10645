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

namespace {

// An empty text is stored, and bound in a writing statement, as NULL: compared as ''.
constexpr const char* kSameRow =
    R"( WHERE COALESCE("NEV", '') = COALESCE(:oldnev, '') AND COALESCE("KOD", '') = COALESCE(:oldkod, ''))";

}  // namespace

bool AccountCodes::codeExists(const std::string& code) const
{
    Database db(folder_);
    Statement st = db.prepare(R"(SELECT COUNT(*) FROM "account.dbf" WHERE "KOD" = :kod)");
    st.bind("kod", code);
    return st.next() && st.field(0).integer() > 0;
}

void AccountCodes::add(RightProof<rights::Account>, const AccountCode& row)
{
    Database db(folder_);
    Transaction tx(db);
    checkNewAccountCode(db, row.code, row.name);
    underTableRules(
        [&] {
            db.execute(R"(INSERT INTO "account.dbf" ("KOD", "NEV", "IMPDIJ") VALUES (:kod, :nev, :dij))",
                       {{"kod", row.code}, {"nev", row.name}, {"dij", row.multiplier}});
        },
        {{"KOD", row.code}});
    tx.commit();
}

int AccountCodes::modify(RightProof<rights::Account>, const std::string& oldName, const std::string& oldCode,
                         const AccountCode& row)
{
    Database db(folder_);
    Transaction tx(db);
    checkAccountCode(db, row.code, row.name, false);
    // A row keeps its own code; it takes no other row's.
    if (nameKey(row.code, Letters::Exact) != nameKey(oldCode, Letters::Exact)) {
        requireNoBlanksAround(row.code);
        if (valueTaken(db, "account.dbf", "KOD", row.code))
            throw Refused("@cCodeExists", ": " + row.code);
    }
    const int64_t changed = underTableRules(
        [&] {
            return db.execute(R"(UPDATE "account.dbf" SET "KOD" = :kod, "NEV" = :nev, "IMPDIJ" = :dij)"
                                  + std::string(kSameRow),
                              {{"kod", row.code},
                               {"nev", row.name},
                               {"dij", row.multiplier},
                               {"oldnev", oldName},
                               {"oldkod", oldCode}});
        },
        {{"KOD", row.code}});
    tx.commit();
    return static_cast<int>(changed);
}

int AccountCodes::remove(RightProof<rights::Account>, const std::string& name, const std::string& code)
{
    Database db(folder_);
    return static_cast<int>(
        db.execute(R"(DELETE FROM "account.dbf")" + std::string(kSameRow), {{"oldnev", name}, {"oldkod", code}}));
}

ImportRowRule accountCodeImportRule()
{
    return [codes = std::make_shared<ImportedNames>(Letters::Exact)](const ImportRow& imported) {
        const AccountCode row{importedText(imported, "NEV"), importedText(imported, "KOD"), 0};
        requireAccountFilled(row.code, row.name, true);
        requireNoBlanksAround(row.code);
        codes->add(row.code, "@cCodeExists");
    };
}

std::optional<double> typedNumber(const std::string& text)
{
    std::string t = text;
    std::replace(t.begin(), t.end(), ',', '.');
    return parseFloatStr(t, '.');
}

}  // namespace klv
