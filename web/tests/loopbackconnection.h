#pragma once
// A client connection to a server on loopback, from a chosen loopback address (another one
// than 127.0.0.1 is another client), with reads that each have a deadline.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <utility>

namespace klv::web::testing {

class Connection {
public:
    // From the loopback address `from` (another one than 127.0.0.1 is another client), with a
    // receive buffer of that many bytes (0: the system's) and segments of at most that many
    // bytes (0: loopback's own, far larger than a network's).
    explicit Connection(int port, const char* from = "127.0.0.1", int receiveBuffer = 0, int segment = 0)
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        if (receiveBuffer > 0)
            ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        if (segment > 0)
            ::setsockopt(fd_, IPPROTO_TCP, TCP_MAXSEG, &segment, sizeof segment);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        ::inet_pton(AF_INET, from, &local.sin_addr);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    }
    ~Connection() { ::close(fd_); }
    bool connected() const { return connected_; }

    // False once the peer has closed the connection.
    bool send(const std::string& data)
    {
        return ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(data.size());
    }
    // Everything until the peer closes or the deadline passes (with what came along with the
    // last answer read).
    std::string readAll(std::chrono::milliseconds deadline = std::chrono::milliseconds(8000))
    {
        std::string out = std::exchange(pending_, std::string());
        const auto until = std::chrono::steady_clock::now() + deadline;
        while (std::chrono::steady_clock::now() < until) {
            pollfd p{fd_, POLLIN, 0};
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count();
            if (::poll(&p, 1, static_cast<int>(std::max<long long>(left, 0))) <= 0)
                break;
            char buf[4096];
            const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
            if (n <= 0) {
                closed_ = true;
                break;
            }
            out.append(buf, static_cast<size_t>(n));
        }
        return out;
    }
    // Reads one answer of a kept-alive connection (headers and Content-Length body); bytes of
    // the next answer that came along wait for the next call.
    std::string readAnswer(std::chrono::milliseconds deadline = std::chrono::milliseconds(8000))
    {
        const auto until = std::chrono::steady_clock::now() + deadline;
        while (true) {
            const size_t end = pending_.find("\r\n\r\n");
            if (end != std::string::npos) {
                const size_t cl = pending_.substr(0, end).find("Content-Length: ");
                const size_t length = cl == std::string::npos ? 0 : std::stoul(pending_.substr(cl + 16));
                if (pending_.size() >= end + 4 + length) {
                    std::string answer = pending_.substr(0, end + 4 + length);
                    pending_.erase(0, end + 4 + length);
                    return answer;
                }
            }
            if (std::chrono::steady_clock::now() >= until)
                break;
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 200) <= 0)
                continue;
            char buf[4096];
            const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
            if (n <= 0)
                break;
            pending_.append(buf, static_cast<size_t>(n));
        }
        return std::exchange(pending_, std::string());
    }
    bool closed() const { return closed_; }
    // Takes at most n bytes of what has come, without waiting; the bytes taken.
    std::string readSome(size_t n)
    {
        std::string buf(n, '\0');
        const ssize_t got = ::recv(fd_, buf.data(), n, MSG_DONTWAIT);
        if (got == 0)
            closed_ = true;
        buf.resize(got > 0 ? static_cast<size_t>(got) : 0);
        return buf;
    }
    // Ends the connection at once, throwing away what has not been read (the peer gets a reset).
    void reset()
    {
        const linger now{1, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &now, sizeof now);
        ::close(fd_);
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    }
    // Sends nothing more (the peer sees the end of what comes), but still reads.
    void closeSending() { ::shutdown(fd_, SHUT_WR); }
    // The peer has ended the connection, whether or not its last bytes were read.
    bool endedByPeer() const
    {
        tcp_info info{};
        socklen_t len = sizeof info;
        return ::getsockopt(fd_, IPPROTO_TCP, TCP_INFO, &info, &len) == 0 && info.tcpi_state != TCP_ESTABLISHED;
    }
    // The peer has answered or closed.
    bool heardBack()
    {
        pollfd p{fd_, POLLIN, 0};
        return ::poll(&p, 1, 0) > 0;
    }

private:
    int fd_ = -1;
    bool connected_ = false;
    bool closed_ = false;
    std::string pending_;
};

}  // namespace klv::web::testing
