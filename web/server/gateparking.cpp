// Room for answers at the gate: what a build takes and what a built answer keeps, and the
// requests that wait for room until it comes back.

#include "web/server/connectiongate.h"

#include "web/server/gateevents.h"
#include "web/server/openfiles.h"

#include <algorithm>
#include <tuple>

namespace klv::web {

namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

Room ConnectionGate::buildRoom() const
{
    return Room{limits_.answerMemoryBytes + sendQueueBytes(limits_) + limits_.buildMemoryBytes, kBuildFiles + 1, 1, 0};
}

// An answer being taken keeps its memory, the socket's queue, the file it is read from and its
// temporary files (their room on the disk until each is let go).
void ConnectionGate::keepWhileWriting(GateConnection& c) const
{
    c.prepaid = Room{};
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

// A request waits for room at the gate, watched for its client leaving (and not read further):
// the room of its build, and of its page when an earlier try found its size. It waits from the
// first time it had to, however often it is tried.
void ConnectionGate::park(ConnectionPtr c)
{
    c->phase = GateConnection::Phase::Parked;
    if (!c->again || c->parkedAt < c->requestStart)
        c->parkedAt = Clock::now();
    ++parked_;
    parkedAnew_ = true;
    Room need = buildRoom();
    need.bytes += c->need.bytes;
    need.disk += c->need.disk;
    c->share.wait(need);
    keep(std::move(c), kWaitingRoomEvents);
}

// Parked requests go on as room comes back, by party (a user, or an address whose requests name
// none): the party that holds the least first, among equals the one whose last turn is longest
// past, each party's oldest request first and one a party in each round, so that one party's
// many requests, from however many addresses, never hold back another's; a party that finds no
// room (the one over its share while others wait) waits for the next time room comes back. A
// request whose page's size is known has that room reserved with its build's.
void ConnectionGate::releaseParked()
{
    if (parked_ == 0)
        return;
    const uint64_t givenBack = ledger_.givenBack();
    if (givenBack == lookedForRoom_ && !parkedAnew_)
        return;
    lookedForRoom_ = givenBack;
    parkedAnew_ = false;
    std::map<std::string, std::vector<GateConnection*>> byParty;
    for (const auto& [fd, c] : held_)
        if (c->phase == GateConnection::Phase::Parked)
            byParty[partyOf(*c)].push_back(c.get());
    std::vector<std::tuple<uint64_t, uint64_t, std::vector<GateConnection*>*>> queues;
    for (auto& [party, waiting] : byParty) {
        std::sort(waiting.begin(), waiting.end(),
                  [](const GateConnection* a, const GateConnection* b) { return a->parkedAt < b->parkedAt; });
        const Room holds = ledger_.heldByParty(waiting.front()->share);
        const auto turn = turns_.find(party);
        queues.emplace_back(holds.bytes + holds.disk, turn == turns_.end() ? 0 : turn->second, &waiting);
    }
    std::sort(queues.begin(), queues.end(), [](const auto& a, const auto& b) {
        return std::tie(std::get<0>(a), std::get<1>(a)) < std::tie(std::get<0>(b), std::get<1>(b));
    });
    for (bool more = true; more;) {
        more = false;
        for (auto& [holds, turn, waiting] : queues) {
            if (waiting->empty())
                continue;
            GateConnection* c = waiting->front();
            Room room = buildRoom();
            room.bytes += c->need.bytes;
            room.disk += c->need.disk;
            if (!c->share.reserve(room)) {
                waiting->clear();
                continue;
            }
            c->prepaid = Room{c->need.bytes, 0, 0, c->need.disk};
            c->need = Room{};
            waiting->erase(waiting->begin());
            dispatch(std::move(held_.extract(c->fd).mapped()));
            more = true;
        }
    }
}

}  // namespace klv::web
