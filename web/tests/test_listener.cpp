// The HTTP listener on loopback: requests reach the page logic, and what would hold memory or
// connection threads (long headers, large or slow bodies, slow or idle clients, connections
// beyond the limits) is cut off by the listener itself.

#include "web/server/httplistener.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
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

namespace {

using Clock = std::chrono::steady_clock;

class Connection {
public:
    // From the loopback address `from` (another one than 127.0.0.1 is another client).
    explicit Connection(int port, const char* from = "127.0.0.1")
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        ::inet_pton(AF_INET, from, &local.sin_addr);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local);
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
    // Reads one answer of a kept-alive connection (headers and Content-Length body); bytes of
    // the next answer that came along wait for the next call.
    std::string readAnswer()
    {
        const auto until = Clock::now() + std::chrono::seconds(8);
        while (true) {
            const size_t end = pending_.find("\r\n\r\n");
            if (end != std::string::npos) {
                const size_t cl = pending_.substr(0, end).find("Content-Length: ");
                const size_t length = cl == std::string::npos ? 0 : std::stoul(pending_.substr(cl + 16));
                if (pending_.size() >= end + 4 + length) {
                    std::string answer = pending_.substr(0, end + 4 + length);
                    pending_.erase(0, end + 4 + length);
                    return answer;
                }
            }
            if (Clock::now() >= until)
                break;
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 200) <= 0)
                continue;
            char buf[4096];
            const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
            if (n <= 0)
                break;
            pending_.append(buf, static_cast<size_t>(n));
        }
        return std::exchange(pending_, std::string());
    }
    bool closed() const { return closed_; }

private:
    int fd_ = -1;
    bool connected_ = false;
    bool closed_ = false;
    std::string pending_;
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
    // A body too long to be awaited before a thread takes it is read by the thread.
    ASSERT_TRUE(
        c.send("POST /login.html HTTP/1.1\r\nHost: x\r\nContent-Length: 200000\r\n\r\n" + std::string(200000, 'b')));
    EXPECT_NE(c.readAnswer().find("POST /login.html  200000"), std::string::npos);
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

TEST_F(Listener, ConnectionsBeyondTheLimitsAreTurnedAway)
{
    ListenerLimits limits;
    limits.maxConnections = 4;
    limits.maxConnectionsPerAddress = 2;
    start(limits);
    auto first = std::make_unique<Connection>(port);
    Connection second(port);
    first->send("GET / HTTP/1.1\r\n");
    second.send("GET / HTTP/1.1\r\n");
    Connection third(port);
    EXPECT_NE(third.readAll(std::chrono::milliseconds(2000)).find("503"), std::string::npos)
        << "a third connection of one address";
    Connection elsewhere(port, "127.0.0.2");
    elsewhere.send("GET /x.html HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_NE(elsewhere.readAnswer().find("200 OK"), std::string::npos) << "another address is served";
    Connection more(port, "127.0.0.3"), full(port, "127.0.0.4");
    more.send("GET / HTTP/1.1\r\n");
    EXPECT_NE(full.readAll(std::chrono::milliseconds(2000)).find("503"), std::string::npos)
        << "a fifth connection in all";

    // A connection that ends gives its place back.
    first.reset();
    std::string answer;
    for (int i = 0; i < 50 && answer.find("200 OK") == std::string::npos; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        Connection again(port);
        again.send("GET /x.html HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
        answer = again.readAll();
    }
    EXPECT_NE(answer.find("200 OK"), std::string::npos) << answer;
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
