// What an outside browser may try, as tables of attacks with the refusal each one gets: other
// users' units and sites, missing rights, forged forms, markup in data, paths out of the
// document root, other sessions' files, sessions ended under a running query, and login names
// that would hold the server's memory.

#include "common/clock.h"
#include "platform/fs/paths.h"
#include "testsupport/files.h"
#include "testsupport/fixedclock.h"
#include "testsupport/processmemory.h"
#include "web/core/queryrunner.h"
#include "web/core/rights.h"
#include "web/core/sessions.h"
#include "web/core/webusers.h"
#include "web/server/servercontrol.h"
#include "web/tests/loopbackconnection.h"
#include "web/tests/webfixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <set>

using namespace klv;
using namespace klv::web;
using namespace klv::web::testing;

namespace {

constexpr int kQuery = kRightDetails | kRightOutgoing | kRightIncoming;
const Date kDay{2024, 3, 5};

// Each predicate tells a page by an element id found anywhere in its body: the menu marks the home
// page that a refused request falls back to, timeout marks the page of an ended or idle session,
// and status marks a query result.
bool isHome(const WebResponse& r) { return r.body.find("id=\"menu\"") != std::string::npos; }
bool isTimeout(const WebResponse& r) { return r.body.find("id=\"timeout\"") != std::string::npos; }
bool isResult(const WebResponse& r) { return r.body.find("id=\"status\"") != std::string::npos; }

// Builds a query form for the whole of March 2024 and appends the extra pairs unescaped and in
// order, so a key may repeat, as ext does in the attack table. For example, more = {{"ext",
// "100"}} gives "...&minval=0&ext=100&token=<token>". The session's own token is added last so the
// token check passes and only the rights decide.
std::string periodForm(const WebFixture& f, const std::string& id,
                       std::initializer_list<std::pair<std::string, std::string>> more)
{
    std::string body = "syear=2024&smonth=3&sday=1&eyear=2024&emonth=3&eday=31&minval=0";
    for (const auto& [k, v] : more)
        body += "&" + k + "=" + v;
    return body + "&token=" + f.token(id);
}

TEST(Attacks, RightsAreCheckedWhereTheDataIsServed)
{
    WebFixture f(false);
    // Anna has the details and outgoing bits but not the incoming one, so the rt=1 attack below is
    // refused by the right bits alone.
    const int anna = f.addUser("Anna", "anna", "pw", kRightDetails | kRightOutgoing | kRightExtensions);
    f.addUser("Admin", "admin", "pw", kQuery | kRightAdmin);
    // The grant names site 0, so the same extension asked in site 1 is refused below.
    f.grant(anna, kUnitExtension, "100", 0);
    f.addExtension(0, "100", "Anna");
    f.addExtension(0, "200", "Béla");
    f.addDepartment(0, "D1", "Pénzügy");
    // One call on extension 100 in each of the two sites, so a query let through to either site
    // would find data.
    f.addCall(0, false, {.ext = "100", .date = kDay, .called = "1", .value = 1});
    f.addCall(1, false, {.ext = "100", .date = kDay, .called = "2", .value = 1});
    const std::string id = f.login("anna", "pw");

    // query carries the report type, fields the form pairs, and granted says whether the result
    // page or the home page must come back.
    struct Attack {
        const char* what;
        std::string query;
        std::initializer_list<std::pair<std::string, std::string>> fields;
        bool granted;
    };
    // rt=2 is refused as a report type here even though the administration pages below are reached
    // with it.
    const Attack attacks[] = {
        {"own extension in its own site", "rt=0", {{"ext", "100"}, {"system", "0"}}, true},
        {"another user's extension", "rt=0", {{"ext", "200"}, {"system", "0"}}, false},
        {"own and another extension", "rt=0", {{"ext", "100"}, {"ext", "200"}, {"system", "0"}}, false},
        {"own extension in a site without the right", "rt=0", {{"ext", "100"}, {"system", "1"}}, false},
        {"incoming calls without the incoming right", "rt=1", {{"ext", "100"}, {"system", "0"}}, false},
        {"no units at all", "rt=0", {{"system", "0"}}, false},
        {"a department without a right", "rt=0", {{"ext", "100"}, {"dep", "D1"}, {"system", "0"}}, false},
        {"an unknown report type", "rt=2", {{"ext", "100"}, {"system", "0"}}, false},
    };
    for (const Attack& a : attacks) {
        const WebResponse r = f.post("/query.html", "sessid=" + id + "&" + a.query, periodForm(f, id, a.fields));
        // Waits for every attack, refused ones too, so each attack meets a session with no query
        // still running.
        ASSERT_TRUE(f.waitQuery(id));
        // Exactly one of the two must hold: a result page for a granted query, the home page for a
        // refused one.
        EXPECT_EQ(isResult(r), a.granted) << a.what;
        EXPECT_EQ(isHome(r), !a.granted) << a.what;
        f.get("/query.html", "sessid=" + id + "&rt=0");  // the result page ends a started query
    }

    // Without the administrator right each administration page falls back to the home page.
    const char* adminPages[] = {"/admin.html", "/admin_left.html", "/admin_list.html"};
    for (const char* path : adminPages)
        EXPECT_TRUE(isHome(f.get(path, "sessid=" + id + "&rt=2"))) << path;
    EXPECT_TRUE(isHome(f.get("/admin.html", "sessid=" + id + "&rt=2&edit=E&unit=200"))) << "edit form";
    EXPECT_TRUE(isHome(f.get("/unit.html", "sessid=" + id + "&rt=1"))) << "incoming form without the right";

    // Administration forms of someone without the administrator right write nothing.
    f.post("/admin.html", "sessid=" + id + "&rt=2&edit=E&unit=200", f.form(id, {{"ut", "E"}, {"name", "Feltört"}}));
    // Only the delete is read back below; the site table still holding Béla also shows the rename
    // of the previous line did not land.
    f.post("/admin.html", "sessid=" + id + "&rt=2&edit=E&unit=200&delete=1", f.form(id, {}));
    // Reads site 0's extension table directly, so the check does not depend on any page's rights.
    Database site = f.site(0);
    Statement st = site.prepare("SELECT \"Nev\" FROM \"mellek.dbf\" WHERE \"Mellek\" = '200'");
    ASSERT_TRUE(st.next()) << "the delete was refused";
    EXPECT_EQ(st.field(0).text(), "Béla");
    // The search page belongs to administration too, so it also falls back to the home page.
    const WebResponse search = f.post("/search.html", "sessid=" + id + "&rt=2", f.form(id, {{"srchedit", "200"}}));
    EXPECT_TRUE(isHome(search));

    // The query form offers only the sites of the user's rights.
    const std::string form = f.get("/unit.html", "sessid=" + id + "&rt=0").body;
    // The grant names only site 0, so its option (A) is offered and the other site's (B) is not.
    EXPECT_NE(form.find(">A</option>"), std::string::npos);
    EXPECT_EQ(form.find(">B</option>"), std::string::npos);
}

// A finished result shows its calls only while its user may still see them: each page, its
// workbooks and its picture ask the user's rights at every request, so that taking the right to
// query away (the right bits, or the unit rights) hides a result made before, and giving it back
// shows it again. An administrator's query of every call is shown only to an administrator.
TEST(Attacks, AFinishedResultFollowsTheRightsOfItsUser)
{
    WebFixture f;
    const int anna = f.addUser("Anna", "anna", "pw", kQuery | kRightExtensions);
    const int admin = f.addUser("Admin", "admin", "pw", kQuery | kRightAdmin);
    f.grant(anna, kUnitExtension, "100");
    f.addExtension(0, "100", "Anna");
    // Thirty calls with distinct start times and called numbers, enough for the result to have a
    // second page, which shown() asks for.
    for (int i = 0; i < 30; ++i)
        f.addCall(0, false, {.ext = "100", .date = kDay, .start = i, .called = std::to_string(100 + i), .value = 1});
    const std::string id = f.login("anna", "pw");
    // xls and graph make the query write the two workbooks and the picture whose access is probed
    // below.
    f.query(id, 0, {2024, 3, 1}, {2024, 3, 31}, {{"ext", "100"}, {"xls", "1"}, {"graph", "1"}});
    // A row of class stEven appears only where a page lists at least one call, so its presence
    // says the calls are shown.
    const auto calls = [](const WebResponse& r) { return r.body.find("<tr class=\"stEven\">") != std::string::npos; };
    ASSERT_TRUE(calls(f.get("/query.html", "sessid=" + id + "&rt=0")));
    ASSERT_EQ(f.get("/busy.html", "sessid=" + id + "&rt=0").status, 200);

    // Lists which of the six outputs the session still gets. A file must either come with 200 and
    // a body or be refused with 403, and any other status fails the test.
    const auto shown = [&](const std::string& sessid) {
        std::vector<std::string> out;
        const std::string q = "sessid=" + sessid;
        if (calls(f.get("/query.html", q + "&rt=0")))
            out.push_back("result");
        if (calls(f.get("/query.html", q + "&rt=0&Page=2")))
            out.push_back("page 2");
        if (f.get("/busy.html", q + "&rt=0").body.find("id=\"density\"") != std::string::npos)
            out.push_back("picture page");
        for (const std::string& file : {"sum" + sessid + ".xls", "det" + sessid + ".xls", "busy" + sessid + ".png"}) {
            const WebResponse r = f.get("/tmp/" + file, q);
            // The first three letters name the file, so busy...png is recorded as "bus".
            if (r.status == 200 && !r.file.empty())
                out.push_back(file.substr(0, 3));
            else
                EXPECT_EQ(r.status, 403) << file;
        }
        return out;
    };
    const std::vector<std::string> all{"result", "page 2", "picture page", "sum", "det", "bus"};
    EXPECT_EQ(shown(id), all);
    // Writes the right bits straight into the users table, past every page, so the next request
    // sees the change only if rights are read at each request.
    const auto setRights = [&](int user, int rights) {
        f.data().execute("UPDATE \"wwwUsers.db\" SET \"RTypes\" = :r WHERE \"UserID\" = :u",
                         {{"r", rights}, {"u", user}});
    };
    setRights(anna, 0);
    EXPECT_EQ(shown(id), std::vector<std::string>{}) << "no right bits";
    // Details, incoming and extensions without the outgoing bit are not enough for this
    // outgoing-call result.
    setRights(anna, kRightDetails | kRightIncoming | kRightExtensions);
    EXPECT_EQ(shown(id), std::vector<std::string>{}) << "no right to outgoing calls";
    setRights(anna, kQuery | kRightExtensions);
    EXPECT_EQ(shown(id), all) << "the right given back";
    // Deleting every unit right of the user leaves the right bits intact, yet hides the result as
    // well.
    f.data().execute("DELETE FROM \"wwwRight.db\" WHERE \"UserID\" = :u", {{"u", anna}});
    EXPECT_EQ(shown(id), std::vector<std::string>{}) << "no unit rights";
    f.grant(anna, kUnitExtension, "100");
    EXPECT_EQ(shown(id), all);

    const std::string everything = f.login("admin", "pw");
    // With no unit fields, the administrator's query covers every call of the site.
    f.query(everything, 0, {2024, 3, 1}, {2024, 3, 31}, {{"xls", "1"}, {"graph", "1"}});
    EXPECT_EQ(shown(everything), all);
    // After this the administrator has the same right bits and the same unit right as Anna, yet
    // the result made as an administrator still stays hidden.
    setRights(admin, kQuery | kRightExtensions);
    f.grant(admin, kUnitExtension, "100");
    EXPECT_EQ(shown(everything), std::vector<std::string>{}) << "every call, asked as an administrator";
}

// The workbooks and picture of a query show its own calls only. Once the right to one of its two
// extensions is gone, a later query of the other one (without workbooks, or of a period without
// calls) never serves the earlier files: their rows belong to a unit the later query's rights say
// nothing about.
TEST(Attacks, ALaterQueryNeverServesTheOutputsOfAnEarlierOne)
{
    WebFixture f;
    const int anna = f.addUser("Anna", "anna", "pw", kQuery | kRightExtensions);
    f.grant(anna, kUnitExtension, "100");
    f.grant(anna, kUnitExtension, "101");
    f.addExtension(0, "100", "Anna");
    f.addExtension(0, "101", "Béla");
    for (int i = 0; i < 30; ++i)
        f.addCall(0, false, {.ext = i % 2 ? "101" : "100", .date = kDay, .start = i, .called = "06", .value = 1});
    const std::string id = f.login("anna", "pw");
    // Only answers with status 200 count here, whatever status a refusal carries.
    const auto outputs = [&] {
        std::vector<std::string> out;
        for (const std::string& file : {"sum" + id + ".xls", "det" + id + ".xls", "busy" + id + ".png"})
            if (const WebResponse r = f.get("/tmp/" + file, "sessid=" + id); r.status == 200)
                out.push_back(file.substr(0, 3));
        return out;
    };
    const auto calls = [](const WebResponse& r) { return r.body.find("<tr class=\"stEven\">") != std::string::npos; };
    const std::vector<std::string> all{"sum", "det", "bus"};
    // revokeUnit acts on the data database outside the web pages, taking away extension 101 (the 0
    // is passed as shown).
    const auto revoke = [&] {
        Database data = f.data();
        revokeUnit(data, anna, kUnitExtension, "101", 0);
    };
    f.query(id, 0, {2024, 3, 1}, {2024, 3, 31}, {{"ext", "100"}, {"ext", "101"}, {"xls", "1"}, {"graph", "1"}});
    ASSERT_TRUE(calls(f.get("/query.html", "sessid=" + id + "&rt=0")));
    ASSERT_EQ(f.get("/busy.html", "sessid=" + id + "&rt=0").status, 200);
    ASSERT_EQ(outputs(), all);
    revoke();
    // Revoking one of the two units is enough to hide all three files of a query that covered
    // both.
    ASSERT_EQ(outputs(), std::vector<std::string>{}) << "the right to one of its units is gone";

    struct Later {
        const char* what;
        Date from, to;
        Fields fields;
    };
    // The first later query asks for no workbooks, and the second asks for them over a period with
    // no calls, so neither writes new files of its own.
    const Later laters[] = {
        {"a query without workbooks", {2024, 3, 1}, {2024, 3, 31}, {{"ext", "100"}}},
        {"a query of a period without calls", {2023, 1, 1}, {2023, 1, 31}, {{"ext", "100"}, {"xls", "1"}}},
    };
    for (const Later& later : laters) {
        // Each round first restores the state in which the earlier files exist and are served, so
        // the later query is what is tested.
        f.grant(anna, kUnitExtension, "101");
        f.query(id, 0, {2024, 3, 1}, {2024, 3, 31}, {{"ext", "100"}, {"ext", "101"}, {"xls", "1"}, {"graph", "1"}});
        ASSERT_TRUE(calls(f.get("/query.html", "sessid=" + id + "&rt=0")));
        ASSERT_EQ(f.get("/busy.html", "sessid=" + id + "&rt=0").status, 200);
        ASSERT_EQ(outputs(), all);
        revoke();
        f.query(id, 0, later.from, later.to, later.fields);
        // The result page is fetched so the later query is finished before the files are probed.
        f.get("/query.html", "sessid=" + id + "&rt=0");
        EXPECT_EQ(outputs(), std::vector<std::string>{}) << later.what;
    }
}

TEST(Attacks, LiveSessionsFollowChangedRightsAndDeletedUsers)
{
    WebFixture f;
    const int anna = f.addUser("Anna", "anna", "pw", kQuery | kRightAdmin);
    const std::string id = f.login("anna", "pw");
    // The administration page opens while the administrator bit is still set, so the refusal after
    // the update comes from the changed row.
    EXPECT_FALSE(isHome(f.get("/admin.html", "sessid=" + id + "&rt=2")));
    f.data().execute("UPDATE \"wwwUsers.db\" SET \"RTypes\" = :r WHERE \"UserID\" = :u",
                     {{"r", kRightDetails | kRightIncoming}, {"u", anna}});
    EXPECT_TRUE(isHome(f.get("/admin.html", "sessid=" + id + "&rt=2"))) << "the administrator right is gone at once";
    EXPECT_TRUE(isHome(f.get("/unit.html", "sessid=" + id + "&rt=0")));

    Database data = f.data();
    // Deleting the user ends its live session: the next request gets the timeout page and the
    // session is no longer found.
    deleteUser(data, anna);
    EXPECT_TRUE(isTimeout(f.get("/home.html", "sessid=" + id)));
    EXPECT_EQ(f.core->sessions().find(id), nullptr);

    const int next = f.addUser("Béla", "bela", "pw", kQuery);
    // The new user gets a higher number than the deleted one.
    EXPECT_GT(next, anna) << "a deleted user's number is never given again";
    const int last = f.addUser("Cecil", "cecil", "pw", kQuery);
    // Deleting the highest-numbered user and adding another gives last + 1, so numbers do not come
    // from the largest existing row.
    deleteUser(data, last);
    EXPECT_EQ(f.addUser("Dóra", "dora", "pw", kQuery), last + 1);
}

TEST(Attacks, APasswordChangeNeedsTheOldPasswordAndALiveSession)
{
    WebFixture f;
    f.addUser("Anna", "anna", "régi", kQuery);
    const std::string id = f.login("anna", "régi");
    struct Attempt {
        const char* what;
        const char* old;
        const char* next;
        const char* again;
        const char* told;
    };
    // Each refused change names its reason in the error text; the empty old password is told the
    // same as a wrong one.
    const Attempt refused[] = {
        {"without the old password", "", "új", "új", "a régi jelszó hibás"},
        {"with a wrong old password", "rossz", "új", "új", "a régi jelszó hibás"},
        {"with two different new ones", "régi", "új", "uj", "a két új jelszó nem egyezik"},
        {"with an empty new one", "régi", "", "", "az új jelszó üres"},
    };
    for (const Attempt& a : refused) {
        const WebResponse r =
            f.post("/home.html", "sessid=" + id,
                   f.form(id, {{"changepass", "1"}, {"passwd0", a.old}, {"passwd1", a.next}, {"passwd2", a.again}}));
        EXPECT_NE(r.body.find("class=\"error\">A jelszó nem változott: " + std::string(a.told)), std::string::npos)
            << a.what << " is told";
        // After each refused attempt the old password still logs in, so nothing was changed.
        EXPECT_NE(f.login("anna", "régi"), "") << a.what;
    }
    // Guessing the old password is braked as logins are.
    for (int i = 0; i < 4; ++i)
        f.post("/home.html", "sessid=" + id,
               f.form(id, {{"changepass", "1"}, {"passwd0", "guess"}, {"passwd1", "új"}, {"passwd2", "új"}}));
    // After the wrong old passwords above, even the right one is met with the brake's retry
    // message.
    const WebResponse braked =
        f.post("/home.html", "sessid=" + id,
               f.form(id, {{"changepass", "1"}, {"passwd0", "régi"}, {"passwd1", "új"}, {"passwd2", "új"}}));
    EXPECT_NE(braked.body.find("Próbálja újra"), std::string::npos) << "the right old password is refused while braked";
    // Clearing the brake for this name and address lets the next login be judged on the password
    // alone.
    f.core->loginBrake().succeeded("anna", "127.0.0.1");
    EXPECT_NE(f.login("anna", "régi"), "") << "and changes nothing";
    // Moves the clock six minutes forward, which the timeout page below shows is past the
    // session's idle limit; setting nullopt afterwards returns to the real clock.
    Clock::setNow(Clock::now().addSeconds(6 * 60));
    const WebResponse late =
        f.post("/home.html", "sessid=" + id,
               f.form(id, {{"changepass", "1"}, {"passwd0", "régi"}, {"passwd1", "új"}, {"passwd2", "új"}}));
    Clock::setNow(std::nullopt);
    EXPECT_TRUE(isTimeout(late)) << "an idle session changes nothing";
    EXPECT_NE(f.login("anna", "régi"), "");

    // A new session takes the place of the idle one, so the successful change is tested on a live
    // session.
    const std::string fresh = f.login("anna", "régi");
    const WebResponse changed =
        f.post("/home.html", "sessid=" + fresh,
               f.form(fresh, {{"changepass", "1"}, {"passwd0", "régi"}, {"passwd1", "új"}, {"passwd2", "új"}}));
    EXPECT_NE(changed.body.find("class=\"notice\">A jelszó megváltozott."), std::string::npos);
    EXPECT_NE(f.login("anna", "új"), "");
    EXPECT_EQ(f.login("anna", "régi"), "");
    Database data = f.data();
    Statement st = data.prepare("SELECT \"LoginPass\" FROM \"wwwUsers.db\"");
    ASSERT_TRUE(st.next());
    // The stored value begins with the pbkdf2-sha256 scheme prefix rather than holding the
    // password.
    EXPECT_TRUE(st.field(0).text().starts_with("$pbkdf2-sha256$")) << "kept as a salted digest";
}

TEST(Attacks, EveryStateChangeNeedsTheSessionsToken)
{
    WebFixture f;
    const int admin = f.addUser("Admin", "admin", "pw", kQuery | kRightAdmin);
    f.addExtension(0, "100", "Egy");
    f.addCall(0, false, {.ext = "100", .date = kDay, .called = "1", .value = 1});
    const std::string id = f.login("admin", "pw");
    // A second live session of the same user, whose real token is one of the forged ones.
    const std::string other = f.login("admin", "pw");
    struct Forgery {
        const char* what;
        std::string path, query, body;
    };
    const std::string s = "sessid=" + id;
    const std::string pass = "changepass=1&passwd0=pw&passwd1=x&passwd2=x";
    // Each forgery is a form that would change state through the session id alone: preferences,
    // password, nodes, a query, the form's site, search, saving and deleting an extension, and
    // logout.
    const Forgery forgeries[] = {
        {"preferences", "/home.html", s, "SavePref=1&MaxRows=10"},
        {"password", "/home.html", s, pass},
        {"nodes", "/home.html", s, "savenod=1&systems=5"},
        {"query", "/query.html", s + "&rt=0", "syear=2024&smonth=3&sday=1&eyear=2024&emonth=3&eday=31&minval=0"},
        {"site of the form", "/unit.html", s + "&rt=0&reload=1", "system=0"},
        {"search", "/search.html", s + "&rt=2", "srchedit=100"},
        {"extension saved", "/admin.html", s + "&rt=2&edit=E&unit=100", "ut=E&name=X"},
        {"extension deleted", "/admin.html", s + "&rt=2&edit=E&unit=100&delete=1", ""},
        {"logout", "/login.html", s, "LogOut=1"},
    };
    for (const Forgery& g : forgeries) {
        // Three tokens per form: none at all, another live session's valid token, and zeros the
        // length of a session id; each must get 403.
        for (const std::string& token : {std::string(), f.token(other), std::string(32, '0')}) {
            const std::string body = g.body + (token.empty() ? "" : "&token=" + token);
            const WebResponse r = f.post(g.path, g.query, body);
            EXPECT_EQ(r.status, 403) << g.what << " with token '" << token << "'";
        }
    }
    // A delete asked by GET, with no form body, must also be refused, and it falls back to the
    // home page.
    const WebResponse getDelete = f.get("/admin.html", s + "&rt=2&edit=E&unit=100&delete=1");
    EXPECT_TRUE(isHome(getDelete)) << "a delete is never taken from an address";
    Database site = f.site(0);
    Statement st = site.prepare("SELECT \"Nev\" FROM \"mellek.dbf\" WHERE \"Mellek\" = '100'");
    ASSERT_TRUE(st.next());
    EXPECT_EQ(st.field(0).text(), "Egy");
    // The session still exists, so the forged logout did not end it, and the next login shows the
    // password was not changed.
    EXPECT_NE(f.core->sessions().find(id), nullptr);
    EXPECT_NE(f.login("admin", "pw"), "");
    // No query was started by the forged query form.
    EXPECT_FALSE(f.core->sessions().find(id)->query.pending);
    Database data = f.data();
    Statement prefs = data.prepare("SELECT \"MaxRows\" FROM \"wwwPref.db\" WHERE \"UserID\" = :u");
    prefs.bind("u", admin);
    ASSERT_TRUE(prefs.next());
    // MaxRows is still 25, so the forged MaxRows=10 did not land.
    EXPECT_EQ(prefs.field(0).integer(), 25);
}

TEST(Attacks, DataAndAddressValuesAreEscapedInEveryPage)
{
    WebFixture f;
    // Holds a tag, both quote kinds and an ampersand, and stands in the user's name, the
    // extension's and department's names, and the called number.
    const std::string evil = "<script>alert(1)</script>\"'&";
    const int admin = f.addUser(evil, "admin", "pw", kQuery | kRightAdmin | kRightExtensions);
    // The extension number and the department code carry markup themselves, so they are tested
    // where they appear as keys and in addresses.
    f.addExtension(0, "<b>1", evil);
    f.addDepartment(0, "<i>", evil);
    f.grant(admin, kUnitExtension, "<b>1");
    f.addCall(0, false, {.ext = "<b>1", .date = kDay, .called = evil, .value = 1, .dept = "<i>"});
    const std::string id = f.login("admin", "pw");
    const std::string s = "sessid=" + id;
    f.query(id, 0, {2024, 3, 1}, {2024, 3, 31});
    // Address values are URL-encoded markup: %3C and %3E are angle brackets and %22 is a double
    // quote, so each parameter reaches the page decoded.
    const std::pair<std::string, std::string> pages[] = {
        {"/home.html", s},
        {"/pref.html", s},
        {"/unit.html", s + "&rt=0"},
        {"/query.html", s + "&rt=0"},
        {"/admin_left.html", s + "&rt=2"},
        {"/admin_list.html", s + "&rt=2&deptkod=%3Ci%3E"},
        {"/admin_list.html", s + "&rt=2&deptkod=%3Cscript%3E"},
        {"/admin.html", s + "&rt=2&edit=E&unit=%3Cb%3E1&deptkod=%22%3E%3Cscript%3E"},
        {"/admin.html", s + "&rt=2&edit=D&deptkod=%3Ci%3E"},
        {"/admin.html", s + "&rt=2&edit=E&new=1&getname=1&unit=%22%3E%3Cscript%3E"},
        {"/busy.html", s + "&resolution=%3Cscript%3E"},
        {"/busy.html", s + "&resolution=1%3Cscript%3E"},
    };
    // Each page must answer 200, so escaping is tested on a shown page and not on a refusal, and
    // no raw tag may survive.
    for (const auto& [path, query] : pages) {
        const WebResponse r = f.get(path, query);
        EXPECT_EQ(r.status, 200) << path << "?" << query;
        EXPECT_EQ(r.body.find("<script>"), std::string::npos) << path << "?" << query;
        EXPECT_EQ(r.body.find("<b>1"), std::string::npos) << path << "?" << query;
        EXPECT_EQ(r.body.find("<i>"), std::string::npos) << path << "?" << query;
    }
}

TEST(Attacks, StaticFilesStayInsideTheDocumentRootAndOutputsWithTheirSession)
{
    WebFixture f;
    f.addUser("A", "a", "pw", kQuery | kRightAdmin);
    const std::string id = f.login("a", "pw");
    const std::string other = f.login("a", "pw");
    // Outputs of the two sessions and a file in tmp that does not belong to any session.
    klv::testing::writeFile(f.docDir + "tmp/sum" + id + ".xls", "own");
    klv::testing::writeFile(f.docDir + "tmp/det" + other + ".xls", "other");
    klv::testing::writeFile(f.docDir + "tmp/notes.txt", "stray");
    // A file outside the document root, reached below through a symlink inside images, and a
    // second symlink maps the data folder into the root.
    klv::testing::writeFile(f.temp.path() + "secret.txt", "secret");
    std::filesystem::create_symlink(f.temp.path() + "secret.txt", f.docDir + "images/link.txt");
    std::filesystem::create_symlink(f.dataPath, f.docDir + "data");

    struct Probe {
        std::string path, query;
        int status;
    };
    const std::string own = "sessid=" + id;
    // Every probe gets 404, not 403, whether it leaves the root by dots, by backslashes or by a
    // symlink, names a folder, or asks a session's file without that session. Only the own file
    // with its own session gives 200, also in upper case.
    const Probe probes[] = {
        {"/../_data/kalvora.sqlite", "", 404},
        {"/hlp/../../_data/kalvora.sqlite", "", 404},
        {"/hlp/../login.html", "", 404},
        {"/images/..\\..\\secret.txt", "", 404},
        {"/images/link.txt", "", 404},
        {"/data/kalvora.sqlite", "", 404},
        {"/images", "", 404},
        {"/tmp/sum" + id + ".xls", "", 404},
        {"/tmp/sum" + id + ".xls", "sessid=" + other, 404},
        {"/tmp/det" + other + ".xls", own, 404},
        {"/tmp/notes.txt", own, 404},
        {"/tmp/", own, 404},
        {"/tmp/sum" + id + ".xls", own, 200},
        {"/TMP/SUM" + id + ".XLS", own, 200},
    };
    for (const Probe& p : probes) {
        const WebResponse r = f.get(p.path, p.query);
        EXPECT_EQ(r.status, p.status) << p.path << "?" << p.query;
        // Every answer, refused or not, carries the no-referrer header.
        EXPECT_EQ(r.header("Referrer-Policy"), "no-referrer") << p.path;
    }
    // The own file is sent as an attachment under its own name.
    EXPECT_EQ(f.get("/tmp/sum" + id + ".xls", own).header("Content-Disposition"),
              "attachment; filename=\"sum" + id + ".xls\"");
    f.post("/login.html", "sessid=" + id, f.form(id, {{"LogOut", "1"}}));
    // Logging out removes the session's output file from tmp.
    EXPECT_FALSE(paths::fileExists(f.docDir + "tmp/sum" + id + ".xls")) << "the outputs go with their session";
}

TEST(Attacks, EveryAnswerKeepsTheSessionOutOfReferrers)
{
    WebFixture f;
    f.addUser("A", "a", "pw", kQuery);
    const std::string id = f.login("a", "pw");
    // Covers the root, a static page, an unknown path, a session page, a failed login, a form to a
    // page that takes no forms, and the picture page.
    const WebResponse answers[] = {
        f.get("/"),
        f.get("/index.html"),
        f.get("/nosuch"),
        f.get("/home.html", "sessid=" + id),
        f.post("/login.html", "", "LoginName=x&LoginPass=y"),
        f.post("/other.html", "", "x=1"),
        f.get("/busy.html", "sessid=" + id + "&resolution=5"),
    };
    for (const WebResponse& r : answers) {
        EXPECT_EQ(r.header("Referrer-Policy"), "no-referrer") << r.status << r.body.substr(0, 80);
        EXPECT_EQ(r.header("X-Content-Type-Options"), "nosniff");
    }
    EXPECT_EQ(f.post("/other.html", "", "x=1").status, 404) << "a form to any other page is refused";
}

TEST(Attacks, SessionIdsAreRandomAndUnique)
{
    std::set<std::string> ids;
    // Two thousand ids, each 32 upper-case hex digits, must all be distinct.
    for (int i = 0; i < 2000; ++i) {
        const std::string id = randomHexId();
        ASSERT_EQ(id.size(), 32u);
        ASSERT_EQ(id.find_first_not_of("0123456789ABCDEF"), std::string::npos);
        ids.insert(id);
    }
    EXPECT_EQ(ids.size(), 2000u);
    // Two logins from one address in the same instant still get unrelated ids.
    WebFixture f;
    f.addUser("A", "a", "pw", kQuery);
    Clock::setNow(DateTime{{2024, 3, 1}, Time::fromHms(10, 0, 0)});
    const std::string a = f.login("a", "pw");
    const std::string b = f.login("a", "pw");
    Clock::setNow(std::nullopt);
    // Counts the positions where the two ids agree. Random hex digits agree at one position in
    // sixteen, about two of 32 on average, so 12 or more would show the ids share a source such as
    // the frozen time.
    int same = 0;
    for (size_t i = 0; i < 32; ++i)
        same += a[i] == b[i];
    EXPECT_LT(same, 12);
}

TEST(Attacks, TheLogTakesEachFormOnceBoundedWithItsSecretsMasked)
{
    WebFixture f;
    // Drops the lines logged while the fixture was set up, so only the two forms below are
    // counted.
    f.log.takeLines();
    const std::string big(200000, 'x');
    // A 200,000-character field tests the bound on a logged line, and LoginPass carries a secret.
    f.post("/login.html", "", "LoginName=anna&LoginPass=titok&big=" + big);
    // The three password fields and the token are the secrets that must not reach the log.
    f.post("/home.html", "sessid=x", "passwd0=egy&passwd1=ketto&passwd2=ketto&token=ABCDEF");
    size_t dataLines = 0;
    for (const std::string& line : f.log.takeLines()) {
        if (!line.starts_with("Data: "))
            continue;
        ++dataLines;
        EXPECT_LT(line.size(), 1200u);
        for (const char* secret : {"titok", "egy", "ketto", "ABCDEF"})
            EXPECT_EQ(line.find(secret), std::string::npos) << line.substr(0, 100);
    }
    // Exactly one Data line per form, so no form is logged twice or split over lines.
    EXPECT_EQ(dataLines, 2u);
}

TEST(Attacks, EndingASessionUnderItsRunningQueryLeavesTheWorkerSafe)
{
    WebFixture f(true, 1);
    f.addUser("A", "a", "pw", kQuery | kRightAdmin);
    {
        // Opens the site's DAT database directly and inserts 20,000 calls in one transaction, so
        // the query takes long enough to still run when the session ends.
        Database dat(f.siteFolder(0) + "DAT/");
        f.addCall(0, false, {.ext = "100", .date = kDay, .called = "1", .value = 1});
        Transaction tx(dat);
        for (int i = 0; i < 20000; ++i)
            dat.execute("INSERT INTO \"TO240300.dbf\" (\"EXT\", \"DDATE\", \"START\", \"DUR\", \"N_VAL\") VALUES "
                        "('100', '2024-03-05', :s, 10, 1)",
                        {{"s", i % 86400}});
        tx.commit();
    }
    // Each round ends the session in a different way: by logout, by clearing every session, and by
    // removing the one session.
    for (int round = 0; round < 3; ++round) {
        const std::string id = f.login("a", "pw");
        const std::string folder = f.core->sessions().find(id)->workFolder();
        f.post("/query.html", "sessid=" + id + "&rt=0", periodForm(f, id, {}));
        if (round == 0)
            f.post("/login.html", "sessid=" + id, f.form(id, {{"LogOut", "1"}}));
        else if (round == 1)
            f.core->sessions().clear();
        else
            f.core->sessions().remove(id);
        EXPECT_EQ(f.core->sessions().find(id), nullptr);
        // Waits up to 30 seconds for the query worker to finish after its session is gone.
        ASSERT_TRUE(f.core->queries().waitIdle(std::chrono::seconds(30))) << "the worker ends";
        EXPECT_FALSE(paths::folderExists(folder)) << "the session's tables go with it";
    }
}

TEST(Attacks, TheServerDoesNotStartWithTheDocumentRootOverTheData)
{
    WebFixture f;
    WebLog log;
    ServerControl server(log);
    WebSettings s = f.serverSettings();
    // Three refused layouts: document root inside the data folder, data folder inside the document
    // root, and both the same folder.
    for (const auto& [doc, data] : {std::pair{f.dataPath + "www/", f.dataPath}, std::pair{f.docDir, f.docDir + "d/"},
                                    std::pair{f.dataPath, f.dataPath}}) {
        std::filesystem::create_directories(doc);
        std::filesystem::create_directories(data);
        s.DocDir = doc;
        s.DataPath = data;
        EXPECT_FALSE(server.start(s)) << doc << " / " << data;
        EXPECT_FALSE(server.listening());
    }
    s.DocDir = f.docDir;
    s.DataPath = f.dataPath;
    // The fixture's own separate folders start and get a port above zero.
    EXPECT_TRUE(server.start(s));
    EXPECT_GT(server.port(), 0);
    server.stop();
}

// A second copy of the server started on the same data folder (its port taken, or another port)
// leaves the work folders of the first copy's sessions alone; a start after the first copy ended,
// however it ended, clears what it left.
TEST(Attacks, ASecondServerLeavesTheFirstsWorkFoldersAlone)
{
    WebFixture f;
    WebLog log;
    ServerControl first(log);
    ASSERT_TRUE(first.start(f.serverSettings()));
    // A work folder named like a session id, with a file in it, stands for a session of the first
    // server.
    const std::string work = f.dataPath + "_wwwtmp/0123456789ABCDEF0123456789ABCDEF/";
    std::filesystem::create_directories(work);
    klv::testing::writeFile(work + "calls.db", "first copy's query");
    // The second copy tries the first copy's port, which is taken, and port 0, and neither start
    // may touch the folder.
    for (const std::string& port : {std::to_string(first.port()), std::string("0")}) {
        ServerControl second(log);
        WebSettings s = f.serverSettings();
        s.Port = port;
        second.start(s);
        EXPECT_TRUE(std::filesystem::exists(work + "calls.db")) << "second copy on port " << port;
    }
    first.stop();
    ServerControl next(log);
    // A start after the first copy stopped must clear the folder it left.
    ASSERT_TRUE(next.start(f.serverSettings()));
    EXPECT_FALSE(std::filesystem::exists(work)) << "what an ended copy left is cleared";
}

// The people of an office come through one address. One of them mistyping a password twenty
// times and a broken client posting malformed logins hold back only that one name: each
// colleague logs in at once, first try, while the clock stands still. Guessing many names from
// that address is still braked.
TEST(Attacks, AnOfficeBehindOneAddressLogsInBesideMistakesAndABrokenClient)
{
    WebFixture f;
    // The clock stays at 8:00 throughout, so no brake ends by waiting.
    klv::testing::FixedClock clock(DateTime{{2024, 3, 1}, Time::fromHms(8, 0, 0)});
    f.addUser("Anna", "anna", "pw", kQuery);
    const int colleagues = 12;
    for (int i = 0; i < colleagues; ++i)
        f.addUser("Kolléga " + std::to_string(i), "kollega" + std::to_string(i), "pw" + std::to_string(i), kQuery);
    const auto post = [&](const std::string& body) {
        WebRequest r;
        r.method = "POST";
        r.path = "/login.html";
        r.body = body;
        // Every request comes from the same address, the office's.
        r.peer = "127.0.0.40";
        return f.core->handle(r);
    };
    const auto login = [&](const std::string& name, const std::string& password) {
        return post(urlForm({{"LoginName", name}, {"LoginPass", password}}));
    };
    const auto braked = [](const WebResponse& r) { return r.body.find("Próbálja újra") != std::string::npos; };

    // Twenty wrong passwords for the one name anna.
    for (int i = 0; i < 20; ++i)
        login("anna", "elírt" + std::to_string(i));
    const std::string malformed[] = {"",
                                     "LoginName=",
                                     "LoginPass=pw",
                                     "LoginName&LoginPass",
                                     "%%%=%%%&LoginName=%ZZ",
                                     std::string("\x01\x02\xff garbage"),
                                     std::string(5000, '&'),
                                     "LoginName=+++&LoginPass="};
    // Each malformed body is posted five times, and none may log in.
    for (int round = 0; round < 5; ++round)
        for (const std::string& body : malformed)
            EXPECT_FALSE(isHome(post(body))) << body.substr(0, 20);
    for (int i = 0; i < colleagues; ++i)
        EXPECT_TRUE(isHome(login("kollega" + std::to_string(i), "pw" + std::to_string(i)))) << "colleague " << i;
    // Anna's right password is still met with the brake, while each colleague above logged in at
    // the first try.
    EXPECT_TRUE(braked(login("anna", "pw"))) << "the name that failed twenty times waits there";

    // Eleven distinct unknown names from the same address.
    for (int i = 0; i <= 10; ++i)
        login("talalgatott" + std::to_string(i), "x");
    EXPECT_TRUE(braked(login("kollega0", "pw0"))) << "an address guessing many names is shut out";
}

// An office of fifty behind one address for ten minutes, five of whom now and then mistype their
// own names (a name nobody has) or their passwords before they log in right: nobody who types
// name and password right is ever shut out. Names that are nobody's, tried from an address where
// nobody logs in, still shut it out.
TEST(Attacks, AnOfficeWhoseColleaguesMistypeTheirOwnNamesIsNeverShutOut)
{
    WebFixture f;
    klv::testing::FixedClock clock(DateTime{{2024, 3, 1}, Time::fromHms(8, 0, 0)});
    const int people = 50;
    for (int i = 0; i < people; ++i)
        f.addUser("Kolléga " + std::to_string(i), "kollega" + std::to_string(i), "pw" + std::to_string(i), kQuery);
    const auto login = [&](const std::string& name, const std::string& password, const char* peer) {
        WebRequest r;
        r.method = "POST";
        r.path = "/login.html";
        r.body = urlForm({{"LoginName", name}, {"LoginPass", password}});
        r.peer = peer;
        return f.core->handle(r);
    };
    const char* office = "127.0.0.40";
    int refused = 0, mistakes = 0;
    for (int minute = 0; minute < 10; ++minute) {
        for (int m = 0; m < 5; ++m) {
            const std::string name = "kollega" + std::to_string(m);
            // Over the ten minutes each of the first five people makes two name mistakes in five
            // of them and one password mistake in the other five, so 5 × (5 × 2 + 5) = 75 refused
            // logins are expected.
            if ((minute + m) % 2 == 0) {
                // A letter left out, then a letter too many.
                mistakes += !isHome(login("kolega" + std::to_string(m), "pw" + std::to_string(m), office));
                mistakes += !isHome(login(name + "x", "pw" + std::to_string(m), office));
            } else {
                mistakes += !isHome(login(name, "elírt", office));
            }
            refused += !isHome(login(name, "pw" + std::to_string(m), office));
            // Ten logins a minute, each 6 seconds apart, make each loop pass one minute of the
            // clock.
            clock.advanceSeconds(6);
        }
        for (int k = 0; k < 5; ++k) {
            // Cycles through people 5 to 49; for example minute 9, k = 4 gives 49 % 45 = 4, so
            // person 9. Fifty logins cover all forty-five, the first five twice.
            const int i = 5 + (minute * 5 + k) % (people - 5);
            refused += !isHome(login("kollega" + std::to_string(i), "pw" + std::to_string(i), office));
            clock.advanceSeconds(6);
        }
    }
    EXPECT_EQ(mistakes, 75);
    EXPECT_EQ(refused, 0) << "logins with the right name and password refused";

    // Eleven names that no user has, tried from a second address where nobody logs in, then a real
    // user's right login from that address is braked.
    for (int i = 0; i <= 10; ++i)
        login("senki" + std::to_string(i), "x", "127.0.0.41");
    EXPECT_NE(login("kollega7", "pw7", "127.0.0.41").body.find("Próbálja újra"), std::string::npos)
        << "an address trying names nobody has, where nobody logs in";
}

// Failed logins with names of 16 kB, each a new one, ten from each of 200 addresses, through the
// server on loopback: a name longer than any user's is refused before the login brake counts it
// or the log keeps it, so the server's memory stays within a few MB of where it was (the brake
// used to keep every such name twice). The name's owner still logs in.
TEST(Attacks, LongLoginNamesHoldNoMemory)
{
    WebFixture f;
    f.addUser("Anna", "anna", "pw", kQuery);
    WebLog log;
    ServerControl server(log);
    ASSERT_TRUE(server.start(f.serverSettings()));

    // Writes a raw HTTP request on the loopback connection and returns the whole answer.
    const auto post = [&](Connection& c, const std::string& body) {
        c.send("POST /login.html HTTP/1.1\r\nHost: x\r\nContent-Type: application/x-www-form-urlencoded\r\n"
               "Content-Length: "
               + std::to_string(body.size()) + "\r\n\r\n" + body);
        return c.readAnswer();
    };
    const std::string filler(16 * 1024, 'n');
    int failures = 0;
    // Ten from an address: the address's own brake would refuse more before they count.
    const auto attack = [&](int firstAddress, int addresses) {
        for (int a = firstAddress; a < firstAddress + addresses; ++a) {
            const std::string from = "127.0." + std::to_string(1 + a / 200) + "." + std::to_string(1 + a % 200);
            Connection c(server.port(), from.c_str());
            ASSERT_TRUE(c.connected()) << from;
            for (int i = 0; i < 10; ++i) {
                // The name starts with the failure count, so each 16 kB name differs from every
                // other.
                const std::string answer = post(c, "LoginName=" + std::to_string(failures) + filler + "&LoginPass=x");
                ASSERT_NE(answer.find("Hibás felhasználónév vagy jelszó."), std::string::npos)
                    << from << ": " << answer.substr(0, 200);
                ++failures;
            }
            // After each address's ten tries, no logged line may exceed 1200 characters.
            for (const std::string& line : log.takeLines())
                ASSERT_LT(line.size(), 1200u) << "the log keeps no long name";
        }
    };
    attack(0, 20);  // the server's threads and buffers have all been used once
    // VmRSS is the resident memory of the test process, which runs the server, measured after the
    // warm-up.
    const long before = klv::testing::statusKb("VmRSS");
    attack(20, 200);
    const long grown = klv::testing::statusKb("VmRSS") - before;
    // 220 addresses with ten tries each make 2200 failures, of which the 2000 after the warm-up
    // count for the growth.
    EXPECT_EQ(failures, 2200);
    EXPECT_LT(grown, 4 * 1024) << "kB more after 2000 failed logins with long names";
    std::cout << "resident memory after 2000 failed logins with 16 kB names: " << grown << " kB more\n";

    // A new address that has made no attempts, so the owner's login is judged on its own.
    Connection owner(server.port(), "127.0.9.1");
    EXPECT_NE(post(owner, "LoginName=anna&LoginPass=pw").find("id=\"menu\""), std::string::npos);
    server.stop();
}

}  // namespace
