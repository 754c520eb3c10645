// The program's title and version text.
#pragma once

namespace klv {

inline constexpr const char* kAppTitle = "Kalvora 1.3b";
inline constexpr const char* kVersionText = "V 1.3b";

}  // namespace klv
