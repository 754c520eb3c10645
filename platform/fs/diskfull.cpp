/*
 * Tells whether a failed write's error number means no room was left.
 */
#include "platform/fs/diskfull.h"

#include <cerrno>

namespace klv {

// ENOSPC means the disk is full; EDQUOT means the user's quota is used up.
bool isDiskFullErrno(int systemErrno) { return systemErrno == ENOSPC || systemErrno == EDQUOT; }

}  // namespace klv
