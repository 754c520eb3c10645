// The administration pages over one site's departments, extensions and PIN codes.

#include "web/core/adminpages.h"
#include "web/core/htmltext.h"
#include "web/core/rights.h"
#include "web/tests/webfixture.h"

#include <gtest/gtest.h>

using namespace klv;
using namespace klv::web;
using namespace klv::web::testing;

namespace {

// Each test gets one site with the departments T1 > S1 > S2, extension 100 and PIN 9999 in T1, a
// PABX4 port in T1, and a session of a user with the admin right.
class Admin : public ::testing::Test {
protected:
    Admin()
    {
        f.addUser("Admin", "admin", "pw", kRightAdmin);
        f.addDepartment(0, "T1", "Felső");
        f.addDepartment(0, "S1", "Alsó", "T1");
        f.addDepartment(0, "S2", "Legalsó", "S1");
        f.addExtension(0, "100", "Egy", "T1");
        f.addPin(0, "9999", "Titkos", "T1");
        // The port in T1 lets the deletion test see that a removed department is cleared from
        // PABX4.DBF too.
        f.site(0).execute(
            "INSERT INTO \"PABX4.DBF\" (\"Port\", \"Csop\", \"Valid\") VALUES ('001', 'T1', '3000-01-01')");
        // The session ID goes into every query string through s().
        id = f.login("admin", "pw");
    }

    // rest must start with '&'; e.g. s("&rt=2") gives "sessid=<id>&rt=2".
    std::string s(const std::string& rest) const { return "sessid=" + id + rest; }
    // Returns the first column of the first row, "NULL" for a null field and "none" when there is
    // no row. A cleared field and a missing row are told apart this way.
    std::string text(const char* sql) const
    {
        Database db = f.site(0);
        Statement st = db.prepare(sql);
        return st.next() ? (st.field(0).isNull() ? "NULL" : st.field(0).text()) : "none";
    }
    // Meant for COUNT(*) and similar queries, which always yield one row; the result of next() is
    // not checked.
    int64_t count(const char* sql) const
    {
        Database db = f.site(0);
        Statement st = db.prepare(sql);
        st.next();
        return st.field(0).integer();
    }

    WebFixture f;
    std::string id;
};

TEST_F(Admin, TreeListsAndForms)
{
    // rt=2 selects the extension tree. The positions found give the order of the nodes; the first
    // EXPECT_NE makes sure Felső is there at all.
    const std::string tree = f.get("/admin_left.html", s("&rt=2")).body;
    EXPECT_NE(tree.find("-Felső"), std::string::npos);
    EXPECT_LT(tree.find("-Felső"), tree.find("-Alsó"));
    EXPECT_LT(tree.find("-Alsó"), tree.find("-Legalsó"));
    // The fee 1500 must appear in the list as a formatted amount with a grouping space and a
    // decimal comma.
    f.site(0).execute("UPDATE \"mellek.dbf\" SET \"Elof\" = 1500 WHERE \"Mellek\" = '100'");
    const std::string list = f.get("/admin_list.html", s("&rt=2&deptkod=T1")).body;
    EXPECT_NE(list.find(">100</a>"), std::string::npos);
    EXPECT_NE(list.find(">1 500,00 Ft<"), std::string::npos) << "the subscription fee as an amount";
    EXPECT_NE(list.find("telephone.png"), std::string::npos);
    const std::string pins = f.get("/admin_list.html", s("&rt=3&deptkod=T1")).body;
    EXPECT_NE(pins.find(">9999</a>"), std::string::npos);
    EXPECT_NE(pins.find("key.png"), std::string::npos);
    const std::string form = f.get("/admin.html", s("&rt=2&edit=E&unit=100")).body;
    EXPECT_NE(form.find("value=\"Egy\""), std::string::npos);
    EXPECT_NE(form.find("value=\"T1\" selected"), std::string::npos);
    // An extension (edit=E) asked for under the PIN list (rt=3) yields an error page, not a form.
    EXPECT_NE(f.get("/admin.html", s("&rt=3&edit=E&unit=100")).body.find("class=\"error\""), std::string::npos)
        << "an extension form under the PIN list";
    EXPECT_EQ(f.get("/admin_other.html", s("&rt=2")).status, 404) << "other /admin paths are files";
}

TEST_F(Admin, SavingAnExtensionKeepsAFactorLeftEmptyAndReadsCommas)
{
    const std::string url = s("&rt=2&edit=E&unit=100&deptkod=T1");
    // "2,5" is typed with a comma and stored as 2.5, and the department moves from T1 to S1.
    f.post("/admin.html", url, f.form(id, {{"ut", "E"}, {"name", "Egy Új"}, {"dijsz", "2,5"}, {"dept", "S1"}}));
    EXPECT_EQ(text("SELECT \"ImpDij\" FROM \"mellek.dbf\" WHERE \"Mellek\" = '100'"), "2.5");
    EXPECT_EQ(text("SELECT \"Csoport\" FROM \"mellek.dbf\" WHERE \"Mellek\" = '100'"), "S1");
    // An empty factor field leaves the stored 2.5 as it was instead of clearing it.
    f.post("/admin.html", url, f.form(id, {{"ut", "E"}, {"name", "Egy"}, {"dijsz", ""}, {"dept", "S1"}}));
    EXPECT_EQ(text("SELECT \"ImpDij\" FROM \"mellek.dbf\" WHERE \"Mellek\" = '100'"), "2.5");
}

// An older site may hold the current version of an extension twice: the list links each row, and
// the form shows and saves the row whose link was followed, the other one left as it was.
TEST_F(Admin, ADoubledCurrentVersionIsEditedOneRowAtATime)
{
    Database site = f.site(0);
    // Without these two triggers the table takes a second current row of extension 100.
    for (const char* event : {"insert", "update"})
        site.exec(std::string("DROP TRIGGER \"rules of mellek.dbf on ") + event + "\"");
    site.execute(R"(INSERT INTO "mellek.dbf" ("Mellek", "Nev", "Csoport", "Valid") VALUES ('100', 'Regi Anna', 'T1',
                    '3000-01-01'))");
    // The row ID of the second row is what the list puts in its row= link.
    const int64_t second = site.lastInsertRowId();
    const std::string list = f.get("/admin_list.html", s("&rt=2&deptkod=T1")).body;
    // The link is HTML-escaped in the page, so its separators are &amp;.
    const std::string link = "&amp;unit=100&amp;row=" + std::to_string(second) + "&amp;";
    ASSERT_NE(list.find(link), std::string::npos) << list;

    const std::string url = s("&rt=2&edit=E&unit=100&row=" + std::to_string(second) + "&deptkod=T1");
    const std::string form = f.get("/admin.html", url).body;
    EXPECT_NE(form.find("value=\"Regi Anna\""), std::string::npos) << "the row of the link";
    EXPECT_NE(form.find("row=" + std::to_string(second)), std::string::npos) << "the form posts to that row";
    f.post("/admin.html", url, f.form(id, {{"ut", "E"}, {"name", "Regi Anna javitva"}, {"dept", "T1"}}));
    // Only the row of the followed link changed; the first row still holds "Egy".
    EXPECT_EQ(text("SELECT group_concat(\"Nev\", '|') FROM \"mellek.dbf\" WHERE \"Mellek\" = '100'"),
              "Egy|Regi Anna javitva");
}

TEST_F(Admin, NewUnitsNeedAFreshCode)
{
    const std::string url = s("&rt=2&edit=E&new=1&deptkod=T1");
    // A code of blanks alone is refused, and the new-unit form comes back.
    const WebResponse blank = f.post("/admin.html", url, f.form(id, {{"ut", "E"}, {"new", "1"}, {"newunit", " "}}));
    EXPECT_NE(blank.body.find("name=\"newunit\""), std::string::npos) << "the form again";
    f.post("/admin.html", url,
           f.form(id, {{"ut", "E"}, {"new", "1"}, {"newunit", "101"}, {"name", "Két"}, {"dept", "T1"}}));
    // A new extension gets the current version date, payment mode 'K' and factor 1, though the
    // form sent none of them.
    EXPECT_EQ(count("SELECT COUNT(*) FROM \"mellek.dbf\" WHERE \"Mellek\" = '101' AND \"Valid\" = '3000-01-01' AND "
                    "\"Fizmod\" = 'K' AND \"ImpDij\" = 1"),
              1);
    // An existing code gets no second current version, and the form, shown again as it was
    // typed, says why.
    const WebResponse taken = f.post(
        "/admin.html", url,
        f.form(id, {{"ut", "E"}, {"new", "1"}, {"newunit", "100"}, {"name", "Másik"}, {"dijsz", "2"}, {"dept", "S1"}}));
    // Code 100 is taken, so it keeps one row and its name.
    EXPECT_EQ(count("SELECT COUNT(*) FROM \"mellek.dbf\" WHERE \"Mellek\" = '100'"), 1);
    EXPECT_EQ(text("SELECT \"Nev\" FROM \"mellek.dbf\" WHERE \"Mellek\" = '100'"), "Egy");
    EXPECT_NE(taken.body.find("<p id=\"notice\" class=\"error\">Már létezik ilyen kódú mellék (100), az új mellék nem "
                              "jött létre.</p>"),
              std::string::npos)
        << taken.body;
    // Each typed value, including the refused code, is shown again in the form.
    for (const char* kept : {"name=\"newunit\" maxlength=\"12\" size=\"12\" value=\"100\"", "value=\"Másik\"",
                             "name=\"dijsz\" value=\"2\"", "value=\"S1\" selected"})
        EXPECT_NE(taken.body.find(kept), std::string::npos) << kept;
    // rt=3 with edit=P is the PIN form; a free code is written.
    f.post("/admin.html", s("&rt=3&edit=P&new=1"), f.form(id, {{"ut", "P"}, {"new", "1"}, {"newunit", "1234"}}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM \"pinkod.dbf\" WHERE \"Kod\" = '1234'"), 1);
    // A plain GET of the new-unit form carries no notice paragraph.
    EXPECT_EQ(f.get("/admin.html", s("&rt=3&edit=P&new=1")).body.find("id=\"notice\""), std::string::npos)
        << "a form not posted says nothing";
    const WebResponse takenPin = f.post("/admin.html", s("&rt=3&edit=P&new=1"),
                                        f.form(id, {{"ut", "P"}, {"new", "1"}, {"newunit", "9999"}, {"name", "Új"}}));
    EXPECT_NE(takenPin.body.find("Már létezik ilyen kódú pinkód (9999), az új pinkód nem jött létre."),
              std::string::npos);
    EXPECT_EQ(text("SELECT \"Nev\" FROM \"pinkod.dbf\" WHERE \"Kod\" = '9999'"), "Titkos");
    // The department form posts under rt=2 too; T1 exists, so its name stays.
    f.post("/admin.html", s("&rt=2&edit=D&new=1"),
           f.form(id, {{"ut", "D"}, {"new", "1"}, {"newunit", "T1"}, {"name", "Kettő"}}));
    EXPECT_EQ(text("SELECT \"Nev\" FROM \"CSOPORT.DBF\" WHERE \"Kod\" = 'T1'"), "Felső")
        << "a department code that exists is not made again";
}

// A new code is compared as it will be stored: blanks around it cut, and one longer than its
// column refused with the column's length, for extensions, PIN codes and departments alike. A
// refused entry writes nothing and comes back as it was typed, saying why.
TEST_F(Admin, NewCodesAreComparedAsTheyWillBeStored)
{
    // A code of exactly 12 characters is allowed. The 13-character case below differs from it by
    // one digit, so only its length can refuse it.
    f.addExtension(0, "555555555551", "Tizenkét");
    struct Case {
        char kind;
        std::string code;
        // told is empty and stored is set only when the code is written; for a refused code,
        // stored is null.
        const char* told;  // the start of the refusal; empty when the code is written
        const char* stored;
    };
    // Blanks are cut before comparing, so "100 " and " 100" hit the existing 100 while " 101 " is
    // stored as "101". Lengths are counted before the cut would matter: 13 and 40 characters
    // exceed 12, and 7 exceeds the departments' 6.
    const Case cases[] = {
        {'E', "100 ", "Már létezik ilyen kódú mellék (100), az új mellék nem jött létre.", nullptr},
        {'E', " 100", "Már létezik ilyen kódú mellék (100)", nullptr},
        {'E', "5555555555519", "A kód legfeljebb 12 karakter lehet, a beírt 13 karakteres, az új mellék", nullptr},
        {'E', std::string(40, '7'), "A kód legfeljebb 12 karakter lehet, a beírt 40 karakteres", nullptr},
        {'E', "   ", "Üres a kód, az új mellék nem jött létre.", nullptr},
        {'E', " 101 ", "", "101"},
        {'P', "9999 ", "Már létezik ilyen kódú pinkód (9999), az új pinkód nem jött létre.", nullptr},
        {'P', "1234567890123", "A kód legfeljebb 12 karakter lehet", nullptr},
        {'D', " T1", "Már létezik ilyen kódú költséghely (T1), az új költséghely nem jött létre.", nullptr},
        {'D', "ABCDEFG", "A kód legfeljebb 6 karakter lehet, a beírt 7 karakteres", nullptr},
        {'D', "N1 ", "", "N1"},
    };
    for (const Case& c : cases) {
        // PIN codes are under rt=3, extensions and departments both under rt=2.
        const char* table = c.kind == 'E' ? "mellek.dbf" : c.kind == 'P' ? "pinkod.dbf" : "CSOPORT.DBF";
        const std::string rows = std::string("SELECT COUNT(*) FROM \"") + table + "\"";
        const int64_t before = count(rows.c_str());
        const std::string rt = c.kind == 'P' ? "3" : "2";
        const WebResponse r = f.post("/admin.html", s("&rt=" + rt + "&edit=" + c.kind + "&new=1&deptkod=T1"),
                                     f.form(id,
                                            {{"ut", std::string(1, c.kind)},
                                             {"new", "1"},
                                             {"newunit", c.code},
                                             {"name", "Új név"},
                                             {"dept", "S1"},
                                             {"elof", "12"}}));
        const std::string what = std::string(1, c.kind) + " '" + c.code + "'";
        // The row count grows by exactly one for a written code and stays for a refused one.
        EXPECT_EQ(count(rows.c_str()), before + (c.stored ? 1 : 0)) << what;
        if (c.stored) {
            const std::string key = c.kind == 'E' ? "Mellek" : "Kod";
            // The stored key must be the cut code, with the typed name.
            EXPECT_EQ(count(("SELECT COUNT(*) FROM \"" + std::string(table) + "\" WHERE \"" + key + "\" = '" + c.stored
                             + "' AND \"Nev\" = 'Új név'")
                                .c_str()),
                      1)
                << what << ": stored as " << c.stored;
            EXPECT_EQ(r.body.find("id=\"notice\""), std::string::npos) << what;
            continue;
        }
        // The notice text is HTML-escaped in the page, so the expected start is escaped the same
        // way.
        EXPECT_NE(r.body.find("<p id=\"notice\" class=\"error\">" + htmlEscape(c.told)), std::string::npos)
            << what << "\n"
            << r.body;
        // The form's code field keeps the typed code uncut, with its column's length: 6 for
        // departments, 12 otherwise.
        for (const std::string& kept :
             {"name=\"newunit\" maxlength=\"" + std::string(c.kind == 'D' ? "6" : "12") + "\" size=\""
                  + (c.kind == 'D' ? "6" : "12") + "\" value=\"" + htmlEscape(c.code) + "\"",
              std::string("value=\"Új név\""), std::string("value=\"S1\" selected")})
            EXPECT_NE(r.body.find(kept), std::string::npos) << what << ": " << kept;
    }
    // The 12-character extension added first is still there once after all cases.
    EXPECT_EQ(count("SELECT COUNT(*) FROM \"mellek.dbf\" WHERE \"Mellek\" = '555555555551'"), 1);
}

// The pages meet the rules the department plug-in's windows meet: no text longer than its
// column (it would be stored cut without a word), a department with a name of its own, no new
// unit whose code any version has. A refused form writes nothing and comes back as it was typed,
// saying why.
TEST_F(Admin, FormsMeetTheRulesOfTheDesktopsStores)
{
    // Extension 300 has only a version ending in 2023, yet a new 300 must still be refused because
    // any version counts.
    f.addExtension(0, "300", "Régi", "T1", -1, Date{2023, 12, 31});
    // Each text is one over its limit: 31 over 30, 21 over 20, and 46 + 5 = 51 over 50.
    const std::string n31(31, 'n'), c21(21, 'c'), e51 = std::string(46, 'e') + "@x.hu";
    struct Form {
        // An empty newunit means the unit named in the URL is edited, and the form then posts no
        // new=1.
        std::string newunit = "";  // "" for the entry of the URL
        std::string name = "", addr1 = "", addr2 = "", sap = "", email = "", dept = "";
    };
    struct Case {
        const char* url;  // after the session
        Form form;
        std::string told;
        const char* table;
    };
    const Case cases[] = {
        {"&rt=2&edit=E&new=1&deptkod=T1",
         {.newunit = "101", .name = n31},
         "A név legfeljebb 30 karakter lehet, a beírt 31 karakteres, az új mellék nem jött létre.",
         "mellek.dbf"},
        {"&rt=2&edit=E&new=1&deptkod=T1",
         {.newunit = "101", .name = "Két", .addr1 = c21},
         "A cím legfeljebb 20 karakter lehet, a beírt 21 karakteres, az új mellék nem jött létre.",
         "mellek.dbf"},
        {"&rt=2&edit=E&new=1&deptkod=T1",
         {.newunit = "101", .name = "Két", .sap = "123456789"},
         "A szobaszám legfeljebb 8 karakter lehet, a beírt 9 karakteres, az új mellék nem jött létre.",
         "mellek.dbf"},
        {"&rt=2&edit=E&new=1&deptkod=T1",
         {.newunit = "300", .name = "Új"},
         "Már létezik ilyen kódú mellék (300), az új mellék nem jött létre.",
         "mellek.dbf"},
        {"&rt=2&edit=E&unit=100&deptkod=T1",
         {.name = n31, .dept = "T1"},
         "A név legfeljebb 30 karakter lehet, a beírt 31 karakteres, a mellék nem változott.",
         "mellek.dbf"},
        {"&rt=3&edit=P&new=1",
         {.newunit = "1234", .name = "Új", .addr2 = c21},
         "A cím második sora legfeljebb 20 karakter lehet, a beírt 21 karakteres, az új pinkód nem jött létre.",
         "pinkod.dbf"},
        {"&rt=3&edit=P&unit=9999&deptkod=T1",
         {.name = "Titkos", .addr1 = c21, .dept = "T1"},
         "A cím legfeljebb 20 karakter lehet, a beírt 21 karakteres, a pinkód nem változott.",
         "pinkod.dbf"},
        {"&rt=2&edit=D&new=1",
         {.newunit = "N1", .name = "Új", .email = e51},
         "Az e-mail cím legfeljebb 50 karakter lehet, a beírt 51 karakteres, az új költséghely nem jött létre.",
         "CSOPORT.DBF"},
        {"&rt=2&edit=D&new=1",
         {.newunit = "N1", .name = "Új", .sap = "12345678901"},
         "A könyvelési kód legfeljebb 10 karakter lehet, a beírt 11 karakteres, az új költséghely nem jött létre.",
         "CSOPORT.DBF"},
        {"&rt=2&edit=D&new=1",
         {.newunit = "N1", .name = " "},
         "Üres a név, az új költséghely nem jött létre.",
         "CSOPORT.DBF"},
        {"&rt=2&edit=D&new=1",
         {.newunit = "N1", .name = "alsó"},
         "Már létezik ilyen nevű költséghely (alsó), az új költséghely nem jött létre.",
         "CSOPORT.DBF"},
        {"&rt=2&edit=D&deptkod=T1",
         {.name = "ALSÓ", .dept = "------"},
         "Már létezik ilyen nevű költséghely (ALSÓ), a költséghely nem változott.",
         "CSOPORT.DBF"},
        {"&rt=2&edit=D&deptkod=T1",
         {.name = "Felső", .addr1 = c21, .dept = "------"},
         "A cím legfeljebb 20 karakter lehet, a beírt 21 karakteres, a költséghely nem változott.",
         "CSOPORT.DBF"},
    };
    for (const Case& c : cases) {
        const std::string what = std::string(c.url) + " " + c.told;
        // Names and first address lines of the whole table are joined; an unchanged string after
        // the post shows nothing was written.
        const std::string rows =
            std::string(R"(SELECT group_concat("Nev" || '/' || COALESCE("Cim1", ''), '|') FROM ")") + c.table + "\"";
        const std::string before = text(rows.c_str());
        const Form& form = c.form;
        // The form's ut follows the URL's edit= kind; a URL without D or P is an extension form.
        const std::string ut(1,
                             std::string(c.url).find("edit=D") != std::string::npos       ? 'D'
                                 : std::string(c.url).find("edit=P") != std::string::npos ? 'P'
                                                                                          : 'E');
        const WebResponse r = f.post("/admin.html", s(c.url),
                                     f.form(id,
                                            {{"ut", ut},
                                             {"new", form.newunit.empty() ? "" : "1"},
                                             {"newunit", form.newunit},
                                             {"name", form.name},
                                             {"addr1", form.addr1},
                                             {"addr2", form.addr2},
                                             {"sap", form.sap},
                                             {"email", form.email},
                                             {"dept", form.dept}}));
        // The whole notice, with its closing tag, must match, so the wording names both the limit
        // and the length typed.
        EXPECT_NE(r.body.find("<p id=\"notice\" class=\"error\">" + htmlEscape(c.told) + "</p>"), std::string::npos)
            << what << "\n"
            << r.body;
        EXPECT_EQ(text(rows.c_str()), before) << what;
        // The refused form shows the typed name again.
        EXPECT_NE(r.body.find("value=\"" + htmlEscape(form.name) + "\""), std::string::npos)
            << what << ": the form as it was typed";
    }
    // A department keeps its own name, in whatever letters' case it is typed.
    f.post("/admin.html", s("&rt=2&edit=D&deptkod=T1"),
           f.form(id, {{"ut", "D"}, {"name", "FELSŐ"}, {"dept", "------"}}));
    EXPECT_EQ(text("SELECT \"Nev\" FROM \"CSOPORT.DBF\" WHERE \"Kod\" = 'T1'"), "FELSŐ");
}

TEST_F(Admin, ADepartmentNeverGoesUnderItselfOrItsOwnSubDepartment)
{
    // T1 under S2, under S1 or under itself would each make a loop, so every one is refused and
    // the parent stays top level.
    for (const char* parent : {"S2", "S1", "T1"}) {
        f.post("/admin.html", s("&rt=2&edit=D&deptkod=T1"),
               f.form(id, {{"ut", "D"}, {"name", "Felső"}, {"dept", parent}, {"email", "a@b"}}));
        EXPECT_EQ(text("SELECT \"Parent\" FROM \"CSOPORT.DBF\" WHERE \"Kod\" = 'T1'"), "------") << parent;
    }
    // The refused parent does not stop the e-mail from being saved.
    EXPECT_EQ(text("SELECT \"eMail\" FROM \"CSOPORT.DBF\" WHERE \"Kod\" = 'T1'"), "a@b")
        << "the other fields are saved";
    // S2 is already below T1 through S1; moving it straight under T1 makes no loop and is saved.
    f.post("/admin.html", s("&rt=2&edit=D&deptkod=S2"), f.form(id, {{"ut", "D"}, {"name", "Legalsó"}, {"dept", "T1"}}));
    EXPECT_EQ(text("SELECT \"Parent\" FROM \"CSOPORT.DBF\" WHERE \"Kod\" = 'S2'"), "T1");
    // A loop of parent links already in the table ends the walk.
    f.site(0).execute("UPDATE \"CSOPORT.DBF\" SET \"Parent\" = 'S1' WHERE \"Kod\" = 'T1'");
    Database db = f.site(0);
    EXPECT_FALSE(IsDeptAncestor(db, "X9", "T1"));
}

TEST_F(Admin, DeletingATopDepartmentMovesItsSubDepartmentsUpAndItsUnitsToTheDefaultGroup)
{
    // Deleting T1 moves S1 to the top and clears the department of extension 100, PIN 9999 and
    // port 001.
    f.post("/admin.html", s("&rt=2&edit=D&deptkod=T1&delete=1"), f.form(id, {}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM \"CSOPORT.DBF\" WHERE \"Kod\" = 'T1'"), 0);
    EXPECT_EQ(text("SELECT \"Parent\" FROM \"CSOPORT.DBF\" WHERE \"Kod\" = 'S1'"), "------");
    EXPECT_EQ(text("SELECT \"Csoport\" FROM \"mellek.dbf\" WHERE \"Mellek\" = '100'"), "NULL");
    EXPECT_EQ(text("SELECT \"ID\" FROM \"pinkod.dbf\" WHERE \"Kod\" = '9999'"), "NULL");
    EXPECT_EQ(text("SELECT \"Csop\" FROM \"PABX4.DBF\" WHERE \"Port\" = '001'"), "NULL");
    // With S1 gone, S2 moves up to the top as well.
    f.post("/admin.html", s("&rt=2&edit=D&deptkod=S1&delete=1"), f.form(id, {}));
    EXPECT_EQ(text("SELECT \"Parent\" FROM \"CSOPORT.DBF\" WHERE \"Kod\" = 'S2'"), "------");
    // The extension deletion works with an empty deptkod and leaves the table with no rows.
    f.post("/admin.html", s("&rt=2&edit=E&unit=100&deptkod=&delete=1"), f.form(id, {}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM \"mellek.dbf\""), 0);
}

// Sites numbered from 1 and departments filed under the default group, as the desktop program
// makes them: a fresh login works on the first site and shows its whole tree.
TEST(AdminSites, AFreshLoginWorksOnASiteThatExists)
{
    WebFixture f(false);
    // The site IDs are shifted by one, so no site 0 remains.
    f.data().exec("UPDATE \"SYS.DBF\" SET \"Sys_ID\" = \"Sys_ID\" + 1");
    f.addUser("Admin", "admin", "pw", kRightAdmin);
    // The department row with a null code gets a null parent.
    f.site(0).exec("UPDATE \"CSOPORT.DBF\" SET \"Parent\" = NULL WHERE \"Kod\" IS NULL");
    // T1 is added with an empty parent, as the test's comment describes for the default group.
    f.addDepartment(0, "T1", "Felső", "");
    f.addExtension(0, "100", "Egy", "T1");
    const std::string id = f.login("admin", "pw");
    const std::string s = "sessid=" + id + "&rt=2";
    const std::string tree = f.get("/admin_left.html", s).body;
    // The default group comes before T1, and a <ul> between them shows T1 nested below it.
    const size_t top = tree.find("-Központ"), sub = tree.find("-Felső");
    ASSERT_NE(sub, std::string::npos) << tree;
    EXPECT_LT(top, sub);
    EXPECT_NE(tree.substr(top, sub - top).find("<ul>"), std::string::npos) << "under the default group";
    EXPECT_NE(f.get("/admin_list.html", s + "&deptkod=T1").body.find(">100</a>"), std::string::npos);
    const WebResponse saved =
        f.post("/admin.html", s + "&edit=E&unit=100&deptkod=T1", f.form(id, {{"ut", "E"}, {"name", "Egy Új"}}));
    // Saving the extension on this site must not produce the "Hiányzó tábla" message.
    EXPECT_EQ(saved.body.find("Hiányzó tábla"), std::string::npos) << saved.body;
    Database site = f.site(0);
    Statement st = site.prepare("SELECT \"Nev\" FROM \"mellek.dbf\" WHERE \"Mellek\" = '100'");
    ASSERT_TRUE(st.next());
    EXPECT_EQ(st.field(0).text(), "Egy Új");
}

TEST_F(Admin, SearchShowsTheListOfTheUnitsDepartment)
{
    // Searching for a known extension shows the list of its department, T1.
    EXPECT_NE(f.post("/search.html", s("&rt=2"), f.form(id, {{"srchedit", "100"}})).body.find("Felső"),
              std::string::npos);
    // An unknown code shows the list of units without a department, which does not hold 100.
    const std::string unknown = f.post("/search.html", s("&rt=2"), f.form(id, {{"srchedit", "555"}})).body;
    EXPECT_NE(unknown.find("id=\"units\""), std::string::npos) << "the units without a department";
    EXPECT_EQ(unknown.find(">100</a>"), std::string::npos);
}

}  // namespace
