// Work of a test done as another user (the tests run as root): in a child process of that user,
// with what went wrong told back to the test.
#pragma once

#include "testsupport/childprocess.h"

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace klv::testing {

// Runs work in a child process as the user uid with the primary group gid, the groups given and
// the umask; what work returned or threw, or that the child could not become the user or did not
// end within the deadline. Empty when all went well.
std::string whatWentWrongAs(uid_t uid, gid_t gid, const std::vector<gid_t>& groups, mode_t umask,
                            const std::function<std::string()>& work,
                            std::chrono::milliseconds deadline = kChildDeadline);

}  // namespace klv::testing
