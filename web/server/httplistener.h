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
#include "web/server/listenerlimits.h"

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
