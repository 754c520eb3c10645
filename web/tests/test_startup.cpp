// The server's start-up over a data folder that a re-pricing whose program died left behind: the
// month it had moved out is put back before any query reads it, and its log and the event log say
// so; the months of a re-pricing that lives stay its own.
#include "dbstru/klvdbstru.h"
#include "platform/fs/sitelock.h"
#include "web/server/servercontrol.h"
#include "web/tests/webfixture.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace klv;
using namespace klv::web;
using namespace klv::web::testing;

namespace {

TEST(StartUp, PutsBackTheMonthsOfADeadRepricing)
{
    WebFixture f(false);
    CHKDB_LOGDB(f.dataPath.c_str());
    for (int site : {0, 1}) {
        f.addCall(site, false, {"100", {2024, 3, 5}, 100, 60, "0612345", 5});
        // Moved out for a re-pricing: the month's backup keeps the call, the month lost it.
        Database dat(f.siteFolder(site) + "DAT/");
        dat.copyTable("TO240300.dbf", "TO240300.bak");
        dat.exec(R"(DELETE FROM "TO240300.dbf")");
    }
    const auto calls = [&](int site) {
        Database dat(f.siteFolder(site) + "DAT/");
        Statement q = dat.prepare(R"(SELECT COUNT(*) FROM "TO240300.dbf")");
        q.next();
        return q.field(0).integer();
    };
    // Site B's re-pricing lives: its program holds the lock.
    const auto live = SiteLock::acquire(f.siteFolder(1), SiteLockKind::Repricing);
    ASSERT_TRUE(live);

    WebLog log;
    ServerControl server(log);
    WebSettings s;
    s.ServIP = "127.0.0.1";
    s.Port = "0";
    s.DocDir = f.docDir;
    s.TemplateDir = f.templateDir;
    s.DataPath = f.dataPath;
    ASSERT_TRUE(server.startUp(s));
    server.stop();

    EXPECT_EQ(calls(0), 1);
    EXPECT_FALSE(Database(f.siteFolder(0) + "DAT/").tableExists("TO240300.bak"));
    EXPECT_EQ(calls(1), 0) << "a live re-pricing's month is its own";
    EXPECT_TRUE(Database(f.siteFolder(1) + "DAT/").tableExists("TO240300.bak"));
    const std::string restored =
        "[A] Egy félbeszakadt újraszámlázás visszavonva, a havi hívástáblák olyanok, mint előtte: TO240300.dbf";
    const std::vector<std::string> lines = log.takeLines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), restored), 1) << ::testing::PrintToString(lines);
    Database shared(f.dataPath);
    Statement events = shared.prepare(R"(SELECT USR, EVT FROM "log.db")");
    ASSERT_TRUE(events.next()) << "the restore is in the event log";
    EXPECT_EQ(events.field(0).text(), "klvnet");
    EXPECT_EQ(events.field(1).text(), restored);
    EXPECT_FALSE(events.next());
}

// Rules an outside tool dropped come back when the server starts, for every site, not only when
// the desktop program opens one; so does a login on the site.
TEST(StartUp, MakesMissingRulesAgain)
{
    WebFixture f(false);
    CHKDB_LOGDB(f.dataPath.c_str());
    const auto triggers = [&](int site) {
        Database db(f.siteFolder(site));
        Statement q =
            db.prepare(R"(SELECT COUNT(*) FROM sqlite_schema WHERE type = 'trigger' AND tbl_name = 'mellek.dbf')");
        q.next();
        return q.field(0).integer();
    };
    const auto drop = [&](int site) {
        Database db(f.siteFolder(site));
        for (const char* event : {"insert", "update"})
            db.exec(std::string("DROP TRIGGER \"rules of mellek.dbf on ") + event + "\"");
    };
    drop(0);
    drop(1);
    WebLog log;
    ServerControl server(log);
    WebSettings s;
    s.ServIP = "127.0.0.1";
    s.Port = "0";
    s.DocDir = f.docDir;
    s.TemplateDir = f.templateDir;
    s.DataPath = f.dataPath;
    ASSERT_TRUE(server.startUp(s));
    server.stop();
    EXPECT_EQ(triggers(0), 2);
    EXPECT_EQ(triggers(1), 2);

    drop(0);
    f.addUser("Admin", "admin", "pw", 0x80);
    f.login("admin", "pw");
    EXPECT_EQ(triggers(0), 2) << "the site the session opens";
}

}  // namespace
