#include "web/server/connectiongate.h"

#include "web/server/guardedstream.h"
#include "web/server/openfiles.h"

#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <set>
#include <system_error>

namespace klv::web {

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kBusy = "HTTP/1.1 503 Service Unavailable\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
constexpr const char* kTooSlow = "HTTP/1.1 408 Request Timeout\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
// The gate thread looks for connections past their deadline this often at most.
constexpr auto kExpiryStep = std::chrono::milliseconds(100);
// While no waiting request has been taken for this long, one more is built beside those running.
constexpr auto kBuildStall = std::chrono::milliseconds(10);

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

void sendLast(int fd, const char* answer)
{
    ::send(fd, answer, std::char_traits<char>::length(answer), MSG_NOSIGNAL | MSG_DONTWAIT);
}

// The bytes the system holds to send on the socket that its peer has not acknowledged yet; -1
// when it cannot tell.
int unacknowledged(int fd)
{
    int queued = 0;
    return ::ioctl(fd, SIOCOUTQ, &queued) == 0 ? queued : -1;
}

// What the gate waits for on a connection whose next request is coming: its bytes, and its
// client closing its sending side (it sends no more requests, but may still read the answers to
// those it sent) or resetting it.
constexpr uint32_t kReading = EPOLLIN | EPOLLRDHUP;
// What a request that waits for room is watched for: its client resetting the connection (which
// the system always reports). A client that has only closed its sending side still waits.
constexpr uint32_t kWaitingRoom = EPOLLERR;

// The client has reset the connection: nobody reads its answer. One that has only closed its
// sending side may well read it (HTTP/1.0 clients do so), so it has not gone.
bool clientGone(int fd)
{
    pollfd p{fd, 0, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR)) != 0;
}

}  // namespace

// What the build of a page sees of its connection at each step: the server stopping, the client
// gone, and room in the ledger for the memory the page holds.
class ConnectionGate::Watch : public BuildWatch {
public:
    Watch(const ConnectionGate& gate, GateConnection& c) : gate_(gate), c_(c) {}
    void step(size_t bytesHeld) override
    {
        if (gate_.stop_)
            throw BuildStopped(BuildStopped::Why::ServerStopping);
        if (clientGone(c_.fd))
            throw BuildStopped(BuildStopped::Why::ClientGone);
        if (bytesHeld > reserved_) {
            if (!c_.share.reserve(Room{bytesHeld - reserved_, 0, 0, 0}))
                throw BuildStopped(BuildStopped::Why::NoRoom);
            reserved_ = bytesHeld;
        }
    }
    // The page's memory, and as much of a temporary file for the answer that cannot stay in
    // memory, taken before the build; what the answer does not use of them goes back after it.
    void expect(size_t pageBytes) override
    {
        if (gate_.stop_)
            throw BuildStopped(BuildStopped::Why::ServerStopping);
        const uint64_t memory = pageBytes > reserved_ ? pageBytes - reserved_ : 0;
        if (!c_.share.reserve(Room{memory, 0, 0, pageBytes}))
            throw BuildStopped(BuildStopped::Why::NoRoom);
        reserved_ += memory;
        c_.prepaidDisk += pageBytes;
    }

private:
    const ConnectionGate& gate_;
    GateConnection& c_;
    size_t reserved_ = 0;
};

GateConnection::GateConnection(int socket, Ledger::Share addressShare, Endpoints endpoints)
    : fd(socket), share(std::move(addressShare)), ends(std::move(endpoints)), requestStart(Clock::now())
{
}

GateConnection::~GateConnection()
{
    if (reset) {
        // What a client does not take must not stay queued in the system for it.
        const linger now{1, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &now, sizeof now);
    } else {
        ::shutdown(fd, SHUT_RDWR);
    }
    ::close(fd);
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
            if (c->phase == GateConnection::Phase::Building && c->gone) {
                c->reset = true;
                drop(std::move(c), nullptr);
            } else if (c->phase == GateConnection::Phase::Building) {
                c->phase = GateConnection::Phase::Writing;
                c->lastProgress = Clock::now();
                onWritable(std::move(c));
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

// A client that resets the connection wants nothing more. One that closes its sending side
// after a whole request still gets its answer (and the answers to the requests it sent before),
// and the connection ends after them; a request it left unfinished never comes.
void ConnectionGate::onReadable(ConnectionPtr c, uint32_t events)
{
    if ((events & (EPOLLHUP | EPOLLERR)) != 0)
        return drop(std::move(c), nullptr);
    if ((events & EPOLLRDHUP) != 0)
        c->halfClosed = true;
    switch (readArrived(*c)) {
    case Arrival::Waiting:
        if (c->halfClosed)
            return drop(std::move(c), nullptr);
        return keep(std::move(c), kReading);
    case Arrival::Complete:
        return requestArrived(std::move(c));
    case Arrival::Refused: {
        const int status = c->framing.refusal();
        const std::string why = c->framing.refusalReason();
        return refuse(std::move(c), status, refusalAnswer(status), why);
    }
    case Arrival::Closed:
        return drop(std::move(c), nullptr);
    }
}

// What a client sends while the rest of its last answer goes out is not read; its end, or a
// reset, ends the connection.
void ConnectionGate::onDraining(ConnectionPtr c)
{
    char chunk[4096];
    while (true) {
        const ssize_t n = ::recv(c->fd, chunk, sizeof chunk, MSG_DONTWAIT);
        if (n > 0)
            continue;
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return keep(std::move(c), EPOLLIN);
        return drop(std::move(c), nullptr);
    }
}

void ConnectionGate::onWritable(ConnectionPtr c)
{
    size_t taken = 0;
    const OutgoingAnswer::Progress progress = c->answer.writeTo(c->fd, taken);
    if (taken > 0) {
        c->written += taken;
        c->lastProgress = Clock::now();
    }
    keepWhileWriting(*c);
    switch (progress) {
    case OutgoingAnswer::Progress::Done:
        return answered(std::move(c));
    case OutgoingAnswer::Progress::Blocked:
        return keep(std::move(c), EPOLLOUT);
    case OutgoingAnswer::Progress::Failed:
        return drop(std::move(c), nullptr);
    }
}

// A new connection, or one whose answer has gone: its next request may have come along already.
void ConnectionGate::awaitRequest(ConnectionPtr c)
{
    c->phase = GateConnection::Phase::Reading;
    if (!c->arrived.empty()) {
        switch (follow(*c)) {
        case Arrival::Complete:
            return requestArrived(std::move(c));
        case Arrival::Refused: {
            const int status = c->framing.refusal();
            const std::string why = c->framing.refusalReason();
            return refuse(std::move(c), status, refusalAnswer(status), why);
        }
        default:
            break;
        }
    }
    // A client that has closed its sending side sends no further request.
    if (c->halfClosed)
        return finish(std::move(c));
    keep(std::move(c), kReading);
}

Room ConnectionGate::buildRoom() const
{
    return Room{limits_.answerMemoryBytes + sendQueueBytes(limits_) + limits_.buildMemoryBytes, kBuildFiles + 1, 1, 0};
}

// An answer being taken keeps its memory, the socket's queue, the file it is read from and its
// temporary files (their room on the disk until each is let go).
void ConnectionGate::keepWhileWriting(GateConnection& c) const
{
    c.prepaidDisk = 0;
    c.share.keep(Room{limits_.answerMemoryBytes + sendQueueBytes(limits_), c.answer.holdsFile() ? 2 : 1, 0,
                      c.answer.bytesOnDisk()});
}

// A whole request goes to a worker once the room of its answer is reserved; else it waits. While
// others wait, it waits with them for its turn.
void ConnectionGate::requestArrived(ConnectionPtr c)
{
    if (parked_ > 0 || !c->share.reserve(buildRoom()))
        return park(std::move(c));
    dispatch(std::move(c));
}

// A request waits for room at the gate, watched for its client leaving (and not read further).
void ConnectionGate::park(ConnectionPtr c)
{
    c->phase = GateConnection::Phase::Parked;
    c->parkedAt = Clock::now();
    ++parked_;
    parkedAnew_ = true;
    ledger_.startWaiting(c->peer());
    keep(std::move(c), kWaitingRoom);
}

void ConnectionGate::answered(ConnectionPtr c)
{
    if (c->closeAfter)
        return finish(std::move(c));
    c->share.keep(Room{0, 1, 0, 0});
    c->framing = RequestFraming();
    c->continued = false;
    c->idle = c->arrived.empty();
    c->requestStart = Clock::now();
    awaitRequest(std::move(c));
}

// Parked requests go on as room comes back, by address in turn: the address whose last turn is
// longest past first, each address's oldest request first, one an address in each round, so
// that one address's many requests never hold back another's; an address that finds no room
// (the one over its share while the ledger is full) waits for the next time room comes back.
void ConnectionGate::releaseParked()
{
    if (parked_ == 0)
        return;
    const uint64_t givenBack = ledger_.givenBack();
    if (givenBack == lookedForRoom_ && !parkedAnew_)
        return;
    lookedForRoom_ = givenBack;
    parkedAnew_ = false;
    std::map<std::string, std::vector<GateConnection*>> byAddress;
    for (const auto& [fd, c] : held_)
        if (c->phase == GateConnection::Phase::Parked)
            byAddress[c->peer()].push_back(c.get());
    std::vector<std::pair<uint64_t, std::vector<GateConnection*>*>> queues;
    for (auto& [address, waiting] : byAddress) {
        std::sort(waiting.begin(), waiting.end(),
                  [](const GateConnection* a, const GateConnection* b) { return a->parkedAt < b->parkedAt; });
        const auto turn = turns_.find(address);
        queues.emplace_back(turn == turns_.end() ? 0 : turn->second, &waiting);
    }
    std::sort(queues.begin(), queues.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (bool more = true; more;) {
        more = false;
        for (auto& [turn, waiting] : queues) {
            if (waiting->empty())
                continue;
            GateConnection* c = waiting->front();
            if (!c->share.reserve(buildRoom())) {
                waiting->clear();
                continue;
            }
            waiting->erase(waiting->begin());
            dispatch(std::move(held_.extract(c->fd).mapped()));
            more = true;
        }
    }
}

// A connection admitted beyond the bound: one of its own address kept alive between requests
// gives way to it (the oldest), so that the people behind one address take turns among
// themselves; else one of the address that holds the most connections, so that one client, or a
// few addresses, cannot keep a newcomer out. Of that address, a connection kept alive between
// requests goes first (it loses nothing), then the one whose request has waited longest for its
// answer, and one whose answer is being taken only last; age decides, so a connection is never
// chosen for being new. Connections whose answers are being built cannot go; when nothing else
// is left, the new one gets "503".
void ConnectionGate::makeRoom(ConnectionPtr c)
{
    c->wantsRoom = false;
    const auto loss = [](const GateConnection& w) {
        if (w.phase == GateConnection::Phase::Writing || w.phase == GateConnection::Phase::Draining)
            return 2;
        return w.phase == GateConnection::Phase::Reading && w.idle ? 0 : 1;
    };
    auto victim = held_.end();
    for (auto it = held_.begin(); it != held_.end(); ++it) {
        const GateConnection& w = *it->second;
        if (w.peer() == c->peer() && loss(w) == 0
            && (victim == held_.end() || w.requestStart < victim->second->requestStart))
            victim = it;
    }
    if (victim == held_.end()) {
        const std::map<std::string, int> holding = ledger_.connections();
        const auto countOf = [&](const GateConnection& w) {
            const auto it = holding.find(w.peer());
            return it == holding.end() ? 0 : it->second;
        };
        for (auto it = held_.begin(); it != held_.end(); ++it) {
            if (victim == held_.end()) {
                victim = it;
                continue;
            }
            const GateConnection& w = *it->second;
            const GateConnection& v = *victim->second;
            if (countOf(w) != countOf(v)) {
                if (countOf(w) > countOf(v))
                    victim = it;
            } else if (loss(w) != loss(v)) {
                if (loss(w) < loss(v))
                    victim = it;
            } else if (w.requestStart < v.requestStart) {
                victim = it;
            }
        }
    }
    if (victim == held_.end()) {
        refuse(std::move(c), 503, kBusy, "no connection could give way to it");
    } else {
        ConnectionPtr gone = std::move(held_.extract(victim).mapped());
        // One kept alive simply ends; an answer being taken cannot be followed by another, and
        // what is left of it goes too.
        const int lost = loss(*gone);
        gone->reset = lost == 2;
        if (lost == 0)
            drop(std::move(gone), nullptr);
        else if (lost == 1)
            refuse(std::move(gone), 503, kBusy, "its connection gave way to a newcomer");
        else
            refuse(std::move(gone), 0, nullptr, "its connection gave way to a newcomer before its answer was taken");
        awaitRequest(std::move(c));
    }
    {
        std::lock_guard lock(mutex_);
        ++roomAnswered_;
    }
    roomSettled_.notify_all();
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
// An answer, and what the system holds of it after it is written, must see some of it taken
// within every stretch of noProgressSec (looked at when the stretch ends).
Clock::time_point ConnectionGate::deadlineOf(const GateConnection& c) const
{
    if (c.phase == GateConnection::Phase::Writing || c.phase == GateConnection::Phase::Draining)
        return c.lastProgress + std::chrono::seconds(limits_.noProgressSec);
    if (c.phase == GateConnection::Phase::Parked)
        return c.parkedAt + std::chrono::seconds(limits_.headDeadlineSec);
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

// Whether the client has acknowledged more of what was written to it since the last look; the
// bytes the socket takes say little, since its buffer may hold a megabyte or more.
bool ConnectionGate::progressed(GateConnection& c, Clock::time_point now)
{
    const int queued = unacknowledged(c.fd);
    if (queued < 0)
        return false;
    const uint64_t taken = c.written - std::min<uint64_t>(c.written, static_cast<uint64_t>(queued));
    if (taken <= c.acknowledged)
        return false;
    c.acknowledged = taken;
    c.lastProgress = now;
    return true;
}

// Ends a connection once its client has taken what the system still holds to send on it: its
// end is sent behind that, and the gate waits until it is taken (or nothing is for a while).
void ConnectionGate::finish(ConnectionPtr c)
{
    const int queued = unacknowledged(c->fd);
    if (queued <= 0)
        return drop(std::move(c), nullptr);
    ::shutdown(c->fd, SHUT_WR);
    c->share.keep(Room{sendQueueBytes(limits_), 1, 0, 0});
    c->phase = GateConnection::Phase::Draining;
    c->lastProgress = Clock::now();
    progressed(*c, c->lastProgress);
    keep(std::move(c), EPOLLIN);
}

void ConnectionGate::expire()
{
    const auto now = Clock::now();
    if (now - lastExpiry_ < kExpiryStep)
        return;
    lastExpiry_ = now;
    std::vector<ConnectionPtr> finished;
    for (auto it = held_.begin(); it != held_.end();) {
        GateConnection& c = *it->second;
        const bool draining = c.phase == GateConnection::Phase::Draining;
        if (!draining && deadlineOf(c) > now) {
            ++it;
            continue;
        }
        const bool answering = draining || c.phase == GateConnection::Phase::Writing;
        const bool drained = draining && unacknowledged(c.fd) <= 0;
        if (!drained && answering && (progressed(c, now) || deadlineOf(c) > now)) {
            ++it;
            continue;
        }
        ConnectionPtr gone = std::move(it->second);
        it = held_.erase(it);
        if (drained) {
            drop(std::move(gone), nullptr);
        } else if (answering) {
            // One whose answer is not taken ends with the rest of its answer.
            gone->reset = true;
            refuse(std::move(gone), 0, nullptr,
                   "its client took nothing of its answer for " + std::to_string(limits_.noProgressSec) + " s");
        } else if (gone->phase == GateConnection::Phase::Parked) {
            // Waited for room longer than a head may take.
            refuse(std::move(gone), 503, kBusy,
                   "it waited " + std::to_string(limits_.headDeadlineSec) + " s for room to be answered");
        } else if (gone->idle) {
            // A connection kept alive without a new request ends, once the rest of its last
            // answer is taken.
            finished.push_back(std::move(gone));
        } else {
            const bool head = gone->framing.state() == RequestFraming::State::Head;
            refuse(std::move(gone), 408, kTooSlow,
                   head ? "its head did not come whole within its time" : "its body did not come at a steady pace");
        }
    }
    for (ConnectionPtr& c : finished)
        finish(std::move(c));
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
        ledger_.stopWaiting(c->peer());
    }
    c->phase = GateConnection::Phase::Building;
    turns_[c->peer()] = ++turn_;
    // The turns of addresses gone are forgotten.
    if (turns_.size() > 64 + 2 * held_.size())
        std::erase_if(turns_, [this](const auto& t) { return ledger_.connectionsOf(t.first) == 0; });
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
        ledger_.stopWaiting(c->peer());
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
        Watch watch(*this, *c);
        serve_(*c, c->served + 1 >= limits_.keepAliveMaxRequests, watch);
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
