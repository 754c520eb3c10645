/*
 * Checks the web server's tables in the data folder at start-up, creating each missing table with
 * its indexes and upgrading older layouts in place. CheckWebTables runs every step on one Database
 * inside one transaction. The users table is checked before the node and preference tables,
 * because their first rows are seeded from its user numbers. A failure is caught and returned as
 * the error text, and the commit is not reached.
 */
#include "web/core/webtables.h"

#include "dbstru/layouts.h"
#include "platform/security/password.h"
#include "platform/store/database.h"
#include "platform/text/ascii.h"
#include "web/core/formfields.h"
#include "web/core/prefs.h"

#include <vector>

namespace klv::web {

namespace {

using layouts::Column;

// These strings last for the program's run, so the c_str pointers handed to the columns stay
// valid.
const std::string kPassType = "CHAR(" + std::to_string(kPasswordColumnWidth) + ")";
const std::string kLoginType = "CHAR(" + std::to_string(kLoginNameWidth) + ")";

std::vector<Column> usersColumns()
{
    return {{"Name", "CHAR(50)"},
            {"LoginName", kLoginType.c_str()},
            {"LoginPass", kPassType.c_str()},
            {"RTypes", "INTEGER"},
            {"UserID", "INTEGER"},
            {"LastLogin", "TIMESTAMP"}};
}

std::vector<Column> prefsColumns()
{
    // The names are built once into a static vector, so the pointers given to each Column outlive
    // the call; V0..V16 come before I0..I16.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (int k = 0; k < kResultColumns; ++k)
            n.push_back("V" + std::to_string(k));
        for (int k = 0; k < kResultColumns; ++k)
            n.push_back("I" + std::to_string(k));
        return n;
    }();
    std::vector<Column> cols{
        {"UserID", "INTEGER"}, {"LastStart", "DATE"}, {"LastEnd", "DATE"}, {"VL", "FLOAT"}, {"ORDR", "SMALLINT"}};
    for (int k = 0; k < kResultColumns; ++k)
        cols.push_back({names[static_cast<size_t>(k)].c_str(), "BOOLEAN"});
    for (int k = 0; k < kResultColumns; ++k)
        cols.push_back({names[static_cast<size_t>(kResultColumns + k)].c_str(), "INTEGER"});
    cols.push_back({"MaxRows", "INTEGER"});
    cols.push_back({"xls", "BOOLEAN"});
    return cols;
}

}  // namespace

bool readSingleSite(Database& db)
{
    // Without user.db or its OneSys column the installation counts as multi-site; otherwise the
    // first row's flag decides.
    if (!db.tableExists("user.db") || !db.hasColumn("user.db", "OneSys"))
        return false;
    Statement st = db.prepare("SELECT \"OneSys\" FROM \"user.db\" ORDER BY rowid LIMIT 1");
    return st.next() && st.field(0).boolean();
}

namespace {

// The site nodes of SYS.DBF as whole numbers; a node that is not one counts as -1.
std::vector<int> siteNodes(Database& db)
{
    std::vector<int> nodes;
    if (!db.tableExists("SYS.DBF"))
        return nodes;
    Statement st = db.prepare("SELECT \"Nod\" FROM \"SYS.DBF\" ORDER BY rowid");
    while (st.next())
        nodes.push_back(wholeNumber(st.field(0).text()).value_or(-1));
    return nodes;
}

std::vector<int64_t> userIds(Database& db)
{
    std::vector<int64_t> ids;
    Statement st = db.prepare("SELECT \"UserID\" FROM \"wwwUsers.db\" ORDER BY rowid");
    while (st.next())
        ids.push_back(st.field(0).integer());
    return ids;
}

// A node table made afresh gets one row per pair of a user and a site.
void seedNodes(Database& db, const char* table)
{
    const std::vector<int> nodes = siteNodes(db);
    Statement ins = db.prepare("INSERT INTO " + quoteIdent(table) + " (\"UserID\", \"Nod\") VALUES (:u, :n)");
    // Every user gets a row for every node: 3 users and 2 nodes give 6 rows. No users, or no
    // SYS.DBF, gives none.
    for (const int64_t user : userIds(db))
        for (const int nod : nodes) {
            ins.bind("u", user).bind("n", nod);
            ins.run();
        }
}

void createNodeTable(Database& db, const char* table)
{
    static const Column cols[] = {{"UserID", "INTEGER"}, {"Nod", "INTEGER"}};
    db.exec(layouts::createTableSql(table, cols));
    db.createIndex(table, "user", {"UserID"});
    seedNodes(db, table);
}

// A password column made for bare 32-digit digests gets room for the salted form; the column
// moves to the end of the row, which no reader relies on.
void widenPasswordColumn(Database& db)
{
    const ColumnInfo* col = db.column(kUsersTable, "LoginPass");
    // Acts only when the column exists and is narrower than the salted form.
    if (!col || col->width >= kPasswordColumnWidth)
        return;
    // The wider column is made in four steps: rename the old column, add a new one, copy the
    // values across, then drop the old column.
    db.exec("ALTER TABLE \"wwwUsers.db\" RENAME COLUMN \"LoginPass\" TO \"LoginPassOld\"");
    db.exec("ALTER TABLE \"wwwUsers.db\" ADD COLUMN \"LoginPass\" " + kPassType);
    db.exec("UPDATE \"wwwUsers.db\" SET \"LoginPass\" = \"LoginPassOld\"");
    db.exec("ALTER TABLE \"wwwUsers.db\" DROP COLUMN \"LoginPassOld\"");
}

// Bare MD5 digests of old tables are salted in place; the passwords are not needed for it.
void saltBareDigests(Database& db)
{
    std::vector<std::pair<int64_t, std::string>> bare;
    {
        // All rows are read and the reading statement is closed before any update runs.
        Statement st = db.prepare("SELECT rowid, \"LoginPass\" FROM \"wwwUsers.db\" WHERE \"LoginPass\" IS NOT NULL");
        while (st.next()) {
            std::string stored = st.field(1).text();
            if (!isSaltedPassword(stored))
                bare.emplace_back(st.field(0).integer(), std::move(stored));
        }
    }
    Statement set = db.prepare("UPDATE \"wwwUsers.db\" SET \"LoginPass\" = :p WHERE rowid = :r");
    for (const auto& [row, digest] : bare) {
        // The bare digest is upper-cased first, so the stored form does not depend on the case the
        // digest was kept in.
        set.bind("p", wrapLegacyMd5(asciiUppered(digest))).bind("r", row);
        set.run();
    }
}

void checkUsers(Database& db)
{
    // A freshly made table has no rows, so only an existing one is widened and salted.
    if (!db.tableExists(kUsersTable)) {
        db.exec(layouts::createTableSql(kUsersTable, usersColumns()));
        db.createIndex(kUsersTable, "login", {"LoginName"});
        db.createIndex(kUsersTable, "userid", {"UserID"});
        return;
    }
    widenPasswordColumn(db);
    saltBareDigests(db);
}

void checkRights(Database& db)
{
    if (!db.tableExists(kRightsTable)) {
        static const Column cols[] = {
            {"UserID", "INTEGER"}, {"RType", "INTEGER"}, {"RUnits", "CHAR(32)"}, {"RSys", "INTEGER"}};
        db.exec(layouts::createTableSql(kRightsTable, cols));
        db.createIndex(kRightsTable, "user", {"UserID", "RType"});
        return;
    }
    if (!db.hasColumn(kRightsTable, "RSys")) {
        // Rights rows from before the column existed get site 0.
        db.exec("ALTER TABLE \"wwwRight.db\" ADD COLUMN \"RSys\" INTEGER");
        db.exec("UPDATE \"wwwRight.db\" SET \"RSys\" = 0");
    }
}

void checkPrefs(Database& db)
{
    if (db.tableExists(kPrefsTable)) {
        // An existing table only gains the xls column. A new table gets one row of default
        // preferences for each existing user.
        if (!db.hasColumn(kPrefsTable, "xls"))
            db.exec("ALTER TABLE \"wwwPref.db\" ADD COLUMN \"xls\" BOOLEAN");
        return;
    }
    db.exec(layouts::createTableSql(kPrefsTable, prefsColumns()));
    db.createIndex(kPrefsTable, "user", {"UserID"});
    for (const int64_t user : userIds(db))
        insertPrefs(db, static_cast<int>(user), defaultPrefs());
}

void checkLastUserId(Database& db)
{
    if (db.tableExists(kLastUserIdTable))
        return;
    static const Column cols[] = {{"LastID", "INTEGER"}};
    db.exec(layouts::createTableSql(kLastUserIdTable, cols));
    // The counter starts at the highest existing user number, or 0 when there are no users; with
    // users up to 41, the next new user gets 42.
    db.exec("INSERT INTO \"wwwLastId.db\" (\"LastID\") SELECT COALESCE(MAX(\"UserID\"), 0) FROM \"wwwUsers.db\"");
}

}  // namespace

WebTablesCheck CheckWebTables(const std::string& dataPath)
{
    WebTablesCheck result;
    try {
        Database db(dataPath);
        // The commit is reached only when every step has succeeded.
        Transaction tx(db);
        result.singleSite = readSingleSite(db);
        checkUsers(db);
        checkRights(db);
        if (!db.tableExists(kUserNodsTable))
            createNodeTable(db, kUserNodsTable);
        if (!db.tableExists(kUnitSelTable)) {
            static const Column cols[] = {{"UserID", "INTEGER"}, {"UnitType", "INTEGER"}, {"Unit", "CHAR(25)"}};
            db.exec(layouts::createTableSql(kUnitSelTable, cols));
            db.createIndex(kUnitSelTable, "user", {"UserID", "UnitType"});
        }
        if (!db.tableExists(kQueryNodsTable))
            createNodeTable(db, kQueryNodsTable);
        checkPrefs(db);
        checkLastUserId(db);
        tx.commit();
        result.ok = true;
    } catch (const std::exception& e) {
        result.error = e.what();
    }
    return result;
}

}  // namespace klv::web
