// The system's version, as every program of it names itself in its about box.
#pragma once

#include <QString>

namespace klv {

inline constexpr const char* kVersionText = "V 1.3b";

// The version with the build: the day of the running program's file, "V 1.3b Build:yymmdd".
QString programVersionText();

}  // namespace klv
