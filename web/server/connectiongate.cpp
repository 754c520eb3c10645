#include "web/server/connectiongate.h"

#include "web/server/guardedstream.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace klv::web {

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kBusy = "HTTP/1.1 503 Service Unavailable\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
constexpr const char* kTooSlow = "HTTP/1.1 408 Request Timeout\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
// The gate thread looks for connections past their deadline this often at most.
constexpr auto kExpiryStep = std::chrono::milliseconds(100);

const char* refusalAnswer(int status)
{
    switch (status) {
    case 411:
        return "HTTP/1.1 411 Length Required\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
    case 413:
        return "HTTP/1.1 413 Payload Too Large\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
    default:
        return "HTTP/1.1 400 Bad Request\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
    }
}

void sendAndClose(int fd, const char* answer)
{
    if (answer)
        ::send(fd, answer, std::char_traits<char>::length(answer), MSG_NOSIGNAL | MSG_DONTWAIT);
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
}

}  // namespace

ConnectionGate::ConnectionGate(const ListenerLimits& limits, Serve serve, RequestFraming::ReadsBody readsBody,
                               std::function<void(int)> onOpenChanged)
    : limits_(limits),
      serve_(std::move(serve)),
      readsBody_(std::move(readsBody)),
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
    uint64_t ask = 0;
    {
        std::lock_guard lock(mutex_);
        const auto held = perAddress_.find(ip);
        const int ofAddress = held == perAddress_.end() ? 0 : held->second;
        admitted = !stopping_ && ofAddress < limits_.maxConnectionsPerAddress;
        if (admitted) {
            if (open_ >= limits_.maxConnections) {
                c->wantsRoom = true;
                ask = ++roomAsked_;
            }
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
    // Beyond the bound the gate thread makes room for the connection, or turns it away; the
    // next one is accepted only after that, so that a burst of connections cannot crowd out a
    // client among them.
    if (ask != 0) {
        std::unique_lock lock(mutex_);
        roomSettled_.wait(lock, [&] { return roomAnswered_ >= ask || stopping_; });
    }
}

void ConnectionGate::shutdown()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wakeGate();
    readyChanged_.notify_all();
    roomSettled_.notify_all();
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
        for (auto& c : fresh) {
            if (c->wantsRoom)
                makeRoom(std::move(c));
            else
                watch(std::move(c));
        }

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
            else if (arrival == Arrival::Refused)
                close(std::move(c), refusalAnswer(c->framing.refusal()));
            else
                close(std::move(c));
        }
        expire();
    }
}

// A connection admitted beyond the bound: the waiting connection that matters least gives way
// to it. That is the oldest one whose request head is still incomplete (a head that trickles, a
// connection that says nothing, one kept alive without a new request): a client whose request
// has come whole never waits among them for long. When every waiting connection is sending a
// body, the oldest of the address that holds the most connections goes.
void ConnectionGate::makeRoom(std::unique_ptr<GateConnection> c)
{
    c->wantsRoom = false;
    auto victim = waiting_.end();
    for (auto it = waiting_.begin(); it != waiting_.end(); ++it) {
        const GateConnection& w = *it->second;
        if (w.framing.state() == RequestFraming::State::Head
            && (victim == waiting_.end() || w.requestStart < victim->second->requestStart))
            victim = it;
    }
    if (victim == waiting_.end()) {
        std::lock_guard lock(mutex_);
        int most = 0;
        for (auto it = waiting_.begin(); it != waiting_.end(); ++it) {
            const auto held = perAddress_.find(it->second->peer);
            const int count = held == perAddress_.end() ? 0 : held->second;
            if (count > most
                || (count == most && victim != waiting_.end()
                    && it->second->requestStart < victim->second->requestStart)) {
                most = count;
                victim = it;
            }
        }
    }
    if (victim == waiting_.end()) {
        close(std::move(c), kBusy);
    } else {
        std::unique_ptr<GateConnection> gone = std::move(victim->second);
        waiting_.erase(victim);
        ::epoll_ctl(epoll_, EPOLL_CTL_DEL, gone->fd, nullptr);
        const bool idle = gone->idle;
        close(std::move(gone), idle ? nullptr : kBusy);
        watch(std::move(c));
    }
    {
        std::lock_guard lock(mutex_);
        ++roomAnswered_;
    }
    roomSettled_.notify_all();
}

void ConnectionGate::watch(std::unique_ptr<GateConnection> c)
{
    // A kept-alive connection may bring its next request along with the last one.
    if (!c->arrived.empty()) {
        const Arrival arrival = follow(*c);
        if (arrival == Arrival::Complete)
            return dispatch(std::move(c));
        if (arrival == Arrival::Refused)
            return close(std::move(c), refusalAnswer(c->framing.refusal()));
    }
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
            const Arrival arrival = follow(c);
            if (arrival != Arrival::Waiting)
                return arrival;
            continue;
        }
        if (n == 0)
            return Arrival::Closed;
        if (errno == EINTR)
            continue;
        return errno == EAGAIN || errno == EWOULDBLOCK ? Arrival::Waiting : Arrival::Closed;
    }
}

// Whether the request has arrived as far as the gate waits for it. When its head shows a body
// that will be read, the body's pace is timed from then on, and a client that waits for leave
// to send it gets "100 Continue".
ConnectionGate::Arrival ConnectionGate::follow(GateConnection& c)
{
    const bool hadHead = c.framing.state() != RequestFraming::State::Head;
    switch (c.framing.advance(c.arrived, limits_, readsBody_)) {
    case RequestFraming::State::Head:
        return Arrival::Waiting;
    case RequestFraming::State::Complete:
        return Arrival::Complete;
    case RequestFraming::State::Refused:
        return Arrival::Refused;
    case RequestFraming::State::Body:
        break;
    }
    if (!hadHead) {
        c.bodyStart = Clock::now();
        if (c.framing.expectsContinue()) {
            ::send(c.fd, kContinueAnswer.data(), kContinueAnswer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            c.continued = true;
        }
    }
    return Arrival::Waiting;
}

// A head must come within its deadline; a body must keep a sane pace, the bytes that came
// buying time at the least rate allowed, and the whole request must come within its deadline.
Clock::time_point ConnectionGate::deadlineOf(const GateConnection& c) const
{
    if (c.idle)
        return c.requestStart + std::chrono::seconds(limits_.keepAliveTimeoutSec);
    const auto whole = c.requestStart + std::chrono::seconds(limits_.requestDeadlineSec);
    if (c.framing.state() == RequestFraming::State::Head)
        return std::min(whole, c.requestStart + std::chrono::seconds(limits_.headDeadlineSec));
    const size_t bodyBytes = c.arrived.size() - c.framing.headEnd();
    const auto paced = c.bodyStart + std::chrono::seconds(limits_.bodyGraceSec)
        + std::chrono::milliseconds(bodyBytes * 1000 / std::max<size_t>(1, limits_.minBodyBytesPerSec));
    return std::min(whole, paced);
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
    c->framing = RequestFraming();
    c->continued = false;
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
