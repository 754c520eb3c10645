#pragma once
// The pictures of the structure window, drawn here: unit icons in two sizes (extension, PIN
// code, trunk line, idle extension), the group icon and the tool button glyphs.

#include <QIcon>
#include <QPixmap>

namespace klv::dept {

// "EXTSMALL", "PINSMALL", "COSMALL", "EXTSMALL_Y" (16 x 16), "EXTLARGE", "PINLARGE",
// "COLARGE", "EXTLARGE_Y" (32 x 32), "GROUP", "ANYITEM", "EXPAND", "COLLAPS", "REFRESH", "FIND".
// An unknown name gives an empty picture.
QPixmap deptImage(const char* name);

// The icon of a unit icon kind (0 extension .. 3 idle extension), small or large.
QIcon unitIcon(int icon, bool large);

}  // namespace klv::dept
