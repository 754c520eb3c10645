// The texts that Qt's own dialogs and buttons carry (OK, Cancel, Yes, No, the file dialog's
// labels ...) in the language of the process's windows, so that a Hungarian message that says
// "[Igen] / [Nem]" shows buttons that read so.
#pragma once

#include <QString>

namespace klv {

// Qt's text of `source` in `context` in the current language; a null string where it has none.
QString standardText(const char* context, const char* source);

// Installs the translation for the rest of the run; texts follow the language of the moment
// a window is made. installMessageWindows() calls it.
void installStandardTexts();

}  // namespace klv
