// The query pipeline: which calls a query copies, its summary, its ordered detail result, the
// paging of the result page, and several sessions querying at once through the workers.

#include "testsupport/smalldisk.h"
#include "testsupport/tablerows.h"
#include "web/core/buildwatch.h"
#include "web/core/processorturns.h"
#include "web/core/queryrunner.h"
#include "web/core/querysize.h"
#include "web/core/querysql.h"
#include "web/core/rights.h"
#include "web/core/sessions.h"
#include "web/core/workroom.h"
#include "web/tests/webfixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <optional>
#include <regex>
#include <thread>
#include <utility>

using namespace klv;
using namespace klv::web;
using namespace klv::web::testing;

namespace {

constexpr int kQuery = kRightDetails | kRightOutgoing | kRightIncoming;

// The result rows of a page: the row number and the text of each cell.
std::vector<std::vector<std::string>> resultRows(const std::string& page)
{
    std::vector<std::vector<std::string>> rows;
    static const std::regex row("<tr class=\"st(Even|Odd)\">(.*?)</tr>");
    static const std::regex cell("<td class=\"[lr]\">(.*?)</td>");
    const size_t table = page.find("id=\"result\"");
    if (table == std::string::npos)
        return rows;
    const std::string rest = page.substr(table);
    for (auto it = std::sregex_iterator(rest.begin(), rest.end(), row); it != std::sregex_iterator(); ++it) {
        std::vector<std::string> cells;
        const std::string body = (*it)[2];
        for (auto c = std::sregex_iterator(body.begin(), body.end(), cell); c != std::sregex_iterator(); ++c)
            cells.push_back((*c)[1]);
        rows.push_back(cells);
    }
    return rows;
}

// Pieces of work that each wait for a turn at the processors on a thread of their own, queued one
// after the other, and the order in which they got it.
class TurnOrder {
public:
    explicit TurnOrder(ProcessorTurns& turns) : turns_(turns) {}
    ~TurnOrder() { join(); }
    // The work takes its turn, is counted, and gives the turn back (or keeps it); it is queued
    // behind those before.
    void add(const std::string& name, ProcessorTurns::Turn& work, bool keep = false)
    {
        threads_.emplace_back([this, name, &work, keep] {
            work.pass({});
            {
                std::lock_guard lock(mutex_);
                order_.push_back(name);
            }
            if (!keep)
                work.release();
        });
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (turns_.waiting() < static_cast<int>(threads_.size()) && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::vector<std::string> join()
    {
        for (std::thread& t : threads_)
            t.join();
        threads_.clear();
        return std::exchange(order_, {});
    }

private:
    ProcessorTurns& turns_;
    std::mutex mutex_;
    std::vector<std::string> order_;
    std::vector<std::thread> threads_;
};

class Query : public ::testing::Test {
protected:
    Query()
    {
        admin = f.addUser("Admin", "admin", "pw", kQuery | kRightAdmin);
        user = f.addUser("Kiss Anna", "anna", "pw", kQuery | kRightExtensions | kRightDepartments);
        f.addExtension(0, "100", "Első");
        f.addExtension(0, "200", "Második");
        f.addDepartment(0, "D1", "Pénzügy");
    }

    std::string page(const std::string& id, const std::string& extra = "")
    {
        return f.get("/query.html", "sessid=" + id + "&rt=0" + extra).body;
    }

    // A query posted from the address peer for the session: March's calls of extension 100, or the
    // form given.
    WebResponse postFrom(const std::string& peer, const std::string& id,
                         Fields fields = {{"syear", "2024"},
                                          {"smonth", "3"},
                                          {"sday", "1"},
                                          {"eyear", "2024"},
                                          {"emonth", "3"},
                                          {"eday", "31"},
                                          {"minval", "0"},
                                          {"ext", "100"}})
    {
        WebRequest r;
        r.method = "POST";
        r.path = "/query.html";
        r.query = "sessid=" + id + "&rt=0";
        r.peer = peer;
        r.body = f.form(id, fields);
        return f.core->handle(r);
    }

    // The work waiting for the processors once n wait (or 10 seconds passed) and `settle` more.
    int waitingReaches(int n, std::chrono::milliseconds settle = std::chrono::milliseconds(50))
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (f.core->processorTurns().waiting() < n && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::this_thread::sleep_for(settle);
        return f.core->processorTurns().waiting();
    }

    WebFixture f;
    int admin = 0;
    int user = 0;
};

TEST_F(Query, ReadsEveryMonthTableOfThePeriodAndSkipsMissingMonths)
{
    f.addCall(0, false, {.ext = "100", .date = {2024, 1, 30}, .start = 100, .dur = 10, .called = "1", .value = 1});
    f.addCall(0, false, {.ext = "100", .date = {2024, 1, 29}, .start = 100, .dur = 10, .called = "2", .value = 1});
    f.addCall(0, false, {.ext = "100", .date = {2024, 3, 2}, .start = 100, .dur = 10, .called = "3", .value = 1});
    f.addCall(0, false, {.ext = "100", .date = {2024, 3, 3}, .start = 100, .dur = 10, .called = "4", .value = 1});
    const std::string id = f.login("admin", "pw");
    const WebResponse wait = f.query(id, 0, {2024, 1, 30}, {2024, 3, 2});
    EXPECT_NE(wait.body.find("id=\"status\""), std::string::npos) << "the wait page answers the query";
    const auto rows = resultRows(page(id));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][5], "1");
    EXPECT_EQ(rows[1][5], "3");

    const WebResponse none = f.query(id, 0, {2023, 5, 1}, {2023, 5, 31});
    EXPECT_NE(none.body.find("id=\"qryerror\""), std::string::npos) << "a period without tables does not start";
    const WebResponse backwards = f.query(id, 0, {2024, 3, 2}, {2024, 1, 30});
    EXPECT_NE(backwards.body.find("id=\"qryerror\""), std::string::npos);
    const WebResponse tooLong = f.query(id, 0, {1, 1, 1}, {9999, 12, 31});
    EXPECT_NE(tooLong.body.find("id=\"qryerror\""), std::string::npos) << "a period is bounded";
}

TEST_F(Query, UnitsDepartmentsAndTheCalledPrefixSelectTheCalls)
{
    const Date d{2024, 3, 5};
    f.addCall(0, false, {.ext = "100", .date = d, .called = "0612345", .value = 5, .dept = "D1"});
    f.addCall(0, false, {.ext = "200", .date = d, .called = "0620999", .value = 5});
    f.addCall(0, false, {.ext = "300", .date = d, .called = "06'%_x", .value = 5, .dept = "D2"});
    const std::string id = f.login("admin", "pw");

    f.query(id, 0, d, d);
    EXPECT_EQ(resultRows(page(id)).size(), 3u) << "an administrator without units gets every call";
    f.query(id, 0, d, d, {{"dep", "D1"}, {"dep", ""}});
    EXPECT_EQ(resultRows(page(id)).size(), 2u) << "the empty department adds the calls without one";
    f.query(id, 0, d, d, {{"calln", "0612"}});
    EXPECT_EQ(resultRows(page(id)).size(), 1u);
    f.query(id, 0, d, d, {{"calln", "06'%"}});
    const auto quoted = resultRows(page(id));
    ASSERT_EQ(quoted.size(), 1u) << "quote and wildcard characters of the prefix are plain characters";
    EXPECT_EQ(quoted[0][5], "06&#39;%_x");
    f.query(id, 0, d, d, {{"calln", "%"}});
    EXPECT_EQ(resultRows(page(id)).size(), 0u);
}

TEST_F(Query, MinimumValueAndOrder)
{
    const Date d{2024, 3, 5};
    f.addCall(0, false, {.ext = "200", .date = d, .start = 10, .called = "1", .value = 1.2});
    f.addCall(0, false, {.ext = "100", .date = d, .start = 20, .called = "2", .value = 2.5});
    f.addCall(0, false, {.ext = "100", .date = d, .start = 5, .called = "3", .value = 1.6});
    const std::string id = f.login("admin", "pw");
    f.query(id, 0, d, d, {{"minval", "1,5"}, {"ordr", "1"}});
    const auto rows = resultRows(page(id));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][5], "3") << "by extension, then date and time";
    EXPECT_EQ(rows[1][5], "2");
    const WebResponse bad = f.post("/query.html", "sessid=" + id + "&rt=0",
                                   f.form(id,
                                          {{"syear", "2024"},
                                           {"smonth", "3"},
                                           {"sday", "5"},
                                           {"eyear", "2024"},
                                           {"emonth", "3"},
                                           {"eday", "5"},
                                           {"minval", "1,5,0"}}));
    EXPECT_NE(bad.body.find("id=\"menu\""), std::string::npos) << "a value that is no number sends home";
}

TEST_F(Query, SummaryAndDetailShowTimesAndMoney)
{
    const Date d{2024, 3, 5};
    f.addCall(0, false,
              {.ext = "100", .date = d, .start = 3600, .dur = 100000, .called = "1", .value = 1167, .dk = "H1"});
    f.addCall(0, false, {.ext = "100", .date = d, .start = 60, .dur = 30, .called = "2", .value = 2.5, .dk = "M1"});
    f.addCall(0, false, {.ext = "100", .date = d, .start = 60, .dur = 30, .called = "3", .value = 0, .dk = "N1"});
    const std::string id = f.login("admin", "pw");
    f.query(id, 0, d, d, {{"minval", "0"}});
    const std::string p = page(id);
    EXPECT_NE(p.find(" &nbsp;27:46:40"), std::string::npos) << "hours of a sum run on";
    EXPECT_NE(p.find(">03:46:40<"), std::string::npos) << "a call's own duration is a time of day";
    EXPECT_NE(p.find(">1 169,50 Ft<"), std::string::npos) << "the total of the priced calls, grouped";
    EXPECT_NE(p.find(">1 167,00 Ft<"), std::string::npos) << "a call's value";
    EXPECT_NE(p.find("Mobil hívások:"), std::string::npos);
    EXPECT_EQ(resultRows(p).size(), 3u);
}

TEST_F(Query, PagesCarryOnTheRowNumbers)
{
    for (int i = 0; i < 50; ++i)
        f.addCall(0, false, {.ext = "100", .date = {2024, 3, 5}, .start = i, .called = std::to_string(i), .value = 1});
    const std::string id = f.login("admin", "pw");
    f.query(id, 0, {2024, 3, 1}, {2024, 3, 31});
    struct Case {
        const char* page;
        const char* shown;
        size_t rows;
        const char* firstRow;
    };
    for (const Case c :
         {Case{"0", "1", 25, "1"}, Case{"2", "2", 25, "26"}, Case{"3", "3", 0, ""}, Case{"99", "3", 0, ""}}) {
        const std::string p = page(id, std::string("&Page=") + c.page);
        EXPECT_NE(p.find(std::string("<span id=\"page\">") + c.shown + "</span>"), std::string::npos) << c.page;
        EXPECT_NE(p.find("<span id=\"maxpage\">3</span>"), std::string::npos);
        const auto rows = resultRows(p);
        EXPECT_EQ(rows.size(), c.rows) << c.page;
        if (!rows.empty()) {
            EXPECT_EQ(rows[0][0], c.firstRow);
        }
    }
    EXPECT_NE(page(id, "&Page=1").find("arrownull.png"), std::string::npos) << "no way back from the first page";
    EXPECT_NE(f.get("/query.html", "sessid=" + id + "&rt=x").body.find("rt=0"), std::string::npos);
}

TEST_F(Query, IncomingCallsShowRingTimesWithoutValueFilterAndKeepCallsWithoutNumber)
{
    const Date d{2024, 3, 5};
    f.addCall(0, true, {.ext = "100", .date = d, .called = "0612345", .value = 0, .ring = 7});
    f.addCall(0, true, {.ext = "100", .date = d, .called = "", .value = 0, .ring = 3});
    const std::string id = f.login("admin", "pw");
    f.query(id, 1, d, d, {{"minval", "5"}});
    const std::string p = f.get("/query.html", "sessid=" + id + "&rt=1").body;
    EXPECT_NE(p.find("Csengetés"), std::string::npos);
    const auto rows = resultRows(p);
    ASSERT_EQ(rows.size(), 2u) << "a call whose caller is unknown is still a call";
    EXPECT_EQ(rows[0][13], "7");
}

TEST_F(Query, ASecondQueryWhilePendingShowsTheFirst)
{
    f.addCall(0, false, {.ext = "100", .date = {2024, 3, 5}, .called = "1", .value = 1});
    const std::string id = f.login("admin", "pw");
    auto s = f.core->sessions().find(id);
    s->query.pending = true;
    const WebResponse again = f.post("/query.html", "sessid=" + id + "&rt=0", f.form(id, {{"minval", "0"}}));
    EXPECT_NE(again.body.find("id=\"menu\""), std::string::npos) << "without a result the first query sends home";
    s->query.pending = false;
}

TEST_F(Query, ANameIsTakenFromTheVersionValidOnTheCallsDay)
{
    f.site(0).execute("DELETE FROM \"mellek.dbf\" WHERE \"Mellek\" = '100'");
    f.addExtension(0, "100", "Régi", "", -1, {2024, 3, 10});
    f.addExtension(0, "100", "Új", "", -1, {3000, 1, 1});
    f.addCall(0, false, {.ext = "100", .date = {2024, 3, 5}, .called = "1", .value = 1});
    f.addCall(0, false, {.ext = "100", .date = {2024, 3, 20}, .called = "2", .value = 1});
    const std::string id = f.login("admin", "pw");
    f.query(id, 0, {2024, 3, 1}, {2024, 3, 31});
    const auto rows = resultRows(page(id));
    ASSERT_EQ(rows.size(), 2u) << "one row per call, whatever the versions";
    EXPECT_EQ(rows[0][1], "[100] Régi");
    EXPECT_EQ(rows[1][1], "[100] Új");
}

TEST_F(Query, SessionsQueryAtOnceAndEachGetsItsOwnCalls)
{
    const Date d{2024, 3, 5};
    std::vector<std::string> ids;
    for (int i = 0; i < 6; ++i) {
        const std::string ext = std::to_string(500 + i);
        f.addExtension(0, ext, "M" + ext);
        for (int n = 0; n <= i; ++n)
            f.addCall(0, false, {.ext = ext, .date = d, .start = n, .called = "1", .value = 1});
        const int u = f.addUser("U" + ext, "u" + ext, "pw", kQuery);
        f.grant(u, kUnitExtension, ext);
        ids.push_back(f.login("u" + ext, "pw"));
    }
    std::vector<std::thread> posts;
    for (int i = 0; i < 6; ++i)
        posts.emplace_back([&, i] {
            f.post("/query.html", "sessid=" + ids[i] + "&rt=0",
                   f.form(ids[i],
                          {{"syear", "2024"},
                           {"smonth", "3"},
                           {"sday", "1"},
                           {"eyear", "2024"},
                           {"emonth", "3"},
                           {"eday", "31"},
                           {"minval", "0"},
                           {"ext", std::to_string(500 + i)}}));
        });
    for (std::thread& t : posts)
        t.join();
    for (int i = 0; i < 6; ++i) {
        ASSERT_TRUE(f.waitQuery(ids[i]));
        const auto rows = resultRows(page(ids[i]));
        EXPECT_EQ(rows.size(), static_cast<size_t>(i + 1));
        for (const auto& r : rows)
            EXPECT_EQ(r[1], "[" + std::to_string(500 + i) + "] M" + std::to_string(500 + i));
    }
    // A query's worker counts it done just after its session is told.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (f.core->queries().running() > 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(f.core->queries().running(), 0);
}

// A watch that records what a page's build tells the server, and refuses the page's room when
// told to.
class RecordingWatch : public BuildWatch {
public:
    void step(size_t bytesHeld) override
    {
        ++steps;
        mostHeld = std::max(mostHeld, bytesHeld);
    }
    void expect(size_t pageBytes) override
    {
        expected = pageBytes;
        if (refuse)
            throw BuildStopped(*refuse);
    }
    std::optional<BuildStopped::Why> refuse;
    int steps = 0;
    size_t mostHeld = 0;
    size_t expected = 0;
};

// The result page's size is known before it is built: it never takes more than the room it took
// ahead, whatever its texts (marks to escape, runs of blanks, long names and large values) and
// however many rows a page shows; and the bound is near the page, not a guess far above it. A
// page whose room is not there yet waits for it before any of its rows is made, unanswered and
// unlogged (it is built, and logged, when it is tried again); one that no room could hold is
// answered "503".
TEST_F(Query, AResultPageTakesItsRoomBeforeItIsBuilt)
{
    // A name an older site holds past the rule of names: what a page escapes, a tab and a line break.
    klv::testing::execAsOlderSite(f.siteFolder(0), "mellek.dbf",
                                  R"(INSERT INTO "mellek.dbf" ("Mellek", "Nev", "Csoport", "Nod", "Valid", "ImpDij",
                                     "Elof") VALUES ('300', 'Kovács & "Társa" <Kft.>   ''' || char(9) || '''' ||
                                     char(10) || 'x', NULL, 0, '3000-01-01', 1, 0))");
    const Date d{2024, 3, 5};
    for (int i = 0; i < 300; ++i)
        f.addCall(0, false,
                  {.ext = i % 3 == 0 ? "300" : "100",
                   .date = d,
                   .start = i * 37,
                   .dur = i * 1000,
                   .called = i % 5 == 0 ? "06  1 & <2> \"3\"" : std::to_string(1000000 + i),
                   .value = i % 7 == 0 ? 123456789.125 : i * 0.5,
                   .dept = "D1"});
    const std::string id = f.login("admin", "pw");
    f.query(id, 0, {2024, 3, 1}, {2024, 3, 31});
    auto s = f.core->sessions().find(id);
    for (const int perPage : {1, 25, 100, 1000}) {
        s->rowsPerPage = perPage;
        for (const char* pageNo : {"1", "2", "99"}) {
            RecordingWatch watch;
            WebRequest r;
            r.path = "/query.html";
            r.query = "sessid=" + id + "&rt=0&Page=" + pageNo;
            r.peer = "127.0.0.1";
            r.watch = &watch;
            const WebResponse page = f.core->handle(r);
            ASSERT_EQ(page.status, 200) << perPage << " " << pageNo;
            EXPECT_LE(page.body.size(), watch.expected) << perPage << " rows a page, page " << pageNo;
            EXPECT_LE(watch.expected, page.body.size() + page.body.size() / 20 + 8192)
                << perPage << " rows a page, page " << pageNo;
            EXPECT_LE(watch.mostHeld, watch.expected);
        }
    }
    s->rowsPerPage = 1000;
    for (const BuildStopped::Why why : {BuildStopped::Why::WaitForRoom, BuildStopped::Why::NoRoom}) {
        f.log.takeLines();
        RecordingWatch refusing;
        refusing.refuse = why;
        WebRequest r;
        r.path = "/query.html";
        r.query = "sessid=" + id + "&rt=0";
        r.peer = "127.0.0.1";
        r.watch = &refusing;
        const WebResponse refused = f.core->handle(r);
        const bool waits = why == BuildStopped::Why::WaitForRoom;
        EXPECT_EQ(refused.waitForRoom, waits);
        if (!waits) {
            EXPECT_EQ(refused.status, 503);
        }
        EXPECT_EQ(refusing.steps, 0) << "no row of it was made";
        EXPECT_TRUE(s->query.pending || s->query.resultOpen) << "the result stays for the next try";
        const std::vector<std::string> lines = f.log.takeLines();
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [](const std::string& l) { return l.find("127.0.0.1 : 300") != std::string::npos; }),
                  0);
    }
}

// The sessions' work folders: a user may take the room while there is some; its last eighth is
// kept for users who hold less than their share, and no one goes beyond the bound or beyond what
// the disk has. A session's room goes back with it.
TEST(WorkRoom, TheUserOverItsShareIsRefusedFirst)
{
    uint64_t diskHas = 10000;
    WorkRoom room(800, [&](uint64_t held) { return diskHas + held; });
    EXPECT_TRUE(room.use("a1", 1, 400));
    EXPECT_TRUE(room.use("a2", 1, 300)) << "alone, up to the last eighth";
    EXPECT_FALSE(room.use("a2", 1, 301)) << "beyond it, not while over a share";
    EXPECT_TRUE(room.use("b1", 2, 100)) << "another user takes the last eighth";
    EXPECT_FALSE(room.use("b1", 2, 101)) << "never beyond the bound";
    EXPECT_TRUE(room.use("a1", 1, 10)) << "taking less always fits";
    EXPECT_EQ(room.heldBy(1), 310u);
    diskHas = 0;
    EXPECT_FALSE(room.use("c1", 3, 1)) << "the disk has no more";
    room.release("a2");
    EXPECT_EQ(room.held(), 110u);
    EXPECT_EQ(room.heldBy(1), 10u);
}

// A query whose work folder grows beyond the room ends as failed: the page says so, the log says
// why, and its work folder and room are given back.
TEST_F(Query, AQueryWithoutRoomForItsWorkEndsAsFailed)
{
    f.core.reset();
    f.config.maxWorkBytes = 16 * 1024;
    f.core = std::make_unique<WebCore>(f.config, f.log);
    for (int i = 0; i < 2000; ++i)
        f.addCall(0, false, {.ext = "100", .date = {2024, 3, 5}, .start = i, .called = std::to_string(i), .value = 1});
    const std::string id = f.login("admin", "pw");
    f.log.takeLines();
    f.query(id, 0, {2024, 3, 1}, {2024, 3, 31});
    EXPECT_NE(page(id).find("qryerror"), std::string::npos);
    const auto lines = f.log.takeLines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
        return l.find("Nincs hely a lekérdezés") != std::string::npos;
    }));
    EXPECT_EQ(f.core->workRoom()->held(), 0u);
    EXPECT_FALSE(std::filesystem::exists(f.core->sessions().find(id)->workFolder()));
}

// A disk filled by others while a query copies (its room last looked at before) fails the query
// on the disk's own "full": its work folder goes at once, not when its session ends, so the disk
// the call tables live on is free again.
TEST_F(Query, AQueryOnAFullDiskGivesItsWorkFolderBack)
{
    const std::string work = f.dataPath + "_wwwtmp";
    std::filesystem::create_directories(work);
    // Mounted while no worker runs, so that the workers made after it see it too.
    f.core.reset();
    klv::testing::SmallDisk disk(work, "16k");
    if (!disk.unavailable().empty())
        GTEST_SKIP() << disk.unavailable();
    f.core = std::make_unique<WebCore>(f.config, f.log);
    const uint64_t empty = disk.freeBytes();
    for (int i = 0; i < 200; ++i)
        f.addCall(0, false, {.ext = "100", .date = {2024, 3, 5}, .start = i, .called = std::to_string(i), .value = 1});
    const std::string id = f.login("admin", "pw");
    f.query(id, 0, {2024, 3, 1}, {2024, 3, 31});
    EXPECT_NE(page(id).find("qryerror"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(f.core->sessions().find(id)->workFolder()));
    EXPECT_EQ(disk.freeBytes(), empty);
    EXPECT_EQ(f.core->workRoom()->held(), 0u);
}

// Long work takes the processors by turns: with one slot held, the next turn goes to the address
// that has had none (within an address, to the user that has not), whatever came first; a holder
// gives way after its slice while others wait; work no longer wanted leaves the line.
TEST(ProcessorTurns, TheAddressWhoseTurnLiesFurthestBackComesNext)
{
    ProcessorTurns turns(1, std::chrono::milliseconds(1));
    ProcessorTurns::Turn first(turns, "A", "1");
    ASSERT_TRUE(first.pass({}));
    std::mutex m;
    std::vector<std::string> order;
    std::vector<std::thread> waiters;
    const auto wait = [&](const char* address, const char* user) {
        waiters.emplace_back([&, address, user] {
            ProcessorTurns::Turn t(turns, address, user);
            t.pass({});
            std::lock_guard lock(m);
            order.push_back(std::string(address) + user);
        });
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (turns.waiting() < static_cast<int>(waiters.size()) && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    wait("A", "1");
    wait("A", "2");
    wait("B", "1");
    ASSERT_EQ(turns.waiting(), 3);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(first.pass({})) << "after its slice it gives way and waits for its next turn";
    for (std::thread& t : waiters)
        t.join();
    first.release();
    EXPECT_EQ(order, (std::vector<std::string>{"B1", "A2", "A1"}));

    ProcessorTurns::Turn holder(turns, "C", "1");
    ASSERT_TRUE(holder.pass({}));
    ProcessorTurns::Turn gone(turns, "D", "1");
    EXPECT_FALSE(gone.pass([] { return false; })) << "not wanted any more";
    EXPECT_THROW(gone.pass([]() -> bool { throw std::runtime_error("stopped"); }), std::runtime_error);
    EXPECT_EQ(turns.waiting(), 0) << "it left the line";
    EXPECT_FALSE(gone.holding());
}

// The next turn goes to the work with the least claim, what it used itself and what its address
// or user used lately: new work of one who used little goes before the work of one that used
// much, and before a piece of work that has used much itself, whichever waited first; what was
// used fades, so the big work's claim shrinks back.
TEST(ProcessorTurns, WhoeverUsedLeastLatelyComesNext)
{
    ProcessorTurns turns(1, std::chrono::milliseconds(1), std::chrono::milliseconds(300));
    {
        ProcessorTurns::Turn big(turns, "X", "x");
        ASSERT_TRUE(big.pass({}));
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
    }
    EXPECT_GE(turns.usedBy("X"), 0.04);
    EXPECT_GE(turns.usedBy("elsewhere", "x"), 0.04) << "a user's use counts from any address";
    ProcessorTurns::Turn longWork(turns, "Y", "y");
    ASSERT_TRUE(longWork.pass({}));
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    longWork.release();
    ProcessorTurns::Turn holder(turns, "H", "");
    ASSERT_TRUE(holder.pass({}));
    ProcessorTurns::Turn x(turns, "X", "x"), y(turns, "Y", "y"), n(turns, "N", "n");
    TurnOrder order(turns);
    order.add("Y's long work", longWork, true);
    order.add("X's new work", x);
    order.add("Y's new work", y);
    order.add("N's new work", n);
    holder.release();
    EXPECT_EQ(order.join(),
              (std::vector<std::string>{"N's new work", "X's new work", "Y's new work", "Y's long work"}));
    longWork.release();
    std::this_thread::sleep_for(std::chrono::milliseconds(900));
    EXPECT_LT(turns.usedBy("X"), 0.01) << "three half-lives later";
}

// A query's calls are expected, before it starts, from the rows of its month tables, the days of
// each month its period covers and the part of the site's units it asks for (the narrowest kind);
// a query of few calls is small, one of every call of a busy month is not.
TEST_F(Query, AQuerysCallsAreExpectedFromItsMonthsUnitsAndDays)
{
    for (int e = 0; e < 8; ++e)
        f.addExtension(0, std::to_string(300 + e), "X");
    f.addDepartment(0, "D2", "Kereskedelem");
    for (int i = 0; i < 31; ++i)
        f.addCall(0, false, {.ext = "100", .date = {2024, 3, 1 + i}, .called = "1"});
    for (int i = 0; i < 30; ++i)
        f.addCall(0, false, {.ext = "100", .date = {2024, 4, 1 + i}, .called = "1"});
    Database dat(f.siteFolder(0) + "DAT/");
    Database site = f.site(0);
    QueryJob job;
    job.fromDate = {2024, 3, 1};
    job.toDate = {2024, 4, 15};
    job.monthTables = monthTablesOf(dat, false, job.fromDate, job.toDate);
    EXPECT_EQ(expectedCalls(dat, site, job), 31 + 15) << "every unit: the whole of March, half of April";
    job.units.extensions = {"100", "200"};
    EXPECT_EQ(expectedCalls(dat, site, job), 9) << "two of the ten extensions";
    job.units.departments = {"D1"};
    EXPECT_EQ(expectedCalls(dat, site, job), 9) << "the narrowest kind";
    job.units.extensions = {"100", "200", "300", "301", "302"};
    EXPECT_EQ(expectedCalls(dat, site, job), 23) << "one of the two departments";
    job.monthTables = {};
    EXPECT_EQ(expectedCalls(dat, site, job), 0);
}

// Work known to be small goes before every other, however little they used, for its first second
// of a processor; then it takes its turns as they do.
TEST(ProcessorTurns, SmallWorkGoesFirstForItsFirstSecond)
{
    ProcessorTurns turns(1, std::chrono::milliseconds(1));
    ProcessorTurns::Turn small(turns, "S", "s", true);
    ASSERT_TRUE(small.pass({}));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    small.release();
    ProcessorTurns::Turn holder(turns, "H", "");
    ProcessorTurns::Turn fresh(turns, "N", "n");
    TurnOrder order(turns);
    ASSERT_TRUE(holder.pass({}));
    order.add("new work", fresh);
    order.add("small work", small);
    holder.release();
    EXPECT_EQ(order.join(), (std::vector<std::string>{"small work", "new work"}));

    ASSERT_TRUE(small.pass({}));
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    small.release();
    ASSERT_TRUE(holder.pass({}));
    order.add("small work", small);
    order.add("new work", fresh);
    holder.release();
    EXPECT_EQ(order.join(), (std::vector<std::string>{"new work", "small work"}))
        << "after a second it is small no more";
}

// Queries start by address in turn: the last free worker waits for an address that runs none,
// so one client's many queries leave another's a worker at once; and beyond the workers, each
// further address and user that runs none starts its query too.
TEST_F(Query, TheLastFreeWorkerWaitsForAnotherAddress)
{
    f.core.reset();
    f.config.processors = 1;
    f.core = std::make_unique<WebCore>(f.config, f.log);
    f.addCall(0, false, {.ext = "100", .date = {2024, 3, 5}, .called = "1", .value = 1});
    // The test holds the processors, so a query that starts waits for its turn there.
    ProcessorTurns::Turn held(f.core->processorTurns(), "test", "");
    ASSERT_TRUE(held.pass({}));
    std::vector<std::string> many;
    for (int i = 0; i < 4; ++i) {
        many.push_back(f.login("admin", "pw"));
        postFrom("127.0.0.1", many.back());
    }
    EXPECT_EQ(waitingReaches(1), 1) << "of four queries of one address, one starts on the two workers";
    const std::string other = f.login("anna", "pw");
    f.grant(user, kUnitExtension, "100");
    postFrom("127.0.0.2", other);
    EXPECT_EQ(waitingReaches(2), 2) << "another address's query starts at once";
    f.grant(f.addUser("Cecil", "cecil", "pw", kQuery | kRightExtensions), kUnitExtension, "100");
    const std::string third = f.login("cecil", "pw");
    postFrom("127.0.0.3", third);
    EXPECT_EQ(waitingReaches(3), 3) << "a third address's query starts beyond the two workers";
    const std::string again = f.login("anna", "pw");
    postFrom("127.0.0.4", again);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(f.core->processorTurns().waiting(), 3) << "a user who runs one already waits, from any address";
    held.release();
    for (const std::string& id : many)
        EXPECT_TRUE(f.waitQuery(id));
    EXPECT_TRUE(f.waitQuery(other));
    EXPECT_TRUE(f.waitQuery(third));
    EXPECT_TRUE(f.waitQuery(again));
    EXPECT_NE(page(other).find("id=\"result\""), std::string::npos);
}

// As many users as may run queries at once, each from an address of its own, run big queries (a
// month of a million calls): a further user's big query waits, but another's small query starts
// at once beside them.
TEST_F(Query, ASmallQueryStartsBesideAsManyBigOnesAsMayRun)
{
    f.core.reset();
    f.config.processors = 1;
    f.core = std::make_unique<WebCore>(f.config, f.log);
    f.addCall(0, false, {.ext = "100", .date = {2024, 4, 5}, .called = "1", .value = 1});
    f.addCall(0, false, {.ext = "100", .date = {2024, 3, 5}, .called = "1", .value = 1});
    {
        Database dat(f.siteFolder(0) + "DAT/");
        dat.exec("UPDATE \"TO240300.dbf\" SET rowid = 1000000");
    }
    ProcessorTurns::Turn held(f.core->processorTurns(), "test", "");
    ASSERT_TRUE(held.pass({}));
    // Every call of a month, of every unit (the users are administrators).
    const auto postFrom = [&](const std::string& peer, const std::string& id, const char* month) {
        return Query::postFrom(peer, id,
                               {{"syear", "2024"},
                                {"smonth", month},
                                {"sday", "1"},
                                {"eyear", "2024"},
                                {"emonth", month},
                                {"eday", "30"},
                                {"minval", "0"}});
    };
    const auto settled = [&](int n) { return waitingReaches(n, std::chrono::milliseconds(100)); };
    const int most = 2 * f.config.workers;
    std::vector<std::string> sessions;
    for (int u = 0; u <= most + 1; ++u) {
        const std::string login = "big" + std::to_string(u);
        f.addUser(login, login, "pw", kQuery | kRightAdmin);
        sessions.push_back(f.login(login, "pw"));
    }
    for (int u = 0; u < most; ++u)
        postFrom("127.0.1." + std::to_string(u), sessions[static_cast<size_t>(u)], "3");
    ASSERT_EQ(settled(most), most) << "one big query of each user starts";
    postFrom("127.0.2.1", sessions[static_cast<size_t>(most)], "3");
    postFrom("127.0.2.2", sessions[static_cast<size_t>(most + 1)], "4");
    EXPECT_EQ(settled(most + 1), most + 1) << "the small one starts, the further big one waits";
    held.release();
    for (const std::string& id : sessions)
        EXPECT_TRUE(f.waitQuery(id));
    EXPECT_NE(page(sessions.back()).find("id=\"result\""), std::string::npos);
}

// One user's queries from many addresses are still one user's: they leave the last free worker,
// and the next turn at the processors, to another user.
TEST_F(Query, OneUsersQueriesFromManyAddressesLeaveAnotherUserItsTurn)
{
    f.core.reset();
    f.config.processors = 1;
    f.core = std::make_unique<WebCore>(f.config, f.log);
    f.addCall(0, false, {.ext = "100", .date = {2024, 3, 5}, .called = "1", .value = 1});
    f.grant(user, kUnitExtension, "100");
    ProcessorTurns::Turn held(f.core->processorTurns(), "test", "");
    ASSERT_TRUE(held.pass({}));
    std::vector<std::string> many;
    for (int i = 0; i < 4; ++i) {
        many.push_back(f.login("admin", "pw"));
        postFrom("127.0.0." + std::to_string(10 + i), many.back());
    }
    EXPECT_EQ(waitingReaches(1), 1) << "of four queries of one user, one starts on the two workers";
    const std::string other = f.login("anna", "pw");
    postFrom("127.0.0.2", other);
    ASSERT_EQ(waitingReaches(2), 2) << "another user's query starts at once";
    held.release();
    EXPECT_TRUE(f.waitQuery(other));
    EXPECT_NE(page(other).find("id=\"result\""), std::string::npos);
    for (const std::string& id : many)
        EXPECT_TRUE(f.waitQuery(id));
}

// A user working from another address has had its turn all the same: the user who has had none
// comes first. Work without a user is counted by its address alone.
TEST(ProcessorTurns, AUserWhoseTurnLiesFurthestBackComesNextFromAnyAddress)
{
    struct Case {
        const char* holder[2];
        std::vector<std::pair<const char*, const char*>> waiters;
        std::vector<std::string> order;
    };
    const Case cases[] = {
        {{"A", "1"}, {{"B", "1"}, {"C", "2"}}, {"C2", "B1"}},
        {{"A", ""}, {{"B", ""}, {"C", "3"}}, {"B", "C3"}},
    };
    for (const Case& c : cases) {
        ProcessorTurns turns(1, std::chrono::milliseconds(1));
        ProcessorTurns::Turn first(turns, c.holder[0], c.holder[1]);
        ASSERT_TRUE(first.pass({}));
        std::mutex m;
        std::vector<std::string> order;
        std::vector<std::thread> waiters;
        for (const auto& [address, user] : c.waiters) {
            waiters.emplace_back([&, address, user] {
                ProcessorTurns::Turn t(turns, address, user);
                t.pass({});
                std::lock_guard lock(m);
                order.push_back(std::string(address) + user);
            });
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (turns.waiting() < static_cast<int>(waiters.size()) && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_EQ(turns.waiting(), static_cast<int>(c.waiters.size()));
        first.release();
        for (std::thread& t : waiters)
            t.join();
        EXPECT_EQ(order, c.order) << c.holder[0] << c.holder[1];
    }
}

// A running query writes only its session's own store: while it waits for its turn in the middle
// of its work, the site's calls (which the import writes) and the shared web tables can still be
// written at once.
TEST_F(Query, ARunningQueryLeavesTheStoresItReadsWritable)
{
    f.core.reset();
    f.config.processors = 1;
    f.core = std::make_unique<WebCore>(f.config, f.log);
    f.addCall(0, false, {.ext = "100", .date = {2024, 3, 1}, .called = "1", .value = 1});
    {
        Database dat(f.siteFolder(0) + "DAT/");
        // Judged a big query, which has no first second of its own before the test's turn.
        dat.exec("UPDATE \"TO240300.dbf\" SET rowid = 1000000");
        Transaction tx(dat);
        Statement ins = dat.prepare("INSERT INTO \"TO240300.dbf\" (\"EXT\", \"DDATE\", \"START\", \"DUR\", "
                                    "\"CALLED\", \"N_VAL\") VALUES ('100', '2024-03-05', :s, 60, :c, 1)");
        for (int i = 0; i < 40000; ++i) {
            ins.bind("s", i % 86400).bind("c", std::to_string(1000000 + i));
            ins.run();
        }
        tx.commit();
    }
    const std::string id = f.login("admin", "pw");
    f.post("/query.html", "sessid=" + id + "&rt=0",
           f.form(id,
                  {{"syear", "2024"},
                   {"smonth", "3"},
                   {"sday", "1"},
                   {"eyear", "2024"},
                   {"emonth", "3"},
                   {"eday", "31"},
                   {"minval", "0"}}));
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (f.core->processorTurns().working() == 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The query gives way to this test after its slice, in the middle of a statement.
    ProcessorTurns::Turn held(f.core->processorTurns(), "test", "");
    ASSERT_TRUE(held.pass({}));
    const bool stillRunning = f.core->sessions().find(id)->busy;
    for (const std::string& folder : {f.siteFolder(0) + "DAT/", f.dataPath}) {
        Database other(folder);
        other.exec("PRAGMA busy_timeout = 100");
        EXPECT_NO_THROW({
            Transaction tx(other);
            other.exec("CREATE TABLE written_beside (x)");
            tx.commit();
        }) << folder;
    }
    held.release();
    ASSERT_TRUE(f.waitQuery(id));
    EXPECT_EQ(resultRows(page(id, "&Page=1")).size(), 25u);
    EXPECT_TRUE(stillRunning) << "the query was in the middle of its work";
}

TEST_F(Query, CallTableNamesAndMonthsOfAPeriod)
{
    EXPECT_EQ(CallTableName(false, {2024, 3, 15}), "TO240300.dbf");
    EXPECT_EQ(CallTableName(true, {2005, 12, 1}), "TI051200.dbf");
    f.addCall(0, false, {.ext = "1", .date = {2024, 1, 5}});
    f.addCall(0, false, {.ext = "1", .date = {2024, 3, 5}});
    Database dat(f.siteFolder(0) + "DAT/");
    EXPECT_EQ(monthTablesOf(dat, false, {2024, 1, 30}, {2024, 3, 2}),
              (std::vector<std::string>{"TO240100.dbf", "TO240300.dbf"}));
    EXPECT_TRUE(monthTablesOf(dat, false, {2024, 3, 2}, {2024, 1, 30}).empty());
}

}  // namespace
