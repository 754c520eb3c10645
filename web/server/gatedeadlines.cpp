// The gate's deadlines: a request must come within its time, a request that waits for room
// waits only so long, and an answer must see some of it taken; a connection that ends after its
// answer stays until its client has taken what the system still holds of it.

#include "web/server/connectiongate.h"

#include "web/server/gateevents.h"

#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

namespace klv::web {

namespace {

using Clock = std::chrono::steady_clock;

// The bytes the system holds to send on the socket that its peer has not acknowledged yet; -1
// when it cannot tell.
int unacknowledged(int fd)
{
    int queued = 0;
    return ::ioctl(fd, SIOCOUTQ, &queued) == 0 ? queued : -1;
}

}  // namespace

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
            refuse(std::move(gone), 503, kBusyAnswer,
                   "it waited " + std::to_string(limits_.headDeadlineSec) + " s for room to be answered");
        } else if (gone->idle) {
            // A connection kept alive without a new request ends, once the rest of its last
            // answer is taken.
            finished.push_back(std::move(gone));
        } else {
            const bool head = gone->framing.state() == RequestFraming::State::Head;
            refuse(std::move(gone), 408, kTooSlowAnswer,
                   head ? "its head did not come whole within its time" : "its body did not come at a steady pace");
        }
    }
    for (ConnectionPtr& c : finished)
        finish(std::move(c));
}

}  // namespace klv::web
