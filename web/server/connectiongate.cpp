#include "web/server/connectiongate.h"

#include "platform/text/ascii.h"
#include "web/server/guardedstream.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <optional>
#include <system_error>

namespace klv::web {

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kBusy = "HTTP/1.1 503 Service Unavailable\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
constexpr const char* kTooSlow = "HTTP/1.1 408 Request Timeout\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
// The gate thread looks for connections past their deadline this often at most.
constexpr auto kExpiryStep = std::chrono::milliseconds(100);

void sendAndClose(int fd, const char* answer)
{
    if (answer)
        ::send(fd, answer, std::char_traits<char>::length(answer), MSG_NOSIGNAL | MSG_DONTWAIT);
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
}

std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

}  // namespace

ConnectionGate::ConnectionGate(const ListenerLimits& limits, Serve serve, WaitsForBody waitsForBody,
                               std::function<void(int)> onOpenChanged)
    : limits_(limits),
      serve_(std::move(serve)),
      waitsForBody_(std::move(waitsForBody)),
      onOpenChanged_(std::move(onOpenChanged)),
      lastExpiry_(Clock::now())
{
    epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
    wake_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.fd = wake_;
    if (epoll_ < 0 || wake_ < 0 || ::epoll_ctl(epoll_, EPOLL_CTL_ADD, wake_, &ev) != 0) {
        const int error = errno;
        if (epoll_ >= 0)
            ::close(epoll_);
        if (wake_ >= 0)
            ::close(wake_);
        throw std::system_error(error, std::generic_category(), "epoll");
    }
    gate_ = std::thread([this] { gateLoop(); });
    for (int i = 0; i < std::max(1, limits_.threads); ++i)
        workers_.emplace_back([this] { workLoop(); });
}

ConnectionGate::~ConnectionGate()
{
    shutdown();
    ::close(epoll_);
    ::close(wake_);
}

void ConnectionGate::admit(int fd)
{
    std::string ip;
    int port = 0;
    socketAddress(fd, true, ip, port);
    // An answer goes out in a few writes; waiting for the peer's acknowledgement between them
    // would hold every answer back by the peer's delayed acknowledgement.
    const int yes = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);

    auto c = std::make_unique<GateConnection>();
    c->fd = fd;
    c->peer = ip;
    c->requestStart = Clock::now();
    int open = 0;
    bool admitted = false;
    {
        std::lock_guard lock(mutex_);
        const auto held = perAddress_.find(ip);
        const int ofAddress = held == perAddress_.end() ? 0 : held->second;
        admitted = !stopping_ && open_ < limits_.maxConnections && ofAddress < limits_.maxConnectionsPerAddress;
        if (admitted) {
            ++perAddress_[ip];
            open = ++open_;
            incoming_.push_back(std::move(c));
        }
    }
    if (!admitted) {
        sendAndClose(fd, kBusy);
        return;
    }
    onOpenChanged_(open);
    wakeGate();
}

void ConnectionGate::shutdown()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wakeGate();
    readyChanged_.notify_all();
    if (gate_.joinable())
        gate_.join();
    for (std::thread& t : workers_)
        t.join();
    workers_.clear();
    std::deque<std::unique_ptr<GateConnection>> left;
    {
        std::lock_guard lock(mutex_);
        left.swap(incoming_);
        for (auto& c : ready_)
            left.push_back(std::move(c));
        ready_.clear();
    }
    for (auto& c : left)
        close(std::move(c));
}

void ConnectionGate::wakeGate()
{
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(wake_, &one, sizeof one);
}

void ConnectionGate::takeIncoming(std::vector<std::unique_ptr<GateConnection>>& into)
{
    std::lock_guard lock(mutex_);
    while (!incoming_.empty()) {
        into.push_back(std::move(incoming_.front()));
        incoming_.pop_front();
    }
}

void ConnectionGate::gateLoop()
{
    std::vector<std::unique_ptr<GateConnection>> fresh;
    epoll_event events[64];
    while (true) {
        bool stop;
        {
            std::lock_guard lock(mutex_);
            stop = stopping_;
        }
        fresh.clear();
        takeIncoming(fresh);
        if (stop) {
            for (auto& c : fresh)
                close(std::move(c));
            for (auto& [fd, c] : waiting_)
                close(std::move(c));
            waiting_.clear();
            return;
        }
        for (auto& c : fresh)
            watch(std::move(c));

        int n;
        do {
            n = ::epoll_wait(epoll_, events, 64, 250);
        } while (n < 0 && errno == EINTR);
        for (int i = 0; i < n; ++i) {
            const int fd = events[i].data.fd;
            if (fd == wake_) {
                uint64_t count;
                [[maybe_unused]] const ssize_t r = ::read(wake_, &count, sizeof count);
                continue;
            }
            const auto it = waiting_.find(fd);
            if (it == waiting_.end())
                continue;
            const Arrival arrival = readArrived(*it->second);
            if (arrival == Arrival::Waiting)
                continue;
            std::unique_ptr<GateConnection> c = std::move(it->second);
            waiting_.erase(it);
            ::epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr);
            if (arrival == Arrival::Complete)
                dispatch(std::move(c));
            else
                close(std::move(c));
        }
        expire();
    }
}

void ConnectionGate::watch(std::unique_ptr<GateConnection> c)
{
    // A kept-alive connection may bring its next request along with the last one.
    if (!c->arrived.empty() && complete(*c))
        return dispatch(std::move(c));
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.fd = c->fd;
    if (::epoll_ctl(epoll_, EPOLL_CTL_ADD, c->fd, &ev) != 0)
        return close(std::move(c));
    const int fd = c->fd;
    waiting_[fd] = std::move(c);
}

ConnectionGate::Arrival ConnectionGate::readArrived(GateConnection& c)
{
    char chunk[16384];
    while (true) {
        const ssize_t n = ::recv(c.fd, chunk, sizeof chunk, MSG_DONTWAIT);
        if (n > 0) {
            if (c.idle) {
                c.idle = false;
                c.requestStart = Clock::now();
            }
            c.arrived.append(chunk, static_cast<size_t>(n));
            if (complete(c))
                return Arrival::Complete;
            continue;
        }
        if (n == 0)
            return Arrival::Closed;
        if (errno == EINTR)
            continue;
        return errno == EAGAIN || errno == EWOULDBLOCK ? Arrival::Waiting : Arrival::Closed;
    }
}

// Whether the request has arrived as far as the gate waits for it. A head beyond its limit
// counts as arrived too: the request is then refused while it is served.
bool ConnectionGate::complete(GateConnection& c) const
{
    const std::string& a = c.arrived;
    if (c.headEnd == 0) {
        const size_t from = c.scanned > 3 ? c.scanned - 3 : 0;
        const size_t crlf = a.find("\r\n\r\n", from);
        const size_t lf = a.find("\n\n", from);
        c.scanned = a.size();
        const size_t end = std::min(crlf == std::string::npos ? crlf : crlf + 4, lf == std::string::npos ? lf : lf + 2);
        if (end == std::string::npos)
            return a.size() > limits_.maxHeaderBytes;
        c.headEnd = end;
        c.needed = end;
        if (end > limits_.maxHeaderBytes)
            return true;

        const std::string_view head(a.data(), end);
        const size_t lineEnd = head.find('\n');
        const std::string_view requestLine = trimmed(head.substr(0, lineEnd));
        const size_t sp1 = requestLine.find(' ');
        const std::string_view method = requestLine.substr(0, sp1);
        const std::string_view target =
            sp1 == std::string_view::npos ? std::string_view() : requestLine.substr(sp1 + 1);
        const std::string_view path = target.substr(0, target.find_first_of(" ?"));
        if (!waitsForBody_(method, path))
            return true;
        std::optional<size_t> length;
        size_t pos = lineEnd + 1;
        while (pos < head.size()) {
            size_t next = head.find('\n', pos);
            if (next == std::string_view::npos)
                next = head.size();
            const std::string_view line = head.substr(pos, next - pos);
            pos = next + 1;
            const size_t colon = line.find(':');
            if (colon == std::string_view::npos)
                continue;
            const std::string_view name = trimmed(line.substr(0, colon));
            const std::string_view value = trimmed(line.substr(colon + 1));
            // A chunked body or one the client sends only when asked is read while serving.
            if (equalsNoCase(name, "Transfer-Encoding") || equalsNoCase(name, "Expect"))
                return true;
            if (equalsNoCase(name, "Content-Length")) {
                size_t v = 0;
                const auto [p, ec] = std::from_chars(value.data(), value.data() + value.size(), v);
                if (ec != std::errc() || p != value.data() + value.size() || length)
                    return true;  // refused while served
                length = v;
            }
        }
        if (length && *length <= limits_.awaitedBodyBytes)
            c.needed = end + *length;
    }
    return a.size() >= c.needed;
}

Clock::time_point ConnectionGate::deadlineOf(const GateConnection& c) const
{
    if (c.idle)
        return c.requestStart + std::chrono::seconds(limits_.keepAliveTimeoutSec);
    if (c.headEnd == 0)
        return c.requestStart + std::chrono::seconds(std::min(limits_.headDeadlineSec, limits_.requestDeadlineSec));
    return c.requestStart + std::chrono::seconds(limits_.requestDeadlineSec);
}

void ConnectionGate::expire()
{
    const auto now = Clock::now();
    if (now - lastExpiry_ < kExpiryStep)
        return;
    lastExpiry_ = now;
    for (auto it = waiting_.begin(); it != waiting_.end();) {
        if (deadlineOf(*it->second) > now) {
            ++it;
            continue;
        }
        std::unique_ptr<GateConnection> c = std::move(it->second);
        it = waiting_.erase(it);
        ::epoll_ctl(epoll_, EPOLL_CTL_DEL, c->fd, nullptr);
        // A connection kept alive without a new request simply ends.
        const bool idle = c->idle;
        close(std::move(c), idle ? nullptr : kTooSlow);
    }
}

void ConnectionGate::dispatch(std::unique_ptr<GateConnection> c)
{
    {
        std::lock_guard lock(mutex_);
        if (!stopping_) {
            ready_.push_back(std::move(c));
            readyChanged_.notify_one();
            return;
        }
    }
    close(std::move(c));
}

void ConnectionGate::workLoop()
{
    while (true) {
        std::unique_ptr<GateConnection> c;
        bool stop;
        {
            std::unique_lock lock(mutex_);
            readyChanged_.wait(lock, [this] { return stopping_ || !ready_.empty(); });
            if (ready_.empty())
                return;
            c = std::move(ready_.front());
            ready_.pop_front();
            stop = stopping_;
        }
        if (stop) {
            close(std::move(c));
            continue;
        }
        const bool last = c->served + 1 >= limits_.keepAliveMaxRequests;
        const bool again = serve_(*c, last);
        ++c->served;
        if (again && !last)
            giveBack(std::move(c));
        else
            close(std::move(c));
    }
}

void ConnectionGate::giveBack(std::unique_ptr<GateConnection> c)
{
    c->idle = c->arrived.empty();
    c->requestStart = Clock::now();
    c->headEnd = 0;
    c->scanned = 0;
    c->needed = 0;
    {
        std::lock_guard lock(mutex_);
        if (!stopping_)
            incoming_.push_back(std::move(c));
    }
    if (c)
        return close(std::move(c));
    wakeGate();
}

void ConnectionGate::close(std::unique_ptr<GateConnection> c, const char* answer)
{
    sendAndClose(c->fd, answer);
    int open;
    {
        std::lock_guard lock(mutex_);
        const auto it = perAddress_.find(c->peer);
        if (it != perAddress_.end() && --it->second <= 0)
            perAddress_.erase(it);
        open = --open_;
    }
    onOpenChanged_(open);
}

}  // namespace klv::web
