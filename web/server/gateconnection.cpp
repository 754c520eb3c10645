#include "web/server/gateconnection.h"

#include <sys/socket.h>
#include <unistd.h>

namespace klv::web {

GateConnection::GateConnection(int socket, Ledger::Share addressShare, Endpoints endpoints)
    : fd(socket),
      share(std::move(addressShare)),
      ends(std::move(endpoints)),
      requestStart(std::chrono::steady_clock::now())
{
}

GateConnection::~GateConnection()
{
    if (reset) {
        // What a client does not take must not stay queued in the system for it.
        const linger now{1, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &now, sizeof now);
    } else {
        ::shutdown(fd, SHUT_RDWR);
    }
    ::close(fd);
}

}  // namespace klv::web
