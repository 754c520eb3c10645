#pragma once
// Open files: every connection holds its socket and may hold a file of its answer, a page being
// built holds the stores it reads, and the program holds its log, the query workers' stores and
// what its libraries open. The system refuses a file beyond the process's limit, and a library
// that is refused one may end the program: so the listener's bounds are fitted to what the limit
// leaves, and the server refuses or makes room before the system would refuse it a file.

#include "web/server/listenerlimits.h"

namespace klv::web {

// Files kept for the program itself beyond those open when the listener starts: the query
// workers' stores, the log, and what the libraries open on the way.
inline constexpr long kReservedFiles = 64;
// Files a page being built may hold: the stores it reads (each with its write-ahead log and
// index) and the files it writes.
inline constexpr int kBuildFiles = 12;

// Raises the soft limit on open files to the hard one; the limit then in force.
long raiseOpenFilesLimit();
// The soft limit on open files, and the files this process holds open now.
long openFilesLimit();
long openFilesNow();

// The limits fitted to `files` open files of which `inUse` are open already: half of what is
// left at most for the pages built at once, the rest for the connections, two files each (the
// socket and a file of its answer).
ListenerLimits fitToOpenFiles(ListenerLimits limits, long files, long inUse);

}  // namespace klv::web
