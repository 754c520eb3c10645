#pragma once
// The HTTP listener of the web server on cpp-httplib. It turns each request into a WebRequest
// for the page logic and sends its WebResponse back, and it keeps every connection within
// limits: the size of the request line and headers and of the body (a body beyond its limit is
// refused from its announced length, a chunked one as its chunks arrive), a deadline for the
// head, a pace for the body and a deadline for the whole request, a pace and a deadline for
// taking the answer, a number of requests per connection, a number of connections in all and per
// client address, and the bytes of answers waiting for one address's clients. A connection holds
// a thread only while the answer to its request, which has arrived, is built; the answer is
// written by the gate as the client takes it (connectiongate.h).

#include "web/core/webrequest.h"

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace klv::web {

struct ListenerLimits {
    size_t maxHeaderBytes = 16 * 1024;  // request line and headers
    // A form body up to this size is taken; a longer one is refused from its announced length.
    size_t maxBodyBytes = 1024 * 1024;
    // An answer must keep being taken: in every stretch of this length while it is written, its
    // client must take minAnswerBytesPerSec bytes a second of it, else the connection is closed.
    int writeTimeoutSec = 5;
    size_t minAnswerBytesPerSec = 4096;
    int headDeadlineSec = 10;     // the request line and headers must arrive within it
    int requestDeadlineSec = 20;  // the whole request (headers and body) must arrive within it
    // A body must keep coming: after its head, its bytes may take this long plus one second for
    // every minBodyBytesPerSec of them that have come.
    int bodyGraceSec = 5;
    size_t minBodyBytesPerSec = 4096;
    int responseDeadlineSec = 120;  // the whole answer must be taken within it
    // Answers built for one client address and not yet taken by its clients may hold this much
    // memory; beyond it, that address's further requests wait until its clients take their
    // answers (a file is read a window at a time, so a download holds little).
    size_t maxAnswerBytesPerAddress = 4 * 1024 * 1024;
    int keepAliveTimeoutSec = 5;
    int keepAliveMaxRequests = 100;
    // Connections the system holds until they are accepted: a short queue drops a connection
    // in a burst, which its client then tries again only a second later.
    int listenBacklog = 511;
    // Requests answered at once; waiting for a request takes no thread.
    int threads = 32;
    // Open at once; beyond it a connection of the address that holds the most gives way to a new
    // one, or when none can, the new one gets "503" at once.
    int maxConnections = 512;
    // Open at once from one client address: a browser opens about six to a server, and the
    // people of an office may come through one address.
    int maxConnectionsPerAddress = 64;
};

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
    // What a client address holds: its open connections, and the bytes of its answers waiting
    // in memory to be taken.
    int connectionsOf(const std::string& address) const;
    size_t answerBytesOf(const std::string& address) const;
    // The number of client addresses that hold a connection.
    int addressesHeld() const;
    // Called on a listener thread whenever the number of open connections changes.
    void setOnConnections(std::function<void(int open)> onConnections);

private:
    class Server;
    std::unique_ptr<Server> makeServer();

    Handler handler_;
    ListenerLimits limits_;
    std::mutex notifyMutex_;
    std::function<void(int)> onConnections_;
    std::unique_ptr<Server> server_;
    std::thread thread_;
    int port_ = 0;
};

}  // namespace klv::web
