// The file lists of the file dialogs in the program's language. Qt's file list writes a file's
// size and date in the system's locale (English month names and "bytes" on a system without
// LANG) and sizes its columns for short English titles and a short American date, which cuts
// longer ones. Every file dialog the program shows gets its sizes and dates written in the
// program's locale (the default QLocale, which follows the language of the windows), in columns
// wide enough for them and for their titles.
#pragma once

class QFileDialog;

namespace klv {

// Watches the application for file dialogs as they are shown; once per application (later calls
// do nothing). Without an application it does nothing.
void followLanguageInFileDialogs();

// What the watcher does to a dialog as it is shown; a dialog with a proxy model of its own
// keeps it.
void writeFileListInProgramLocale(QFileDialog& dialog);

}  // namespace klv
