// Every window a program opens, visited as a person finds them: each modal window that opens
// (a dialog, or a main window shown modally) is handed to a visitor, then the commands it offers
// for further windows ("...": the buttons and menu items that open one) are tried in turn, and
// the window is closed as Escape closes it. And what a person sees wrong on a window: a label
// that shows its "&" because no field takes its key.
#pragma once

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace input {

// The labels of window and of everything it holds (also dialogs it keeps hidden for later) whose
// text shows an "&" in front of a letter instead of underlining it: no buddy takes the key.
// Each as "objectName: text".
inline std::vector<std::string> labelsShowingAmpersand(const QWidget& window)
{
    std::vector<std::string> found;
    for (const QLabel* label : window.findChildren<QLabel*>()) {
        const QString text = label->text();
        if (label->buddy() || label->textFormat() == Qt::RichText
            || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text)))
            continue;
        for (qsizetype i = text.indexOf('&'); i >= 0 && i + 1 < text.size(); i = text.indexOf('&', i + 2)) {
            if (text[i + 1] == '&')
                continue;
            if (text[i + 1].isLetterOrNumber()) {
                found.push_back(label->objectName().toStdString() + ": " + text.toStdString());
                break;
            }
        }
    }
    return found;
}

class WindowWalk : public QObject {
public:
    // visit(window, depth): depth 1 for a window the walk's command opened, 2 for one that window
    // opened, and so on. Windows deeper than maxDepth are visited and closed, not explored.
    using Visit = std::function<void(QWidget*, int)>;

    explicit WindowWalk(Visit visit, int maxDepth = 2) : visit_(std::move(visit)), maxDepth_(maxDepth)
    {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] { poll(); });
        timer_.start();
    }

    // Names of commands (objectName) never tried: those that end the program, leave it or
    // only change data.
    void skip(const QString& objectName) { skipped_.insert(objectName); }

    // Visits a window that stays open (a program's main window) without closing it: tries the
    // commands it offers and visits what they open, modal windows while a command runs and
    // windows it leaves open beside the others afterwards.
    void explore(QWidget& window)
    {
        for (const QPointer<QObject>& opener : openers(window)) {
            const QWidgetList before = QApplication::topLevelWidgets();
            if (!use(opener))
                continue;
            // Closing one may free others that it owns.
            std::vector<QPointer<QWidget>> opened;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (!before.contains(w))
                    opened.emplace_back(w);
            for (const QPointer<QWidget>& w : opened)
                if (w && w->isVisible() && !handled_.count(w.data()))
                    visitAndClose(w);
        }
    }

    // Every window visited, in order, as "depth objectName".
    const std::vector<std::string>& seen() const { return seen_; }

private:
    void poll()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || handled_.count(modal))
            return;
        remember(modal);
        // Out of the timer's own slot: a window the visit opens runs a loop in which this timer
        // has to fire again.
        QTimer::singleShot(0, this, [this, w = QPointer<QWidget>(modal)] {
            if (w && w->isVisible())
                visitAndClose(w);
            else if (w)
                handled_.erase(w.data());
        });
    }

    // Clicks the button or chooses the command when a person could; whether it was used.
    static bool use(const QPointer<QObject>& opener)
    {
        bool used = false;
        if (auto* action = qobject_cast<QAction*>(opener.data()); action && action->isEnabled()) {
            action->trigger();
            used = true;
        } else if (auto* button = qobject_cast<QAbstractButton*>(opener.data());
                   button && button->isEnabled() && button->isVisible()) {
            button->click();
            used = true;
        }
        QApplication::processEvents();
        return used;
    }

    // A window that goes is forgotten: a later one may be made at its address.
    void remember(QWidget* window)
    {
        if (handled_.insert(window).second)
            QObject::connect(window, &QObject::destroyed, this, [this, window] { handled_.erase(window); });
    }

    void visitAndClose(QWidget* window)
    {
        remember(window);
        QPointer<QWidget> w(window);
        ++depth_;
        seen_.push_back(std::to_string(depth_) + " " + window->objectName().toStdString());
        QTest::qWait(20);  // shown and laid out as a person sees it
        if (w)
            visit_(w, depth_);
        if (w && depth_ <= maxDepth_)
            for (const QPointer<QObject>& opener : openers(*w)) {
                if (!w || !w->isVisible())
                    break;
                use(opener);
            }
        if (w && w->isVisible()) {
            if (auto* dialog = qobject_cast<QDialog*>(w.data()))
                dialog->reject();
            else
                w->close();
        }
        --depth_;
        // A window kept for later opens again as a new visit.
        if (w && w->isVisible())
            ADD_FAILURE() << w->objectName().toStdString() << " stays open when it is told to close";
        else if (w)
            handled_.erase(w.data());
        QApplication::processEvents();
    }

    static bool opensWindow(const QString& text) { return text.endsWith("...") || text.endsWith(QChar(0x2026)); }

    // The window whose menu or tool bar holds an action.
    static QWidget* ownerWindow(QObject* o)
    {
        for (; o; o = o->parent())
            if (auto* w = qobject_cast<QWidget*>(o); w && w->isWindow() && !qobject_cast<QMenu*>(w))
                return w;
        return nullptr;
    }

    // A command that closes its window would end the visit before the others are tried.
    static bool closesWindow(const QString& name)
    {
        static const QRegularExpression closing("exit|close|kilep|bezar", QRegularExpression::CaseInsensitiveOption);
        return closing.match(name).hasMatch();
    }

    static void menuCommands(QMenu* menu, std::vector<QAction*>& found)
    {
        for (QAction* a : menu->actions()) {
            if (a->isSeparator())
                continue;
            if (a->menu())
                menuCommands(a->menu(), found);
            else
                found.push_back(a);
        }
    }

    std::vector<QPointer<QObject>> openers(QWidget& window) const
    {
        std::vector<QAction*> actions;
        for (QMenuBar* bar : window.findChildren<QMenuBar*>())
            if (bar->window() == &window)
                for (QAction* title : bar->actions())
                    if (title->menu())
                        menuCommands(title->menu(), actions);
        for (QAction* a : window.findChildren<QAction*>())
            if (!a->menu() && !a->isSeparator() && opensWindow(a->text()) && ownerWindow(a) == &window
                && std::find(actions.begin(), actions.end(), a) == actions.end())
                actions.push_back(a);
        std::vector<QPointer<QObject>> found;
        for (QAction* a : actions)
            if (!skipped_.count(a->objectName()) && !closesWindow(a->objectName()))
                found.emplace_back(a);
        // Push buttons open the windows of a window's details; those that answer it, save, delete or
        // step through rows are left alone.
        static const QRegularExpression answering(
            "ok|cancel|megsem|close|exit|kilep|bezar|del|torol|post|save|ment|apply|first|prior|prev|next|last|"
            "insert|refresh|start|run|calc|print|nyomt|export|import|collect",
            QRegularExpression::CaseInsensitiveOption);
        for (QAbstractButton* b : window.findChildren<QAbstractButton*>()) {
            if (b->window() != &window || skipped_.count(b->objectName()))
                continue;
            if (opensWindow(b->text())
                || (qobject_cast<QPushButton*>(b) && !b->isCheckable() && !b->objectName().isEmpty()
                    && !answering.match(b->objectName()).hasMatch()))
                found.emplace_back(b);
        }
        return found;
    }

    Visit visit_;
    int maxDepth_;
    int depth_ = 0;
    QTimer timer_;
    std::set<QObject*> handled_;
    std::set<QString> skipped_;
    std::vector<std::string> seen_;
};

}  // namespace input
