/*
 * Feeds httplib one request, first from the bytes the gate already holds and then from the socket
 * without waiting, and counts each byte against the header and body limits. What httplib writes is
 * collected into an OutgoingAnswer instead of being sent. read refills buffer_ only once it is
 * used up, and then sets readMore_, so takeAll can hand back the whole request only while nothing
 * new was read. write turns each write from the filePiece() placeholder into a piece of the file
 * named by the last nextFilePiece call, so that call has to come before each such write.
 */
#include "web/server/guardedstream.h"

#include "web/server/requestframing.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace klv::web {

const char* filePiece()
{
    // One shared zero-filled buffer. write recognises file pieces by this address and not by
    // content, so the same pointer has to come back on every call.
    static const char placeholder[kFilePieceBytes] = {};
    return placeholder;
}

bool waitForSocket(int fd, short events, int ms)
{
    pollfd p{fd, events, 0};
    int rc;
    do {
        // Retries when a signal interrupts the poll; a hang-up or error counts as ready, so a
        // caller does not wait on a dead socket.
        rc = ::poll(&p, 1, ms);
    } while (rc < 0 && errno == EINTR);
    return rc > 0 && (p.revents & (events | POLLHUP | POLLERR)) != 0;
}

void socketAddress(int fd, bool peer, std::string& ip, int& port)
{
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    const int rc = peer ? ::getpeername(fd, reinterpret_cast<sockaddr*>(&addr), &len)
                        : ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    // On failure ip and port are left as they were.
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
    // For a family other than IPv4 or IPv6, buf stays empty, so ip becomes empty and port is left
    // unchanged.
    ip = buf;
}

GuardedStream::GuardedStream(int fd, const ListenerLimits& limits, const Endpoints& ends, std::string arrived,
                             OutgoingAnswer::Reserve reserve)
    : fd_(fd),
      limits_(limits),
      ends_(ends),
      buffer_(std::move(arrived)),
      reserve_(reserve),
      answer_(limits.answerMemoryBytes, limits.spillFolder, std::move(reserve))
{
}

std::string GuardedStream::takeUnread()
{
    // pos_ marks how far httplib has read; what follows it belongs to the next request.
    std::string rest = buffer_.substr(pos_);
    buffer_.clear();
    pos_ = 0;
    return rest;
}

bool GuardedStream::takeAll(std::string& into)
{
    if (readMore_)
        return false;
    into = std::move(buffer_);
    buffer_.clear();
    pos_ = 0;
    return true;
}

void GuardedStream::nextFilePiece(std::shared_ptr<AnswerFile> file, uint64_t offset)
{
    pieceFile_ = std::move(file);
    pieceOffset_ = offset;
}

bool GuardedStream::is_readable() const { return hasBuffered() || waitForSocket(fd_, POLLIN, 0); }

ssize_t GuardedStream::read(char* ptr, size_t size)
{
    // The socket is never blocking here: the gate polls it too.
    while (!hasBuffered()) {
        char chunk[4096];
        const ssize_t n = ::recv(fd_, chunk, sizeof chunk, MSG_DONTWAIT);
        if (n == 0)
            return 0;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        // assign drops the earlier bytes, all of which have been read by now, so the buffer no
        // longer holds the whole request.
        buffer_.assign(chunk, static_cast<size_t>(n));
        pos_ = 0;
        readMore_ = true;
    }
    const size_t n = std::min(size, buffer_.size() - pos_);
    if (!account(buffer_.data() + pos_, n))
        return -1;
    std::memcpy(ptr, buffer_.data() + pos_, n);
    pos_ += n;
    return static_cast<ssize_t>(n);
}

ssize_t GuardedStream::write(const char* ptr, size_t size)
{
    // Swallowed only when the bytes match the continue answer exactly, and only once per
    // continueSent call; returning the full size lets httplib go on as if it had been sent.
    if (continueSent_ && std::string_view(ptr, size) == kContinueAnswer) {
        continueSent_ = false;
        return static_cast<ssize_t>(size);
    }
    // This compares pointers: the same bytes written from any other address are collected as plain
    // text.
    if (ptr == filePiece() && pieceFile_) {
        answer_.appendFile(pieceFile_, pieceOffset_, size);
        pieceOffset_ += size;
    } else {
        answer_.append(std::string_view(ptr, size));
    }
    return static_cast<ssize_t>(size);
}

void GuardedStream::get_remote_ip_and_port(std::string& ip, int& port) const
{
    ip = ends_.peerIp;
    port = ends_.peerPort;
}

void GuardedStream::get_local_ip_and_port(std::string& ip, int& port) const
{
    ip = ends_.localIp;
    port = ends_.localPort;
}

// Counts bytes handed to the parser; false once the request grows beyond its limits.
bool GuardedStream::account(const char* data, size_t n)
{
    size_t i = 0;
    while (!headersDone_ && i < n) {
        // tail_ keeps the last four bytes given, the newest in the low byte, and is matched
        // against the two patterns that end a header block.
        tail_ = (tail_ << 8) | static_cast<unsigned char>(data[i]);
        ++i;
        if (++delivered_ > limits_.maxHeaderBytes)
            return false;
        if (tail_ == 0x0D0A0D0Au || (tail_ & 0xFFFFu) == 0x0A0Au) {
            headersDone_ = true;
            delivered_ = 0;
        }
    }
    // Bytes of this call that come after the headers count toward the body at once.
    delivered_ += n - i;
    // The body may come in chunks, whose framing adds to it.
    return !headersDone_ || delivered_ <= framedBodyLimit(limits_);
}

}  // namespace klv::web
