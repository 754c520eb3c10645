/*
 * Implements the program's MessageWindows with Qt widgets. showMessage builds a QMessageBox over
 * the active window, sets its icon from the MsgType, and maps MsgButtons to standard buttons and
 * back through kButtons. askLine wraps QInputDialog::getText. installMessageWindows registers one
 * static instance through setMessageWindows. When KLV_TEST_MODE is set and an application exists,
 * it also puts a single ModalWatch filter on the application.
 */
#include "platform/gui/messagewindows.h"

#include "platform/notify/notifier.h"
#include "platform/store/database.h"
#include "platform/text/qtext.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>

#include <cstdio>
#include <cstdlib>

namespace klv {

namespace {

// Pairs each MsgButton with the QMessageBox button that shows it. kButtons is read in both
// directions, so a button missing from it can neither be shown nor returned.
struct ButtonMap {
    MsgButton button;
    QMessageBox::StandardButton standard;
};
constexpr ButtonMap kButtons[] = {
    {MsgButton::Ok, QMessageBox::Ok},         {MsgButton::Cancel, QMessageBox::Cancel},
    {MsgButton::Yes, QMessageBox::Yes},       {MsgButton::No, QMessageBox::No},
    {MsgButton::Abort, QMessageBox::Abort},   {MsgButton::Retry, QMessageBox::Retry},
    {MsgButton::Ignore, QMessageBox::Ignore},
};

// An empty caption falls back to the application's display name, so a box never has a blank title.
QString windowCaption(std::string_view caption)
{
    return caption.empty() ? QGuiApplication::applicationDisplayName() : qs(caption);
}

// Prefers the active modal widget, so a box raised from inside another dialog stacks over that
// dialog. With neither a modal widget nor an active window the parent is null and the box is
// top-level.
QWidget* dialogParent()
{
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    return QApplication::activeWindow();
}

class WidgetMessageWindows : public MessageWindows {
public:
    // Widgets may only be built on the GUI thread of a QApplication. A plain QCoreApplication
    // (qobject_cast gives null) or a call from another thread makes this false.
    bool available() const override
    {
        auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
        return app && QThread::currentThread() == app->thread();
    }

    MsgButton showMessage(std::string_view text, MsgType type, MsgButtons buttons, MsgButton defaultButton,
                          std::string_view caption) override
    {
        QMessageBox box(dialogParent());
        box.setWindowTitle(windowCaption(caption));
        box.setText(qs(text));
        switch (type) {
        case MsgType::Information:
            box.setIcon(QMessageBox::Information);
            break;
        case MsgType::Warning:
            box.setIcon(QMessageBox::Warning);
            break;
        case MsgType::Error:
            box.setIcon(QMessageBox::Critical);
            break;
        case MsgType::Confirmation:
            box.setIcon(QMessageBox::Question);
            break;
        }
        // Ok is supplied for an empty set, so the box always has one button to answer with and to
        // map back.
        if (buttons.empty())
            buttons = MsgButton::Ok;
        QMessageBox::StandardButtons standard;
        for (const auto& b : kButtons)
            if (buttons.has(b.button))
                standard |= b.standard;
        box.setStandardButtons(standard);
        // Only a kButtons entry equal to this value becomes the default.
        const MsgButton def = effectiveDefault(buttons, defaultButton);
        for (const auto& b : kButtons)
            if (b.button == def)
                box.setDefaultButton(b.standard);

        // exec returns the StandardButton value of the clicked button, which is matched against
        // kButtons.
        const int result = box.exec();
        for (const auto& b : kButtons)
            if (result == b.standard)
                return b.button;
        // No standard button came back (the window was closed with no escape button to take):
        // the safe answer is the one that declines.
        if (buttons.has(MsgButton::Cancel))
            return MsgButton::Cancel;
        // For example, a Yes/No box closed from its title bar gives No, and an Ok/Cancel box gives
        // Cancel. A box with only Ok falls through to the default.
        if (buttons.has(MsgButton::No))
            return MsgButton::No;
        return def;
    }

    std::optional<std::string> askLine(std::string_view caption, std::string_view prompt, std::string_view defaultValue,
                                       bool password) override
    {
        // ok stays false when the dialog is cancelled, so nullopt tells a cancel apart from an
        // accepted empty text.
        bool ok = false;
        const QString value =
            QInputDialog::getText(dialogParent(), windowCaption(caption), qs(prompt),
                                  password ? QLineEdit::Password : QLineEdit::Normal, qs(defaultValue), &ok);
        if (!ok)
            return std::nullopt;
        return value.toStdString();
    }
};

// Under test: a modal window that opens while this process holds a write transaction is a fault
// of the program (its person would keep every other program's writes waiting), told where it
// happens.
class ModalWatch : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            const auto* dialog = qobject_cast<const QDialog*>(watched);
            if (dialog && dialog->isModal() && writeTransactionHeld()) {
                std::fprintf(stderr, "Fault: a window waits inside a write transaction: %s \"%s\"\n",
                             dialog->metaObject()->className(), dialog->windowTitle().toStdString().c_str());
                std::fflush(stderr);
                // Aborts rather than returning, so the test run stops at the point where the modal
                // window opened.
                std::abort();
            }
        }
        // Never consumes the event; every widget still gets its Show.
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace

// May be called again: the static instance is built once and registered on each call.
void installMessageWindows()
{
    static WidgetMessageWindows windows;
    setMessageWindows(&windows);
    static bool watching = false;
    // watching is set only once the filter is installed, so a call made before the application
    // exists still lets a later call install it.
    if (!watching && std::getenv("KLV_TEST_MODE") && qApp) {
        watching = true;
        // Parented to qApp, so the filter is deleted with the application.
        qApp->installEventFilter(new ModalWatch(qApp));
    }
}

}  // namespace klv
