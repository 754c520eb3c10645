// The program's title and version text.
#pragma once

#include "platform/app/programversion.h"

namespace klv {

inline constexpr const char* kAppTitle = "Kalvora 1.3b";

}  // namespace klv
