#pragma once
// Whether another program still holds a file open for writing. A collector that ignores the
// hand-over keeps writing into the file it holds, whatever its name has become; a file moved
// aside while it does so would take everything it writes afterwards with it. The processes of
// this machine that the program may look at (its own user's; every one for the administrator)
// are asked through /proc, as fuser asks them. A writer of another user, or on another machine
// through a file server, is not seen: for those the file's quiet time must tell.

#include <string>

namespace klv {

// True when a process holds the file open on fd (the same file, by device and inode) for
// writing. The caller's own descriptors count as well. holder: the first such process, as its
// number and name ("1234 (klvcoll)").
bool heldOpenForWriting(int fd, std::string* holder = nullptr);

}  // namespace klv
