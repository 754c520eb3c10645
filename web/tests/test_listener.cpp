// The HTTP listener on loopback: requests reach the page logic, and what would hold memory or
// connection threads (long headers, large or slow bodies, idle connections beyond the limit) is
// cut off by the listener itself.

#include "web/server/httplistener.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

using namespace klv::web;

namespace {

using Clock = std::chrono::steady_clock;

class Connection {
public:
    explicit Connection(int port)
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    }
    ~Connection() { ::close(fd_); }
    bool connected() const { return connected_; }

    // False once the peer has closed the connection.
    bool send(const std::string& data)
    {
        return ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(data.size());
    }
    // Everything until the peer closes or the deadline passes.
    std::string readAll(std::chrono::milliseconds deadline = std::chrono::milliseconds(8000))
    {
        std::string out;
        const auto until = Clock::now() + deadline;
        while (Clock::now() < until) {
            pollfd p{fd_, POLLIN, 0};
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
            if (::poll(&p, 1, static_cast<int>(std::max<long long>(left, 0))) <= 0)
                break;
            char buf[4096];
            const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
            if (n <= 0) {
                closed_ = true;
                break;
            }
            out.append(buf, static_cast<size_t>(n));
        }
        return out;
    }
    // Reads one answer of a kept-alive connection (headers and Content-Length body).
    std::string readAnswer()
    {
        std::string out;
        const auto until = Clock::now() + std::chrono::seconds(8);
        while (Clock::now() < until) {
            const size_t end = out.find("\r\n\r\n");
            if (end != std::string::npos) {
                const size_t cl = out.find("Content-Length: ");
                const size_t length = cl == std::string::npos ? 0 : std::stoul(out.substr(cl + 16));
                if (out.size() >= end + 4 + length)
                    return out;
            }
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 200) <= 0)
                continue;
            char buf[4096];
            const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
            if (n <= 0)
                break;
            out.append(buf, static_cast<size_t>(n));
        }
        return out;
    }
    bool closed() const { return closed_; }

private:
    int fd_ = -1;
    bool connected_ = false;
    bool closed_ = false;
};

class Listener : public ::testing::Test {
protected:
    void start(ListenerLimits limits = {})
    {
        listener = std::make_unique<HttpListener>(
            [this](const WebRequest& r) {
                ++calls;
                lastBody = r.body.size();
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
        if (listener)
            listener->stop();
    }

    std::unique_ptr<HttpListener> listener;
    int port = 0;
    std::atomic<int> calls{0};
    std::atomic<size_t> lastBody{0};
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
    ASSERT_TRUE(c.send("HEAD /x.png HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"));
    const std::string head = c.readAll();
    EXPECT_NE(head.find("200 OK"), std::string::npos);
    EXPECT_EQ(head.find("HEAD /x.png"), std::string::npos) << "a HEAD answer has no body";
}

TEST_F(Listener, RefusesOversizedRequestsBeforeBufferingThem)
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
    const Attack attacks[] = {
        {"a declared body over the limit", "POST /login.html HTTP/1.1\r\nHost: x\r\nContent-Length: 1000000000\r\n\r\n",
         "413"},
        {"headers over the limit", "GET / HTTP/1.1\r\nHost: x\r\n" + manyHeaders + "\r\n", "400"},
        {"a header line without end", "GET / HTTP/1.1\r\nX-Long: " + std::string(200000, 'a'), ""},
        {"a chunked body over the limit",
         "POST /query.html HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n" +
             [] {
                 std::string b;
                 for (int i = 0; i < 40; ++i)
                     b += "1000\r\n" + std::string(4096, 'b') + "\r\n";
                 return b;
             }(),
         ""},
    };
    for (const Attack& a : attacks) {
        calls = 0;
        Connection c(port);
        c.send(a.request);
        const std::string answer = c.readAll();
        if (*a.answer) {
            EXPECT_NE(answer.find(a.answer), std::string::npos) << a.what << ": " << answer.substr(0, 60);
        }
        EXPECT_TRUE(c.closed()) << a.what << ": the connection is closed";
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

TEST_F(Listener, ASlowRequestIsCutOffAtItsDeadline)
{
    ListenerLimits limits;
    limits.requestDeadlineSec = 1;
    limits.readTimeoutSec = 1;
    start(limits);
    Connection c(port);
    const auto begin = Clock::now();
    bool open = true;
    for (int i = 0; i < 40 && open; ++i) {
        open = c.send(i == 0 ? "GET / HTTP/1.1\r\n" : "X-A: b\r\n");
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    c.readAll(std::chrono::milliseconds(3000));
    EXPECT_TRUE(c.closed() || !open);
    EXPECT_LT(Clock::now() - begin, std::chrono::seconds(6));
    EXPECT_EQ(calls, 0);
}

TEST_F(Listener, ConnectionsBeyondTheLimitAreTurnedAway)
{
    ListenerLimits limits;
    limits.threads = 1;
    limits.maxConnections = 2;
    limits.readTimeoutSec = 3;
    limits.requestDeadlineSec = 3;
    start(limits);
    Connection busy(port), waiting(port);
    busy.send("GET / HTTP/1.1\r\n");  // holds the one connection thread
    waiting.send("GET / HTTP/1.1\r\nHost: x\r\n\r\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    Connection refused(port);
    const std::string answer = refused.readAll(std::chrono::milliseconds(2000));
    EXPECT_NE(answer.find("503"), std::string::npos) << answer;
    EXPECT_NE(waiting.readAnswer().find("200 OK"), std::string::npos) << "a waiting connection is served afterwards";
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
