#pragma once
// An open connection of the connection gate (connectiongate.h): its socket, its share of the
// ledger, where its request stands and the answer built for it.

#include "web/server/guardedstream.h"
#include "web/server/ledger.h"
#include "web/server/outgoinganswer.h"
#include "web/server/requestframing.h"

#include <chrono>
#include <cstdint>
#include <string>

namespace klv::web {

// Its socket is closed, and all it holds of its share given back, when it goes.
struct GateConnection {
    enum class Phase {
        Reading,   // its next request is coming (or it is kept alive waiting for one)
        Parked,    // its request has come; its answer waits for room
        Building,  // a worker builds its answer
        Writing,   // its answer is being written
        Draining,  // it ends once the client has taken what the system still holds to send
    };

    GateConnection(int socket, Ledger::Share addressShare, Endpoints endpoints);
    ~GateConnection();
    GateConnection(const GateConnection&) = delete;
    GateConnection& operator=(const GateConnection&) = delete;
    const std::string& peer() const { return share.address(); }

    const int fd;
    Ledger::Share share;
    const Endpoints ends;
    Phase phase = Phase::Reading;
    uint32_t events = 0;                                 // what the gate's event queue waits for on it
    std::string arrived;                                 // bytes read from the socket and not yet served
    std::chrono::steady_clock::time_point requestStart;  // the request now coming began (or the wait for it)
    std::chrono::steady_clock::time_point bodyStart;     // its head was complete
    std::chrono::steady_clock::time_point parkedAt;      // its request began to wait for room
    bool idle = false;                                   // kept alive and nothing of its next request has come yet
    bool wantsRoom = false;                              // admitted while the gate was full: another has to give way
    bool continued = false;                              // the gate has told the client to send its body
    int served = 0;                                      // requests answered on it
    RequestFraming framing;                              // where the request now coming stands
    OutgoingAnswer answer;                               // built by a worker, written by the gate
    bool closeAfter = false;                             // the connection ends once its answer is written
    // The room its page takes beside its build's (known from an earlier try of the request,
    // which stopped to wait for it), and what of it is reserved for the build ahead.
    Room need;
    Room prepaid;
    bool waitsForRoom = false;                           // its build stopped to wait for the room of its page
    bool again = false;                                  // its request is being tried again after waiting for room
    bool takesGzip = false;                              // its request takes a compressed answer
    bool reset = false;                                  // ends at once, dropping what the system still holds to send
    bool gone = false;                                   // its client left before its answer was built
    bool halfClosed = false;                             // its client sends nothing more (it may still read)
    uint64_t written = 0;                                // bytes the socket has taken on it
    uint64_t acknowledged = 0;                           // of those, the client had taken at the last look
    std::chrono::steady_clock::time_point lastProgress;  // the client last took something of an answer
};

}  // namespace klv::web
