#pragma once
// A temporary file without a name: only its descriptor leads to it, so nobody else can open it,
// and the system takes its room back when the descriptor closes, also after a kill.

#include <string>

namespace klv {

// An empty file readable and writable by its owner only, in folder (the system's temporary
// folder, TMPDIR or /tmp, when empty); -1 with errno set when none can be made.
int openAnonymousTempFile(const std::string& folder);

}  // namespace klv
