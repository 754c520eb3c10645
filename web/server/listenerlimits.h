#pragma once
// The limits every connection of the web server is kept within, and the log of what the server
// refuses: what the listener, its connection gate and the streams of its requests share.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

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

}  // namespace klv::web
