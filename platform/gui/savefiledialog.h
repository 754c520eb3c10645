#pragma once
// The save dialog of the windows: the toolkit's own file dialog (named "SaveDialog1"), so that it
// looks the same on every desktop and can be answered by its fields.

#include <QString>

#include <optional>
#include <string>

class QWidget;

namespace klv {

// The file chosen to save into, or nullopt when cancelled. folder: where the dialog opens
// (empty: the current folder); defaultSuffix: the ending added when none is typed (empty: none).
std::optional<std::string> askSaveFile(QWidget* parent, const QString& title, const QString& folder,
                                       const QString& filter, const QString& defaultSuffix = {});

}  // namespace klv
