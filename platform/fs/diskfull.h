#pragma once
// A write that failed for want of room: the disk is full, or the user's quota is used up.
// Named so in our own words wherever it happens, since the layers below call it by other names
// ("database or disk is full", "disk I/O error").

namespace klv {

// What a person reads of a full disk.
inline constexpr const char* kDiskFullText = "Megtelt a lemez (No space left on device)";

// Whether the system's error number of a failed write means a full disk.
bool isDiskFullErrno(int systemErrno);

}  // namespace klv
