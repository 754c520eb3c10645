// The logic behind the users window and the event log viewer.
#include "main/core/eventlog/eventlogquery.h"
#include "main/core/users/userstore.h"

#include "platform/security/password.h"
#include "platform/store/database.h"
#include "testsupport/rights.h"
#include "testsupport/tempfolder.h"

#include <gtest/gtest.h>

namespace {

using klv::Database;
using klv::UserStore;

// Each test gets a fresh temporary folder and a store acting as "root" at level 10. It already
// holds three users: root, Éva at level 5 and Béla at level 3.
class Users : public ::testing::Test {
protected:
    klv::testing::TempFolder tmp;
    // This initialiser reads tmp, and admin reads folder, so the members must stay declared in
    // this order. Moving one up would read a member that is not yet constructed.
    std::string folder = tmp.path();
    UserStore admin{folder, 10, "root"};

    Users()
    {
        // The tables must exist before the createOrReplace calls write rows into them. Every call
        // takes a PasswSet right granted by the test support.
        admin.ensureTables(klvtest::granted<klv::rights::PasswSet>());
        admin.createOrReplace(klvtest::granted<klv::rights::PasswSet>(), "root", "secret", 10);
        admin.createOrReplace(klvtest::granted<klv::rights::PasswSet>(), "Éva", "eva1", 5);
        admin.createOrReplace(klvtest::granted<klv::rights::PasswSet>(), "Béla", "bela1", 3);
    }

    std::string pass(const std::string& name)
    {
        Database db(folder);
        klv::Statement st = db.prepare(R"(SELECT "PASS" FROM "ppp.db" WHERE "Q3" = :n)");
        st.bind("n", name);
        return st.next() ? st.field(0).text() : "<none>";
    }
};

TEST_F(Users, AdministratorKeepsEveryUser)
{
    Database db(folder);
    // The schema's PASS width must equal the width the password code works with.
    EXPECT_EQ(db.column("ppp.db", "PASS")->width, klv::kPasswordColumnWidth);
    ASSERT_EQ(admin.users().size(), 3u);
    EXPECT_TRUE(klv::verifyPassword("eva1", pass("Éva")));
    EXPECT_FALSE(klv::isSaltedPassword("eva1")) << "never stored in the clear";

    // A user that exists gets the new password and level, not a second row.
    EXPECT_FALSE(admin.createOrReplace(klvtest::granted<klv::rights::PasswSet>(), "Éva", "uj", 7));
    // createOrReplace returned false because it replaced a row. The count shows that no duplicate
    // was added.
    EXPECT_EQ(admin.countNamed("Éva"), 1);
    EXPECT_EQ(admin.user("Éva")->level, 7);
    EXPECT_TRUE(klv::verifyPassword("uj", pass("Éva")));

    // A change without a password keeps it.
    const std::string before = pass("Béla");
    // std::nullopt asks for no new password, so the rename must carry the old hash across. pass()
    // under the new name therefore equals the value read before.
    admin.update(klvtest::granted<klv::rights::PasswSet>(), "Béla", "Béla Kovács", 4, std::nullopt);
    EXPECT_EQ(pass("Béla Kovács"), before);
    EXPECT_EQ(admin.user("Béla Kovács")->level, 4);
    // Renaming onto a name that already exists ("Éva") is refused.
    EXPECT_THROW(admin.update(klvtest::granted<klv::rights::PasswSet>(), "Béla Kovács", "Éva", 4, std::nullopt),
                 std::invalid_argument);
    // This case passes an empty password and level 11 together, so it does not show which of the
    // two the store rejects.
    EXPECT_THROW(admin.createOrReplace(klvtest::granted<klv::rights::PasswSet>(), "x", "", 11), std::invalid_argument);

    // Descriptions are keyed by a level number (5), not by a user name.
    admin.setDescription(klvtest::granted<klv::rights::PasswSet>(), 5, "Könyvelés");
    EXPECT_EQ(admin.description(5), "Könyvelés");
    admin.remove(klvtest::granted<klv::rights::PasswSet>(), "Béla Kovács");
    EXPECT_FALSE(admin.user("Béla Kovács"));
    // Renaming the logged-in administrator follows the name.
    admin.update(klvtest::granted<klv::rights::PasswSet>(), "root", "admin", 10, std::nullopt);
    EXPECT_EQ(admin.actor(), "admin");
}

TEST_F(Users, OthersWorkOnlyOnTheirOwnRow)
{
    // A second store over the same folder acts as Éva at level 5 and lists only her own row.
    UserStore eva(folder, 5, "Éva");
    ASSERT_EQ(eva.users().size(), 1u);
    EXPECT_EQ(eva.users()[0].name, "Éva");
    // The granted right token is not enough on its own. This actor's level still blocks creating
    // users, changing another user and removing users.
    EXPECT_THROW(eva.createOrReplace(klvtest::granted<klv::rights::PasswSet>(), "new", "p", 1), klv::RightsError);
    EXPECT_THROW(eva.update(klvtest::granted<klv::rights::PasswSet>(), "root", "root", 1, "x"), klv::RightsError);
    EXPECT_THROW(eva.remove(klvtest::granted<klv::rights::PasswSet>(), "Béla"), klv::RightsError);
    // She may change her own password, but the level 10 she asks for is dropped and she stays at
    // 5.
    eva.update(klvtest::granted<klv::rights::PasswSet>(), "Éva", "Éva", 10, std::string("uj"));
    EXPECT_EQ(eva.user("Éva")->level, 5) << "nobody raises their own level";
    EXPECT_TRUE(klv::verifyPassword("uj", pass("Éva")));
    // Her description change neither throws nor takes effect. The admin store reads the same
    // tables and still finds it empty.
    eva.setDescription(klvtest::granted<klv::rights::PasswSet>(), 5, "changed");
    EXPECT_EQ(admin.description(5), "");
}

TEST(LogView, FiltersAndExport)
{
    klv::testing::TempFolder tmp;
    Database db(tmp.path());
    db.exec(R"(CREATE TABLE "log.db" ("DT" TIMESTAMP, "USR" CHAR(40), "EVT" CHAR(250)))");
    // The rows are inserted out of date order, and one has a NULL user.
    db.execute(R"(INSERT INTO "log.db" VALUES ('2024-03-02 10:00:00', 'b', 'Belépés.'),
                  ('2024-03-01 09:00:00', NULL, 'Program indítás'), ('2024-03-02 11:00:00', 'a', 'Belépés.'))");
    // Days come back distinct, ascending and in "YYYY.MM.DD" form, whatever order the rows were
    // inserted in.
    EXPECT_EQ(klv::logFilterValues(db, klv::LogFilterKind::Period),
              (std::vector<std::string>{"2024.03.01", "2024.03.02"}));
    // The NULL user comes back as "" and sorts first.
    EXPECT_EQ(klv::logFilterValues(db, klv::LogFilterKind::User), (std::vector<std::string>{"", "a", "b"}));
    EXPECT_EQ(klv::logFilterValues(db, klv::LogFilterKind::Event),
              (std::vector<std::string>{"Belépés.", "Program indítás"}));

    // Runs a built query with its named parameters and counts the rows, so every filter is checked
    // against the real table.
    const auto count = [&db](const klv::LogQuery& q) {
        klv::Statement st = db.prepare(q.sql);
        st.bindAll(q.params);
        int n = 0;
        while (st.next())
            ++n;
        return n;
    };
    EXPECT_EQ(count(klv::logQuery(klv::LogFilterKind::Period, {"2024.03.02"})), 2) << "one day selected";
    EXPECT_EQ(count(klv::logQuery(klv::LogFilterKind::Period, {"2024.03.01", "2024.03.02"})), 3);
    const klv::LogQuery users = klv::logQuery(klv::LogFilterKind::User, {"", "a", "b"});
    // The user filter becomes an IN list with one named parameter per selected value, numbered
    // from prm0. The parameter names are stored without the colon.
    EXPECT_NE(users.sql.find("IN (:prm0,:prm1,:prm2)"), std::string::npos) << users.sql;
    EXPECT_EQ(users.params[1].first, "prm1");
    EXPECT_EQ(users.params[1].second, klv::Value("a"));
    EXPECT_EQ(count(users), 3) << "the empty user stands for rows without one";
    EXPECT_EQ(count(klv::logQuery(klv::LogFilterKind::User, {})), 3) << "nothing selected: the whole log";
    EXPECT_EQ(count(klv::logQuery(klv::LogFilterKind::Event, {"Belépés."})), 2);
    // A period value that is not a day is rejected while the query is being built, before any SQL
    // runs.
    EXPECT_THROW(klv::logQuery(klv::LogFilterKind::Period, {"not a day"}), std::invalid_argument);

    const std::string longUser(45, 'u');
    const std::string text = klv::logExportText("Időpont", "Felhasználó", "Esemény",
                                                {{"2024.03.02 10:00:00", "b", "Belépés."}, {"x", longUser, "E"}});
    // Columns are padded to fixed widths, 22 characters for the time and 42 for the user, as "x"
    // and "b" show. The 45-character user overflows uncut with no space before the event. Lines
    // end in CRLF, and a rule of 78 dashes follows the header.
    EXPECT_EQ(text,
              "Időpont               Felhasználó                               Esemény\r\n" + std::string(78, '-')
                  + "\r\n2024.03.02 10:00:00   b                                         Belépés.\r\n"
                  + "x                     " + longUser + "E\r\n");
}

}  // namespace
