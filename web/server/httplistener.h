#pragma once
// The HTTP listener of the web server on cpp-httplib. It turns each request into a WebRequest
// for the page logic and sends its WebResponse back, and it keeps every connection within
// limits: the size of the request line and headers and of the body (a body beyond its limit is
// refused from its announced length, a chunked one as its chunks arrive), a deadline for the
// head, a pace for the body and a deadline for the whole request, a time in which a client must
// take something of its answer, a number of requests per connection, a number of connections,
// and the bytes of answers waiting to be taken. A connection holds a thread only while the
// answer to its request, which has arrived, is built; the answer is written by the gate as the
// client takes it, however slowly (connectiongate.h).

#include "web/core/webrequest.h"
#include "web/server/ledger.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace klv::web {

struct ListenerLimits {
    size_t maxHeaderBytes = 16 * 1024;  // request line and headers
    // A form body up to this size is taken; a longer one is refused from its announced length.
    size_t maxBodyBytes = 1024 * 1024;
    // An answer is sent whole however slowly its client takes it; only a client that takes
    // nothing of it (nor of what the system still holds to send) for this long loses the
    // connection, as a send time-out between two writes would end it.
    int noProgressSec = 60;
    int headDeadlineSec = 10;     // the request line and headers must arrive within it
    int requestDeadlineSec = 20;  // the whole request (headers and body) must arrive within it
    // A body must keep coming: after its head, its bytes may take this long plus one second for
    // every minBodyBytesPerSec of them that have come.
    int bodyGraceSec = 5;
    size_t minBodyBytesPerSec = 4096;
    // Bytes of one built answer kept in memory while it is taken; the rest of a longer one waits
    // in a temporary file (in spillFolder, or the system's when empty) and is read a window at
    // a time, so a slow reader holds a buffer, not its answer.
    size_t answerMemoryBytes = 64 * 1024;
    std::string spillFolder;
    // The bytes the system may queue to send on a connection: fixed, so that a client that takes
    // nothing holds this much of the system's memory and no more (the system doubles it for its
    // own bookkeeping).
    int sendBufferBytes = 128 * 1024;
    // The room of the one ledger (ledger.h) that every answer reserves before it is built. The
    // memory of the answers: the pages being built (each buildMemoryBytes for its stores and
    // request, and its page), what built answers keep in memory and the sockets' send queues;
    // the program fits it to what its bound on resident memory leaves beside what it holds
    // otherwise (processmemory.h).
    uint64_t maxMemoryBytes = uint64_t{1} << 30;
    uint64_t buildMemoryBytes = 2 * 1024 * 1024;
    // The bytes of the answers' temporary files: the smaller of this and the room their folder
    // has (its free room and what the files take of it already).
    uint64_t maxSpillBytes = uint64_t{1} << 30;
    // The files the connections and the pages being built hold (0: fitted to the process's
    // limit on open files when the listener starts, as are threads and maxConnections); the
    // answers built at once are the threads.
    int maxFiles = 0;
    int keepAliveTimeoutSec = 5;
    int keepAliveMaxRequests = 100;
    // Connections the system holds until they are accepted: a short queue drops a connection
    // in a burst, which its client then tries again only a second later.
    int listenBacklog = 511;
    // Answers built at once; waiting for a request takes no thread.
    int threads = 32;
    // Open at once. While there is room an address may use it (the people of an office come
    // through one); when full, a new connection takes the place of one of its own address kept
    // alive between requests, else one of the address that holds the most, and only when none
    // can give way it gets "503" at once.
    int maxConnections = 512;
};

// The most the system holds to send on one connection: its fixed send buffer, doubled for the
// system's bookkeeping, and the segment being queued beyond it.
inline uint64_t sendQueueBytes(const ListenerLimits& limits)
{
    return 2 * static_cast<uint64_t>(limits.sendBufferBytes) + 64 * 1024;
}

// Told of a request the listener refused before the pages saw it, or of a connection it ended
// without the whole answer: the client's address, the status it got (0: none), why, and the start
// of its request line as it came (empty when none came).
using RefusalLog =
    std::function<void(std::string_view peer, int status, std::string_view why, std::string_view request)>;

// The version of the HTTP library the listener is built on.
std::string listenerLibraryVersion();

class HttpListener {
public:
    using Handler = std::function<WebResponse(const WebRequest&)>;

    explicit HttpListener(Handler handler, ListenerLimits limits = {});
    ~HttpListener();
    HttpListener(const HttpListener&) = delete;
    HttpListener& operator=(const HttpListener&) = delete;

    // Binds the address and port (0: any free port) and listens on a thread of its own. False
    // when it cannot; error then holds the reason and errorCode the system's error number
    // (EADDRINUSE for a port in use).
    bool start(const std::string& address, int port, std::string& error, int& errorCode);
    // Stops listening and waits for the open connections to end.
    void stop();
    bool running() const;
    int port() const { return port_; }
    int openConnections() const;
    // What a client address holds: its open connections, and its room in the ledger.
    int connectionsOf(const std::string& address) const;
    int waitingOf(const std::string& address) const;
    Room heldBy(const std::string& address) const;
    Room held() const;
    // The number of client addresses that hold a connection.
    int addressesHeld() const;
    // The limits in force since the last start: those given, the open files' bounds fitted to
    // the process's limit when maxFiles was left 0.
    const ListenerLimits& limits() const { return limits_; }
    // Called on a listener thread whenever the number of open connections changes.
    void setOnConnections(std::function<void(int open)> onConnections);
    // Called on a listener thread for every refusal, to be logged.
    void setRefusalLog(RefusalLog log);

private:
    class Server;
    std::unique_ptr<Server> makeServer();

    Handler handler_;
    const ListenerLimits configured_;
    ListenerLimits limits_;
    std::mutex notifyMutex_;
    std::function<void(int)> onConnections_;
    RefusalLog refusalLog_;
    std::unique_ptr<Server> server_;
    std::thread thread_;
    int port_ = 0;
};

}  // namespace klv::web
