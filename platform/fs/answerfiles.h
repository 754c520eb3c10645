#pragma once
// The files an answer of the web server is sent from, opened by their descriptors alone: a
// regular file read out as it goes, and a temporary file without a name, which only its
// descriptor leads to, so that nobody else can open it and the system takes its room back when
// the descriptor closes, also after a kill.

#include <cstdint>
#include <string>

namespace klv {

// A file the caller has found to be a regular file, opened for reading without waiting and
// without becoming the program's terminal; size is then its size. -1 with errno set when it
// cannot be opened or is no regular file (EINVAL) by the time it is open.
int openFileToSend(const std::string& path, uint64_t& size);

// An empty file readable and writable by its owner only, in folder (the system's temporary
// folder, TMPDIR or /tmp, when empty); -1 with errno set when none can be made.
int openAnonymousTempFile(const std::string& folder);

}  // namespace klv
