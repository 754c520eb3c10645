// The gate's reading and writing of its connections: a request arriving, an answer going out,
// and the connection waiting for its next request.

#include "web/server/connectiongate.h"

#include "web/server/gateevents.h"

#include <sys/socket.h>

#include <cerrno>

namespace klv::web {

namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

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
        return keep(std::move(c), kReadingEvents);
    case Arrival::Complete:
        return requestArrived(std::move(c));
    case Arrival::Refused:
        return refuseFraming(std::move(c));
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

// A request whose head the gate cannot take ends with its refusal.
void ConnectionGate::refuseFraming(ConnectionPtr c)
{
    const int status = c->framing.refusal();
    const std::string why = c->framing.refusalReason();
    refuse(std::move(c), status, refusalAnswer(status), why);
}

// A new connection, or one whose answer has gone: its next request may have come along already.
void ConnectionGate::awaitRequest(ConnectionPtr c)
{
    c->phase = GateConnection::Phase::Reading;
    if (!c->arrived.empty()) {
        switch (follow(*c)) {
        case Arrival::Complete:
            return requestArrived(std::move(c));
        case Arrival::Refused:
            return refuseFraming(std::move(c));
        default:
            break;
        }
    }
    // A client that has closed its sending side sends no further request.
    if (c->halfClosed)
        return finish(std::move(c));
    keep(std::move(c), kReadingEvents);
}

void ConnectionGate::answered(ConnectionPtr c)
{
    if (c->closeAfter)
        return finish(std::move(c));
    c->share.keep(Room{0, 1, 0, 0});
    c->framing = RequestFraming();
    c->continued = false;
    c->again = false;
    c->idle = c->arrived.empty();
    c->requestStart = Clock::now();
    awaitRequest(std::move(c));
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

}  // namespace klv::web
