#include "main/core/masterdata/accountcodes.h"

#include "common/numtext.h"
#include "platform/store/database.h"

#include <algorithm>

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

void AccountCodes::add(const AccountCode& row)
{
    Database db(folder_);
    db.execute(R"(INSERT INTO "account.dbf" ("KOD", "NEV", "IMPDIJ") VALUES (:kod, :nev, :dij))",
               {{"kod", row.code}, {"nev", row.name}, {"dij", row.multiplier}});
}

int AccountCodes::modify(const std::string& oldName, const std::string& oldCode, const AccountCode& row)
{
    Database db(folder_);
    return static_cast<int>(db.execute(
        R"(UPDATE "account.dbf" SET "KOD" = :kod, "NEV" = :nev, "IMPDIJ" = :dij)" + std::string(kSameRow),
        {{"kod", row.code}, {"nev", row.name}, {"dij", row.multiplier}, {"oldnev", oldName}, {"oldkod", oldCode}}));
}

int AccountCodes::remove(const std::string& name, const std::string& code)
{
    Database db(folder_);
    return static_cast<int>(
        db.execute(R"(DELETE FROM "account.dbf")" + std::string(kSameRow), {{"oldnev", name}, {"oldkod", code}}));
}

std::optional<double> typedNumber(const std::string& text)
{
    std::string t = text;
    std::replace(t.begin(), t.end(), ',', '.');
    return parseFloatStr(t, '.');
}

}  // namespace klv
