#include "web/server/connectiongate.h"

#include "web/server/gateevents.h"
#include "web/server/gatewatch.h"
#include "web/server/openfiles.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <set>
#include <system_error>

namespace klv::web {

namespace {

using Clock = std::chrono::steady_clock;

// While no waiting request has been taken for this long, one more is built beside those running.
constexpr auto kBuildStall = std::chrono::milliseconds(10);

void sendLast(int fd, const char* answer)
{
    ::send(fd, answer, std::char_traits<char>::length(answer), MSG_NOSIGNAL | MSG_DONTWAIT);
}

}  // namespace

std::string ConnectionGate::partyOf(const GateConnection& c)
{
    return c.share.user().empty() ? "address " + c.peer() : "user " + c.share.user();
}

ConnectionGate::ConnectionGate(const ListenerLimits& limits, Serve serve, RequestFraming::ReadsBody readsBody,
                               std::function<void(int)> onOpenChanged)
    : limits_(limits),
      serve_(std::move(serve)),
      readsBody_(std::move(readsBody)),
      ledger_(Room{limits.maxMemoryBytes, limits.maxFiles, std::max(1, limits.threads), limits.maxSpillBytes},
              std::move(onOpenChanged), [folder = limits.spillFolder] { return temporaryRoom(folder); }),
      pace_(usableProcessors, limits.threads, kBuildStall),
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
    Endpoints ends;
    socketAddress(fd, true, ends.peerIp, ends.peerPort);
    socketAddress(fd, false, ends.localIp, ends.localPort);
    // An answer goes out in a few writes; waiting for the peer's acknowledgement between them
    // would hold every answer back by the peer's delayed acknowledgement.
    const int yes = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    // The system would let a send queue grow to megabytes for a client that takes nothing.
    ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &limits_.sendBufferBytes, sizeof limits_.sendBufferBytes);

    int open = 0;
    Ledger::Share share = ledger_.take(ends.peerIp, open);
    auto c = std::make_unique<GateConnection>(fd, std::move(share), std::move(ends));
    uint64_t ask = 0;
    {
        std::lock_guard lock(mutex_);
        if (!stopping_) {
            if (open > limits_.maxConnections) {
                c->wantsRoom = true;
                ask = ++roomAsked_;
            }
            incoming_.push_back(std::move(c));
        }
    }
    if (c)
        return;  // stopping: it closes here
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
        stop_ = true;
    }
    wakeGate();
    {
        std::lock_guard lock(mutex_);
        pace_.wakeAll();
    }
    roomSettled_.notify_all();
    if (gate_.joinable())
        gate_.join();
    for (std::thread& t : workers_)
        t.join();
    workers_.clear();
    std::deque<ConnectionPtr> left;
    {
        std::lock_guard lock(mutex_);
        left.swap(incoming_);
        while (!ready_.empty())
            left.push_back(ready_.pop());
    }
}

void ConnectionGate::wakeGate()
{
    if (!asleep_.exchange(false))
        return;
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(wake_, &one, sizeof one);
}

void ConnectionGate::takeIncoming(std::vector<ConnectionPtr>& into)
{
    std::lock_guard lock(mutex_);
    while (!incoming_.empty()) {
        into.push_back(std::move(incoming_.front()));
        incoming_.pop_front();
    }
}

void ConnectionGate::gateLoop()
{
    std::vector<ConnectionPtr> fresh;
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
            fresh.clear();
            held_.clear();
            parked_ = 0;
            return;
        }
        for (ConnectionPtr& c : fresh) {
            if (c->phase == GateConnection::Phase::Building) {
                built(std::move(c));
            } else if (c->wantsRoom) {
                makeRoom(std::move(c));
            } else {
                awaitRequest(std::move(c));
            }
        }

        // Whoever hands the gate something while it waits wakes it; while it works, it will
        // look again anyway.
        asleep_ = true;
        bool pending;
        {
            std::lock_guard lock(mutex_);
            pending = stopping_ || !incoming_.empty();
        }
        int n;
        do {
            n = ::epoll_wait(epoll_, events, 64, pending ? 0 : static_cast<int>(kExpiryStep.count()));
        } while (n < 0 && errno == EINTR);
        asleep_ = false;
        for (int i = 0; i < n; ++i) {
            const int fd = events[i].data.fd;
            if (fd == wake_) {
                uint64_t count;
                [[maybe_unused]] const ssize_t r = ::read(wake_, &count, sizeof count);
                continue;
            }
            auto node = held_.extract(fd);
            if (node.empty())
                continue;
            ConnectionPtr c = std::move(node.mapped());
            switch (c->phase) {
            case GateConnection::Phase::Writing:
                onWritable(std::move(c));
                break;
            case GateConnection::Phase::Reading:
                onReadable(std::move(c), events[i].events);
                break;
            case GateConnection::Phase::Draining:
                onDraining(std::move(c));
                break;
            case GateConnection::Phase::Parked:
                // Its client has reset the connection while it waited for room.
                drop(std::move(c), nullptr);
                break;
            default:
                keep(std::move(c), 0);
                break;
            }
        }
        expire();
        releaseParked();
    }
}

// A worker is done with the connection: its client has gone, its page waits for room (its
// request is tried again once the room is reserved), or its answer goes out.
void ConnectionGate::built(ConnectionPtr c)
{
    if (c->gone) {
        c->reset = true;
        return drop(std::move(c), nullptr);
    }
    if (c->waitsForRoom) {
        c->waitsForRoom = false;
        c->again = true;
        return park(std::move(c));
    }
    c->phase = GateConnection::Phase::Writing;
    c->lastProgress = Clock::now();
    onWritable(std::move(c));
}

// The gate holds the connection, waiting for these events on it (none: it waits for no event).
void ConnectionGate::keep(ConnectionPtr c, uint32_t events)
{
    if (c->events != events) {
        epoll_event ev{};
        ev.events = events;
        ev.data.fd = c->fd;
        const int op = events == 0 ? EPOLL_CTL_DEL : c->events == 0 ? EPOLL_CTL_ADD : EPOLL_CTL_MOD;
        if (::epoll_ctl(epoll_, op, c->fd, &ev) != 0)
            return drop(std::move(c), nullptr);
        c->events = events;
    }
    // A socket is closed only when its connection goes, so no other connection holds its number.
    const int fd = c->fd;
    held_.try_emplace(fd, std::move(c));
}

void ConnectionGate::dispatch(ConnectionPtr c)
{
    if (c->events != 0) {
        ::epoll_ctl(epoll_, EPOLL_CTL_DEL, c->fd, nullptr);
        c->events = 0;
    }
    if (c->phase == GateConnection::Phase::Parked) {
        --parked_;
        c->share.stopWaiting();
    }
    c->phase = GateConnection::Phase::Building;
    turns_[partyOf(*c)] = ++turn_;
    // The turns of parties gone are forgotten; they start again from the front.
    if (turns_.size() > 64 + 2 * held_.size()) {
        std::set<std::string> present;
        for (const auto& [fd, held] : held_)
            present.insert(partyOf(*held));
        std::erase_if(turns_, [&](const auto& t) { return !present.contains(t.first) && t.first != partyOf(*c); });
    }
    {
        std::lock_guard lock(mutex_);
        if (!stopping_) {
            const std::string& peer = c->peer();
            ready_.push(peer, std::move(c));
            if (pace_.wantsWorker())
                pace_.wakeOne();
        }
    }
}

void ConnectionGate::refuse(ConnectionPtr c, int status, const char* answer, const std::string& why)
{
    if (refusalLog_)
        refusalLog_(c->peer(), status, why, requestLineOf(c->arrived));
    drop(std::move(c), answer);
}

// Ends a connection the gate thread holds, with a last short answer when one is given.
void ConnectionGate::drop(ConnectionPtr c, const char* answer)
{
    if (c->events != 0)
        ::epoll_ctl(epoll_, EPOLL_CTL_DEL, c->fd, nullptr);
    if (c->phase == GateConnection::Phase::Parked) {
        --parked_;
        c->share.stopWaiting();
    }
    if (answer)
        sendLast(c->fd, answer);
}

void ConnectionGate::workLoop()
{
    bool building = false;
    while (true) {
        ConnectionPtr c;
        bool stop;
        {
            std::unique_lock lock(mutex_);
            if (building)
                pace_.ended();
            building = pace_.await(
                lock, [this] { return stopping_; }, [this] { return !ready_.empty(); });
            if (!building)
                return;
            c = ready_.pop();
            stop = stopping_;
            // The rest need a worker to take them, or to watch for builds that stall.
            if (!ready_.empty() && pace_.wantsWorker())
                pace_.wakeOne();
        }
        if (stop)
            continue;
        GateWatch watch(stop_, ledger_, *c);
        serve_(*c, c->served + 1 >= limits_.keepAliveMaxRequests, watch);
        if (c->waitsForRoom) {
            // Nothing of its page was made: it waits at the gate for its room with nothing held
            // but its socket.
            c->prepaid = Room{};
            c->share.keep(Room{0, 1, 0, 0});
            giveBack(std::move(c));
            continue;
        }
        ++c->served;
        // What the socket takes at once goes out now, without waiting for the gate thread; the
        // gate writes the rest as the client takes it.
        if (!c->gone) {
            size_t taken = 0;
            c->gone = c->answer.writeTo(c->fd, taken) == OutgoingAnswer::Progress::Failed;
            c->written += taken;
            c->lastProgress = Clock::now();
        }
        // The build's thread and stores go back; the answer keeps what it holds.
        keepWhileWriting(*c);
        giveBack(std::move(c));
    }
}

// A built answer goes back to the gate thread, which writes it (or a request that has to wait).
void ConnectionGate::giveBack(ConnectionPtr c)
{
    std::unique_lock lock(mutex_);
    if (stopping_) {
        lock.unlock();
        // The answer gets what the socket takes at once.
        size_t taken = 0;
        c->answer.writeTo(c->fd, taken);
        return;
    }
    incoming_.push_back(std::move(c));
    lock.unlock();
    wakeGate();
}

}  // namespace klv::web
