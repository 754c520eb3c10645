// The HTTP listener on loopback: requests reach the page logic, and what would hold memory or
// connection threads (long headers, large or slow bodies, slow or idle clients, connections
// beyond the limits) is cut off by the listener itself; a server filled by them still makes room
// for another client.

#include "web/server/httplistener.h"
#include "web/server/requestframing.h"
#include "web/tests/loopbackconnection.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace klv::web;
using klv::web::testing::Connection;

namespace {

using Clock = std::chrono::steady_clock;

class Listener : public ::testing::Test {
protected:
    void start(ListenerLimits limits = {})
    {
        listener = std::make_unique<HttpListener>(
            [this](const WebRequest& r) {
                ++calls;
                lastBody = r.body.size();
                // "/hold" keeps its thread until released (or for 10 s at most).
                const auto until = Clock::now() + std::chrono::seconds(10);
                while (r.path == "/hold" && !released && Clock::now() < until)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                WebResponse w;
                w.body = r.method + " " + r.path + " " + r.query + " " + std::to_string(r.body.size());
                w.setHeader("Referrer-Policy", "no-referrer");
                return w;
            },
            limits);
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

    std::unique_ptr<HttpListener> listener;
    int port = 0;
    std::atomic<int> calls{0};
    std::atomic<size_t> lastBody{0};
    std::atomic<bool> released{false};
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

// A full server makes room for a new client: the oldest connection whose head is still
// incomplete gives way (a kept-alive one simply ends), and when only bodies are coming, the
// oldest of the address that holds the most. One address still holds no more than its share.
TEST_F(Listener, AFullServerMakesRoomForANewClient)
{
    ListenerLimits limits;
    limits.maxConnections = 4;
    limits.maxConnectionsPerAddress = 2;
    start(limits);
    // Between two connections whose age decides, even on a busy machine.
    const auto pause = [] { std::this_thread::sleep_for(std::chrono::milliseconds(200)); };
    const std::string slowBody = "POST /login.html HTTP/1.1\r\nHost: x\r\nContent-Length: 10\r\n\r\nab";
    Connection h1(port), h2(port);
    h1.send("GET / HTTP/1.1\r\n");
    pause();
    h2.send("GET / HTTP/1.1\r\n");
    Connection h3(port);
    EXPECT_NE(h3.readAll(std::chrono::milliseconds(2000)).find("503"), std::string::npos)
        << "a third connection of one address";
    Connection b1(port, "127.0.0.2");
    b1.send(slowBody);
    pause();
    Connection b2(port, "127.0.0.2");
    b2.send(slowBody);
    pause();

    Connection n1(port, "127.0.0.3");
    n1.send("GET /n1.html HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_NE(n1.readAnswer().find("GET /n1.html"), std::string::npos) << "served in a full server";
    EXPECT_NE(h1.readAll(std::chrono::milliseconds(2000)).find("503"), std::string::npos) << "the oldest head";
    pause();
    Connection n2(port, "127.0.0.4");
    n2.send("GET /n2.html HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_NE(n2.readAnswer().find("GET /n2.html"), std::string::npos);
    EXPECT_NE(h2.readAll(std::chrono::milliseconds(2000)).find("503"), std::string::npos)
        << "the next head, older than n1's wait for its next request";
    pause();
    Connection n3(port, "127.0.0.5");
    n3.send("GET /n3.html HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_NE(n3.readAnswer().find("GET /n3.html"), std::string::npos);
    EXPECT_EQ(n1.readAll(std::chrono::milliseconds(2000)), "") << "the oldest kept-alive connection simply ends";
    EXPECT_TRUE(n1.closed());

    // Now only bodies come: b1, b2 of 127.0.0.2 and one each of 127.0.0.4 and 127.0.0.5.
    n2.send(slowBody);
    n3.send(slowBody);
    pause();
    Connection n4(port, "127.0.0.6");
    n4.send("GET /n4.html HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_NE(n4.readAnswer().find("GET /n4.html"), std::string::npos);
    EXPECT_NE(b1.readAll(std::chrono::milliseconds(2000)).find("503"), std::string::npos)
        << "the oldest body of the address that holds the most";
    b2.send("cdefghij");
    EXPECT_NE(b2.readAnswer().find("POST /login.html  10"), std::string::npos) << "the others go on";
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
    // Both ends of every connection live in this process.
    rlimit files{};
    ::getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = std::max<rlim_t>(files.rlim_cur, std::min<rlim_t>(files.rlim_max, 4096));
    ::setrlimit(RLIMIT_NOFILE, &files);
    ASSERT_GE(files.rlim_cur, 2000u) << "too few open files allowed for the test";
    start();
    std::vector<std::unique_ptr<Connection>> heads(600);
    std::atomic<bool> stop{false};
    std::atomic<int> reopened{0};
    std::thread attacker([&] {
        const auto until = Clock::now() + std::chrono::seconds(40);
        while (!stop && Clock::now() < until) {
            for (size_t i = 0; i < heads.size() && !stop; ++i) {
                auto& h = heads[i];
                if (h && !h->heardBack()) {
                    h->send("a");
                    continue;
                }
                reopened += h ? 1 : 0;
                h = std::make_unique<Connection>(port, ("127.0.0." + std::to_string(10 + i % 10)).c_str());
                h->send("GET / HTTP/1.1\r\nHost: x\r\nX-Slow: ");
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    });
    const auto full = Clock::now() + std::chrono::seconds(20);
    while (listener->openConnections() < 512 && Clock::now() < full)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_GE(listener->openConnections(), 512) << "the heads fill the server";

    std::vector<long long> waits;
    for (int i = 0; i < 20; ++i) {
        waits.push_back(timedGet());
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    stop = true;
    attacker.join();
    for (size_t i = 0; i < waits.size(); ++i) {
        EXPECT_GE(waits[i], 0) << "GET / number " << i << " is served";
        EXPECT_LT(waits[i], 1000) << "GET / number " << i;
    }
    EXPECT_GT(reopened, 0) << "heads gave way and came again";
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
