// A unit whose current version has no last day (Valid NULL, as an outside writer may leave it)
// beside an older version of it and ordinary rows: every page that picks a unit's version finds
// that row as the current one, as pricing does, and an edit reaches it.

#include "web/core/rights.h"
#include "web/core/webusers.h"
#include "web/tests/webfixture.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace klv;
using namespace klv::web;
using namespace klv::web::testing;

namespace {

constexpr int kAll = kRightDetails | kRightOutgoing | kRightIncoming | kRightAdmin;

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class UnitVersions : public ::testing::Test {
protected:
    UnitVersions()
    {
        user = f.addUser("Admin", "admin", "pw", kAll);
        f.addDepartment(0, "T1", "Felső");
        f.addDepartment(0, "S1", "Alsó", "T1");
        f.addExtension(0, "100", "Egy", "T1");
        // Extension 200 moved from S1 to T1 at the end of 2023; its current row and PIN 4711 were
        // written by plain SQL without a last day.
        f.addExtension(0, "200", "Régi Béla", "S1", -1, Date{2023, 12, 31});
        Database site = f.site(0);
        site.execute(R"(INSERT INTO "mellek.dbf" ("Mellek", "Nev", "Csoport", "Nod", "Valid", "ImpDij", "Elof")
                        VALUES ('200', 'Új Béla', 'T1', -1, NULL, 1, 0))");
        currentRow = site.lastInsertRowId();
        site.execute(R"(INSERT INTO "pinkod.dbf" ("Kod", "Nev", "ID", "Nod", "Valid", "ImpDij")
                        VALUES ('4711', 'Titkos', 'T1', -1, NULL, 1))");
        f.addCall(0, false, {.ext = "200", .date = {2024, 3, 5}, .start = 9 * 3600, .dur = 60, .called = "0612345"});
        f.grant(user, kUnitExtension, "200");
        f.grant(user, kUnitPin, "4711");
        id = f.login("admin", "pw");
    }

    std::string s(const std::string& rest) const { return "sessid=" + id + rest; }
    std::string names(const char* sql) const
    {
        Database db = f.site(0);
        Statement st = db.prepare(sql);
        return st.next() ? st.field(0).text() : "none";
    }

    WebFixture f;
    int user = 0;
    int64_t currentRow = 0;
    std::string id;
};

TEST_F(UnitVersions, EveryPageFindsTheVersionWithoutALastDayAsCurrent)
{
    // Administration: the department's list links the row, the search lands on its department.
    const std::string list = f.get("/admin_list.html", s("&rt=2&deptkod=T1")).body;
    EXPECT_TRUE(has(list, "&amp;unit=200&amp;row=" + std::to_string(currentRow) + "&amp;")) << list;
    EXPECT_TRUE(has(list, "Új Béla")) << list;
    EXPECT_FALSE(has(f.get("/admin_list.html", s("&rt=2&deptkod=S1")).body, ">200</a>")) << "the ended version";
    EXPECT_TRUE(has(f.get("/admin_list.html", s("&rt=3&deptkod=T1")).body, ">4711</a>"));
    EXPECT_TRUE(has(f.post("/search.html", s("&rt=2"), f.form(id, {{"srchedit", "200"}})).body, "Új Béla"));

    // The web users' rights window offers the current names.
    Database site = f.site(0);
    const std::vector<UnitEntry> extensions = siteUnits(site, kUnitExtension);
    const auto named = [&](const std::string& name) {
        return std::ranges::any_of(extensions, [&](const UnitEntry& e) { return e.code == "200" && e.name == name; });
    };
    EXPECT_TRUE(named("Új Béla"));
    EXPECT_FALSE(named("Régi Béla"));
    EXPECT_EQ(siteUnits(site, kUnitPin).size(), 1u);

    // The query form's lists, and the query's workbooks: the current name, and the name of the
    // version valid on the call's day.
    const std::string form = f.get("/unit.html", s("&rt=0")).body;
    EXPECT_TRUE(has(form, "Új Béla")) << form;
    EXPECT_FALSE(has(form, "Régi Béla")) << form;
    EXPECT_TRUE(has(f.get("/unit.html", s("&rt=1")).body, "Titkos"));
    f.query(id, 0, {2024, 3, 1}, {2024, 3, 31}, {{"xls", "1"}, {"ext", "200"}});
    const std::string sum = readBook(f.docDir + "tmp/sum" + id + ".xls");
    EXPECT_TRUE(has(sum, "Mellékek:|[200] Új Béla")) << sum;
    const std::string det = readBook(f.docDir + "tmp/det" + id + ".xls");
    EXPECT_TRUE(has(det, "[200] Új Béla|")) << det;
}

TEST_F(UnitVersions, AnEditReachesTheCurrentRowAndOneThatFindsNoRowSaysSo)
{
    const std::string url = s("&rt=2&edit=E&unit=200&row=" + std::to_string(currentRow) + "&deptkod=T1");
    EXPECT_TRUE(has(f.get("/admin.html", url).body, "value=\"Új Béla\""));
    const WebResponse saved =
        f.post("/admin.html", url, f.form(id, {{"ut", "E"}, {"name", "Új Béla 2"}, {"dept", "T1"}}));
    EXPECT_FALSE(has(saved.body, "class=\"error\"")) << saved.body;
    EXPECT_EQ(names(R"(SELECT group_concat("Nev", '|') FROM "mellek.dbf" WHERE "Mellek" = '200')"),
              "Régi Béla|Új Béla 2");
    EXPECT_EQ(names(R"(SELECT quote("Valid") FROM "mellek.dbf" WHERE rowid = (SELECT MAX(rowid) FROM "mellek.dbf"))"),
              "NULL")
        << "the row stays as its writer left it";
    const std::string pinUrl = s("&rt=3&edit=P&unit=4711&deptkod=T1");
    f.post("/admin.html", pinUrl, f.form(id, {{"ut", "P"}, {"name", "Titkos 2"}, {"dept", "T1"}}));
    EXPECT_EQ(names(R"(SELECT "Nev" FROM "pinkod.dbf" WHERE "Kod" = '4711')"), "Titkos 2");

    // Another writer ended the version (or deleted the unit, or the department) while the form was open.
    f.site(0).execute(R"(UPDATE "mellek.dbf" SET "Valid" = '2024-06-30' WHERE "Valid" IS NULL)");
    const WebResponse late = f.post("/admin.html", url, f.form(id, {{"ut", "E"}, {"name", "Késő"}, {"dept", "T1"}}));
    EXPECT_TRUE(has(late.body, "class=\"error\"")) << late.body;
    EXPECT_TRUE(has(late.body, "Nincs 200 kódú aktuális mellék, a mellék nem változott.")) << late.body;
    EXPECT_EQ(names(R"(SELECT group_concat("Nev", '|') FROM "mellek.dbf" WHERE "Mellek" = '200')"),
              "Régi Béla|Új Béla 2");
    f.site(0).execute(R"(DELETE FROM "CSOPORT.DBF" WHERE "Kod" = 'S1')");
    const WebResponse gone = f.post("/admin.html", s("&rt=2&edit=D&deptkod=S1"),
                                    f.form(id, {{"ut", "D"}, {"name", "Alsó 2"}, {"dept", "T1"}}));
    EXPECT_TRUE(has(gone.body, "Nincs ilyen költséghely (S1), a költséghely nem változott.")) << gone.body;
}

}  // namespace
