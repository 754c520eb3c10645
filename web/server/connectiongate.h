#pragma once
// The gate between accepted connections and the threads that answer them. A slow or idle client
// must not hold the server: one thread waits on every open connection at once until a request
// has arrived whole (its head, and the body of a form that the pages read, by its length or its
// chunks), and only then hands it to a worker thread, which builds the answer without waiting
// for a byte and hands it back; the gate thread then writes the answer as the socket takes it
// and waits for the connection's next request. A connection's requests are answered one at a
// time and in order, however many it sent at once; the workers take the requests of the client
// addresses in turn.
//
// Limits: the head of a request must arrive within its deadline and a body at a sane pace. An
// answer goes out whole however slowly it is taken; the connection ends only when its client
// takes nothing for a while, counted by the bytes the client has acknowledged, since the system's
// send buffer would hide them for long. A connection that ends after its answer stays until the
// client has taken what the system still holds of it, on the same terms.
//
// Everything a connection holds is counted in one ledger (ledger.h), by client address and by
// user, and an answer's room (a thread to build it, its files and stores, its memory, its
// temporary file and the socket's fixed send queue) is reserved before it is built. A complete
// request that finds no room waits at the gate, still watched: it ends when its client leaves,
// and gets "503" when it has waited longer than a head may take. A page whose own room is not
// there yet (its size is known before its build) stops before its work and waits the same way,
// now with its size known, and is built again once its room is reserved; the party that holds
// the least goes first. A page being built is stopped at its next step when its client has gone
// or the server stops.
//
// While the server has room an address may use it; when the number of open connections is
// reached, the new one takes the place of one of its own address kept alive between requests,
// else of one of the address that holds the most (one kept alive first, then the oldest whose
// request has not been answered), and only when none can, the new one gets "503" at once.

#include "web/server/buildpace.h"
#include "web/server/gateconnection.h"
#include "web/server/ledger.h"
#include "web/server/listenerlimits.h"
#include "web/server/requestframing.h"
#include "web/server/takingturns.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace klv::web {

class BuildWatch;

class ConnectionGate {
public:
    // Builds the answer to the request whose head has arrived into connection.answer, and sets
    // connection.closeAfter when the connection ends after it (last: it has to), or
    // connection.gone when its client has left. The page's build tells the watch of its steps.
    // Runs on a worker thread.
    using Serve = std::function<void(GateConnection& connection, bool last, BuildWatch& watch)>;
    // Throws std::system_error when the system gives no event queue.
    ConnectionGate(const ListenerLimits& limits, Serve serve, RequestFraming::ReadsBody readsBody,
                   std::function<void(int open)> onOpenChanged);
    ~ConnectionGate();
    ConnectionGate(const ConnectionGate&) = delete;
    ConnectionGate& operator=(const ConnectionGate&) = delete;

    // An accepted socket: admitted within the limits (a full gate makes room when it can), else
    // answered "503" and closed. Called on the accepting thread.
    void admit(int fd);
    // Closes every connection once the answers being built are done; admits nothing more.
    void shutdown();
    // Told of every request the gate refuses and every connection it ends without the whole
    // answer (set before the first connection is admitted).
    void setRefusalLog(RefusalLog log) { refusalLog_ = std::move(log); }

    const Ledger& ledger() const { return ledger_; }

private:
    using ConnectionPtr = std::unique_ptr<GateConnection>;
    enum class Arrival { Waiting, Complete, Closed, Refused };

    void gateLoop();
    void workLoop();
    void takeIncoming(std::vector<ConnectionPtr>& into);
    void onReadable(ConnectionPtr c, uint32_t events);
    void onWritable(ConnectionPtr c);
    void onDraining(ConnectionPtr c);
    void awaitRequest(ConnectionPtr c);
    void requestArrived(ConnectionPtr c);
    void answered(ConnectionPtr c);
    void makeRoom(ConnectionPtr c);
    void park(ConnectionPtr c);
    // A built answer back from its worker, or a page that waits for its room.
    void built(ConnectionPtr c);
    void releaseParked();
    // The room an answer takes while it is built, and what it keeps of it while it is taken.
    Room buildRoom() const;
    void keepWhileWriting(GateConnection& c) const;
    bool progressed(GateConnection& c, std::chrono::steady_clock::time_point now);
    void finish(ConnectionPtr c);
    Arrival readArrived(GateConnection& c);
    Arrival follow(GateConnection& c);
    std::chrono::steady_clock::time_point deadlineOf(const GateConnection& c) const;
    void expire();
    void keep(ConnectionPtr c, uint32_t events);
    void dispatch(ConnectionPtr c);
    void drop(ConnectionPtr c, const char* answer);
    // Ends a connection as drop does, with its refusal logged.
    void refuse(ConnectionPtr c, int status, const char* answer, const std::string& why);
    void refuseFraming(ConnectionPtr c);
    void giveBack(ConnectionPtr c);
    void wakeGate();
    // The party a connection's room counts for: its requests' user, else its address.
    static std::string partyOf(const GateConnection& c);

    const ListenerLimits limits_;
    const Serve serve_;
    const RequestFraming::ReadsBody readsBody_;
    RefusalLog refusalLog_;
    Ledger ledger_;

    int epoll_ = -1;
    int wake_ = -1;                    // eventfd that wakes the gate thread
    std::atomic<bool> asleep_{false};  // the gate thread waits for events

    std::mutex mutex_;
    bool stopping_ = false;
    std::atomic<bool> stop_{false};  // stopping_, for the builds to look at without the lock
    // Connections admitted beyond the bound, and those for which the gate thread has made room
    // (or turned them away).
    uint64_t roomAsked_ = 0;
    uint64_t roomAnswered_ = 0;
    std::condition_variable roomSettled_;
    std::deque<ConnectionPtr> incoming_;  // admitted, or back from a worker with its answer
    TakingTurns<ConnectionPtr> ready_;    // waiting for a worker, by address in turn
    BuildPace pace_;                      // how many of the workers build at once, and which is woken

    // Owned by the gate thread: the connections it holds (reading, parked or writing), by socket.
    std::map<int, ConnectionPtr> held_;
    int parked_ = 0;
    bool parkedAnew_ = false;     // a request has begun to wait since the parked last looked
    uint64_t lookedForRoom_ = 0;  // the ledger's room given back when the parked last looked
    // When each party (a user, or an address whose requests name none) last had a request taken
    // to be built: among parties that hold as much, the one whose turn is longest past goes first.
    std::map<std::string, uint64_t> turns_;
    uint64_t turn_ = 0;
    std::chrono::steady_clock::time_point lastExpiry_;

    std::thread gate_;
    std::vector<std::thread> workers_;
};

}  // namespace klv::web
