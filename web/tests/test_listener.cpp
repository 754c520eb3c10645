// The HTTP listener on loopback: requests reach the page logic, and what would hold memory or
// connection threads (long headers, large or slow bodies, slow or idle clients, connections
// beyond the limits) is cut off by the listener itself; a server filled by them still makes room
// for another client.

#include "testsupport/files.h"
#include "testsupport/smalldisk.h"
#include "testsupport/tempfolder.h"
#include "web/core/buildwatch.h"
#include "web/server/httplistener.h"
#include "web/server/openfiles.h"
#include "web/server/outgoinganswer.h"
#include "web/server/processmemory.h"
#include "web/server/requestframing.h"
#include "web/tests/loopbackconnection.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace klv::web;
using klv::web::testing::Connection;

namespace {

using Clock = std::chrono::steady_clock;

// Both ends of every connection live in this process: the open files it may hold, raised.
rlim_t raiseOpenFiles()
{
    rlimit files{};
    ::getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = std::max<rlim_t>(files.rlim_cur, std::min<rlim_t>(files.rlim_max, 4096));
    ::setrlimit(RLIMIT_NOFILE, &files);
    return files.rlim_cur;
}

// Connections from the ten addresses 127.0.0.10-19, held on a thread of their own until stopped
// (or for a minute at most): each is opened with `opening`, sent `more` once every `every`, and
// opened again whenever the server has answered or closed it.
class TenAddresses {
public:
    TenAddresses(int port, size_t count, std::string opening, std::string more, std::chrono::milliseconds every)
        : connections_(count), thread_([this, port, opening, more, every] { run(port, opening, more, every); })
    {
    }
    ~TenAddresses() { stop(); }
    void stop()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
    }
    int reopened() const { return reopened_; }

private:
    void run(int port, const std::string& opening, const std::string& more, std::chrono::milliseconds every)
    {
        auto next = Clock::now();
        const auto until = Clock::now() + std::chrono::seconds(60);
        while (!stop_ && Clock::now() < until) {
            const bool feed = Clock::now() >= next;
            if (feed)
                next = Clock::now() + every;
            for (size_t i = 0; i < connections_.size() && !stop_; ++i) {
                auto& c = connections_[i];
                if (c && !c->heardBack()) {
                    if (feed)
                        c->send(more);
                    continue;
                }
                reopened_ += c ? 1 : 0;
                c = std::make_unique<Connection>(port, ("127.0.0." + std::to_string(10 + i % 10)).c_str());
                c->send(opening);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    std::vector<std::unique_ptr<Connection>> connections_;
    std::atomic<bool> stop_{false};
    std::atomic<int> reopened_{0};
    std::thread thread_;
};

// Numbered lines, n bytes in all, so that a byte lost or out of place shows.
std::string numberedLines(size_t n)
{
    std::string out;
    out.reserve(n + 32);
    for (int i = 0; out.size() < n; ++i)
        out += "line " + std::to_string(i) + "\n";
    out.resize(n);
    return out;
}

class Listener : public ::testing::Test {
protected:
    void start(ListenerLimits limits = {})
    {
        // "/file" is answered with a file of 256 kB, "/big" with a built answer of as much,
        // "/sized?n" with a built answer of n bytes and "/large" with the file largeFile;
        // "/steps" is a page built in steps of 10 ms for 10 s unless the build is stopped.
        fileBytes = numberedLines(256 * 1024);
        file = files.path() + "big.bin";
        klv::testing::writeFile(file, fileBytes);
        listener = std::make_unique<HttpListener>(
            [this](const WebRequest& r) {
                ++calls;
                lastBody = r.body.size();
                {
                    std::lock_guard lock(handledMutex);
                    handled.push_back(r.path);
                }
                if (r.path == "/slow")
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                // "/hold" keeps its thread until released (or for 10 s at most).
                const auto until = Clock::now() + std::chrono::seconds(10);
                while (r.path == "/hold" && !released && Clock::now() < until)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                WebResponse w;
                if (r.path == "/file") {
                    w.file = file;
                    w.contentType = "application/octet-stream";
                    return w;
                }
                if (r.path == "/big") {
                    w.body = fileBytes;
                    return w;
                }
                if (r.path == "/sized") {
                    w.body = numberedLines(std::stoul(r.query));
                    return w;
                }
                if (r.path == "/large") {
                    w.file = largeFile;
                    w.contentType = "application/octet-stream";
                    return w;
                }
                // "/page?U-n" is a page of user U that will take n bytes: it names its user, takes
                // its room before it is built (or waits for it at the gate) and holds it a while.
                if (r.path == "/page") {
                    const size_t dash = r.query.find('-');
                    const std::string user = r.query.substr(0, dash);
                    try {
                        r.watch->party(user);
                        r.watch->expect(std::stoul(r.query.substr(dash + 1)));
                    } catch (const BuildStopped& stopped) {
                        if (stopped.why() == BuildStopped::Why::WaitForRoom) {
                            ++waitedForRoom;
                            w.waitForRoom = true;
                            return w;
                        }
                        w.status = 503;
                        return w;
                    }
                    w.body.assign(std::stoul(r.query.substr(dash + 1)), 'p');
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                    std::lock_guard lock(handledMutex);
                    ++pagesBuilt[user];
                    return w;
                }
                if (r.path == "/steps") {
                    ++buildsBegun;
                    try {
                        for (int step = 0; step < 1000; ++step) {
                            r.watch->step(1024);
                            std::this_thread::sleep_for(std::chrono::milliseconds(10));
                        }
                    } catch (const BuildStopped&) {
                        ++buildsStopped;
                        w.unanswered = true;
                        return w;
                    }
                    ++buildsEnded;
                    w.body = "built";
                    return w;
                }
                w.body = r.method + " " + r.path + " " + r.query + " " + std::to_string(r.body.size());
                w.setHeader("Referrer-Policy", "no-referrer");
                return w;
            },
            limits);
        listener->setRefusalLog(
            [this](std::string_view peer, int status, std::string_view why, std::string_view request) {
                std::lock_guard lock(handledMutex);
                logged.push_back(std::string(peer) + " " + std::to_string(status) + " " + std::string(why) + ": "
                                 + std::string(request));
            });
        std::string error;
        int code = 0;
        ASSERT_TRUE(listener->start("127.0.0.1", 0, error, code)) << error;
        port = listener->port();
        ASSERT_GT(port, 0);
    }
    void TearDown() override
    {
        released = true;
        if (listener)
            listener->stop();
    }

    // Milliseconds that another client from `from` waits for GET /; -1 when it is not served.
    long long timedGet(const char* from = "127.0.0.2")
    {
        const auto begin = Clock::now();
        Connection c(port, from);
        c.send("GET / HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
        const std::string answer = c.readAll(std::chrono::milliseconds(5000));
        if (answer.find("200 OK") == std::string::npos)
            return -1;
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - begin).count();
    }

    // Waits until the server holds its most connections.
    bool full()
    {
        const auto until = Clock::now() + std::chrono::seconds(20);
        while (listener->openConnections() < 512 && Clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return listener->openConnections() >= 512;
    }
    // Waits until the server holds no connection.
    bool drained()
    {
        const auto until = Clock::now() + std::chrono::seconds(10);
        while (listener->openConnections() > 0 && Clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return listener->openConnections() == 0;
    }

    klv::testing::TempFolder files;
    std::string file;
    std::string largeFile;
    std::string fileBytes;
    std::unique_ptr<HttpListener> listener;
    int port = 0;
    std::atomic<int> calls{0};
    std::atomic<size_t> lastBody{0};
    std::atomic<bool> released{false};
    std::atomic<int> buildsBegun{0}, buildsStopped{0}, buildsEnded{0};
    std::atomic<int> waitedForRoom{0};
    std::map<std::string, int> pagesBuilt;  // by user
    std::mutex handledMutex;
    std::vector<std::string> handled;  // the paths asked for, in the order they were answered
    std::vector<std::string> logged;   // the listener's lines for the server's log
};

TEST_F(Listener, AnswersRequestsOnAKeptAliveConnection)
{
    start();
    Connection c(port);
    ASSERT_TRUE(c.connected());
    ASSERT_TRUE(c.send("GET /home.html?sessid=AB&rt=0 HTTP/1.1\r\nHost: x\r\n\r\n"));
    const std::string first = c.readAnswer();
    EXPECT_NE(first.find("200 OK"), std::string::npos);
    EXPECT_NE(first.find("GET /home.html sessid=AB&rt=0 0"), std::string::npos);
    EXPECT_NE(first.find("Referrer-Policy: no-referrer"), std::string::npos);
    ASSERT_TRUE(c.send("POST /login.html HTTP/1.1\r\nHost: x\r\nContent-Length: 7\r\n\r\nabc=def"));
    EXPECT_NE(c.readAnswer().find("POST /login.html  7"), std::string::npos);
    ASSERT_TRUE(
        c.send("POST /login.html HTTP/1.1\r\nHost: x\r\nContent-Length: 200000\r\n\r\n" + std::string(200000, 'b')));
    EXPECT_NE(c.readAnswer().find("POST /login.html  200000"), std::string::npos);
    // A chunked body (with a chunk extension), and the request after it in the same write.
    ASSERT_TRUE(c.send("POST /query.html HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n5;n=1\r\nabcde\r\n"
                       "3\r\nfgh\r\n0\r\n\r\nGET /after.html HTTP/1.1\r\nHost: x\r\n\r\n"));
    EXPECT_NE(c.readAnswer().find("POST /query.html  8"), std::string::npos);
    EXPECT_NE(c.readAnswer().find("GET /after.html"), std::string::npos);
    // A client that waits for leave to send its body gets it once.
    ASSERT_TRUE(c.send("POST /login.html HTTP/1.1\r\nHost: x\r\nExpect: 100-continue\r\nContent-Length: 7\r\n\r\n"));
    EXPECT_EQ(c.readAnswer(), "HTTP/1.1 100 Continue\r\n\r\n");
    ASSERT_TRUE(c.send("abc=def"));
    const std::string continued = c.readAnswer();
    EXPECT_NE(continued.find("200 OK"), std::string::npos) << continued;
    EXPECT_NE(continued.find("POST /login.html  7"), std::string::npos) << continued;
    // Two requests in one write: the second is already there when the first is answered.
    ASSERT_TRUE(c.send("GET /a.html HTTP/1.1\r\nHost: x\r\n\r\nGET /b.html HTTP/1.1\r\nHost: x\r\n\r\n"));
    const std::string both = c.readAnswer() + c.readAnswer();
    EXPECT_NE(both.find("GET /a.html"), std::string::npos) << both;
    EXPECT_NE(both.find("GET /b.html"), std::string::npos) << both;
    ASSERT_TRUE(c.send("HEAD /x.png HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"));
    const std::string head = c.readAll();
    EXPECT_NE(head.find("200 OK"), std::string::npos);
    EXPECT_EQ(head.find("HEAD /x.png"), std::string::npos) << "a HEAD answer has no body";
}

// What cannot be taken is refused from the head at once, never read to its end by a thread.
TEST_F(Listener, RefusesOversizedOrUnframedRequestsAtOnce)
{
    ListenerLimits limits;
    limits.maxBodyBytes = 64 * 1024;
    limits.maxHeaderBytes = 8 * 1024;
    start(limits);
    struct Attack {
        const char* what;
        std::string request;
        const char* answer;
    };
    const std::string manyHeaders = [] {
        std::string h;
        for (int i = 0; i < 400; ++i)
            h += "X-Filler-" + std::to_string(i) + ": " + std::string(40, 'a') + "\r\n";
        return h;
    }();
    const std::string post = "POST /login.html HTTP/1.1\r\nHost: x\r\n";
    const Attack attacks[] = {
        {"a declared body over the limit", post + "Content-Length: 1000000000\r\n\r\n", "413"},
        {"a declared body over the limit, coming", post + "Content-Length: 70000\r\n\r\nLoginName=", "413"},
        {"a form without a length", post + "\r\nLoginName=a", "411"},
        {"two lengths", post + "Content-Length: 5\r\nContent-Length: 6\r\n\r\nabcde", "400"},
        {"a length that is no number", post + "Content-Length: -5\r\n\r\nabcde", "400"},
        {"a coding other than chunked", post + "Transfer-Encoding: gzip\r\n\r\nabcde", "400"},
        {"a chunk size that is no number", post + "Transfer-Encoding: chunked\r\n\r\nzz\r\nabc", "400"},
        {"a chunk without its line end", post + "Transfer-Encoding: chunked\r\n\r\n3\r\nabcdef", "400"},
        {"a chunked body over the limit",
         post + "Transfer-Encoding: chunked\r\n\r\n" +
             [] {
                 std::string b;
                 for (int i = 0; i < 20; ++i)
                     b += "1000\r\n" + std::string(4096, 'b') + "\r\n";
                 return b;
             }(),
         "413"},
        {"a body of another method", "PUT /login.html HTTP/1.1\r\nHost: x\r\nContent-Length: 100\r\n\r\nab", ""},
        {"headers over the limit", "GET / HTTP/1.1\r\nHost: x\r\n" + manyHeaders + "\r\n", "400"},
        {"a header line without end", "GET / HTTP/1.1\r\nX-Long: " + std::string(200000, 'a'), ""},
    };
    for (const Attack& a : attacks) {
        calls = 0;
        Connection c(port);
        const auto begin = Clock::now();
        c.send(a.request);
        const std::string answer = c.readAll();
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - begin).count();
        if (*a.answer) {
            EXPECT_NE(answer.find(a.answer), std::string::npos) << a.what << ": " << answer.substr(0, 60);
        }
        EXPECT_TRUE(c.closed()) << a.what << ": the connection is closed";
        EXPECT_LT(took, 1000) << a.what << ": refused at once";
        EXPECT_EQ(calls, 0) << a.what << " never reaches the pages";
    }
}

TEST_F(Listener, AFormToAnotherPathIsRefusedUnread)
{
    start();
    Connection c(port);
    c.send("POST /upload.cgi HTTP/1.1\r\nHost: x\r\nContent-Length: 100000\r\n\r\n" + std::string(1000, 'z'));
    const std::string answer = c.readAll();
    EXPECT_NE(answer.find("POST /upload.cgi  0"), std::string::npos) << answer.substr(0, 100);
    EXPECT_TRUE(c.closed());
}

TEST_F(Listener, AHeadThatTricklesIsCutOffAtItsDeadline)
{
    ListenerLimits limits;
    limits.headDeadlineSec = 1;
    start(limits);
    Connection c(port);
    bool open = true;
    for (int i = 0; i < 40 && open; ++i) {
        open = c.send(i == 0 ? "GET / HTTP/1.1\r\n" : "X-A: b\r\n");
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    const std::string answer = c.readAll(std::chrono::milliseconds(3000));
    EXPECT_TRUE(c.closed() || !open);
    EXPECT_NE(answer.find("408"), std::string::npos) << answer;
    EXPECT_EQ(calls, 0);
}

// One thread answers: clients that trickle their heads or bodies, connect and send nothing, or
// keep a connection alive between requests must leave it to the others.
TEST_F(Listener, SlowAndIdleClientsHoldNoThread)
{
    ListenerLimits limits;
    limits.threads = 1;
    start(limits);
    std::vector<std::unique_ptr<Connection>> slow;
    for (int i = 0; i < 4; ++i) {
        slow.push_back(std::make_unique<Connection>(port));
        slow.back()->send("GET /slow.html HTTP/1.1\r\nHost: x\r\n");
        slow.push_back(std::make_unique<Connection>(port));
    }
    Connection form(port);
    form.send("POST /login.html HTTP/1.1\r\nHost: x\r\nContent-Length: 20\r\n\r\nLoginName=");
    Connection kept(port);
    kept.send("GET /first.html HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_NE(kept.readAnswer().find("GET /first.html"), std::string::npos);

    Connection other(port, "127.0.0.2");
    other.send("GET /other.html HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_NE(other.readAnswer().find("GET /other.html"), std::string::npos) << "answered while the others wait";
    form.send("anna&x=1234");
    EXPECT_NE(form.readAnswer().find("POST /login.html  20"), std::string::npos) << "a form that came slowly";
    kept.send("GET /second.html HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_NE(kept.readAnswer().find("GET /second.html"), std::string::npos);
    EXPECT_EQ(calls, 4);
}

// Forty forms from one address whose bodies come a byte a second, half announced at just under
// the limit and half chunked: they wait at the gate, not on the 32 answering threads, so another
// client is served at once; and they end with 408 when they fall behind the least pace.
TEST_F(Listener, SlowBodiesFromOneAddressHoldNoThread)
{
    start();
    std::vector<std::unique_ptr<Connection>> slow;
    for (int i = 0; i < 40; ++i) {
        slow.push_back(std::make_unique<Connection>(port));
        ASSERT_TRUE(slow.back()->connected());
        slow.back()->send(i % 2
                              ? "POST /login.html HTTP/1.1\r\nHost: x\r\nContent-Length: 1000000\r\n\r\nL"
                              : "POST /login.html HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\nF4240\r\nL");
    }
    std::vector<long long> waits;
    for (int second = 0; second < 4; ++second) {
        for (auto& c : slow)
            c->send("o");
        for (int i = 0; i < 4; ++i) {
            waits.push_back(timedGet());
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
        }
    }
    for (size_t i = 0; i < waits.size(); ++i) {
        EXPECT_GE(waits[i], 0) << "GET / number " << i << " is served";
        EXPECT_LT(waits[i], 1000) << "GET / number " << i;
    }
    int cut = 0;
    for (auto& c : slow)
        cut += c->readAll(std::chrono::milliseconds(5000)).find("408") != std::string::npos;
    EXPECT_EQ(cut, 40) << "every slow body ends with 408";
    EXPECT_EQ(calls, 16) << "only the other client's requests reach the pages";
}

// One thread answers, and twelve connections of one address have asked for a slow page each just
// before another address asks for one: the thread takes the addresses in turn, so the other
// address's request is answered next, not after the twelve.
TEST_F(Listener, TheAddressesAreAnsweredInTurn)
{
    ListenerLimits limits;
    limits.threads = 1;
    start(limits);
    std::vector<std::unique_ptr<Connection>> many;
    for (int i = 0; i < 12; ++i) {
        many.push_back(std::make_unique<Connection>(port));
        many.back()->send("GET /slow HTTP/1.1\r\nHost: x\r\n\r\n");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    Connection other(port, "127.0.0.2");
    other.send("GET /other.html HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_NE(other.readAnswer().find("GET /other.html"), std::string::npos);
    for (auto& c : many)
        EXPECT_NE(c->readAnswer().find("GET /slow"), std::string::npos);
    std::lock_guard lock(handledMutex);
    const auto at = std::find(handled.begin(), handled.end(), "/other.html") - handled.begin();
    EXPECT_LE(at, 2) << "slow pages answered before the other address's";
}

// Sixty-four connections from one address each ask for a hundred files at once with a small
// receive buffer, and then never read them or read them at 1,000 bytes a second: their answers
// wait at the gate, written as the sockets take them, so another client's GET / is served at once.
TEST_F(Listener, SlowReadersHoldNoThread)
{
    start();
    std::string pipelined;
    for (int i = 0; i < 100; ++i)
        pipelined += "GET /file HTTP/1.1\r\nHost: x\r\n\r\n";
    for (const size_t rate : {size_t(0), size_t(1000)}) {
        std::vector<std::unique_ptr<Connection>> readers;
        for (int i = 0; i < 64; ++i) {
            readers.push_back(std::make_unique<Connection>(port, "127.0.0.1", 64 * 1024));
            ASSERT_TRUE(readers.back()->send(pipelined));
        }
        std::vector<long long> waits;
        for (int probe = 0; probe < 12; ++probe) {
            for (int step = 0; step < 2; ++step) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                for (auto& r : readers)
                    r->readSome(rate / 10);
            }
            waits.push_back(timedGet());
        }
        for (size_t i = 0; i < waits.size(); ++i) {
            EXPECT_GE(waits[i], 0) << rate << " B/s: GET / number " << i << " is served";
            EXPECT_LT(waits[i], 1000) << rate << " B/s: GET / number " << i;
        }
        readers.clear();
        ASSERT_TRUE(drained()) << "the readers' connections end with them";
    }
}

// Answers of a kept-alive connection come in the order of its requests, files whole, however
// many were asked for at once.
TEST_F(Listener, PipelinedAnswersComeWholeAndInOrder)
{
    start();
    Connection c(port);
    std::string requests;
    for (int i = 0; i < 30; ++i)
        requests += i % 3 == 0 ? std::string("GET /file HTTP/1.1\r\nHost: x\r\n\r\n")
            : i % 3 == 1       ? "GET /n" + std::to_string(i) + ".html HTTP/1.1\r\nHost: x\r\n\r\n"
                               : std::string("GET /big HTTP/1.1\r\nHost: x\r\n\r\n");
    ASSERT_TRUE(c.send(requests + "HEAD /file HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"));
    for (int i = 0; i < 30; ++i) {
        const std::string answer = c.readAnswer();
        const size_t body = answer.find("\r\n\r\n") + 4;
        ASSERT_NE(answer.find("200 OK"), std::string::npos) << "answer " << i;
        if (i % 3 == 1)
            EXPECT_NE(answer.find("GET /n" + std::to_string(i) + ".html"), std::string::npos) << "answer " << i;
        else
            EXPECT_TRUE(answer.substr(body) == fileBytes) << "answer " << i << " holds the file whole";
    }
    const std::string head = c.readAll();
    EXPECT_NE(head.find("Content-Length: " + std::to_string(fileBytes.size())), std::string::npos) << head;
    EXPECT_TRUE(head.ends_with("\r\n\r\n")) << "a HEAD answer has no body";
    EXPECT_TRUE(c.closed());
}

// Where the body of an answer begins and how long it is, once its head has come (its
// Content-Length says); a length of npos before.
std::pair<size_t, size_t> bodyOf(const std::string& got)
{
    const size_t end = got.find("\r\n\r\n");
    const size_t at = got.find("Content-Length: ");
    if (end == std::string::npos || at == std::string::npos || at > end)
        return {0, std::string::npos};
    return {end + 4, std::stoul(got.substr(at + 16, 20))};
}
bool cameWhole(const std::string& got)
{
    const auto [at, length] = bodyOf(got);
    return length != std::string::npos && got.size() >= at + length;
}

// An answer goes out whole however slowly it is taken: a connection ends only when its client
// takes nothing for noProgressSec, counted by what the client acknowledges, which the system's
// send buffer (grown to hundreds of kB) would hide for seconds. Clients with a small receive
// buffer and Ethernet's segments take built answers of 1 MB (which wait in temporary files), one
// of them ending its connection, and a file of as much, at under 200 kB a second, for several
// times the time without progress; one that stops taking is cut off after that time. All come
// from one address, and another client of it is answered at once beside them.
TEST_F(Listener, ASlowLineGetsItsWholeAnswer)
{
    ListenerLimits limits;
    limits.noProgressSec = 1;
    limits.spillFolder = files.path();
    start(limits);
    const size_t size = 1024 * 1024;
    const std::string expected = numberedLines(size);
    largeFile = files.path() + "large.bin";
    klv::testing::writeFile(largeFile, expected);
    const std::string sized = "GET /sized?" + std::to_string(size) + " HTTP/1.1\r\nHost: x\r\n";

    struct Reader {
        const char* what;
        std::string request;
        size_t stopAfter;  // bytes it takes before it stops taking any (0: it takes all)
        std::unique_ptr<Connection> c;
        std::string got;
    };
    Reader readers[] = {
        {"a built answer", sized + "\r\n", 0, nullptr, {}},
        {"a built answer that ends its connection", sized + "Connection: close\r\n\r\n", 0, nullptr, {}},
        {"a file", "GET /large HTTP/1.1\r\nHost: x\r\n\r\n", 0, nullptr, {}},
        {"a client that stops taking", sized + "\r\n", 300 * 1024, nullptr, {}},
    };
    for (Reader& r : readers) {
        r.c = std::make_unique<Connection>(port, "127.0.0.1", 16 * 1024, 1460);
        ASSERT_TRUE(r.c->send(r.request)) << r.what;
    }
    const size_t perStep = 2 * 1024;  // every 10 ms
    const auto begin = Clock::now();
    // Nothing in the loop waits, so that the readers keep taking.
    std::unique_ptr<Connection> other;
    std::string beside;
    bool besideWhileTaking = false;
    bool taking = true;
    while (taking && Clock::now() < begin + std::chrono::seconds(60)) {
        taking = false;
        for (Reader& r : readers) {
            const bool stopped = r.stopAfter > 0 && r.got.size() >= r.stopAfter;
            if (stopped || r.c->closed() || (r.stopAfter == 0 && cameWhole(r.got)))
                continue;
            taking = true;
            r.got += r.c->readSome(perStep);
        }
        if (!other && Clock::now() > begin + std::chrono::milliseconds(1500)) {
            other = std::make_unique<Connection>(port, "127.0.0.1");
            other->send("GET /beside.html HTTP/1.1\r\nHost: x\r\n\r\n");
        }
        if (other && !cameWhole(beside)) {
            beside += other->readSome(4096);
            besideWhileTaking = cameWhole(beside) && taking;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_NE(beside.find("GET /beside.html"), std::string::npos);
    EXPECT_TRUE(besideWhileTaking) << "another client of the address is answered while the others are taken";
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - begin).count();
    EXPECT_GT(took, 3 * 1000 * limits.noProgressSec) << "ms the answers took";
    for (const Reader& r : readers) {
        if (r.stopAfter > 0)
            continue;
        const auto [at, length] = bodyOf(r.got);
        EXPECT_TRUE(cameWhole(r.got) && r.got.compare(at, length, expected) == 0)
            << r.what << ": " << r.got.size() << " bytes came";
    }
    EXPECT_TRUE(readers[1].c->readAll(std::chrono::milliseconds(3000)).empty() && readers[1].c->closed())
        << "the connection ends after its answer";
    EXPECT_TRUE(readers[3].c->endedByPeer()) << "the client that stopped taking";
    readers[0].c->send("GET /again.html HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_NE(readers[0].c->readAnswer().find("GET /again.html"), std::string::npos) << "kept alive after it";
}

// The bytes the system holds to send on the server's sockets of this port, as /proc/net/tcp shows
// them (the largest of one socket in most).
uint64_t sendQueues(int port, uint64_t& most)
{
    std::istringstream tcp(klv::testing::readFile("/proc/net/tcp"));
    std::string line;
    std::getline(tcp, line);
    uint64_t all = 0;
    most = 0;
    while (std::getline(tcp, line)) {
        char local[64] = {};
        unsigned localPort = 0;
        unsigned long long queued = 0;
        if (std::sscanf(line.c_str(), " %*d: %63[0-9A-Fa-f]:%x %*s %*x %llx", local, &localPort, &queued) == 3
            && static_cast<int>(localPort) == port) {
            all += queued;
            most = std::max<uint64_t>(most, queued);
        }
    }
    return all;
}

// The bytes taken on a file system.
uint64_t usedOn(const std::string& folder)
{
    struct statvfs st {};
    ::statvfs(folder.c_str(), &st);
    return static_cast<uint64_t>(st.f_blocks - st.f_bfree) * st.f_frsize;
}

// Forty-two clients from three addresses (fourteen each) ask for answers of 1 MB four at a time and
// take nothing: the room of every answer is reserved in the ledger before it is built, so what
// waits in memory, in temporary files (read off their file system) and in the sockets' queues
// (read off the system) stays within the ledger, though each address alone stays below it. All
// their requests have come before room comes free (the answering threads are held first), the
// fourteen of the first address first of all: they go on by address in turn, and the address over
// its share waits, so no address takes half. Another address's GET / is answered at once all the
// while.
TEST_F(Listener, TheAnswersOfThreeAddressesStayWithinTheLedger)
{
    ListenerLimits limits;
    limits.maxMemoryBytes = 16 * 1024 * 1024;
    limits.maxSpillBytes = 16 * 1024 * 1024;
    limits.threads = 3;
    limits.spillFolder = files.sub("spill");
    klv::testing::SmallDisk disk(limits.spillFolder, "256m");
    if (!disk.unavailable().empty())
        GTEST_SKIP() << "the temporary files cannot be weighed: " << disk.unavailable();
    const uint64_t emptyDisk = usedOn(limits.spillFolder);
    start(limits);
    std::vector<std::unique_ptr<Connection>> holders;
    for (int i = 0; i < limits.threads; ++i) {
        holders.push_back(std::make_unique<Connection>(port, "127.0.0.5"));
        ASSERT_TRUE(holders.back()->send("GET /hold HTTP/1.1\r\nHost: x\r\n\r\n"));
    }
    auto until = Clock::now() + std::chrono::seconds(10);
    while (calls < limits.threads && Clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(calls, limits.threads) << "the answering threads are held";
    std::string four;
    for (int i = 0; i < 4; ++i)
        four += "GET /sized?1048576 HTTP/1.1\r\nHost: x\r\n\r\n";
    const char* const addresses[] = {"127.0.0.1", "127.0.0.3", "127.0.0.4"};
    std::vector<std::unique_ptr<Connection>> readers;
    for (const char* from : addresses)
        for (int i = 0; i < 14; ++i) {
            readers.push_back(std::make_unique<Connection>(port, from, 16 * 1024));
            ASSERT_TRUE(readers.back()->send(four));
        }
    until = Clock::now() + std::chrono::seconds(10);
    const auto allWait = [&] {
        for (const char* from : addresses)
            if (listener->waitingOf(from) < 14)
                return false;
        return true;
    };
    while (!allWait() && Clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(allWait()) << "every first request waits for room";
    released = true;

    uint64_t mostMemory = 0, mostDisk = 0, mostFiles = 0, mostQueued = 0, mostOneAddress = 0, mostOneSocket = 0;
    std::vector<long long> waits;
    for (int i = 0; i < 20; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        mostMemory = std::max(mostMemory, listener->held().bytes);
        mostDisk = std::max(mostDisk, listener->held().disk);
        uint64_t oneSocket = 0;
        mostQueued = std::max(mostQueued, sendQueues(port, oneSocket));
        mostFiles = std::max(mostFiles, usedOn(limits.spillFolder) - emptyDisk);
        mostOneSocket = std::max(mostOneSocket, oneSocket);
        for (const char* from : addresses)
            mostOneAddress = std::max(mostOneAddress, listener->heldBy(from).disk);
        if (i % 4 == 3)
            waits.push_back(timedGet());
    }
    EXPECT_GT(mostDisk, limits.maxSpillBytes / 2) << "answers wait to be taken";
    EXPECT_LE(mostDisk, limits.maxSpillBytes) << "the ledger's bound";
    EXPECT_LE(mostMemory, limits.maxMemoryBytes) << "the ledger's bound";
    EXPECT_GT(mostFiles, limits.maxSpillBytes / 4);
    EXPECT_LE(mostFiles, limits.maxSpillBytes) << "temporary files within the ledger";
    EXPECT_LE(mostQueued, mostMemory) << "the sockets' queues within the ledger";
    EXPECT_LT(mostOneAddress, limits.maxSpillBytes / 2) << "one address among three";
    EXPECT_LE(mostOneSocket, sendQueueBytes(limits)) << "the system holds a fixed send queue";
    for (size_t i = 0; i < waits.size(); ++i) {
        EXPECT_GE(waits[i], 0) << "GET / number " << i << " is served";
        EXPECT_LT(waits[i], 1000) << "GET / number " << i;
    }
    readers.clear();
    holders.clear();
    EXPECT_TRUE(drained());
    EXPECT_EQ(listener->held().bytes, 0u);
    EXPECT_EQ(listener->held().disk, 0u);
}

std::string gunzip(std::string_view packed)
{
    z_stream z{};
    inflateInit2(&z, 31);
    std::string out;
    char buf[65536];
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    z.avail_in = static_cast<uInt>(packed.size());
    int rc = Z_OK;
    while (rc == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(buf);
        z.avail_out = sizeof buf;
        rc = inflate(&z, Z_NO_FLUSH);
        out.append(buf, sizeof buf - z.avail_out);
    }
    inflateEnd(&z);
    return rc == Z_STREAM_END ? out : std::string("(not gzip)");
}

// A long page goes to a client that takes gzip compressed through a temporary file (the page is
// not held twice in memory), and as it is to one that does not (nor to one that takes only other
// codings); a short one is compressed as before. What the client gets unpacks to the page.
TEST_F(Listener, ALongPageIsCompressedThroughATemporaryFile)
{
    ListenerLimits limits;
    limits.spillFolder = files.sub("spill");
    start(limits);
    struct Case {
        const char* what;
        size_t size;
        const char* acceptEncoding;
        bool gzipped;
    };
    const Case cases[] = {
        {"gzip", 3 * 1024 * 1024, "gzip, deflate", true},
        {"any", 3 * 1024 * 1024, "br;q=0.5, *", true},
        {"gzip refused", 3 * 1024 * 1024, "gzip;q=0, deflate", false},
        {"other codings only", 3 * 1024 * 1024, "br", false},
        {"none", 3 * 1024 * 1024, "", false},
        {"short", 200 * 1024, "gzip", true},
    };
    for (const Case& c : cases) {
        Connection client(port);
        std::string head = "GET /sized?" + std::to_string(c.size) + " HTTP/1.1\r\nHost: x\r\n";
        if (*c.acceptEncoding)
            head += std::string("Accept-Encoding: ") + c.acceptEncoding + "\r\n";
        ASSERT_TRUE(client.send(head + "\r\n"));
        // Pages of megabytes: a slow machine (or a sanitizer) takes its time.
        const std::string got = client.readAnswer(std::chrono::seconds(120));
        ASSERT_TRUE(cameWhole(got)) << c.what << ": " << got.substr(0, 200);
        const auto [at, length] = bodyOf(got);
        const std::string body = got.substr(at, length);
        EXPECT_EQ(got.find("Content-Encoding: gzip") != std::string::npos, c.gzipped) << c.what;
        EXPECT_TRUE((c.gzipped ? gunzip(body) : body) == numberedLines(c.size)) << c.what;
    }
    EXPECT_TRUE(drained());
    EXPECT_EQ(listener->held().disk, 0u);
    EXPECT_EQ(AnswerFile::temporaryBytes(), 0u) << "the temporary files are gone with their answers";
}

// A client that takes nothing of a long answer holds a fixed send queue in the system, not the
// megabytes the system would grow it to; twenty of them hold no more than twenty such queues.
TEST_F(Listener, AClientThatTakesNothingHoldsAFixedSendQueue)
{
    ListenerLimits limits;
    limits.spillFolder = files.path();
    start(limits);
    std::vector<std::unique_ptr<Connection>> readers;
    for (int i = 0; i < 20; ++i) {
        readers.push_back(std::make_unique<Connection>(port));
        ASSERT_TRUE(readers.back()->send("GET /sized?8388608 HTTP/1.1\r\nHost: x\r\n\r\n"));
    }
    uint64_t most = 0, mostOne = 0;
    for (int i = 0; i < 20; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        uint64_t one = 0;
        most = std::max(most, sendQueues(port, one));
        mostOne = std::max(mostOne, one);
    }
    EXPECT_GT(most, 0u) << "the answers wait in the sockets";
    EXPECT_LE(mostOne, sendQueueBytes(limits));
    EXPECT_LE(most, 20 * sendQueueBytes(limits));
}

// An answer whose temporary file cannot take it (a small disk) fails: "503", the connection ends
// and the log says why; it is never kept in memory instead. What fits is answered whole.
TEST_F(Listener, AnAnswerItsTemporaryFileCannotTakeFailsAndIsLogged)
{
    ListenerLimits limits;
    limits.spillFolder = files.sub("spill");
    klv::testing::SmallDisk disk(limits.spillFolder, "2m");
    if (!disk.unavailable().empty())
        GTEST_SKIP() << "the full-disk case is skipped: " << disk.unavailable();
    start(limits);
    Connection big(port);
    big.send("GET /sized?8388608 HTTP/1.1\r\nHost: x\r\n\r\n");
    const std::string refused = big.readAll();
    EXPECT_TRUE(refused.starts_with("HTTP/1.1 503 ")) << refused.substr(0, 60);
    EXPECT_TRUE(big.closed());
    {
        // The folder's free room bounds the temporary files: the answer finds no room before its
        // bytes are written.
        std::lock_guard lock(handledMutex);
        ASSERT_EQ(logged.size(), 1u);
        EXPECT_NE(logged[0].find("no room for the answer"), std::string::npos) << logged[0];
    }
    EXPECT_TRUE(drained());
    EXPECT_EQ(listener->held().disk, 0u) << "nothing of it is kept";

    Connection fits(port);
    fits.send("GET /sized?1048576 HTTP/1.1\r\nHost: x\r\n\r\n");
    const std::string answer = fits.readAnswer();
    const auto [at, length] = bodyOf(answer);
    EXPECT_TRUE(cameWhole(answer) && answer.compare(at, length, numberedLines(1048576)) == 0);
}

// Clients that leave at once after their request get no build: forty of one address reset their
// connections, and none of their pages is built to its end; a client that leaves while its page
// is built stops the build at its next step. Their room and connections go back at once, and
// another address is answered beside them.
TEST_F(Listener, AClientThatLeavesStopsItsBuild)
{
    ListenerLimits limits;
    limits.threads = 4;
    start(limits);
    for (int i = 0; i < 40; ++i) {
        Connection c(port);
        c.send("GET /steps HTTP/1.1\r\nHost: x\r\n\r\n");
        c.reset();
    }
    EXPECT_GE(timedGet(), 0) << "another address beside them";
    EXPECT_TRUE(drained());
    EXPECT_EQ(buildsEnded, 0) << buildsBegun << " begun, " << buildsStopped << " stopped";
    EXPECT_EQ(buildsBegun, buildsStopped);

    Connection leaving(port);
    leaving.send("GET /steps HTTP/1.1\r\nHost: x\r\n\r\n");
    const auto until = Clock::now() + std::chrono::seconds(5);
    const int before = buildsStopped;
    while (buildsBegun == before && Clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_GT(buildsBegun, before) << "its build began";
    const auto left = Clock::now();
    leaving.reset();
    while (buildsStopped == before && Clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(buildsStopped, before + 1);
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - left).count(), 1000)
        << "ms until the build stopped";
    EXPECT_TRUE(drained());
    EXPECT_EQ(listener->held().builds, 0);
    EXPECT_EQ(buildsEnded, 0);
}

// A request that waits for room stays watched: it ends when its client resets the connection,
// and it is answered "503" once it has waited longer than a head may take.
TEST_F(Listener, ARequestWaitingForRoomIsWatched)
{
    ListenerLimits limits;
    limits.threads = 1;
    limits.headDeadlineSec = 1;
    start(limits);
    Connection holder(port, "127.0.0.2");
    holder.send("GET /hold HTTP/1.1\r\nHost: x\r\n\r\n");
    const auto until = Clock::now() + std::chrono::seconds(5);
    while (calls == 0 && Clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(calls, 1);

    auto leaving = std::make_unique<Connection>(port);
    leaving->send("GET /leaving.html HTTP/1.1\r\nHost: x\r\n\r\n");
    Connection waiting(port, "127.0.0.3");
    waiting.send("GET /waiting.html HTTP/1.1\r\nHost: x\r\n\r\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_EQ(listener->openConnections(), 3);
    leaving->reset();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(listener->openConnections(), 2) << "the one whose client left is gone before its deadline";
    EXPECT_TRUE(waiting.readAll(std::chrono::milliseconds(3000)).starts_with("HTTP/1.1 503 "));
    EXPECT_TRUE(waiting.closed());
    released = true;
    EXPECT_NE(holder.readAnswer().find("GET /hold"), std::string::npos);
    EXPECT_EQ(calls, 1) << "neither waiting request was built";
}

// A client that sends its whole request and then closes its sending side still reads: it gets
// its answer, and the answers to the requests it sent before, whether HTTP/1.0 or 1.1, and also
// when its request had to wait for room; the connection ends after them. A request it left
// unfinished is never answered.
TEST_F(Listener, AClientThatClosesItsSendingSideGetsItsAnswers)
{
    ListenerLimits limits;
    limits.threads = 1;
    start(limits);
    struct Case {
        const char* what;
        std::string request;
        std::vector<std::string> answers;
    };
    const Case cases[] = {
        {"HTTP/1.0", "GET /a.html HTTP/1.0\r\n\r\n", {"GET /a.html"}},
        {"HTTP/1.1", "GET /b.html?x=1 HTTP/1.1\r\nHost: x\r\n\r\n", {"GET /b.html x=1"}},
        {"a form", "POST /login.html HTTP/1.1\r\nHost: x\r\nContent-Length: 7\r\n\r\nabc=def", {"POST /login.html  7"}},
        {"two at once",
         "GET /c.html HTTP/1.1\r\nHost: x\r\n\r\nGET /d.html HTTP/1.1\r\nHost: x\r\n\r\n",
         {"GET /c.html", "GET /d.html"}},
        {"unfinished", "GET /e.html HTTP/1.1\r\nHost: x\r\n", {}},
    };
    for (const Case& c : cases) {
        Connection client(port, "127.0.0.2");
        ASSERT_TRUE(client.send(c.request)) << c.what;
        client.closeSending();
        const std::string got = client.readAll();
        EXPECT_TRUE(client.closed()) << c.what;
        size_t at = 0;
        for (const std::string& answer : c.answers) {
            at = got.find(answer, at);
            EXPECT_NE(at, std::string::npos) << c.what << ": " << answer << " in " << got;
        }
        if (c.answers.empty())
            EXPECT_EQ(got, "") << c.what;
        else
            EXPECT_TRUE(got.starts_with("HTTP/1.1 200 OK")) << c.what << ": " << got.substr(0, 60);
    }

    Connection holder(port, "127.0.0.3");
    holder.send("GET /hold HTTP/1.1\r\nHost: x\r\n\r\n");
    const int before = calls;
    const auto until = Clock::now() + std::chrono::seconds(5);
    while (calls == before && Clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    Connection waiting(port, "127.0.0.4");
    waiting.send("GET /waited.html HTTP/1.1\r\nHost: x\r\n\r\n");
    waiting.closeSending();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(listener->connectionsOf("127.0.0.4"), 1) << "it waits for room";
    released = true;
    EXPECT_NE(waiting.readAll().find("GET /waited.html"), std::string::npos);
    EXPECT_TRUE(waiting.closed());
}

// Stopping the server ends the builds at their next step: it does not wait for them to end.
TEST_F(Listener, StoppingEndsTheBuildsAtTheirNextStep)
{
    start();
    std::vector<std::unique_ptr<Connection>> clients;
    for (int i = 0; i < 8; ++i) {
        clients.push_back(std::make_unique<Connection>(port, ("127.0.0." + std::to_string(20 + i)).c_str()));
        clients.back()->send("GET /steps HTTP/1.1\r\nHost: x\r\n\r\n");
    }
    const auto until = Clock::now() + std::chrono::seconds(5);
    while (buildsBegun < 8 && Clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(buildsBegun, 8);
    const auto begin = Clock::now();
    listener->stop();
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - begin).count(), 2000)
        << "ms to stop, where the builds take 10 s";
    EXPECT_EQ(buildsStopped, 8);
}

TEST_F(Listener, ABodyMustKeepASanePace)
{
    ListenerLimits limits;
    limits.bodyGraceSec = 1;
    limits.minBodyBytesPerSec = 1000;
    start(limits);
    const std::string head = "POST /login.html HTTP/1.1\r\nHost: x\r\nContent-Length: 6000\r\n\r\n";
    Connection slow(port), steady(port, "127.0.0.2");
    slow.send(head);
    steady.send(head);
    bool slowOpen = true;
    for (int step = 0; step < 30; ++step) {
        steady.send(std::string(200, 's'));  // 2000 bytes a second
        if (slowOpen)
            slowOpen = slow.send("x");  // 10 bytes a second
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_NE(slow.readAll(std::chrono::milliseconds(2000)).find("408"), std::string::npos) << "a byte every 100 ms";
    EXPECT_NE(steady.readAnswer().find("POST /login.html  6000"), std::string::npos) << "2000 bytes a second";
    EXPECT_EQ(calls, 1);
}

// A full server makes room for a new connection: one of its own address kept alive between
// requests gives way first; else one of the address that holds the most, one kept alive between
// requests first, then its oldest whose request has not been answered; never one because it is
// new. Below the bound an address may hold as many as it likes.
TEST_F(Listener, AFullServerClosesAConnectionOfWhoHoldsTheMost)
{
    ListenerLimits limits;
    limits.maxConnections = 4;
    start(limits);
    // Between two connections whose age decides, even on a busy machine.
    const auto pause = [] { std::this_thread::sleep_for(std::chrono::milliseconds(200)); };
    // The client may read its answer before the gate has taken the connection back as kept
    // alive; until then it holds its answer's room.
    const auto served = [this](Connection& c, const std::string& path) {
        c.send("GET " + path + " HTTP/1.1\r\nHost: x\r\n\r\n");
        const bool answered = c.readAnswer().find("GET " + path) != std::string::npos;
        const auto until = Clock::now() + std::chrono::seconds(10);
        while (listener->held().bytes > 0 && Clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return answered;
    };
    const auto ended = [](Connection& c, const char* answer) {
        const std::string got = c.readAll(std::chrono::milliseconds(2000));
        return c.closed() && (*answer ? got.find(answer) != std::string::npos : got.empty());
    };
    Connection b1(port, "127.0.0.2");
    ASSERT_TRUE(served(b1, "/b1.html"));
    pause();
    Connection a1(port);
    a1.send("GET / HTTP/1.1\r\n");
    pause();
    Connection a2(port);
    a2.send("POST /login.html HTTP/1.1\r\nHost: x\r\nContent-Length: 10\r\n\r\nab");
    pause();
    Connection a3(port);
    ASSERT_TRUE(served(a3, "/a3.html"));

    // Full: b1 and a3 kept alive, a1's head and a2's body coming.
    Connection a4(port);
    EXPECT_TRUE(served(a4, "/a4.html")) << "a fourth connection of one address";
    EXPECT_TRUE(ended(a3, "")) << "its own address's kept-alive connection gives way";
    EXPECT_FALSE(b1.heardBack()) << "though another address's is older";
    pause();
    Connection n1(port, "127.0.0.3");
    EXPECT_TRUE(served(n1, "/n1.html")) << "served in a full server";
    EXPECT_TRUE(ended(a4, "")) << "the kept-alive connection of the address that holds the most simply ends";
    EXPECT_FALSE(b1.heardBack());
    pause();
    Connection n2(port, "127.0.0.4");
    EXPECT_TRUE(served(n2, "/n2.html"));
    EXPECT_TRUE(ended(a1, "503")) << "then that address's oldest request";
    pause();

    // Every address holds one: kept alive first (the oldest), then the oldest request, however
    // new the others are.
    Connection n3(port, "127.0.0.5");
    EXPECT_TRUE(ended(b1, ""));
    Connection n4(port, "127.0.0.6");
    EXPECT_TRUE(ended(n1, ""));
    Connection n5(port, "127.0.0.7");
    EXPECT_TRUE(ended(n2, ""));
    Connection n6(port, "127.0.0.8");
    EXPECT_TRUE(ended(a2, "503")) << "the oldest body, not a connection that has sent nothing yet";
    EXPECT_TRUE(served(n3, "/n3.html"));
    EXPECT_TRUE(served(n4, "/n4.html"));
    EXPECT_TRUE(served(n5, "/n5.html"));
    EXPECT_TRUE(served(n6, "/n6.html"));
}

// Two hundred people behind one address, each with a connection kept alive that asks for a page
// every 0.2 s: the server has room, and one address may use it, so every request is answered.
TEST_F(Listener, AnOfficeBehindOneAddressIsServed)
{
    ASSERT_GE(raiseOpenFiles(), 1000u) << "too few open files allowed for the test";
    start();
    std::vector<std::unique_ptr<Connection>> office;
    for (int i = 0; i < 200; ++i) {
        office.push_back(std::make_unique<Connection>(port, "127.0.0.5"));
        ASSERT_TRUE(office.back()->connected());
    }
    int answered = 0;
    std::string refusal;
    for (int round = 0; round < 10; ++round) {
        for (size_t i = 0; i < office.size(); ++i)
            office[i]->send("GET /p" + std::to_string(i) + ".html HTTP/1.1\r\nHost: x\r\n\r\n");
        for (size_t i = 0; i < office.size(); ++i) {
            const std::string answer = office[i]->readAnswer();
            if (answer.find("GET /p" + std::to_string(i) + ".html") != std::string::npos)
                ++answered;
            else if (refusal.empty())
                refusal = answer.empty() ? "closed" : answer.substr(0, 40);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    EXPECT_EQ(answered, 2000) << "first refusal: " << refusal;
    EXPECT_EQ(listener->connectionsOf("127.0.0.5"), 200);
}

// Ten addresses hold 520 connections, each a form whose body comes a byte a second, opened again
// whenever it ends: a client whose head comes 20 ms after it connects is served every time.
TEST_F(Listener, ANewcomerIsServedWhileTenAddressesFillTheServer)
{
    ASSERT_GE(raiseOpenFiles(), 2000u) << "too few open files allowed for the test";
    start();
    TenAddresses forms(port, 520, "POST /login.html HTTP/1.1\r\nHost: x\r\nContent-Length: 1000000\r\n\r\n", "a",
                       std::chrono::seconds(1));
    EXPECT_TRUE(full()) << "the forms fill the server";
    int served = 0;
    for (int i = 0; i < 20; ++i) {
        Connection c(port, "127.0.0.2");
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        c.send("GET / HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
        served += c.readAll(std::chrono::milliseconds(5000)).find("200 OK") != std::string::npos;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    forms.stop();
    EXPECT_EQ(served, 20);
    EXPECT_GT(forms.reopened(), 0) << "forms gave way and came again";
}

// One user asking for its big page over and over from twenty connections of ten addresses keeps
// the server's memory full; another user's big page, compressed, is built and delivered all the
// same, each time: its page waits at the gate for its room, and the room the first user's
// answers give back goes to it first. The first user's pages wait their turn too, and are built.
TEST_F(Listener, ANewcomersPageIsBuiltWhileOneUserFillsTheServerFromTenAddresses)
{
    ListenerLimits limits;
    limits.maxMemoryBytes = 64 * 1024 * 1024;
    limits.maxSpillBytes = 256 * 1024 * 1024;
    limits.spillFolder = files.sub("spill");
    start(limits);
    const size_t pageBytes = 12 * 1024 * 1024;
    const std::string page =
        "GET /page?X-" + std::to_string(pageBytes) + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
    std::atomic<bool> stop{false};
    std::atomic<int> delivered{0};
    std::vector<std::thread> asking;
    for (int i = 0; i < 20; ++i)
        asking.emplace_back([&, i] {
            const std::string from = "127.0.0." + std::to_string(10 + i % 10);
            while (!stop) {
                Connection c(port, from.c_str());
                c.send(page);
                delivered += c.readAll(std::chrono::seconds(30)).size() > pageBytes ? 1 : 0;
            }
        });
    const auto until = Clock::now() + std::chrono::seconds(20);
    while (waitedForRoom == 0 && Clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_GT(waitedForRoom, 0) << "the first user's pages fill the server";
    int newcomers = 0;
    for (int i = 0; i < 4; ++i) {
        Connection c(port, "127.0.0.2");
        c.send("GET /page?N-" + std::to_string(pageBytes)
               + " HTTP/1.1\r\nHost: x\r\nAccept-Encoding: gzip\r\nConnection: close\r\n\r\n");
        const std::string answer = c.readAll(std::chrono::seconds(30));
        EXPECT_NE(answer.find("200 OK"), std::string::npos) << "try " << i << ": " << answer.substr(0, 80);
        const size_t body = answer.find("\r\n\r\n");
        newcomers += body != std::string::npos && gunzip(answer.substr(body + 4)).size() == pageBytes ? 1 : 0;
    }
    stop = true;
    for (std::thread& t : asking)
        t.join();
    EXPECT_EQ(newcomers, 4);
    EXPECT_GT(delivered, 0);
    std::lock_guard lock(handledMutex);
    EXPECT_EQ(pagesBuilt["N"], 4);
    EXPECT_EQ(std::count_if(logged.begin(), logged.end(),
                            [](const std::string& l) { return l.find(" 503 ") != std::string::npos; }),
              0)
        << "no page was refused";
}

// Whichever way a connection ends (cut off for its pace, its deadline or taking nothing, refused,
// turned away, closed for room, closed by its client while its answer is written or built), its
// address's share is given back: afterwards the server holds nothing, and an address may open
// as many again.
TEST_F(Listener, EveryWayAConnectionEndsGivesItsShareBack)
{
    ListenerLimits limits;
    limits.maxConnections = 24;
    limits.headDeadlineSec = 1;
    limits.bodyGraceSec = 1;
    limits.minBodyBytesPerSec = 1000;
    limits.keepAliveTimeoutSec = 1;
    limits.noProgressSec = 1;
    limits.maxBodyBytes = 64 * 1024;
    start(limits);
    const std::string post = "POST /login.html HTTP/1.1\r\nHost: x\r\n";
    std::string manyFiles;
    for (int i = 0; i < 20; ++i)
        manyFiles += "GET /file HTTP/1.1\r\nHost: x\r\n\r\n";
    const std::string attacks[] = {
        "GET / HTTP/1.1\r\n",                                          // a head that stops: 408
        "",                                                            // nothing at all: 408
        post + "Content-Length: 5000\r\n\r\nab",                       // a body that stops: 408
        post + "\r\nabc",                                              // no length: 411
        post + "Content-Length: 100000\r\n\r\n",                       // too long: 413
        post + "Transfer-Encoding: gzip\r\n\r\n",                      // unreadable: 400
        "GET /a.html HTTP/1.1\r\nHost: x\r\n\r\n",                     // answered, then kept alive
        "GET /hold HTTP/1.1\r\nHost: x\r\n\r\n",                       // being answered
        manyFiles,                                                     // never read: cut for taking nothing
        manyFiles,                                                     // closed by its client while written
        "GET /file HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n",  // its rest never taken after it is written
    };
    // Three addresses ask for more than the server holds: some give way to others.
    std::vector<std::unique_ptr<Connection>> clients;
    for (const char* from : {"127.0.0.1", "127.0.0.3", "127.0.0.4"})
        for (const std::string& attack : attacks) {
            clients.push_back(std::make_unique<Connection>(port, from, 16 * 1024));
            clients.back()->send(attack);
        }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    for (size_t i = 9; i < clients.size(); i += std::size(attacks))
        clients[i]->reset();
    released = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(3000));
    clients.clear();
    EXPECT_TRUE(drained());
    EXPECT_EQ(listener->addressesHeld(), 0);

    std::vector<std::unique_ptr<Connection>> share;
    for (int i = 0; i < 10; ++i) {
        share.push_back(std::make_unique<Connection>(port));
        share.back()->send("GET /again.html HTTP/1.1\r\nHost: x\r\n\r\n");
    }
    for (auto& c : share)
        EXPECT_NE(c->readAnswer().find("GET /again.html"), std::string::npos);
}

TEST_F(Listener, OnlyWhenEveryConnectionIsAnsweredIsANewOneTurnedAway)
{
    ListenerLimits limits;
    limits.maxConnections = 2;
    start(limits);
    Connection a(port), b(port, "127.0.0.2");
    a.send("GET /hold HTTP/1.1\r\nHost: x\r\n\r\n");
    b.send("GET /hold HTTP/1.1\r\nHost: x\r\n\r\n");
    const auto until = Clock::now() + std::chrono::seconds(5);
    while (calls < 2 && Clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(calls, 2) << "both are being answered";
    Connection c(port, "127.0.0.3");
    c.send("GET /c.html HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_NE(c.readAll(std::chrono::milliseconds(2000)).find("503"), std::string::npos);
    released = true;
    EXPECT_NE(a.readAnswer().find("GET /hold"), std::string::npos);
    EXPECT_NE(b.readAnswer().find("GET /hold"), std::string::npos);

    // Answered, both wait kept alive for their next requests, and give way to a new client.
    Connection again(port, "127.0.0.3");
    again.send("GET /x.html HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    EXPECT_NE(again.readAll().find("200 OK"), std::string::npos);
}

// Six hundred heads that trickle from ten addresses (sixty each, within the share of one
// address) fill the server and open again whenever they are turned away or cut off; another
// client's GET / is served all the same, each in well under a second.
TEST_F(Listener, TricklingHeadsFromTenAddressesLeaveRoomForAnotherClient)
{
    ASSERT_GE(raiseOpenFiles(), 2000u) << "too few open files allowed for the test";
    start();
    TenAddresses heads(port, 600, "GET / HTTP/1.1\r\nHost: x\r\nX-Slow: ", "a", std::chrono::milliseconds(200));
    EXPECT_TRUE(full()) << "the heads fill the server";

    std::vector<long long> waits;
    for (int i = 0; i < 20; ++i) {
        waits.push_back(timedGet());
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    heads.stop();
    for (size_t i = 0; i < waits.size(); ++i) {
        EXPECT_GE(waits[i], 0) << "GET / number " << i << " is served";
        EXPECT_LT(waits[i], 1000) << "GET / number " << i;
    }
    EXPECT_GT(heads.reopened(), 0) << "heads gave way and came again";
    EXPECT_EQ(calls, 20);
}

// The gate sees a request byte by byte at worst: it is complete exactly at its last byte, and the
// next request's bytes behind it are left to that one.
TEST(RequestFraming, IsCompleteExactlyAtTheLastByteOfItsBody)
{
    const RequestFraming::ReadsBody forms = [](std::string_view method, std::string_view) { return method == "POST"; };
    struct Case {
        const char* what;
        std::string request;
        bool bodyUnread;
    };
    const Case cases[] = {
        {"a form by its length", "POST /login.html HTTP/1.1\r\nContent-Length: 7\r\n\r\nabc=def", false},
        {"a chunked form",
         "POST /q HTTP/1.1\r\nTransfer-Encoding: Chunked\r\n\r\n2;x=y\r\nab\r\n10\r\n0123456789abcdef\r\n0\r\n\r\n",
         false},
        {"a form of no length", "POST /q HTTP/1.1\r\nContent-Length: 0\r\n\r\n", false},
        {"a page", "GET /a.html HTTP/1.1\r\nHost: x\r\n\r\n", false},
        {"a page with a body nobody reads", "GET /a.html HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc", true},
    };
    const ListenerLimits limits;
    for (const Case& c : cases) {
        const std::string stream = c.request + "GET /next HTTP/1.1\r\n\r\n";
        RequestFraming framing;
        size_t completeAt = 0;
        for (size_t n = 1; n <= stream.size() && completeAt == 0; ++n)
            if (framing.advance(std::string_view(stream).substr(0, n), limits, forms) != RequestFraming::State::Head
                && framing.state() != RequestFraming::State::Body)
                completeAt = n;
        EXPECT_EQ(framing.state(), RequestFraming::State::Complete) << c.what;
        EXPECT_EQ(completeAt, c.bodyUnread ? c.request.size() - 3 : c.request.size()) << c.what;
        EXPECT_EQ(framing.end(), completeAt) << c.what;
        EXPECT_EQ(framing.bodyUnread(), c.bodyUnread) << c.what;
    }
}

// A built answer longer than its memory bound waits in a temporary file without a name, read
// back a window at a time as it goes out, and arrives whole. Where no file can be made, or the
// room for it is refused, the answer fails and keeps nothing in memory.
TEST(OutgoingAnswer, ALongAnswerWaitsInATemporaryFileAndGoesOutWholeOrFails)
{
    klv::testing::TempFolder folder;
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 3145728\r\n\r\n";
    const std::string body = numberedLines(3 * 1024 * 1024);
    const size_t bound = 64 * 1024;
    struct Case {
        const char* what;
        std::string folder;
        uint64_t room;  // bytes the temporary file may take
        const char* failure;
    };
    const Case cases[] = {
        {"a folder for temporary files", folder.path(), UINT64_MAX, ""},
        {"no such folder", folder.path() + "missing/", UINT64_MAX, "its temporary file cannot be made: No such file"},
        {"no room", folder.path(), 2 * 1024 * 1024, "no room for the answer"},
    };
    for (const Case& c : cases) {
        uint64_t reserved = 0;
        OutgoingAnswer answer(bound, c.folder, [&](uint64_t bytes) {
            if (reserved + bytes > c.room)
                return false;
            reserved += bytes;
            return true;
        });
        answer.append(head);
        answer.append(std::string_view(body).substr(0, 100));
        answer.append(std::string_view(body).substr(100, 1024 * 1024));
        answer.append(std::string_view(body).substr(100 + 1024 * 1024));
        if (*c.failure) {
            EXPECT_TRUE(answer.failure().starts_with(c.failure)) << c.what << ": " << answer.failure();
            EXPECT_EQ(answer.bytesWaiting(), 0u) << c.what;
            EXPECT_TRUE(answer.empty()) << c.what;
            continue;
        }
        EXPECT_FALSE(answer.failed()) << c.what;
        EXPECT_EQ(answer.bytesWaiting(), head.size() + body.size()) << c.what;
        EXPECT_EQ(reserved, answer.bytesSpilled()) << c.what << ": each spilled byte reserved";
        EXPECT_LE(answer.bytesInMemory(), bound) << c.what;

        int ends[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
        std::string got;
        std::thread reader([&] {
            char buf[65536];
            ssize_t n;
            while ((n = ::recv(ends[1], buf, sizeof buf, 0)) > 0)
                got.append(buf, static_cast<size_t>(n));
        });
        size_t most = 0, taken = 0;
        OutgoingAnswer::Progress progress;
        while ((progress = answer.writeTo(ends[0], taken)) == OutgoingAnswer::Progress::Blocked) {
            most = std::max(most, answer.bytesInMemory());
            pollfd p{ends[0], POLLOUT, 0};
            ::poll(&p, 1, 1000);
        }
        ::close(ends[0]);
        reader.join();
        ::close(ends[1]);
        EXPECT_EQ(progress, OutgoingAnswer::Progress::Done) << c.what;
        EXPECT_EQ(taken, head.size() + body.size()) << c.what;
        EXPECT_TRUE(got == head + body) << c.what << ": " << got.size() << " bytes came";
        EXPECT_LE(most, bound + OutgoingAnswer::kFileWindow) << c.what;
    }
    EXPECT_TRUE(std::filesystem::is_empty(folder.path())) << "no file is left with a name";
}

// The one ledger's rule: a party may use the room up to its last eighth; beyond, or while another
// party waits for that room, only a party below the share it would keep if one more came, never
// beyond the bound, so the party over its share waits first and a newcomer finds room. Each kind
// of room alike, and a party that waits counts among those the room is divided among.
TEST(Ledger, TheAddressOverItsShareWaitsFirst)
{
    Ledger ledger(Room{800, 80, 8}, [](int) {});
    int open = 0;
    Ledger::Share a = ledger.take("A", open);
    Ledger::Share b = ledger.take("B", open);
    Ledger::Share c = ledger.take("C", open);
    EXPECT_EQ(ledger.held().files, 3) << "a connection holds its socket";
    EXPECT_TRUE(a.reserve({700, 0, 7})) << "alone, an address may use all but the last eighth";
    EXPECT_FALSE(a.reserve({1, 0, 0})) << "beyond it, not while it holds more than a share";
    EXPECT_FALSE(a.reserve({0, 0, 1}));
    EXPECT_TRUE(b.reserve({100, 0, 1})) << "a newcomer takes the last eighth";
    EXPECT_FALSE(b.reserve({1, 0, 0})) << "never beyond the bound";
    EXPECT_FALSE(c.reserve({0, 0, 1}));
    const uint64_t before = ledger.givenBack();
    a.keep({400, 1, 0});
    EXPECT_GT(ledger.givenBack(), before) << "waiters look again";
    EXPECT_TRUE(a.reserve({200, 0, 0})) << "below the last eighth anyone may";
    c.wait({100, 0, 0});
    EXPECT_EQ(ledger.waitingOf("C"), 1);
    EXPECT_FALSE(a.reserve({1, 0, 0})) << "700 held: A holds more than a share";
    EXPECT_FALSE(c.reserve({101, 0, 0})) << "the bound";
    EXPECT_TRUE(c.reserve({100, 0, 0})) << "C waits and holds less than a share of four";
    c.stopWaiting();
    EXPECT_EQ(ledger.heldBy("A").bytes, 600u);
    a = Ledger::Share();
    EXPECT_EQ(ledger.held().bytes, 200u) << "a connection's room goes back with it";
    EXPECT_EQ(ledger.held().files, 2);
    EXPECT_EQ(ledger.open(), 2);
    EXPECT_TRUE(b.reserve({500, 0, 6}));
    EXPECT_FALSE(ledger.possible({801, 0, 0})) << "more than the bound can never be had";
    EXPECT_TRUE(ledger.possible({800, 80, 8}));
}

// The connections whose requests name a user's sessions are one party, from however many
// addresses: the user over its share waits first, one that holds nothing has the last eighth,
// and room that comes back goes to whoever waits for it before the party over its share, even
// below the last eighth. What a connection holds follows the user its requests name.
TEST(Ledger, TheUserOverItsShareWaitsFirstFromEveryAddress)
{
    Ledger ledger(Room{800, 80, 8}, [](int) {});
    int open = 0;
    std::vector<Ledger::Share> x;
    for (int i = 0; i < 10; ++i) {
        x.push_back(ledger.take("10.0.0." + std::to_string(i), open));
        x.back().setUser("X");
    }
    for (int i = 0; i < 7; ++i)
        ASSERT_TRUE(x[static_cast<size_t>(i)].reserve({100, 0, 0}));
    EXPECT_FALSE(x[7].reserve({100, 0, 0})) << "the user is one party, and over its share";
    Ledger::Share n = ledger.take("10.0.1.1", open);
    n.setUser("N");
    EXPECT_TRUE(n.reserve({100, 0, 0})) << "another user takes the last eighth, whatever X's addresses";
    EXPECT_EQ(ledger.heldByUser("X").bytes, 700u);
    EXPECT_EQ(ledger.heldBy("10.0.0.0").bytes, 100u);

    Ledger::Share m = ledger.take("10.0.2.1", open);
    m.setUser("M");
    m.wait({100, 0, 0});
    x[0].keep({0, 1, 0});
    EXPECT_FALSE(x[1].reserve({100, 0, 0})) << "while M waits, the room X gave back is not X's";
    EXPECT_TRUE(m.reserve({100, 0, 0}));
    m.stopWaiting();

    Ledger::Share y = ledger.take("10.0.3.1", open);
    ASSERT_TRUE(y.reserve({0, 10, 0}));
    EXPECT_EQ(ledger.heldByParty(y).files, 11) << "named by no user, it is its address's";
    y.setUser("X");
    EXPECT_EQ(ledger.heldByUser("X").files, 21) << "and the user's once its requests name one";
    EXPECT_EQ(ledger.heldByParty(y).bytes, 600u);
}

// The temporary files' room is the smaller of its bound and what their folder has now.
TEST(Ledger, TemporaryFilesStayWithinTheRoomTheirFolderHas)
{
    uint64_t folderHas = 300;
    Ledger ledger(
        Room{800, 80, 8, 1000}, [](int) {}, [&] { return folderHas; });
    int open = 0;
    Ledger::Share a = ledger.take("A", open);
    EXPECT_FALSE(a.reserve({0, 0, 0, 301})) << "beyond what the folder has";
    EXPECT_TRUE(a.reserve({0, 0, 0, 250}));
    folderHas = 2000;
    EXPECT_TRUE(a.reserve({0, 0, 0, 600})) << "up to the bound's last eighth";
    EXPECT_FALSE(a.reserve({0, 0, 0, 200})) << "never beyond the bound";
    folderHas = 0;
    EXPECT_TRUE(a.reserve({100, 0, 0, 0})) << "memory does not ask the folder";
    EXPECT_EQ(ledger.held().disk, 850u);
}

// The server's bounds fitted to the files it may open: what it may hold at once (every
// connection with a file of its answer, every build with its stores) stays within what the
// limit leaves beside the files open and those kept for the program, however small the limit.
// The memory the ledger gives to answers is what the process's bound leaves beside what the
// process holds and its query workers; the process's own figure is read off the system.
TEST(ProcessMemory, TheAnswersGetWhatTheProcessesBoundLeaves)
{
    const uint64_t mb = 1024 * 1024;
    EXPECT_GT(residentBytes(), 4 * mb) << "this test program's resident memory";
    ListenerLimits limits;
    limits.maxMemoryBytes = 1024 * mb;
    EXPECT_EQ(fitToMemory(limits, 100 * mb, 4).maxMemoryBytes,
              1024 * mb - 100 * mb - kProgramMemory - 4 * kQueryWorkerMemory);
    EXPECT_EQ(fitToMemory(limits, 2000 * mb, 4).maxMemoryBytes, kLeastAnswerMemory) << "never nothing";
}

TEST(OpenFiles, TheBoundsFitTheLimit)
{
    struct Case {
        long limit, inUse;
        int threads, connections;
    };
    const Case cases[] = {
        {1 << 20, 20, 32, 512}, {4096, 20, 32, 512}, {1024, 20, 32, 278}, {128, 12, 2, 14}, {64, 12, 1, 1},
    };
    for (const Case& c : cases) {
        const ListenerLimits fitted = fitToOpenFiles(ListenerLimits{}, c.limit, c.inUse);
        EXPECT_EQ(fitted.threads, c.threads) << c.limit;
        EXPECT_EQ(fitted.maxConnections, c.connections) << c.limit;
        EXPECT_EQ(fitted.maxFiles, fitted.maxConnections * 2 + fitted.threads * kBuildFiles) << c.limit;
        if (c.limit > 100) {
            EXPECT_LE(c.inUse + kReservedFiles + fitted.maxFiles, c.limit) << c.limit;
        }
    }
}

TEST_F(Listener, APortInUseIsReportedAsSuch)
{
    start();
    HttpListener second([](const WebRequest&) { return WebResponse(); });
    std::string error;
    int code = 0;
    EXPECT_FALSE(second.start("127.0.0.1", port, error, code));
    EXPECT_EQ(code, EADDRINUSE) << error;
    EXPECT_FALSE(second.running());
}

}  // namespace
