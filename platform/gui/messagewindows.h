// The notifier's message boxes and line prompts for GUI programs: QMessageBox and QInputDialog
// over the active window. A GUI program calls installMessageWindows() once its QApplication
// exists; without it every message goes to standard error and the program's log.
// The language of their buttons is the program's (setUiLanguage of uilanguage.h).
#pragma once

namespace klv {

// Installs the windows for the rest of the run (the libraries the program links use them too).
void installMessageWindows();

}  // namespace klv
