#pragma once
// The gate between accepted connections and the threads that answer them. A slow or idle client
// must not hold the server: one thread waits on every open connection at once until a request
// has arrived whole (its head, and the body of a form that the pages read, by its length or its
// chunks), and only then hands it to a worker thread, which never waits for a byte; a kept-alive
// connection comes back to that one thread between its requests. Each client address may hold
// only so many connections, the head of a request must arrive within its deadline and a body at
// a sane pace, and the number of open connections is bounded: when it is reached, a waiting
// connection gives way to the new one (the oldest whose head is still incomplete, else one of
// the address that holds the most), and only when none can, the new one gets "503" at once.

#include "web/server/httplistener.h"
#include "web/server/requestframing.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace klv::web {

// An open connection between or before its requests.
struct GateConnection {
    int fd = -1;
    std::string peer;
    std::string arrived;                                 // bytes read from the socket and not yet served
    std::chrono::steady_clock::time_point requestStart;  // the request now coming began (or the wait for it)
    std::chrono::steady_clock::time_point bodyStart;     // its head was complete
    bool idle = false;                                   // kept alive and nothing of its next request has come yet
    bool wantsRoom = false;                              // admitted while the gate was full: another has to give way
    bool continued = false;                              // the gate has told the client to send its body
    int served = 0;                                      // requests answered on it
    RequestFraming framing;                              // where the request now coming stands
};

class ConnectionGate {
public:
    // Answers the request whose head has arrived (last: the connection ends after it); true when
    // the connection may carry another request. Runs on a worker thread.
    using Serve = std::function<bool(GateConnection& connection, bool last)>;
    // Throws std::system_error when the system gives no event queue.
    ConnectionGate(const ListenerLimits& limits, Serve serve, RequestFraming::ReadsBody readsBody,
                   std::function<void(int open)> onOpenChanged);
    ~ConnectionGate();
    ConnectionGate(const ConnectionGate&) = delete;
    ConnectionGate& operator=(const ConnectionGate&) = delete;

    // An accepted socket: admitted within the limits (a full gate makes room when it can), else
    // answered "503" and closed. Called on the accepting thread.
    void admit(int fd);
    // Closes every connection once the requests being answered are done; admits nothing more.
    void shutdown();

private:
    enum class Arrival { Waiting, Complete, Closed, Refused };

    void gateLoop();
    void workLoop();
    void takeIncoming(std::vector<std::unique_ptr<GateConnection>>& into);
    void watch(std::unique_ptr<GateConnection> c);
    Arrival readArrived(GateConnection& c);
    Arrival follow(GateConnection& c);
    void makeRoom(std::unique_ptr<GateConnection> c);
    std::chrono::steady_clock::time_point deadlineOf(const GateConnection& c) const;
    void dispatch(std::unique_ptr<GateConnection> c);
    void giveBack(std::unique_ptr<GateConnection> c);
    void close(std::unique_ptr<GateConnection> c, const char* answer = nullptr);
    void expire();
    void wakeGate();

    const ListenerLimits limits_;
    const Serve serve_;
    const RequestFraming::ReadsBody readsBody_;
    const std::function<void(int)> onOpenChanged_;

    int epoll_ = -1;
    int wake_ = -1;  // eventfd that wakes the gate thread

    std::mutex mutex_;
    bool stopping_ = false;
    int open_ = 0;
    // Connections admitted beyond the bound, and those for which the gate thread has made room
    // (or turned them away).
    uint64_t roomAsked_ = 0;
    uint64_t roomAnswered_ = 0;
    std::condition_variable roomSettled_;
    std::map<std::string, int> perAddress_;
    std::deque<std::unique_ptr<GateConnection>> incoming_;  // admitted or back from a worker
    std::deque<std::unique_ptr<GateConnection>> ready_;     // waiting for a worker
    std::condition_variable readyChanged_;

    // Owned by the gate thread: the connections it waits on, by socket.
    std::map<int, std::unique_ptr<GateConnection>> waiting_;
    std::chrono::steady_clock::time_point lastExpiry_;

    std::thread gate_;
    std::vector<std::thread> workers_;
};

}  // namespace klv::web
