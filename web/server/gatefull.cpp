// A full gate: a connection admitted beyond the bound on open connections takes the place of
// another, or is turned away.

#include "web/server/connectiongate.h"

#include "web/server/gateevents.h"

namespace klv::web {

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
        refuse(std::move(c), 503, kBusyAnswer, "no connection could give way to it");
    } else {
        ConnectionPtr gone = std::move(held_.extract(victim).mapped());
        // One kept alive simply ends; an answer being taken cannot be followed by another, and
        // what is left of it goes too.
        const int lost = loss(*gone);
        gone->reset = lost == 2;
        if (lost == 0)
            drop(std::move(gone), nullptr);
        else if (lost == 1)
            refuse(std::move(gone), 503, kBusyAnswer, "its connection gave way to a newcomer");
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

}  // namespace klv::web
