// A file dialog answered as a person answers it, from a modal script's handler: the file's path
// typed into the dialog's name field, then Enter; a save dialog also with its format chosen and
// names typed until it takes one. The dialog must be the toolkit's own (a window
// asks for it with DontUseNativeDialog), since a native one has no fields to type into.
#pragma once

#include "testsupport/gui/widgetinput.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace input {

inline void answerFileDialog(QDialog* dialog, const std::string& path)
{
    auto* files = qobject_cast<QFileDialog*>(dialog);
    auto* name = files ? files->findChild<QLineEdit*>("fileNameEdit") : nullptr;
    if (!name) {
        ADD_FAILURE() << dialog->objectName().toStdString() << " is not a file dialog with a name field";
        dialog->reject();
        return;
    }
    // The dialog active and its name field in focus, as a person has them: the dialog picks the
    // names typed so far in its file list (here "/", "/tmp", ...) and lets go of them only while
    // the field has the focus, and the first picked one is what Enter would open.
    files->activateWindow();
    if (!QTest::qWaitFor([files] { return files->isActiveWindow(); }))
        ADD_FAILURE() << "the file dialog did not become active";
    name->setFocus(Qt::OtherFocusReason);
    name->selectAll();
    QTest::keyClicks(name, QDir::cleanPath(QString::fromStdString(path)));
    // The name's completions close as a person's next key would close them.
    if (QCompleter* completer = name->completer(); completer && completer->popup()->isVisible())
        completer->popup()->hide();
    // Enter once the handler is back in the dialog's loop, where a question the dialog asks
    // (replace an existing file?) opens and can be answered in turn.
    QTimer::singleShot(0, name, [name] { QTest::keyClick(name, Qt::Key_Return); });
}

// A save dialog answered as a person answers it: the format's row of the type list chosen with
// the keys (-1: left as it is), then each name typed over the name field and Enter, one after the
// other while the dialog stays open (after a refusal or a No to its question); an empty name is
// Escape, the person giving up.
inline void answerSaveDialog(QDialog* dialog, int typeRow, const std::vector<QString>& names)
{
    dialog->activateWindow();
    if (!QTest::qWaitFor([dialog] { return dialog->isActiveWindow(); }))
        ADD_FAILURE() << "the dialog did not become active";
    if (typeRow >= 0)
        chooseRow(dialog->findChild<QComboBox*>("fileTypeCombo"), typeRow);
    auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
    if (!name) {
        ADD_FAILURE() << dialog->objectName().toStdString() << " is not a file dialog with a name field";
        dialog->reject();
        return;
    }
    for (const QString& typed : names) {
        if (!dialog->isVisible()) {
            ADD_FAILURE() << "the dialog closed before " << typed.toStdString() << " was typed";
            return;
        }
        if (typed.isEmpty()) {
            QTest::keyClick(name, Qt::Key_Escape);
            continue;
        }
        name->setFocus(Qt::OtherFocusReason);
        retype(name, typed);
        if (QCompleter* completer = name->completer(); completer && completer->popup()->isVisible())
            completer->popup()->hide();
        QTest::keyClick(name, Qt::Key_Return);
    }
}

}  // namespace input
