// The names of the months as the date fields of the windows offer them.
#pragma once

#include <QStringList>

namespace klv {

// The default locale's long month names, January first, each with a capital initial.
QStringList monthNames();

}  // namespace klv
