#include "web/server/httplistener.h"

#include "web/core/webcore.h"

#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <fstream>
#include <mutex>
#include <vector>

namespace klv::web {

namespace {

using Clock = std::chrono::steady_clock;

// Set on the accepting thread while a connection beyond the limit is turned away.
thread_local bool tlRefuse = false;
// Set by a handler that leaves a body unread: the connection ends after its answer.
thread_local bool tlCloseAfter = false;

int millisUntil(Clock::time_point deadline, int capSec)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, capSec * 1000LL));
}

bool waitFor(int fd, short events, int ms)
{
    pollfd p{fd, events, 0};
    int rc;
    do {
        rc = ::poll(&p, 1, ms);
    } while (rc < 0 && errno == EINTR);
    return rc > 0 && (p.revents & (events | POLLHUP | POLLERR)) != 0;
}

void addressOf(int fd, bool peer, std::string& ip, int& port)
{
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    const int rc = peer ? ::getpeername(fd, reinterpret_cast<sockaddr*>(&addr), &len)
                        : ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    if (rc != 0)
        return;
    char buf[INET6_ADDRSTRLEN] = {};
    if (addr.ss_family == AF_INET) {
        const auto* a = reinterpret_cast<const sockaddr_in*>(&addr);
        ::inet_ntop(AF_INET, &a->sin_addr, buf, sizeof buf);
        port = ntohs(a->sin_port);
    } else if (addr.ss_family == AF_INET6) {
        const auto* a = reinterpret_cast<const sockaddr_in6*>(&addr);
        ::inet_ntop(AF_INET6, &a->sin6_addr, buf, sizeof buf);
        port = ntohs(a->sin6_port);
    }
    ip = buf;
}

// A connection's socket as httplib reads and writes it, counting what arrives: the request line
// and headers may take maxHeaderBytes, the body maxBodyBytes and its chunk framing; everything
// must come before the request's deadline. Reading beyond any of these fails, so that a client
// can hold neither unbounded memory nor a connection thread for long.
class GuardedStream : public httplib::Stream {
public:
    GuardedStream(int fd, const ListenerLimits& limits) : fd_(fd), limits_(limits) {}

    void beginRequest()
    {
        delivered_ = 0;
        headersDone_ = false;
        tail_ = 0;
        readDeadline_ = Clock::now() + std::chrono::seconds(limits_.requestDeadlineSec);
        writeDeadline_ = Clock::time_point::max();
    }
    bool hasBuffered() const { return begin_ < end_; }

    bool is_readable() const override
    {
        return hasBuffered() || waitFor(fd_, POLLIN, millisUntil(readDeadline_, limits_.readTimeoutSec));
    }
    bool is_writable() const override
    {
        return waitFor(fd_, POLLOUT, millisUntil(writeDeadline_, limits_.writeTimeoutSec));
    }

    ssize_t read(char* ptr, size_t size) override
    {
        if (!hasBuffered()) {
            if (Clock::now() >= readDeadline_ || !is_readable())
                return -1;
            ssize_t n;
            do {
                n = ::recv(fd_, buffer_, sizeof buffer_, 0);
            } while (n < 0 && errno == EINTR);
            if (n <= 0)
                return n;
            begin_ = 0;
            end_ = static_cast<size_t>(n);
        }
        const size_t n = std::min(size, end_ - begin_);
        if (!account(buffer_ + begin_, n))
            return -1;
        std::memcpy(ptr, buffer_ + begin_, n);
        begin_ += n;
        return static_cast<ssize_t>(n);
    }

    ssize_t write(const char* ptr, size_t size) override
    {
        if (writeDeadline_ == Clock::time_point::max())
            writeDeadline_ = Clock::now() + std::chrono::seconds(limits_.responseDeadlineSec);
        if (!is_writable())
            return -1;
        ssize_t n;
        do {
            n = ::send(fd_, ptr, size, MSG_NOSIGNAL);
        } while (n < 0 && errno == EINTR);
        return n;
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override { addressOf(fd_, true, ip, port); }
    void get_local_ip_and_port(std::string& ip, int& port) const override { addressOf(fd_, false, ip, port); }
    socket_t socket() const override { return fd_; }

private:
    // Counts bytes handed to the parser; false once the request grows beyond its limits.
    bool account(const char* data, size_t n)
    {
        size_t i = 0;
        while (!headersDone_ && i < n) {
            tail_ = (tail_ << 8) | static_cast<unsigned char>(data[i]);
            ++i;
            if (++delivered_ > limits_.maxHeaderBytes)
                return false;
            if (tail_ == 0x0D0A0D0Au || (tail_ & 0xFFFFu) == 0x0A0Au) {
                headersDone_ = true;
                delivered_ = 0;
            }
        }
        delivered_ += n - i;
        // The body may come in chunks, whose framing adds to it.
        return !headersDone_ || delivered_ <= limits_.maxBodyBytes + limits_.maxBodyBytes / 8 + 4096;
    }

    int fd_;
    const ListenerLimits& limits_;
    char buffer_[4096];
    size_t begin_ = 0;
    size_t end_ = 0;
    size_t delivered_ = 0;
    bool headersDone_ = false;
    uint32_t tail_ = 0;
    Clock::time_point readDeadline_ = Clock::now();
    Clock::time_point writeDeadline_ = Clock::time_point::max();
};

// The connection threads. A connection that finds all of them busy waits in the queue; beyond
// maxConnections it is turned away at once on the accepting thread.
class BoundedPool : public httplib::TaskQueue {
public:
    BoundedPool(int threads, int maxConnections) : max_(static_cast<size_t>(std::max(1, maxConnections)))
    {
        for (int i = 0; i < std::max(1, threads); ++i)
            threads_.emplace_back([this] { work(); });
    }

    void enqueue(std::function<void()> fn) override
    {
        {
            std::unique_lock lock(mutex_);
            if (!stopping_ && busy_ + jobs_.size() < max_) {
                jobs_.push_back(std::move(fn));
                lock.unlock();
                wake_.notify_one();
                return;
            }
        }
        tlRefuse = true;
        fn();
        tlRefuse = false;
    }

    void shutdown() override
    {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        for (std::thread& t : threads_)
            t.join();
        threads_.clear();
    }

private:
    void work()
    {
        while (true) {
            std::function<void()> fn;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
                if (jobs_.empty())
                    return;
                fn = std::move(jobs_.front());
                jobs_.pop_front();
                ++busy_;
            }
            fn();
            std::lock_guard lock(mutex_);
            --busy_;
        }
    }

    const size_t max_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    size_t busy_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

WebRequest toWebRequest(const httplib::Request& req)
{
    WebRequest w;
    w.method = req.method;
    w.path = req.path;
    const size_t q = req.target.find('?');
    w.query = q == std::string::npos ? std::string() : req.target.substr(q + 1);
    w.peer = req.remote_addr;
    w.version = req.version;
    for (const auto& [name, value] : req.headers)
        w.headers.emplace_back(name, value);
    return w;
}

void plainAnswer(httplib::Response& res, int status, const char* text)
{
    res.status = status;
    res.set_content(text, "text/plain; charset=utf-8");
    res.set_header("Referrer-Policy", "no-referrer");
    res.set_header("X-Content-Type-Options", "nosniff");
}

void send(const WebResponse& w, httplib::Response& res)
{
    res.status = w.status;
    for (const auto& [name, value] : w.headers)
        res.set_header(name, value);
    if (w.file.empty()) {
        res.set_content(w.body, w.contentType);
        return;
    }
    auto file = std::make_shared<std::ifstream>(w.file, std::ios::binary);
    file->seekg(0, std::ios::end);
    const std::streamoff size = file->tellg();
    file->seekg(0);
    if (!*file || size < 0) {
        plainAnswer(res, 404, "Not Found");
        return;
    }
    res.set_content_provider(static_cast<size_t>(size), w.contentType,
                             [file](size_t offset, size_t length, httplib::DataSink& sink) {
                                 char buf[16384];
                                 file->seekg(static_cast<std::streamoff>(offset));
                                 const auto n = static_cast<std::streamsize>(std::min(length, sizeof buf));
                                 file->read(buf, n);
                                 const std::streamsize got = file->gcount();
                                 return got > 0 && sink.write(buf, static_cast<size_t>(got));
                             });
}

}  // namespace

class HttpListener::Server : public httplib::Server {
public:
    Server(const ListenerLimits& limits) : limits_(limits) {}

    std::atomic<int> open{0};
    std::mutex notifyMutex;
    std::function<void(int)> onConnections;

private:
    void notify(int now)
    {
        std::lock_guard lock(notifyMutex);
        if (onConnections)
            onConnections(now);
    }

    // Serves one accepted connection: its requests one after the other through the guarded
    // stream, then closes it.
    bool process_and_close_socket(socket_t sock) override
    {
        if (tlRefuse) {
            static const char busy[] = "HTTP/1.1 503 Service Unavailable\r\nConnection: close\r\nContent-Length: "
                                       "0\r\n\r\n";
            ::send(sock, busy, sizeof busy - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
            ::shutdown(sock, SHUT_RDWR);
            ::close(sock);
            return true;
        }
        notify(++open);
        // An answer goes out in a few writes; waiting for the peer's acknowledgement between them
        // would hold every answer back by the peer's delayed acknowledgement.
        const int yes = 1;
        ::setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        GuardedStream strm(sock, limits_);
        for (int served = 0; served < limits_.keepAliveMaxRequests && is_running(); ++served) {
            if (served > 0 && !strm.hasBuffered()
                && !waitFor(sock, POLLIN, std::max(1, limits_.keepAliveTimeoutSec) * 1000))
                break;
            strm.beginRequest();
            tlCloseAfter = false;
            bool closed = false;
            const bool last = served + 1 >= limits_.keepAliveMaxRequests || !is_running();
            if (!process_request(strm, last, closed, nullptr) || closed || last || tlCloseAfter)
                break;
        }
        ::shutdown(sock, SHUT_RDWR);
        ::close(sock);
        notify(--open);
        return true;
    }

    const ListenerLimits& limits_;
};

std::string listenerLibraryVersion() { return CPPHTTPLIB_VERSION; }

HttpListener::HttpListener(Handler handler, ListenerLimits limits) : handler_(std::move(handler)), limits_(limits) {}

HttpListener::~HttpListener() { stop(); }

std::unique_ptr<HttpListener::Server> HttpListener::makeServer()
{
    auto server = std::make_unique<Server>(limits_);
    Server& s = *server;
    s.new_task_queue = [this] { return new BoundedPool(limits_.threads, limits_.maxConnections); };
    // Only SO_REUSEADDR: the library's default would also let another program bind the same port
    // and take over connections.
    s.set_socket_options([](socket_t sock) {
        const int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    s.set_payload_max_length(limits_.maxBodyBytes);
    s.set_read_timeout(limits_.readTimeoutSec, 0);
    s.set_write_timeout(limits_.writeTimeoutSec, 0);
    s.set_keep_alive_timeout(limits_.keepAliveTimeoutSec);
    s.set_keep_alive_max_count(static_cast<size_t>(limits_.keepAliveMaxRequests));

    s.Get(".*",
          [this](const httplib::Request& req, httplib::Response& res) { send(handler_(toWebRequest(req)), res); });
    s.Post(".*", [this](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader) {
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
                tlCloseAfter = true;
                plainAnswer(res, 413, "Payload Too Large");
                return;
            }
        } else {
            // The body of a refused form is never read, so the connection cannot be used again.
            tlCloseAfter = true;
        }
        send(handler_(w), res);
    });
    s.set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& res) {
        // After a request the parser refused, nothing more is read from the connection.
        if (res.status == 400 || res.status == 413 || res.status == 414 || res.status == 431)
            tlCloseAfter = true;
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
    return server;
}

bool HttpListener::start(const std::string& address, int port, std::string& error, int& errorCode)
{
    error.clear();
    errorCode = 0;
    if (running())
        return true;
    server_ = makeServer();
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
        return false;
    }
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // The library stops only a server that has begun listening; a stop before would be lost.
    const auto until = Clock::now() + std::chrono::seconds(10);
    while (!server_->is_running() && Clock::now() < until)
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
