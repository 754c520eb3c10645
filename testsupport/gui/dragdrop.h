// A drag and drop as a person makes it between two widgets of a window under test: the data is
// what the source view makes of its selected items when a drag starts, and the target gets the
// drag's events (enter, move to the point, drop), so that its own handlers decide. Nothing waits
// for a platform drag loop, which an offscreen test does not have.
#pragma once

#include <QAbstractItemView>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QItemSelectionModel>
#include <QMimeData>

#include <gtest/gtest.h>

#include <memory>

namespace input {

// The data a view's drag carries: its model's data of the selected items.
inline std::unique_ptr<QMimeData> dragData(const QAbstractItemView* source)
{
    QModelIndexList dragged;
    for (const QModelIndex& i : source->selectionModel()->selectedIndexes())
        if (i.flags() & Qt::ItemIsDragEnabled)
            dragged << i;
    if (dragged.isEmpty())
        ADD_FAILURE() << source->objectName().toStdString() << " has nothing selected to drag";
    return std::unique_ptr<QMimeData>(source->model()->mimeData(dragged));
}

// What the target answered.
struct DropAnswer {
    bool entered = false;  // the drag's entry was accepted
    bool moved = false;    // the move to the point was accepted
    bool dropped = false;  // the drop was accepted
};

// Drags the data into the target (a view's viewport), moves it to the point and lets it go
// there. As a platform drag does, the drop comes only where the move was accepted.
inline DropAnswer dragAndDrop(QWidget* target, const QMimeData& data, QPoint at,
                              Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction)
{
    DropAnswer answer;
    QDragEnterEvent enter(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    answer.entered = enter.isAccepted();
    QDragMoveEvent move(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
    // A move starts as the entry ended, as the window passes it on.
    move.setAccepted(answer.entered);
    QApplication::sendEvent(target, &move);
    answer.moved = move.isAccepted();
    if (!answer.entered || !answer.moved) {
        QDragLeaveEvent leave;
        QApplication::sendEvent(target, &leave);
        return answer;
    }
    QDropEvent drop(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    answer.dropped = drop.isAccepted();
    return answer;
}

}  // namespace input
