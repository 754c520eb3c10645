// The file dialogs of the list windows: the name of a saved list in the site's LST folder, and
// the export dialog with the five formats of the export library.
#pragma once

#include "main/core/lists/savedlists.h"

#include <QString>

#include <optional>
#include <string>

class QWidget;

namespace klv {

struct ExportChoice {
    int filterIndex = 1;  // 1 xls, 2 csv, 3 txt, 4 html, 5 xml
    std::string fileName;
};

// A save dialog for a saved list ("*.dbf") opening in the list folder; nullopt when cancelled.
std::optional<std::string> askSavedListFile(QWidget* parent, const QString& title, const std::string& lstFolder);

// Asked before a list saved as `name` into folder replaces a list (or a table or units file) of
// that name there. nullopt when the user keeps the list that is there; otherwise whether the
// save is to replace one.
std::optional<lists::ListReplace> askListReplace(const std::string& folder, const std::string& name, int language);

// The export dialog: the formats in the library's order, the name proposed (when not empty); a
// typed name gets the chosen format's ending (defaultSuffix only where a format names none);
// nullopt when cancelled.
std::optional<ExportChoice> askExportFile(QWidget* parent, const std::string& proposed, int language,
                                          const char* defaultSuffix = "txt");

}  // namespace klv
