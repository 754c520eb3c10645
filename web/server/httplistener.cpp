#include "web/server/httplistener.h"

#include "web/core/buildwatch.h"
#include "web/core/webcore.h"
#include "web/server/connectiongate.h"
#include "web/server/guardedstream.h"
#include "web/server/gzipbody.h"
#include "web/server/openfiles.h"

#include <httplib.h>

#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <system_error>

namespace klv::web {

namespace {

// The request a worker thread is answering: the stream its answer goes to (and the pieces of a
// file with it), the watch of its build, whether the connection ends after the answer (a handler
// that leaves a body unread sets it) and whether its client has gone.
struct Answering {
    GuardedStream* stream = nullptr;
    BuildWatch* watch = nullptr;
    GateConnection* connection = nullptr;
    std::string spillFolder;
    bool closeAfter = false;
    bool unanswered = false;
    bool waitsForRoom = false;
    // For the log of a request the parser refuses before a handler sees it: its client, the
    // start of its request line, and whether a handler took it.
    const std::string* peer = nullptr;
    std::string requestLine;
    bool handled = false;
    std::string headTooLong;  // why, when the gate found the head longer than the limit
};
thread_local Answering tlAnswering;

// httplib's accepting thread hands every accepted socket to the gate at once.
class GateQueue : public httplib::TaskQueue {
public:
    explicit GateQueue(ConnectionGate& gate) : gate_(gate) {}
    void enqueue(std::function<void()> fn) override { fn(); }
    void shutdown() override { gate_.shutdown(); }

private:
    ConnectionGate& gate_;
};

WebRequest toWebRequest(const httplib::Request& req)
{
    tlAnswering.handled = true;
    WebRequest w;
    w.method = req.method;
    w.path = req.path;
    const size_t q = req.target.find('?');
    w.query = q == std::string::npos ? std::string() : req.target.substr(q + 1);
    w.peer = req.remote_addr;
    w.version = req.version;
    for (const auto& [name, value] : req.headers)
        w.headers.emplace_back(name, value);
    w.watch = tlAnswering.watch;
    if (GateConnection* c = tlAnswering.connection) {
        // Its page's room on the disk depends on whether it goes compressed.
        c->takesGzip = acceptsGzip(req.get_header_value("Accept-Encoding"));
        w.again = c->again;
    }
    return w;
}

// Why the parser refused a request, for the log.
const char* parserRefusal(int status)
{
    switch (status) {
    case 414:
        return "its request line is longer than the server takes";
    case 431:
        return "its header fields are longer than the server takes";
    case 404:
        return "no page answers its method";
    default:
        return "it cannot be read as a request";
    }
}

void plainAnswer(httplib::Response& res, int status, const char* text)
{
    res.status = status;
    res.set_content(text, "text/plain; charset=utf-8");
    res.set_header("Referrer-Policy", "no-referrer");
    res.set_header("X-Content-Type-Options", "nosniff");
}

// A file that cannot be opened: missing is 404, but no file to spare or another failure of the
// system is the server's, not the address's.
void fileRefused(httplib::Response& res, int error)
{
    if (error == ENOENT || error == ENOTDIR || error == EINVAL || error == EISDIR || error == ELOOP)
        plainAnswer(res, 404, "Not Found");
    else if (error == EMFILE || error == ENFILE || error == ENOMEM)
        plainAnswer(res, 503, "Service Unavailable");
    else if (error == EACCES || error == EPERM)
        plainAnswer(res, 403, "Forbidden");
    else
        plainAnswer(res, 500, "Internal Server Error");
}

// httplib frames the file's bytes (length, ranges, HEAD); the stream takes each run of them for
// a piece of the file, which the gate reads only when it sends it.
void sendFile(httplib::Response& res, std::shared_ptr<AnswerFile> file, uint64_t size, const std::string& type)
{
    res.set_content_provider(static_cast<size_t>(size), type,
                             [file](size_t offset, size_t length, httplib::DataSink& sink) {
                                 if (!tlAnswering.stream)
                                     return false;
                                 tlAnswering.stream->nextFilePiece(file, offset);
                                 return sink.write(filePiece(), std::min(length, kFilePieceBytes));
                             });
}

// A page beyond this is compressed by the listener itself, into a temporary file; a shorter one
// by the library, in memory.
constexpr size_t kLongPage = 1024 * 1024;

bool compressible(const std::string& contentType)
{
    return contentType.starts_with("text/") || contentType.starts_with("application/json")
        || contentType.starts_with("application/javascript");
}

void send(WebResponse&& w, const httplib::Request& req, httplib::Response& res)
{
    if (w.unanswered) {
        tlAnswering.unanswered = true;
        return;
    }
    if (w.waitForRoom) {
        tlAnswering.waitsForRoom = true;
        return;
    }
    res.status = w.status;
    for (const auto& [name, value] : w.headers)
        res.set_header(name, value);
    if (w.file.empty()) {
        const auto types = res.headers.equal_range("Content-Type");
        res.headers.erase(types.first, types.second);
        if (w.body.size() > kLongPage && compressible(w.contentType) && tlAnswering.stream) {
            // Compressed in memory, a long page would be held twice; nor does the library's
            // compressor of its choice keep pace with a long page.
            res.set_header("Vary", "Accept-Encoding");
            if (acceptsGzip(req.get_header_value("Accept-Encoding"))) {
                std::string why;
                GuardedStream& strm = *tlAnswering.stream;
                std::shared_ptr<AnswerFile> file = gzipIntoTemporary(
                    w.body, tlAnswering.spillFolder, [&strm](uint64_t bytes) { return strm.reserve(bytes); }, why);
                std::string().swap(w.body);
                if (!file)
                    return strm.failAnswer(why);
                res.set_header("Content-Encoding", "gzip");
                return sendFile(res, file, file->size(), w.contentType);
            }
            // Given as pieces of known length, the library leaves it as it is.
            const auto body = std::make_shared<std::string>(std::move(w.body));
            res.set_content_provider(body->size(), w.contentType,
                                     [body](size_t offset, size_t length, httplib::DataSink& sink) {
                                         return sink.write(body->data() + offset, std::min(length, kLongPage));
                                     });
            return;
        }
        // A long page is not copied once more.
        res.body = std::move(w.body);
        res.set_header("Content-Type", w.contentType);
        return;
    }
    uint64_t size = 0;
    int error = 0;
    std::shared_ptr<AnswerFile> file = AnswerFile::open(w.file, size, error);
    if (!file)
        return fileRefused(res, error);
    if (size == 0) {
        res.set_content("", w.contentType);
        return;
    }
    sendFile(res, std::move(file), size, w.contentType);
}

}  // namespace

class HttpListener::Server : public httplib::Server {
public:
    explicit Server(const ListenerLimits& limits) : limits_(limits) {}
    ~Server() override
    {
        if (gate)
            gate->shutdown();
    }

    std::atomic<int> open{0};
    std::mutex notifyMutex;
    std::function<void(int)> onConnections;
    RefusalLog refusalLog;
    std::unique_ptr<ConnectionGate> gate;

    void openChanged(int now)
    {
        open = now;
        std::lock_guard lock(notifyMutex);
        if (onConnections)
            onConnections(now);
    }

    // The library listens with a queue of 5; listening again sets the queue's length.
    void widenBacklog(int backlog) { ::listen(svr_sock_, backlog); }

    // Builds the answer to one request of a connection through the guarded stream, the bytes
    // the gate has read first; the connection ends after it unless it may carry another
    // request. A body that nobody reads ends the connection. An answer whose bytes could not be
    // kept is "503", and said in the log.
    void serve(GateConnection& c, bool last, BuildWatch& watch)
    {
        // Kept in case the parser refuses the request, which it does before a handler sees it.
        std::string requestLine(requestLineOf(c.arrived));
        // A temporary file's bytes come out of the room its build took ahead first.
        GuardedStream strm(c.fd, limits_, c.ends, std::move(c.arrived), [&c](uint64_t bytes) {
            const uint64_t prepaid = std::min(bytes, c.prepaid.disk);
            if (prepaid < bytes && !c.share.reserve(Room{0, 0, 0, bytes - prepaid}))
                return false;
            c.prepaid.disk -= prepaid;
            return true;
        });
        if (c.continued)
            strm.continueSent();
        tlAnswering = Answering{
            &strm, &watch, &c, limits_.spillFolder, false, false, false, &c.peer(), std::move(requestLine), false, {}};
        if (c.framing.headTooLong())
            tlAnswering.headTooLong = "its head is longer than " + std::to_string(limits_.maxHeaderBytes) + " bytes";
        bool closed = false;
        const bool closing = last || !is_running() || c.framing.bodyUnread();
        const bool answered = process_request(strm, closing, closed, nullptr);
        c.closeAfter = !answered || closed || closing || tlAnswering.closeAfter;
        c.gone = tlAnswering.unanswered;
        const bool waits = tlAnswering.waitsForRoom;
        tlAnswering = Answering{};
        // Its page waits for room: the request is tried again, whole, once the room is there.
        if (waits && strm.takeAll(c.arrived)) {
            c.waitsForRoom = true;
            c.closeAfter = false;
            c.answer = OutgoingAnswer();
            return;
        }
        if (waits) {
            tell(c.peer(), 503, "no room for its answer", {});
            c.arrived = strm.takeUnread();
            c.answer = OutgoingAnswer();
            c.answer.append("HTTP/1.1 503 Service Unavailable\r\nConnection: close\r\nContent-Length: 0\r\n\r\n");
            c.closeAfter = true;
            return;
        }
        c.arrived = strm.takeUnread();
        c.answer = strm.takeAnswer();
        if (c.answer.failed()) {
            tell(c.peer(), 503, "its answer failed: " + c.answer.failure(), {});
            c.answer = OutgoingAnswer();
            c.answer.append("HTTP/1.1 503 Service Unavailable\r\nConnection: close\r\nContent-Length: 0\r\n\r\n");
            c.closeAfter = true;
        }
    }

    void tell(std::string_view peer, int status, std::string_view why, std::string_view request)
    {
        std::lock_guard lock(notifyMutex);
        if (refusalLog)
            refusalLog(peer, status, why, request);
    }

private:
    bool process_and_close_socket(socket_t sock) override
    {
        gate->admit(sock);
        return true;
    }

    const ListenerLimits& limits_;
};

std::string listenerLibraryVersion() { return CPPHTTPLIB_VERSION; }

HttpListener::HttpListener(Handler handler, ListenerLimits limits)
    : handler_(std::move(handler)), configured_(limits), limits_(limits)
{
}

HttpListener::~HttpListener() { stop(); }

std::unique_ptr<HttpListener::Server> HttpListener::makeServer()
{
    auto server = std::make_unique<Server>(limits_);
    Server& s = *server;
    s.gate = std::make_unique<ConnectionGate>(
        limits_, [&s](GateConnection& c, bool last, BuildWatch& watch) { s.serve(c, last, watch); },
        [](std::string_view method, std::string_view path) { return method == "POST" && isAcceptedPost(path); },
        [&s](int open) { s.openChanged(open); });
    s.new_task_queue = [&s] { return new GateQueue(*s.gate); };
    // Only SO_REUSEADDR: the library's default would also let another program bind the same port
    // and take over connections.
    s.set_socket_options([](socket_t sock) {
        const int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    s.set_payload_max_length(limits_.maxBodyBytes);
    s.set_keep_alive_timeout(limits_.keepAliveTimeoutSec);
    s.set_keep_alive_max_count(static_cast<size_t>(limits_.keepAliveMaxRequests));

    s.Get(".*",
          [this](const httplib::Request& req, httplib::Response& res) { send(handler_(toWebRequest(req)), req, res); });
    s.Post(".*", [this, &s](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader) {
        WebRequest w = toWebRequest(req);
        if (isAcceptedPost(w.path)) {
            bool tooLarge = false;
            const bool read = reader([&](const char* data, size_t length) {
                if (w.body.size() + length > limits_.maxBodyBytes) {
                    tooLarge = true;
                    return false;
                }
                w.body.append(data, length);
                return true;
            });
            if (!read || tooLarge) {
                tlAnswering.closeAfter = true;
                plainAnswer(res, 413, "Payload Too Large");
                s.tell(w.peer, 413, tooLarge ? "its body is longer than the limit" : "its body could not be read",
                       tlAnswering.requestLine);
                return;
            }
        } else {
            // The body of a refused form is never read, so the connection cannot be used again.
            tlAnswering.closeAfter = true;
        }
        send(handler_(w), req, res);
    });
    s.set_error_handler(httplib::Server::HandlerWithResponse([&s](const httplib::Request&, httplib::Response& res) {
        // After a request the parser refused, nothing more is read from the connection.
        if (res.status == 400 || res.status == 413 || res.status == 414 || res.status == 431)
            tlAnswering.closeAfter = true;
        // The pages log the requests they take; one that none took is logged here.
        if (!tlAnswering.handled && tlAnswering.peer)
            s.tell(*tlAnswering.peer, res.status,
                   tlAnswering.headTooLong.empty() ? parserRefusal(res.status) : tlAnswering.headTooLong,
                   tlAnswering.requestLine);
        if (!res.body.empty())
            return httplib::Server::HandlerResponse::Unhandled;
        plainAnswer(res, res.status, res.status == 404 ? "Not Found" : "Bad Request");
        return httplib::Server::HandlerResponse::Handled;
    }));
    s.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
        plainAnswer(res, 500, "Internal Server Error");
    });
    std::lock_guard lock(notifyMutex_);
    s.onConnections = onConnections_;
    s.refusalLog = refusalLog_;
    s.gate->setRefusalLog([&s](std::string_view peer, int status, std::string_view why, std::string_view request) {
        s.tell(peer, status, why, request);
    });
    return server;
}

bool HttpListener::start(const std::string& address, int port, std::string& error, int& errorCode)
{
    error.clear();
    errorCode = 0;
    if (running())
        return true;
    if (configured_.maxFiles == 0)
        limits_ = fitToOpenFiles(configured_, openFilesLimit(), openFilesNow());
    try {
        server_ = makeServer();
    } catch (const std::system_error& e) {
        errorCode = e.code().value();
        error = e.what();
        return false;
    }
    errno = 0;
    if (port == 0) {
        port_ = server_->bind_to_any_port(address);
        if (port_ < 0)
            port_ = 0;
    } else if (server_->bind_to_port(address, port)) {
        port_ = port;
    }
    if (port_ == 0) {
        // Ask the system itself why the address cannot be bound.
        errorCode = errno;
        addrinfo hints{};
        hints.ai_socktype = SOCK_STREAM;
        hints.ai_flags = AI_PASSIVE | AI_NUMERICHOST;
        addrinfo* info = nullptr;
        if (::getaddrinfo(address.c_str(), std::to_string(port).c_str(), &hints, &info) == 0 && info) {
            const int fd = ::socket(info->ai_family, info->ai_socktype, info->ai_protocol);
            const int yes = 1;
            ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
            if (fd >= 0 && ::bind(fd, info->ai_addr, info->ai_addrlen) != 0)
                errorCode = errno;
            if (fd >= 0)
                ::close(fd);
            ::freeaddrinfo(info);
        } else {
            errorCode = EADDRNOTAVAIL;
        }
        error = std::strerror(errorCode ? errorCode : EINVAL);
        server_.reset();
        return false;
    }
    server_->widenBacklog(limits_.listenBacklog);
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // The library stops only a server that has begun listening; a stop before would be lost.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!server_->is_running() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
}

void HttpListener::stop()
{
    if (thread_.joinable()) {
        server_->stop();
        thread_.join();
    }
    port_ = 0;
}

bool HttpListener::running() const { return thread_.joinable(); }

int HttpListener::openConnections() const { return server_ ? server_->open.load() : 0; }

int HttpListener::connectionsOf(const std::string& address) const
{
    return server_ && server_->gate ? server_->gate->ledger().connectionsOf(address) : 0;
}

int HttpListener::waitingOf(const std::string& address) const
{
    return server_ && server_->gate ? server_->gate->ledger().waitingOf(address) : 0;
}

Room HttpListener::heldBy(const std::string& address) const
{
    return server_ && server_->gate ? server_->gate->ledger().heldBy(address) : Room{};
}

Room HttpListener::held() const { return server_ && server_->gate ? server_->gate->ledger().held() : Room{}; }

int HttpListener::addressesHeld() const
{
    return server_ && server_->gate ? static_cast<int>(server_->gate->ledger().connections().size()) : 0;
}

void HttpListener::setOnConnections(std::function<void(int)> onConnections)
{
    std::lock_guard lock(notifyMutex_);
    onConnections_ = std::move(onConnections);
    if (server_) {
        std::lock_guard serverLock(server_->notifyMutex);
        server_->onConnections = onConnections_;
    }
}

}  // namespace klv::web

namespace klv::web {

void HttpListener::setRefusalLog(RefusalLog log)
{
    std::lock_guard lock(notifyMutex_);
    refusalLog_ = std::move(log);
    if (server_) {
        std::lock_guard serverLock(server_->notifyMutex);
        server_->refusalLog = refusalLog_;
    }
}

}  // namespace klv::web
