// The texts that Qt's own dialogs and buttons carry (OK, Cancel, the file dialog's labels, the
// print preview's tool bar ...) in the language of the process's windows: Qt's translation
// files (qtbase_<lang>.qm of the system) where they exist, our own table for what they lack
// (Romanian has none; the Hungarian one lacks the words this Qt's print dialog took on) and for
// the few texts the system says in its own words (the buttons its messages name, "[Mégsem]").
#pragma once

#include <QString>

namespace klv {

// Qt's text of `source` in `context` in the current language; a null string where it has none
// (then Qt shows the source itself).
QString standardText(const char* context, const char* source, const char* disambiguation = nullptr, int n = -1);

// Installs the translation into the application for the rest of the run (or until
// removeStandardTexts); texts follow the language of the moment a window is made.
// Returns whether this call installed it (false: installed already, or no application).
bool installStandardTexts();
void removeStandardTexts();

}  // namespace klv
