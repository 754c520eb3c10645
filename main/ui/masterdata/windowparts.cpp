/*
 * Helpers the master-data windows build their forms with and run their handlers through. Menu
 * items and the grid helpers call into runGuarded and the Qt item models, and limitToColumn reads
 * a column's width from the store in the given folder. None of these functions keeps state between
 * calls; each works only on the widget or model it is handed.
 */
#include "main/ui/masterdata/windowparts.h"

#include "platform/grid/storetablemodel.h"
#include "platform/notify/notifier.h"
#include "platform/rules/columnfit.h"
#include "platform/rules/refused.h"
#include "platform/store/database.h"
#include "platform/text/textform.h"
#include "platform/words/wordtable.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QPointer>
#include <QTimer>

namespace klv {

QString typedKey(const QString& s)
{
    const std::string text = s.toStdString();
    return QString::fromStdString(std::string(withoutSpaces(text)));
}

QLabel* labelFor(QWidget* control)
{
    auto* label = new QLabel(control->parentWidget());
    label->setObjectName("lbl" + control->objectName());
    label->setBuddy(control);
    return label;
}

QAction* menuItem(QMenu* menu, const char* name, const WordTable& words, int lang, std::function<void()> handler)
{
    QAction* a = menu->addAction(QString::fromLatin1(name));
    a->setObjectName(QString::fromLatin1(name));
    // The lambda holds the word table by reference, so the table must outlive the action. The menu
    // is the connection's context, so the connection ends when the menu is destroyed.
    QObject::connect(a, &QAction::triggered, menu,
                     [&words, lang, handler = std::move(handler)] { runGuarded(words, lang, handler); });
    return a;
}

void runGuarded(const WordTable& words, int lang, const std::function<void()>& handler)
{
    // Refused is caught before std::exception, so a refusal gets its worded warning rather than
    // the plain error text.
    try {
        handler();
    } catch (const Refused& r) {
        showWarning(words.text(r.key(), lang) + r.detail());
    } catch (const std::exception& e) {
        showError(e.what());
    }
}

void selectAllRows(QTableView& grid)
{
    const QModelIndex current = grid.currentIndex();
    grid.selectAll();
    if (current.isValid())
        grid.selectionModel()->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
}

bool findRowByPrefix(QTableView& grid, const StoreTableModel& model, const char* field, const std::string& prefix)
{
    const QString sought = QString::fromStdString(prefix);
    // Rows are scanned from the top and the first match wins. For example, with the prefix "ab", a
    // row "ABX" at row 2 is chosen over a row "abc" at row 5.
    for (int r = 0; r < model.rowCount(); ++r)
        if (QString::fromStdString(model.value(r, field).toString()).startsWith(sought, Qt::CaseInsensitive)) {
            grid.setCurrentIndex(model.index(r, 0));
            return true;
        }
    return false;
}

void refocusLater(QWidget* control)
{
    // The control is the timer's context and is also held through a QPointer, so nothing runs on
    // it once it has been deleted.
    QTimer::singleShot(0, control, [c = QPointer<QWidget>(control)] {
        if (c)
            c->setFocus();
    });
}

void limitToColumn(QLineEdit* edit, const std::string& folder, std::string_view table, std::string_view column)
{
    // Each call opens the database afresh.
    Database db(folder);
    if (const int width = columnWidth(db, table, column); width > 0)
        edit->setMaxLength(width);
}

}  // namespace klv
