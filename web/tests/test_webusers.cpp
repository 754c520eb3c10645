// The web users and their rights as the rights windows keep them, and the web tables' check.

#include "dbstru/layouts.h"
#include "platform/security/password.h"
#include "web/core/rights.h"
#include "web/core/webtables.h"
#include "web/core/webusers.h"
#include "web/tests/webfixture.h"

#include <gtest/gtest.h>

using namespace klv;
using namespace klv::web;
using namespace klv::web::testing;

namespace {

TEST(WebTables, AFreshDataFolderGetsEveryTableAndOldLayoutsAreBroughtUpToDate)
{
    klv::testing::TempFolder temp;
    {
        Database db(temp.path());
        db.exec("CREATE TABLE \"SYS.DBF\" (\"Sys_ID\" INTEGER, \"Nod\" CHAR(2))");
        db.exec("INSERT INTO \"SYS.DBF\" VALUES (0, '1'), (1, 'A1')");
        db.exec("CREATE TABLE \"wwwUsers.db\" (\"Name\" CHAR(50), \"LoginName\" CHAR(20), \"LoginPass\" CHAR(32), "
                "\"RTypes\" INTEGER, \"UserID\" INTEGER, \"LastLogin\" TIMESTAMP)");
        db.execute("INSERT INTO \"wwwUsers.db\" VALUES ('Régi', 'regi', :p, 256, 7, NULL)", {{"p", md5Hex("jelszo")}});
        db.exec("CREATE TABLE \"wwwRight.db\" (\"UserID\" INTEGER, \"RType\" INTEGER, \"RUnits\" CHAR(32))");
        db.exec("INSERT INTO \"wwwRight.db\" VALUES (7, 4, '100')");
    }
    const WebTablesCheck first = CheckWebTables(temp.path());
    ASSERT_TRUE(first.ok) << first.error;
    EXPECT_FALSE(first.singleSite);
    Database db(temp.path());
    for (const char* t : {kUsersTable, kRightsTable, kUserNodsTable, kQueryNodsTable, kUnitSelTable, kPrefsTable})
        EXPECT_TRUE(db.tableExists(t)) << t;
    Statement nods = db.prepare("SELECT \"Nod\" FROM \"wwwuNods.db\" WHERE \"UserID\" = 7 ORDER BY \"Nod\"");
    std::vector<int64_t> seen;
    while (nods.next())
        seen.push_back(nods.field(0).integer());
    EXPECT_EQ(seen, (std::vector<int64_t>{-1, 1})) << "a node that is no number seeds -1";
    Statement rsys = db.prepare("SELECT \"RSys\" FROM \"wwwRight.db\"");
    ASSERT_TRUE(rsys.next());
    EXPECT_EQ(rsys.field(0).integer(), 0);
    Statement pass = db.prepare("SELECT \"LoginPass\" FROM \"wwwUsers.db\"");
    ASSERT_TRUE(pass.next());
    const std::string stored = pass.field(0).text();
    EXPECT_TRUE(isSaltedPassword(stored)) << "an old bare digest is salted in place";
    EXPECT_TRUE(verifyPassword("jelszo", stored));
    ASSERT_TRUE(CheckWebTables(temp.path()).ok) << "a second check changes nothing";
    EXPECT_EQ(addUser(db, "Új", "uj", "x"), 8) << "numbers go on after the old users";
}

TEST(WebUsers, RightBitsFollowTheEnablingOfTheCheckItems)
{
    struct Case {
        int checked;
        int stored;
    };
    const Case cases[] = {
        {kRightExtensions, 0},
        {kRightDetails | kRightExtensions, kRightDetails},
        {kRightDetails | kRightOutgoing | kRightExtensions, kRightDetails | kRightOutgoing | kRightExtensions},
        {kRightAdmin | kRightIncoming | kRightPins, kRightAdmin | kRightIncoming | kRightPins},
        {kRightOutgoing | kRightIncoming, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(effectiveRights(c.checked), c.stored) << c.checked;
}

TEST(WebUsers, UsersRightsAndUnitLists)
{
    WebFixture f(false);
    Database data = f.data();
    const int a = addUser(data, "Anna", "anna", "pw");
    EXPECT_EQ(a, 1);
    EXPECT_EQ(addUser(data, "Béla", "bela", "pw"), 2);
    deleteUser(data, 2);
    EXPECT_EQ(addUser(data, "Cecil", "cecil", "pw"), 3);

    f.addPin(0, "1111", "Pin A");
    f.addPin(1, "2222", "Pin B");
    saveRightBits(data, a, kRightDetails | kRightOutgoing | kRightPins | kRightExtensions);
    grantUnit(data, a, kUnitPin, "1111", 0);
    grantUnit(data, a, kUnitPin, "2222", 1);
    grantUnit(data, a, kUnitExtension, "gone", 0);
    EXPECT_EQ(grantedUnits(data, a, kUnitPin, 1), std::vector<std::string>{"2222"});
    Database site = f.site(0);
    ASSERT_EQ(siteUnits(site, kUnitPin).size(), 1u);
    EXPECT_EQ(grantedUnits(data, a, kUnitExtension, 0), std::vector<std::string>{"gone"})
        << "a right to a unit that is gone is still listed by its code";
    saveRightBits(data, a, kRightDetails | kRightOutgoing | kRightExtensions);
    EXPECT_TRUE(grantedUnits(data, a, kUnitPin, 0).empty()) << "unchecking the PIN codes drops them in every site";
    EXPECT_TRUE(grantedUnits(data, a, kUnitPin, 1).empty());
    revokeUnit(data, a, kUnitExtension, "gone", 0);
    EXPECT_TRUE(grantedUnits(data, a, kUnitExtension, 0).empty());

    setPassword(data, a, "új");
    EXPECT_EQ(f.login("anna", "pw"), "");
    EXPECT_NE(f.login("anna", "új"), "");
    renameUser(data, a, "Anna Kiss", "akiss");
    ASSERT_EQ(listUsers(data).front().name, "Anna Kiss");
    EXPECT_NE(f.login("akiss", "új"), "");
}

}  // namespace
