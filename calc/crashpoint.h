#pragma once
// Points of an import at which a crash test stops the process hard, to show what a crash there
// leaves behind and that the next import mends it. When the environment variable
// KLV_TEST_CRASH_AT names the point, the process kills itself (SIGKILL) on reaching it; without
// the variable nothing happens.

namespace klv::calc {

void crashPoint(const char* name);

}  // namespace klv::calc
