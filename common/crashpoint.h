#pragma once
// Points of an import, a pricing or a hand-over at which a crash test stops the process hard, to show what a
// crash there leaves behind and that the next run mends it. When the environment variable
// KLV_TEST_CRASH_AT names the point, the process kills itself (SIGKILL) on reaching it; when
// KLV_TEST_STOP_AT names it, the process stops itself (SIGSTOP), holding what it holds there,
// until the test kills it. A test that imports in its own process may instead have each point
// told to a function of its own, which runs there. Without these nothing happens.

#include <functional>

namespace klv {

void crashPoint(const char* name);

// Every point reached is told to observer (none: nothing is told).
void observeCrashPoints(std::function<void(const char* name)> observer);

}  // namespace klv
