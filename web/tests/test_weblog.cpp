// The server's log within its bounds: what one client, or many, can make it write; lines that a
// client cannot split or forge; a full disk said and counted; every refusal of the listener and
// the gate logged with its address and reason. And the pace of the builds that keeps a build
// from being stopped midway behind dozens of others.

#include "common/clock.h"
#include "testsupport/files.h"
#include "testsupport/fixedclock.h"
#include "testsupport/smalldisk.h"
#include "web/server/buildpace.h"
#include "web/server/httplistener.h"
#include "web/server/servercontrol.h"
#include "web/tests/loopbackconnection.h"
#include "web/tests/webfixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <regex>
#include <sstream>
#include <thread>

using namespace klv;
using namespace klv::web;
using namespace klv::web::testing;

namespace {

std::vector<std::string> fileLines(const std::string& path)
{
    std::vector<std::string> lines;
    std::istringstream in(klv::testing::readFile(path));
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

size_t countWith(const std::vector<std::string>& lines, const std::string& part)
{
    return static_cast<size_t>(std::count_if(lines.begin(), lines.end(),
                                             [&](const std::string& l) { return l.find(part) != std::string::npos; }));
}

WebResponse getFrom(WebFixture& f, const std::string& peer, const std::string& path)
{
    WebRequest r;
    r.path = path;
    r.peer = peer;
    return f.core->handle(r);
}

// One client sends 3,000 requests with 8 kB paths within a minute, while another client's
// requests come between: the log takes the flood's lines up to its address's share, each cut
// to a length, all of the other client's lines, and at the minute's end one line that counts
// exactly what was left out. The next minute the flood's address is logged again.
TEST(WebLog, AFloodFromOneAddressGrowsTheLogWithinItsShare)
{
    WebFixture f;
    klv::testing::FixedClock clock(DateTime{{2024, 3, 1}, Time::fromHms(8, 0, 0)});
    const std::string path = f.temp.path() + "klvnet.log";
    ASSERT_TRUE(f.log.openFile(path));
    const std::string longPath = "/" + std::string(8000, 'a');
    const int flood = 3000;
    for (int i = 0; i < flood; ++i) {
        getFrom(f, "127.0.0.50", longPath);
        if (i % 100 == 0)
            getFrom(f, "127.0.0.51", "/style.css");
    }
    const LogThrottle::Bounds bounds;
    EXPECT_LE(std::filesystem::file_size(path), bounds.perKindBytes + 4096) << "the flood takes its share only";
    std::vector<std::string> lines = fileLines(path);
    EXPECT_EQ(countWith(lines, " 127.0.0.51] "), static_cast<size_t>(flood / 100)) << "the other client is all there";
    const size_t logged = countWith(lines, " 127.0.0.50] ");
    EXPECT_GT(logged, 0u);
    for (const std::string& line : lines) {
        if (line.find(" 127.0.0.50] ") != std::string::npos) {
            ASSERT_NE(line.find("aaa... (8001 bytes)"), std::string::npos) << line.substr(0, 120);
        }
    }

    clock.advanceSeconds(61);
    f.core->sweep();
    lines = fileLines(path);
    ASSERT_FALSE(lines.empty());
    const std::regex summary(
        R"(\[08:01:01 127\.0\.0\.50\] (\d+) lines \(\d+ bytes\) left out of the log from 08:00:00 to 08:01:00: request (\d+))");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines.back(), m, summary)) << lines.back();
    EXPECT_EQ(std::stoul(m[1]), flood - logged) << "every line left out is counted";
    EXPECT_EQ(m[2], m[1]);
    getFrom(f, "127.0.0.50", "/x.css");
    EXPECT_NE(fileLines(path).back().find(" 127.0.0.50] "), std::string::npos) << "a new minute, a new share";
}

// Many addresses together take no more than the bound of all lines; the summary names the
// addresses that left out the most and counts the rest in one line, and every line left out is
// counted once.
TEST(WebLog, ManyAddressesTogetherStayWithinTheBoundOfAll)
{
    LogThrottle::Bounds bounds;
    LogThrottle throttle(bounds);
    uint64_t written = 0, left = 0;
    for (int round = 0; round < 10; ++round)
        for (int a = 0; a < 3000; ++a) {
            const bool in = throttle.admit("10.0." + std::to_string(a / 250) + "." + std::to_string(a % 250),
                                           round % 2 ? "refusal 414" : "request", 1000, 1000 + round);
            (in ? written : left) += 1;
        }
    EXPECT_LE(written * 1000, bounds.allBytes);
    EXPECT_TRUE(throttle.summary(1000 + bounds.windowMs - 1).empty()) << "the minute is not over";
    const LogThrottle::Summary summary = throttle.summary(1000 + bounds.windowMs);
    EXPECT_EQ(summary.named.size(), bounds.namedInSummary);
    uint64_t told = summary.otherLines + summary.untrackedLines;
    for (const LogThrottle::LeftOut& l : summary.named)
        told += l.lines;
    EXPECT_EQ(told, left);
    EXPECT_EQ(summary.fromMs, 1000);
    EXPECT_EQ(summary.toMs, 1000 + bounds.windowMs);
}

// However many addresses flood (two or four, each with every kind of line), an address that wrote
// little has its lines written: the last eighth of the bound of all lines is theirs. A guesser
// whose login lines were left out is always named in the summary, before the flooders, however
// many left out more; beyond those named one by one, the other guessers are named several to a
// line, and the rest counted.
TEST(WebLog, FloodingAddressesLeaveTheQuietTheirLinesAndNameEveryGuesser)
{
    const LogThrottle::Bounds bounds;
    const char* kinds[] = {"request", "page", "refusal 404", "refusal 414"};
    for (const int flooders : {2, 4}) {
        LogThrottle throttle(bounds);
        for (int round = 0; round < 200; ++round)
            for (int a = 0; a < flooders; ++a)
                for (const char* kind : kinds)
                    throttle.admit("10.9.9." + std::to_string(a), kind, 1000, 5);
        int quiet = 0;
        for (int a = 0; a < 200; ++a)
            quiet += throttle.admit("10.1.0." + std::to_string(a), "request", 300, 6) ? 1 : 0;
        EXPECT_EQ(quiet, 200) << flooders << " flooding addresses";
        int guesses = 0;
        for (int i = 0; i < 300; ++i)
            guesses += throttle.admit("10.7.7.7", kLoginLines, 400, 7) ? 1 : 0;
        EXPECT_GT(guesses, 0) << "the guesser's first lines are written";
        EXPECT_LT(guesses, 300);
        const LogThrottle::Summary summary = throttle.summary(bounds.windowMs + 10);
        ASSERT_FALSE(summary.named.empty());
        EXPECT_EQ(summary.named.front().address, "10.7.7.7") << flooders;
        EXPECT_EQ(summary.named.front().kinds.at(std::string(kLoginLines)), static_cast<uint64_t>(300 - guesses));
        EXPECT_EQ(summary.named.size(), static_cast<size_t>(1 + flooders));
    }

    WebFixture f;
    klv::testing::FixedClock clock(DateTime{{2024, 3, 1}, Time::fromHms(8, 0, 0)});
    for (int a = 0; a < 30; ++a)
        for (int i = 0; i < 400; ++i)
            f.log.logFrom("10.7.7." + std::to_string(a), kLoginLines, std::string(400, 'x'));
    for (int a = 0; a < 30; ++a)
        for (int i = 0; i < 200; ++i)
            f.log.logFrom("10.9.9." + std::to_string(a), kRequestLines, std::string(1000, 'r'));
    f.log.takeLines();
    clock.advanceSeconds(61);
    f.log.tick();
    std::string told;
    for (const std::string& line : f.log.takeLines())
        told += line + "\n";
    for (int a = 0; a < 30; ++a) {
        const std::string guesser = "10.7.7." + std::to_string(a);
        EXPECT_TRUE(told.find(guesser + "] ") != std::string::npos || told.find(guesser + " (") != std::string::npos)
            << guesser << " in\n"
            << told;
    }
    EXPECT_NE(told.find("more addresses left out of the log"), std::string::npos) << "the flooders counted";
}

// More addresses in a minute than the throttle counts apart, each with a request line, and then
// a few of them flooding: a guesser coming after them, whose login lines are left out, is named
// all the same.
TEST(WebLog, AGuesserBehindMoreAddressesThanAreCountedIsNamed)
{
    const LogThrottle::Bounds bounds;
    LogThrottle throttle(bounds);
    const auto address = [](int a) { return "10.2." + std::to_string(a / 250) + "." + std::to_string(a % 250); };
    for (int a = 0; a < static_cast<int>(bounds.trackedKinds); ++a)
        throttle.admit(address(a), "request", 100, 5);
    for (int a = 0; a < 8; ++a)
        for (int i = 0; i < 200; ++i)
            throttle.admit(address(a), "request", 1000, 6);
    int written = 0;
    for (int i = 0; i < 100; ++i)
        written += throttle.admit("10.7.7.7", kLoginLines, 400, 7) ? 1 : 0;
    const LogThrottle::Summary summary = throttle.summary(bounds.windowMs + 10);
    ASSERT_FALSE(summary.named.empty());
    ASSERT_EQ(summary.named.front().address, "10.7.7.7");
    EXPECT_LT(written, 100);
    EXPECT_EQ(summary.named.front().kinds.at(std::string(kLoginLines)), static_cast<uint64_t>(100 - written));
}

// A request's path, headers and form are the client's: what they hold can neither split a log
// line nor forge one, and a header of any length is cut.
TEST(WebLog, AClientCannotSplitOrForgeALine)
{
    WebFixture f;
    f.core->setDisplayHeader(true);
    f.log.takeLines();
    WebRequest r;
    r.peer = "127.0.0.60";
    r.path = "/x\r\n[10:00:00 127.0.0.1] 1: HTTP/1.1 GET /forged";
    const std::string note = "a\n[10:00:00 127.0.0.1] 2: HTTP/1.1 GET /forged" + std::string(5000, 'h');
    r.headers.emplace_back("X-Note", note);
    f.core->handle(r);
    r.method = "POST";
    r.path = "/login.html";
    r.body = "LoginName=x\n[10:00:00 127.0.0.1] 3: HTTP/1.1 GET /forged&LoginPass=y";
    f.core->handle(r);
    const std::vector<std::string> lines = f.log.takeLines();
    EXPECT_GE(lines.size(), 4u);
    for (const std::string& line : lines) {
        EXPECT_FALSE(line.starts_with("[10:00:00")) << line;
        EXPECT_LE(line.size(), WebLog::kMaxLineBytes + 32);
    }
    EXPECT_EQ(countWith(lines, "%0D%0A[10:00:00"), 1u);
    EXPECT_EQ(countWith(lines, "... (" + std::to_string(note.size()) + " bytes)"), 2u) << "the header cut, twice";
}

// Beyond the ASCII controls: what a window or an editor breaks a line at (U+2028, U+2029, NEL),
// what turns the text's direction or shows nothing, and bytes that are no UTF-8 are written as
// their bytes' %XX; letters of any script stay as they came.
TEST(WebLog, WhatBreaksOrHidesALineIsWrittenAsItsBytes)
{
    const struct {
        std::string in, out;
    } cases[] = {
        {"a\u2028[10:00:00 127.0.0.1] b", "a%E2%80%A8[10:00:00 127.0.0.1] b"},
        {"a\u2029b", "a%E2%80%A9b"},
        {"a\u0085b", "a%C2%85b"},
        {"a\u202Eb\u200Bc\uFEFFd", "a%E2%80%AEb%E2%80%8Bc%EF%BB%BFd"},
        {"a\xFF\xFE"
         "b\xC0\xAF"
         "c",
         "a%FF%FEb%C0%AFc"},            // no UTF-8; an overlong '/'
        {"a\xE2\x80", "a%E2%80"},       // a character cut short at the end
        {"\xED\xA0\x80", "%ED%A0%80"},  // a surrogate
        {"Sikertelen belépés \u4E2D\U0001F600", "Sikertelen belépés \u4E2D\U0001F600"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(logField(c.in), c.out) << c.in;

    // Through the pages: a path and a login name (a form's field, decoded) with a line separator.
    WebFixture f;
    f.log.takeLines();
    WebRequest r;
    r.peer = "127.0.0.61";
    r.path = "/x\u2028[10:00:00 127.0.0.1] 1: HTTP/1.1 GET /forged";
    f.core->handle(r);
    r.method = "POST";
    r.path = "/login.html";
    r.body = "LoginName=x%E2%80%A8%5B10:00:00&LoginPass=y";
    f.core->handle(r);
    const std::vector<std::string> lines = f.log.takeLines();
    EXPECT_GE(lines.size(), 3u);
    for (const std::string& line : lines)
        EXPECT_EQ(line.find("\u2028"), std::string::npos) << line;
    EXPECT_EQ(countWith(lines, "%E2%80%A8[10:00:00"), 2u) << "the path and the login name";
}

// The disk of the log fills up: the memo still gets every line and says once that the file
// failed; once there is room again the file first counts exactly the lines it lost.
TEST(WebLog, AFullDiskIsSaidOnceAndItsLostLinesCounted)
{
    klv::testing::TempFolder dir;
    const std::string folder = dir.sub("small");
    klv::testing::SmallDisk disk(folder, "64k");
    if (!disk.unavailable().empty())
        GTEST_SKIP() << "the full-disk case is skipped: " << disk.unavailable();
    WebLog log;
    const std::string path = folder + "klvnet.log";
    ASSERT_TRUE(log.openFile(path));
    const int total = 200;
    for (int i = 0; i < total; ++i)
        log.log("line " + std::to_string(i) + " " + std::string(1000, 'x'));
    const std::vector<std::string> memo = log.takeLines();
    EXPECT_EQ(countWith(memo, "line "), static_cast<size_t>(total)) << "the memo gets every line";
    ASSERT_EQ(countWith(memo, "*** Exception: "), 1u) << "the failure is said once";

    ASSERT_TRUE(disk.grow("1m"));
    log.log("room again");
    const std::vector<std::string> lines = fileLines(path);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines.back(), "room again");
    // A line the disk took only part of counts as lost.
    const auto whole = [](const std::string& l) {
        return l.starts_with("line ") && l.ends_with(std::string(1000, 'x'));
    };
    const auto inFile = static_cast<size_t>(std::count_if(lines.begin(), lines.end(), whole));
    const std::regex notice(
        R"(\*\*\* (\d+) lines could not be written to the log file from .*Megtelt a lemez.*\*\*\*)");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[lines.size() - 2], m, notice)) << lines[lines.size() - 2];
    EXPECT_EQ(std::stoul(m[1]) + inFile, static_cast<size_t>(total)) << "every line is in the file or counted";
}

class Refusals : public ::testing::Test {
protected:
    void SetUp() override
    {
        limits.headDeadlineSec = 1;
        limits.requestDeadlineSec = 3;
        limits.bodyGraceSec = 1;
        limits.minBodyBytesPerSec = 1000;
        limits.maxBodyBytes = 64 * 1024;
        server = std::make_unique<ServerControl>(log, limits);
        ASSERT_TRUE(server->start(f.serverSettings()));
        log.takeLines();
    }
    void TearDown() override { server->stop(); }

    // The lines of the log that name the address, waited for until one says it was refused.
    std::vector<std::string> refusalsOf(const std::string& peer)
    {
        std::vector<std::string> found;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (found.empty() && std::chrono::steady_clock::now() < until) {
            for (const std::string& line : log.takeLines())
                if (line.find(" " + peer + "] Refused with ") != std::string::npos)
                    found.push_back(line);
            if (found.empty())
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return found;
    }

    WebFixture f;
    WebLog log;
    ListenerLimits limits;
    std::unique_ptr<ServerControl> server;
};

// Every request the server refuses before a page sees it gets its status and one log line with
// its address, the reason and the start of its request line.
TEST_F(Refusals, EveryRefusalIsLoggedWithItsAddressAndReason)
{
    const std::string form =
        "POST /login.html HTTP/1.1\r\nHost: x\r\nContent-Type: application/x-www-form-urlencoded\r\n";
    std::string bigHead = "GET /big-head HTTP/1.1\r\nHost: x\r\n";
    for (int i = 0; i < 64; ++i)
        bigHead += "X-Filler-" + std::to_string(i) + ": " + std::string(1000, 'f') + "\r\n";
    std::string chunks = form + "Transfer-Encoding: chunked\r\n\r\n";
    for (int i = 0; i < 17; ++i)
        chunks += "1000\r\n" + std::string(4096, 'c') + "\r\n";
    struct Case {
        const char* what;
        std::string sent;
        bool slowBody;
        int status;
        const char* reason;
        const char* line;
    };
    const Case cases[] = {
        {"a 64 kB head", bigHead + "\r\n", false, 400, "its head is longer than 16384 bytes", "GET /big-head"},
        {"a head that never ends", "GET /slow HTTP/1.1\r\nHost: x\r\n", false, 408, "its head did not come whole",
         "GET /slow"},
        {"a body too slow", form + "Content-Length: 30000\r\n\r\nLoginName=", true, 408,
         "its body did not come at a steady pace", "POST /login.html"},
        {"a body too long", form + "Content-Length: 104857600\r\n\r\n", false, 413,
         "a body of 104857600 bytes announced", "POST /login.html"},
        {"chunks too long", chunks, false, 413, "a chunked body of more than 65536 bytes", "POST /login.html"},
        {"a request line too long", "GET /" + std::string(9000, 'a') + " HTTP/1.1\r\nHost: x\r\n\r\n", false, 414,
         "its request line is longer", "aaaa... (9014 bytes)"},
        {"a form without its length", form + "\r\n", false, 411, "a form without its length", "POST /login.html"},
        {"a body framed as gzip", form + "Transfer-Encoding: gzip\r\n\r\nxx", false, 400,
         "a Transfer-Encoding other than chunked", "POST /login.html"},
        {"a method no page answers", "PUT /x.html HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n", false, 404,
         "no page answers its method", "PUT /x.html"},
    };
    int address = 70;
    for (const Case& c : cases) {
        const std::string peer = "127.0.0." + std::to_string(++address);
        Connection client(server->port(), peer.c_str());
        client.send(c.sent);
        if (c.slowBody)
            for (int i = 0; i < 40 && client.send("x"); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const std::string answer = client.readAll(std::chrono::milliseconds(8000));
        EXPECT_TRUE(answer.starts_with("HTTP/1.1 " + std::to_string(c.status) + " "))
            << c.what << ": " << answer.substr(0, 40);
        const std::vector<std::string> lines = refusalsOf(peer);
        ASSERT_EQ(lines.size(), 1u) << c.what;
        EXPECT_NE(lines[0].find("Refused with " + std::to_string(c.status) + ": " + c.reason), std::string::npos)
            << c.what << ": " << lines[0];
        EXPECT_NE(lines[0].find(c.line), std::string::npos) << c.what << ": " << lines[0];
        EXPECT_LT(lines[0].size(), 600u) << c.what;
    }
}

// A request that waits for room longer than a head may take gets "503" and is logged; so is one
// whose connection gives way to a newcomer on a full server.
TEST(RefusalsForRoom, WaitingPastItsTimeAndGivingWayAreLogged)
{
    std::atomic<bool> released{false};
    std::atomic<int> holding{0};
    ListenerLimits limits;
    limits.threads = 1;
    limits.maxConnections = 2;
    limits.headDeadlineSec = 1;
    HttpListener listener(
        [&](const WebRequest& r) {
            WebResponse w;
            if (r.path == "/hold") {
                ++holding;
                while (!released)
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            w.body = "ok";
            return w;
        },
        limits);
    std::mutex mutex;
    std::vector<std::string> logged;
    listener.setRefusalLog([&](std::string_view peer, int status, std::string_view why, std::string_view request) {
        std::lock_guard lock(mutex);
        logged.push_back(std::string(peer) + " " + std::to_string(status) + " " + std::string(why) + ": "
                         + std::string(request));
    });
    std::string error;
    int code = 0;
    ASSERT_TRUE(listener.start("127.0.0.1", 0, error, code)) << error;

    Connection holder(listener.port(), "127.0.0.81");
    holder.send("GET /hold HTTP/1.1\r\nHost: x\r\n\r\n");
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (holding == 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(holding, 1);
    Connection waiting(listener.port(), "127.0.0.82");
    waiting.send("GET /waits HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_TRUE(waiting.readAll(std::chrono::milliseconds(8000)).starts_with("HTTP/1.1 503 "));
    // Each step waits until the server has seen the one before, whatever the machine's pace: the
    // refused connection let go, the second one held, before the third comes.
    const auto awaitOpen = [&](const char* address, int open) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (listener.connectionsOf(address) != open && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return listener.connectionsOf(address) == open;
    };
    ASSERT_TRUE(awaitOpen("127.0.0.82", 0)) << "the refused connection let go";
    // The server holds two connections: a third takes the place of the one that has asked for
    // nothing yet.
    Connection second(listener.port(), "127.0.0.83");
    ASSERT_TRUE(awaitOpen("127.0.0.83", 1)) << "the second connection held";
    Connection third(listener.port(), "127.0.0.84");
    EXPECT_TRUE(second.readAll(std::chrono::milliseconds(8000)).starts_with("HTTP/1.1 503 ")) << "it gave way";
    released = true;
    EXPECT_NE(holder.readAnswer().find("ok"), std::string::npos);
    listener.stop();

    std::lock_guard lock(mutex);
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_EQ(logged[0], "127.0.0.82 503 it waited 1 s for room to be answered: GET /waits HTTP/1.1");
    EXPECT_EQ(logged[1], "127.0.0.83 503 its connection gave way to a newcomer: ");
}

// A build pace of two (one processor): however many workers wait, two builds run at once while
// the processor is busy; builds that wait for something else than the processor let more start,
// so that the quick ones behind them are not held back.
TEST(BuildPace, TwoAtOnceUnlessTheBuildsStall)
{
    struct Queue {
        std::mutex mutex;
        std::deque<std::function<void()>> items;
        bool stopping = false;
    };
    const auto run = [](BuildPace& pace, Queue& q, int workers) {
        std::vector<std::thread> threads;
        for (int i = 0; i < workers; ++i)
            threads.emplace_back([&] {
                bool building = false;
                while (true) {
                    std::function<void()> item;
                    {
                        std::unique_lock lock(q.mutex);
                        if (building)
                            pace.ended();
                        building = pace.await(
                            lock, [&] { return q.stopping; }, [&] { return !q.items.empty(); });
                        if (!building)
                            return;
                        item = std::move(q.items.front());
                        q.items.pop_front();
                        if (!q.items.empty() && pace.wantsWorker())
                            pace.wakeOne();
                    }
                    item();
                }
            });
        return threads;
    };
    const auto push = [](BuildPace& pace, Queue& q, std::function<void()> item) {
        std::lock_guard lock(q.mutex);
        q.items.push_back(std::move(item));
        if (pace.wantsWorker())
            pace.wakeOne();
    };
    const auto stop = [](BuildPace& pace, Queue& q, std::vector<std::thread>& threads) {
        {
            std::lock_guard lock(q.mutex);
            q.stopping = true;
            pace.wakeAll();
        }
        for (std::thread& t : threads)
            t.join();
    };

    {
        // Builds that keep starting never stall for an hour, and the processor is never idle:
        // two at most run at once.
        const auto busy = [] {
            return std::chrono::duration_cast<std::chrono::nanoseconds>(BuildPace::Clock::now().time_since_epoch());
        };
        BuildPace pace([] { return 1; }, 8, std::chrono::hours(1), busy);
        Queue q;
        std::atomic<int> running{0}, most{0}, done{0};
        std::vector<std::thread> threads = run(pace, q, 8);
        for (int i = 0; i < 400; ++i)
            push(pace, q, [&] {
                most = std::max(most.load(), ++running);
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                --running;
                ++done;
            });
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (done < 400 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_EQ(done, 400);
        EXPECT_LE(most, 2);
        stop(pace, q, threads);
    }
    {
        // Two builds that wait for a release: the quick ones behind them start beside them, as
        // the processor is idle.
        BuildPace pace([] { return 1; }, 8, std::chrono::hours(1));
        Queue q;
        std::atomic<bool> released{false};
        std::atomic<int> quick{0};
        std::vector<std::thread> threads = run(pace, q, 4);
        for (int i = 0; i < 2; ++i)
            push(pace, q, [&] {
                while (!released)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            });
        for (int i = 0; i < 3; ++i)
            push(pace, q, [&] { ++quick; });
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (quick < 3 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_EQ(quick, 3) << "the quick builds went on beside the waiting ones";
        released = true;
        stop(pace, q, threads);
    }
}

}  // namespace
