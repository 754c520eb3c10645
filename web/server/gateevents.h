#pragma once
// What the connection gate waits for on its sockets and the short answers it ends a connection
// with, shared by the files of the gate.

#include <sys/epoll.h>

#include <chrono>
#include <cstdint>

namespace klv::web {

inline constexpr const char* kBusyAnswer =
    "HTTP/1.1 503 Service Unavailable\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
inline constexpr const char* kTooSlowAnswer =
    "HTTP/1.1 408 Request Timeout\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";

// The answer to a request refused for its framing or size.
inline const char* refusalAnswer(int status)
{
    switch (status) {
    case 411:
        return "HTTP/1.1 411 Length Required\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
    case 413:
        return "HTTP/1.1 413 Payload Too Large\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
    default:
        return "HTTP/1.1 400 Bad Request\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
    }
}

// What the gate waits for on a connection whose next request is coming: its bytes, and its
// client closing its sending side (it sends no more requests, but may still read the answers to
// those it sent) or resetting it.
inline constexpr uint32_t kReadingEvents = EPOLLIN | EPOLLRDHUP;
// What a request that waits for room is watched for: its client resetting the connection (which
// the system always reports). A client that has only closed its sending side still waits.
inline constexpr uint32_t kWaitingRoomEvents = EPOLLERR;

// The gate thread looks for connections past their deadline this often at most.
inline constexpr auto kExpiryStep = std::chrono::milliseconds(100);

}  // namespace klv::web
