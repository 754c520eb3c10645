#pragma once
// One request of a connection as httplib reads it and answers it: the bytes the connection gate
// has already taken from the socket come first, then what the socket holds already; reading never
// waits for the client, since the gate hands over only a request that has arrived. What is read
// is counted: the request line and headers may take maxHeaderBytes, the body maxBodyBytes and
// its chunk framing; reading beyond these fails, so that a client can hold neither unbounded
// memory nor a worker thread. The answer is not written to the socket: it is collected, files as
// pieces to be read when they are sent and a long body in a temporary file, and the gate writes
// it as the client takes it.

#include "web/server/listenerlimits.h"
#include "web/server/outgoinganswer.h"

#include <httplib.h>

#include <memory>
#include <string>
#include <string_view>

namespace klv::web {

// The addresses and ports of both ends of a connection, asked of the system once.
struct Endpoints {
    std::string peerIp;
    int peerPort = 0;
    std::string localIp;
    int localPort = 0;
};

class GuardedStream : public httplib::Stream {
public:
    // reserve takes the room of what the answer keeps in its temporary file before it is written.
    GuardedStream(int fd, const ListenerLimits& limits, const Endpoints& ends, std::string arrived,
                  OutgoingAnswer::Reserve reserve);

    // The bytes read from the socket that this request did not use (the next request's).
    std::string takeUnread();
    // Every byte it was given, the request's own too, so that the request can be served again;
    // false when it read more from the socket and no longer holds them all.
    bool takeAll(std::string& into);
    // The answer collected.
    OutgoingAnswer takeAnswer() { return std::move(answer_); }
    // The answer cannot be given (why in words): it is dropped, and "503" goes instead.
    void failAnswer(const std::string& why) { answer_.fail(why); }
    // Takes room for bytes of a temporary file of the answer before they are written.
    bool reserve(uint64_t bytes) const { return !reserve_ || reserve_(bytes); }
    // The gate has told the client to send its body already: the parser's own "100 Continue"
    // would be a second one, and is left out.
    void continueSent() { continueSent_ = true; }
    // The bytes of filePiece() written next stand for the bytes of this file from `offset` on.
    void nextFilePiece(std::shared_ptr<AnswerFile> file, uint64_t offset);

    bool is_readable() const override;
    bool is_writable() const override { return true; }
    ssize_t read(char* ptr, size_t size) override;
    ssize_t write(const char* ptr, size_t size) override;
    void get_remote_ip_and_port(std::string& ip, int& port) const override;
    void get_local_ip_and_port(std::string& ip, int& port) const override;
    socket_t socket() const override { return fd_; }

private:
    bool hasBuffered() const { return pos_ < buffer_.size(); }
    bool account(const char* data, size_t n);

    int fd_;
    const ListenerLimits& limits_;
    const Endpoints& ends_;
    std::string buffer_;
    size_t pos_ = 0;
    bool readMore_ = false;
    size_t delivered_ = 0;
    bool headersDone_ = false;
    bool continueSent_ = false;
    uint32_t tail_ = 0;
    OutgoingAnswer::Reserve reserve_;
    OutgoingAnswer answer_;
    std::shared_ptr<AnswerFile> pieceFile_;
    uint64_t pieceOffset_ = 0;
};

// A file's bytes go through httplib as a run of this placeholder (at most kFilePieceBytes at a
// time), which the stream takes for a piece of the file named by nextFilePiece: the file is read
// only when the gate sends that piece, while httplib still frames the answer (its length, ranges
// and HEAD).
inline constexpr size_t kFilePieceBytes = 64 * 1024;
const char* filePiece();

// The answer that lets a client send the body it holds back.
inline constexpr std::string_view kContinueAnswer = "HTTP/1.1 100 Continue\r\n\r\n";

// Waits until the socket is ready for the events (or hung up); false when ms pass first.
bool waitForSocket(int fd, short events, int ms);

// The address and port of either end of a socket.
void socketAddress(int fd, bool peer, std::string& ip, int& port);

}  // namespace klv::web
