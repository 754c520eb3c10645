#pragma once
// Taking the raw call file over from the outside collector in a collection folder. The collector
// keeps off "tele.dat" while the file "stop" exists or the first byte of "klvcoll.ctr" is 1.
//
// The batch program holds an exclusive lock on "stop" for as long as the file exists, so a
// "stop" that nobody holds locked was left by a batch program that died during a hand-over.
// Every file of the hand-over is opened, made and renamed through the collection folder opened
// once (folderhandle.h), with no link followed.

#include "platform/fs/folderhandle.h"

#include <string>

namespace klv::batch {

inline constexpr const char* kStopFile = "stop";
inline constexpr const char* kControlFile = "klvcoll.ctr";
inline constexpr const char* kCallFile = "tele.dat";
inline constexpr const char* kWorkFile = "tele.wrk";

// Creates "stop", writes 1 into the first byte of "klvcoll.ctr" (created when missing, written
// through), renames "tele.dat" to "tele.wrk", writes 0 and removes "stop". True when the file
// was renamed. A folder that is not open or a missing "tele.dat" only makes the rename fail; a
// control file that cannot be written is passed over. A "tele.dat" that is no regular file (a
// link, a pipe) is not taken over, and why is returned in error. When "stop" cannot be created
// nothing is renamed and why is returned in error.
bool HandOverCallFile(const FolderHandle& folder, std::string* error = nullptr);

// At start: a "stop" in folder that no running batch program holds is removed, and the control
// byte set back to 0 first. True when such a hand-over was cleared.
bool ClearStaleHandOver(const FolderHandle& folder, std::string* error = nullptr);

// True when folder holds a regular file of that name (in any case).
bool hasFile(const FolderHandle& folder, const char* name);

}  // namespace klv::batch
