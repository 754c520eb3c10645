/*
 * Reads and changes the web users, their rights bits, their nodes and their unit grants in the
 * data database, and lists a site's units for granting. A new user number is one above the larger
 * of the stored counter and the highest UserID, and the counter is raised to it in the same
 * transaction. Rights form a nine-bit mask in which item i is bit 256 >> i. effectiveRights drops
 * items whose prerequisites are unchecked, and saveRightBits stores the mask and deletes the unit
 * grants of kinds the mask no longer allows.
 */
#include "web/core/webusers.h"

#include "platform/rules/unitversion.h"
#include "platform/security/password.h"
#include "platform/store/database.h"
#include "web/core/rights.h"

namespace klv::web {

namespace {

WebUser readUser(const Statement& st)
{
    // Fields are read by position, so every SELECT that feeds this must list UserID, Name,
    // LoginName and RTypes in that order.
    return {static_cast<int>(st.field(0).integer()), st.field(1).text(), st.field(2).text(),
            static_cast<int>(st.field(3).integer())};
}

}  // namespace

std::vector<WebUser> listUsers(Database& data)
{
    std::vector<WebUser> users;
    Statement st = data.prepare("SELECT \"UserID\", \"Name\", \"LoginName\", \"RTypes\" FROM \"wwwUsers.db\" ORDER BY "
                                "\"Name\", \"UserID\"");
    while (st.next())
        users.push_back(readUser(st));
    return users;
}

std::optional<WebUser> findUser(Database& data, int userId)
{
    Statement st = data.prepare(
        "SELECT \"UserID\", \"Name\", \"LoginName\", \"RTypes\" FROM \"wwwUsers.db\" WHERE \"UserID\" = :u");
    st.bind("u", userId);
    if (!st.next())
        return std::nullopt;
    return readUser(st);
}

int addUser(Database& data, const std::string& name, const std::string& login, const std::string& password,
            const UserPrefs& prefs)
{
    Transaction tx(data);
    // Taking the larger of the two keeps a number from coming back even when the counter is
    // missing or behind: LastID 41 and highest UserID 38 give 42.
    Statement last = data.prepare("SELECT MAX(COALESCE((SELECT MAX(\"LastID\") FROM \"wwwLastId.db\"), 0), "
                                  "COALESCE((SELECT MAX(\"UserID\") FROM \"wwwUsers.db\"), 0))");
    last.next();
    const int id = static_cast<int>(last.field(0).integer()) + 1;
    // The reading statement is released before the writes below.
    last = Statement();
    data.execute("INSERT INTO \"wwwUsers.db\" (\"Name\", \"LoginName\", \"LoginPass\", \"RTypes\", \"UserID\") VALUES "
                 "(:n, :l, :p, 0, :u)",
                 {{"n", name}, {"l", login}, {"p", hashPassword(password)}, {"u", id}});
    // With no counter row yet, the update changes nothing and a row is inserted.
    if (data.execute("UPDATE \"wwwLastId.db\" SET \"LastID\" = :u", {{"u", id}}) == 0)
        data.execute("INSERT INTO \"wwwLastId.db\" (\"LastID\") VALUES (:u)", {{"u", id}});
    insertPrefs(data, id, prefs);
    tx.commit();
    return id;
}

void renameUser(Database& data, int userId, const std::string& name, const std::string& login)
{
    data.execute("UPDATE \"wwwUsers.db\" SET \"Name\" = :n, \"LoginName\" = :l WHERE \"UserID\" = :u",
                 {{"n", name}, {"l", login}, {"u", userId}});
}

void deleteUser(Database& data, int userId)
{
    Transaction tx(data);
    for (const char* table : {"wwwUsers.db", "wwwRight.db", "wwwPref.db"})
        data.execute("DELETE FROM " + quoteIdent(table) + " WHERE \"UserID\" = :u", {{"u", userId}});
    tx.commit();
}

void setPassword(Database& data, int userId, const std::string& password)
{
    data.execute("UPDATE \"wwwUsers.db\" SET \"LoginPass\" = :p WHERE \"UserID\" = :u",
                 {{"p", hashPassword(password)}, {"u", userId}});
}

void setUserNodes(Database& data, int userId, const std::vector<int>& nodes)
{
    Transaction tx(data);
    data.execute("DELETE FROM \"wwwuNods.db\" WHERE \"UserID\" = :u", {{"u", userId}});
    for (const int nod : nodes)
        data.execute("INSERT INTO \"wwwuNods.db\" (\"UserID\", \"Nod\") VALUES (:u, :n)", {{"u", userId}, {"n", nod}});
    tx.commit();
}

bool itemEnabled(int item, int checkedBits)
{
    const auto checked = [&](int i) { return (checkedBits & (256 >> i)) != 0; };
    // Items 0 and 1 are always enabled, items 2 and 3 need 0 or 1, and items 4 to 8 also need 2 or
    // 3.
    if (item <= 1)
        return true;
    const bool base = checked(0) || checked(1);
    if (item <= 3)
        return base;
    return base && (checked(2) || checked(3));
}

int effectiveRights(int checkedBits)
{
    int bits = 0;
    // 256|16 (items 0 and 4) gives 256, because item 4 lacks item 2 or 3. 256|64|16 keeps all
    // three items: 336.
    for (int i = 0; i < 9; ++i)
        if ((checkedBits & (256 >> i)) != 0 && itemEnabled(i, checkedBits))
            bits |= 256 >> i;
    return bits;
}

int saveRightBits(Database& data, int userId, int checkedBits)
{
    const int bits = effectiveRights(checkedBits);
    Transaction tx(data);
    data.execute("UPDATE \"wwwUsers.db\" SET \"RTypes\" = :r WHERE \"UserID\" = :u", {{"r", bits}, {"u", userId}});
    // Unit kinds share the items' bit positions, and a kind whose bit is cleared loses all its
    // granted units.
    for (int kind = kUnitExtension; kind <= kUnitTrunkGroup; ++kind)
        if ((bits & (256 >> kind)) == 0)
            data.execute("DELETE FROM \"wwwRight.db\" WHERE \"UserID\" = :u AND \"RType\" = :t",
                         {{"u", userId}, {"t", kind}});
    tx.commit();
    return bits;
}

std::vector<UnitEntry> siteUnits(Database& site, int kind)
{
    const char* table = nullptr;
    std::string sql;
    switch (kind) {
    case kUnitExtension:
        table = "mellek.dbf";
        sql = "SELECT \"Mellek\", \"Nev\" FROM \"mellek.dbf\" WHERE " + currentVersionSql("\"Valid\"")
            + " ORDER BY \"Nev\"";
        break;
    case kUnitPin:
        table = "pinkod.dbf";
        sql =
            "SELECT \"Kod\", \"Nev\" FROM \"pinkod.dbf\" WHERE " + currentVersionSql("\"Valid\"") + " ORDER BY \"Nev\"";
        break;
    case kUnitDepartment:
        table = "CSOPORT.DBF";
        sql = "SELECT \"Kod\", \"Nev\" FROM \"CSOPORT.DBF\" ORDER BY \"Nev\"";
        break;
    case kUnitAccount:
        table = "account.dbf";
        sql = "SELECT \"Kod\", \"Nev\" FROM \"account.dbf\" ORDER BY \"Nev\"";
        break;
    // Any other kind reads COGRP.DB, whose id is cast so that every code comes back as text.
    default:
        table = "COGRP.DB";
        sql = "SELECT CAST(\"id\" AS TEXT), \"name\" FROM \"COGRP.DB\" ORDER BY \"name\"";
        break;
    }
    std::vector<UnitEntry> units;
    // A site without the table gives an empty list.
    if (!site.tableExists(table))
        return units;
    Statement st = site.prepare(sql);
    while (st.next())
        units.push_back({st.field(0).text(), st.field(1).text()});
    return units;
}

std::vector<std::string> grantedUnits(Database& data, int userId, int kind, int site)
{
    std::vector<std::string> codes;
    // Grants for the one site come back in the order they were made.
    Statement st = data.prepare("SELECT \"RUnits\" FROM \"wwwRight.db\" WHERE \"UserID\" = :u AND \"RType\" = :t AND "
                                "\"RSys\" = :s ORDER BY rowid");
    st.bind("u", userId).bind("t", kind).bind("s", site);
    while (st.next())
        codes.push_back(st.field(0).text());
    return codes;
}

void grantUnit(Database& data, int userId, int kind, const std::string& code, int site)
{
    data.execute("INSERT INTO \"wwwRight.db\" (\"UserID\", \"RType\", \"RUnits\", \"RSys\") VALUES (:u, :t, :c, :s)",
                 {{"u", userId}, {"t", kind}, {"c", code}, {"s", site}});
}

void revokeUnit(Database& data, int userId, int kind, const std::string& code, int site)
{
    // An empty code matches rows whose RUnits is NULL, not rows that hold an empty string.
    data.execute(std::string("DELETE FROM \"wwwRight.db\" WHERE \"UserID\" = :u AND \"RType\" = :t AND \"RSys\" = :s "
                             "AND ")
                     + (code.empty() ? "\"RUnits\" IS NULL" : "\"RUnits\" = :c"),
                 code.empty() ? Params{{"u", userId}, {"t", kind}, {"s", site}}
                              : Params{{"u", userId}, {"t", kind}, {"s", site}, {"c", code}});
}

}  // namespace klv::web
