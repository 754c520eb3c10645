#pragma once
// What the master-data windows build their forms of: widgets made under their old component
// names, labels that point at their control, menu items, and the guard every handler runs in,
// which shows a refusal or an error as the system words it.

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTableView>
#include <QWidget>

#include <functional>
#include <string>
#include <string_view>

namespace klv {

class StoreTableModel;
class WordTable;

// A widget of type W, child of parent, named `name`.
template <class W, class... Args>
W* makeNamed(QWidget* parent, const char* name, Args&&... args)
{
    auto* w = new W(std::forward<Args>(args)..., parent);
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// The label of a control, named "lbl" + the control's name (its word-table key).
QLabel* labelFor(QWidget* control);

// A menu item named `name` that runs handler under the window's guard.
QAction* menuItem(QMenu* menu, const char* name, const WordTable& words, int lang, std::function<void()> handler);

// Runs a handler: a Refused edit shows its text from the window's word table, followed by its
// detail; any other error shows its own text. Nothing is swallowed.
void runGuarded(const WordTable& words, int lang, const std::function<void()>& handler);

// A grid over a store model: selects every row and stays on its current one.
void selectAllRows(QTableView& grid);
// Moves the grid to the first row whose field begins with the text, letter case aside; false
// (the grid stays) when no row does.
bool findRowByPrefix(QTableView& grid, const StoreTableModel& model, const char* field, const std::string& prefix);

// Limits an edit to the characters the table's column holds, so that nothing typed is cut on
// storing; an edit over a column without a width is left as it is.
void limitToColumn(QLineEdit* edit, const std::string& folder, std::string_view table, std::string_view column);

// Puts the focus back on a control once the focus change in progress has ended.
void refocusLater(QWidget* control);

// A key or name as a person typed it: the spaces around it are no part of it, so a text of
// spaces is empty (and is refused where an empty one is); a control character stays, for the
// table's rule to refuse, as every other writer's does (platform/text/textform.h).
QString typedKey(const QString& s);

// The text of a QString as UTF-8.
inline std::string text(const QString& s) { return s.toStdString(); }
inline QString qstr(const std::string& s) { return QString::fromStdString(s); }

}  // namespace klv
