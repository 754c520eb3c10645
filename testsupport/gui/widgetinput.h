// What a person does with the keyboard and the mouse in a window under test: typing, leaving a
// field, choosing from a combo box or a menu, clicking a list's row, answering the modal dialogs
// that open.
// Events go through the widgets, so the window's wiring runs as it does for the person.
#pragma once

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace input {

// Shows the window and waits until it is the active one, so that the keys a test sends move
// the focus as a person's keys do.
inline void showActive(QWidget& window)
{
    window.show();
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window))
        ADD_FAILURE() << "the window " << window.objectName().toStdString() << " did not become active";
}

// Key presses for each character of the text; letters outside ASCII ("ö") come as the text of
// a key the keyboard has no code for, as an input method sends them.
inline void typeText(QWidget* widget, const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x80) {
            QTest::keyClick(widget, c.toLatin1());
        } else {
            QTest::sendKeyEvent(QTest::Press, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
}

// Replaces a field's text with keys, as a person does: the old text selected and deleted, the
// new one typed. The field says "textEdited" at every key; it keeps the focus.
inline void retype(QLineEdit* field, const QString& text)
{
    field->selectAll();
    if (field->hasSelectedText())
        QTest::keyClick(field, Qt::Key_Delete);
    typeText(field, text);
    if (field->text() != text)
        ADD_FAILURE() << field->objectName().toStdString() << " shows \"" << field->text().toStdString()
                      << "\" after typing \"" << text.toStdString() << "\"";
}

// Replaces a field's text as a person does (into the field, its text selected, typed over) and
// leaves it with Tab, so that what runs when the field is left runs. Its window must be active.
inline void typeAndLeave(QLineEdit* field, const QString& text)
{
    field->setFocus(Qt::MouseFocusReason);
    retype(field, text);
    QTest::keyClick(field, Qt::Key_Tab);
    if (field->hasFocus())
        ADD_FAILURE() << "the focus did not leave " << field->objectName().toStdString();
}

// Chooses a combo box's row with the arrow keys, as a person does; the box says "activated".
inline void chooseRow(QComboBox* box, int row)
{
    for (int steps = box->count(); steps > 0 && box->currentIndex() != row; --steps)
        QTest::keyClick(box, box->currentIndex() < row ? Qt::Key_Down : Qt::Key_Up);
    if (box->currentIndex() != row)
        ADD_FAILURE() << box->objectName().toStdString() << " did not get to row " << row;
}

// Opens a combo box's list and clicks a row, as a person does; the box says "activated" even
// when the row was the current one already.
inline void pickFromList(QComboBox* box, int row)
{
    box->showPopup();
    QAbstractItemView* view = box->view();
    const QModelIndex index = view->model()->index(row, box->modelColumn(), box->rootModelIndex());
    view->scrollTo(index);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
    if (view->isVisible() || box->currentIndex() != row)
        ADD_FAILURE() << box->objectName().toStdString() << ": row " << row << " was not picked from its list";
}

// Clicks a list's row where a person would: on the row's text.
inline void clickRow(QListWidget* list, int row)
{
    QListWidgetItem* item = list->item(row);
    if (!item) {
        ADD_FAILURE() << list->objectName().toStdString() << " has no row " << row;
        return;
    }
    list->scrollToItem(item);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
    if (list->currentRow() != row)
        ADD_FAILURE() << "the click did not make row " << row << " of " << list->objectName().toStdString()
                      << " current";
}

// Double-clicks a cell of a view where a person would: on the cell, after the click that
// makes it current. The view must be shown.
inline void doubleClickCell(QAbstractItemView* view, const QModelIndex& cell)
{
    if (!cell.isValid()) {
        ADD_FAILURE() << view->objectName().toStdString() << ": no such cell";
        return;
    }
    view->scrollTo(cell);
    const QPoint at = view->visualRect(cell).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
}

// Clicks a tab of a tab bar with the button given: the left one chooses the tab.
inline void clickTab(QTabBar* bar, int index, Qt::MouseButton button = Qt::LeftButton)
{
    if (index < 0 || index >= bar->count()) {
        ADD_FAILURE() << bar->objectName().toStdString() << " has no tab " << index;
        return;
    }
    QTest::mouseClick(bar, button, {}, bar->tabRect(index).center());
}

// Chooses a command from a window's menu bar as a person does with the mouse: a click on the
// menu's title opens it, a click on the command's row chooses it. The window must be shown.
inline void chooseMenuItem(QMenuBar* bar, QAction* item)
{
    QMenu* menu = nullptr;
    for (QAction* title : bar->actions())
        if (title->menu() && title->menu()->actions().contains(item))
            menu = title->menu();
    if (!menu) {
        ADD_FAILURE() << "no menu of " << bar->objectName().toStdString() << " holds "
                      << item->objectName().toStdString();
        return;
    }
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
    if (!QTest::qWaitForWindowExposed(menu)) {
        ADD_FAILURE() << "the menu " << menu->objectName().toStdString() << " did not open";
        return;
    }
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
}

// Answers the modal dialogs that open, in order: each handler gets the next dialog. A dialog
// that opens when no handler is left is rejected, so that no test waits for a person.
class ModalScript : public QObject {
public:
    ModalScript()
    {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] { poll(); });
        timer_.start();
    }

    void then(std::function<void(QDialog*)> handler) { handlers_.push_back(std::move(handler)); }
    // The object names of the dialogs seen, in order.
    const std::vector<std::string>& seen() const { return seen_; }
    size_t pending() const { return handlers_.size(); }

private:
    void poll()
    {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible() || handled_.count(dialog))
            return;
        handled_.insert(dialog);
        // A dialog that its window keeps opens again after it closes, and a later dialog may be
        // made at the same address: either is a new dialog to answer.
        const auto forget = [this, dialog] {
            handled_.erase(dialog);
            for (const QMetaObject::Connection& c : forgetters_[dialog])
                QObject::disconnect(c);
            forgetters_.erase(dialog);
        };
        forgetters_[dialog] = {QObject::connect(dialog, &QDialog::finished, this, forget),
                               QObject::connect(dialog, &QObject::destroyed, this, forget)};
        seen_.push_back(dialog->objectName().toStdString());
        if (handlers_.empty()) {
            dialog->reject();
            return;
        }
        auto handler = std::move(handlers_.front());
        handlers_.pop_front();
        handler(dialog);
    }

    QTimer timer_;
    std::deque<std::function<void(QDialog*)>> handlers_;
    std::set<QDialog*> handled_;
    std::map<QDialog*, std::vector<QMetaObject::Connection>> forgetters_;
    std::vector<std::string> seen_;
};

}  // namespace input
