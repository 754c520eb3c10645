#include "web/server/gatewatch.h"

#include <poll.h>

#include <algorithm>

namespace klv::web {

namespace {

// The client has reset the connection: nobody reads its answer. One that has only closed its
// sending side may well read it (HTTP/1.0 clients do so), so it has not gone.
bool clientGone(int fd)
{
    pollfd p{fd, 0, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR)) != 0;
}

// What a compressed answer's file takes beyond its eighth: the head and the compressor's frame.
constexpr uint64_t kCompressedSlack = 64 * 1024;

}  // namespace

uint64_t pageDisk(uint64_t pageBytes, bool compressed)
{
    return compressed ? pageBytes / 8 + kCompressedSlack : pageBytes;
}

GateWatch::GateWatch(const std::atomic<bool>& stopping, const Ledger& ledger, GateConnection& c)
    : stopping_(stopping), ledger_(ledger), c_(c), reserved_(static_cast<size_t>(c.prepaid.bytes))
{
}

void GateWatch::step(size_t bytesHeld)
{
    if (stopping_)
        throw BuildStopped(BuildStopped::Why::ServerStopping);
    if (clientGone(c_.fd))
        throw BuildStopped(BuildStopped::Why::ClientGone);
    if (bytesHeld > reserved_) {
        if (!c_.share.reserve(Room{bytesHeld - reserved_, 0, 0, 0}))
            throw BuildStopped(BuildStopped::Why::NoRoom);
        reserved_ = bytesHeld;
    }
}

void GateWatch::expect(size_t pageBytes)
{
    if (stopping_)
        throw BuildStopped(BuildStopped::Why::ServerStopping);
    const uint64_t disk = pageDisk(pageBytes, c_.takesGzip);
    const Room more{pageBytes > reserved_ ? pageBytes - reserved_ : 0, 0, 0,
                    disk > c_.prepaid.disk ? disk - c_.prepaid.disk : 0};
    if (more.bytes == 0 && more.disk == 0)
        return;
    if (!c_.share.reserve(more)) {
        if (!ledger_.possible(Room{pageBytes, 0, 0, disk}))
            throw BuildStopped(BuildStopped::Why::NoRoom);
        c_.need = Room{pageBytes, 0, 0, disk};
        throw BuildStopped(BuildStopped::Why::WaitForRoom);
    }
    reserved_ += more.bytes;
    c_.prepaid.bytes = reserved_;
    c_.prepaid.disk += more.disk;
}

void GateWatch::party(std::string_view user) { c_.share.setUser(std::string(user)); }

}  // namespace klv::web
