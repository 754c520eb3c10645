#pragma once
// Where a request stands while its bytes arrive at the connection gate: the end of its head
// and, for a body the server reads, whether that body has arrived whole, by its Content-Length
// or by its chunked framing. A request that cannot be taken is refused from its head alone: a
// body longer than the limit (413), a form without a length (411), a framing that cannot be
// read (400). The bytes are only looked at; the parser that serves the request reads them again.

#include "web/server/listenerlimits.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace klv::web {

class RequestFraming {
public:
    enum class State { Head, Body, Complete, Refused };
    // Whether the server reads the body of a request (the forms the pages read); another body
    // is never read, and the connection ends after its answer.
    using ReadsBody = std::function<bool(std::string_view method, std::string_view path)>;

    // Looks at the bytes of the connection that have arrived so far (the request comes first).
    State advance(std::string_view arrived, const ListenerLimits& limits, const ReadsBody& readsBody);
    State state() const { return state_; }

    // The status of a refused request, and why it was refused.
    int refusal() const { return refusal_; }
    const std::string& refusalReason() const { return reason_; }
    // How many bytes of the arrived ones the request takes (known once it is complete).
    size_t end() const { return end_; }
    size_t headEnd() const { return headEnd_; }
    // The client waits for "100 Continue" before it sends the body.
    bool expectsContinue() const { return expectsContinue_; }
    // The request carries a body that nobody reads.
    bool bodyUnread() const { return bodyUnread_; }
    // Its head is longer than the limit: the parser refuses it.
    bool headTooLong() const { return headTooLong_; }

private:
    State readHead(std::string_view arrived, const ListenerLimits& limits, const ReadsBody& readsBody);
    State readChunks(std::string_view arrived, const ListenerLimits& limits);
    State refuse(int status, std::string reason);

    enum class Chunk { Size, Data, Last };

    State state_ = State::Head;
    int refusal_ = 0;
    std::string reason_;
    size_t scanned_ = 0;
    size_t headEnd_ = 0;
    size_t end_ = 0;
    bool chunked_ = false;
    bool expectsContinue_ = false;
    bool bodyUnread_ = false;
    bool headTooLong_ = false;
    // The chunked framing read so far: the next unread byte, the step there, the data left of
    // the current chunk and the data of all chunks.
    size_t chunkPos_ = 0;
    Chunk chunkStep_ = Chunk::Size;
    size_t chunkLeft_ = 0;
    size_t bodyBytes_ = 0;
};

// The bytes a body may take on the wire: its limit and the framing of its chunks.
size_t framedBodyLimit(const ListenerLimits& limits);

// The request line at the start of the bytes that have come (up to its line end, or all of them
// before it has come), so that a request refused before it is parsed can be named.
std::string_view requestLineOf(std::string_view arrived);

}  // namespace klv::web
