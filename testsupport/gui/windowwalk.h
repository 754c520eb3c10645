// Every window a program opens, visited as a person finds them: each modal window that opens
// (a dialog, or a main window shown modally) is handed to a visitor, then the commands it offers
// for further windows ("...": the buttons and menu items that open one) are tried in turn, and
// the window is closed as Escape closes it. And what a person sees wrong on a window: a label
// that shows its "&" because no field takes its key.
#pragma once

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QShortcut>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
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

// The commands of a menu and of its sub-menus, in menu order.
inline void menuCommands(QMenu* menu, std::vector<QAction*>& found)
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

// Every way a person has from window to window: in each window that opens, every command is used
// in turn: each action of its menus, tool bars and pop-up menus, the key of each action that has
// one, each named push or tool button and check box (on whichever page it stands), a double click
// on the first row of each list, and the function keys on each list; the first row of each list is
// clicked first, as a person picks one. The message, file and print dialogs that open are declined
// as a person declines them (Escape), never walked. Every opening is recorded with the window and
// command that opened it, so that a test can follow the ways to a window.
// Order: the commands that close their window are not used (the walk closes it); the runs (OK,
// start, query ...) come after the others, then the check boxes are switched back and the runs
// used again, and the undoing commands come last. Each command of a kind of window (its object
// name) is used once per walk: a window that a command closed is walked on from there when it
// opens again, the closing commands last, and a window walked to its end is left by the command
// that closed it before, so that what opened it goes on as then. KLV_WALK_TRACE in the
// environment writes each command used.
class TriggerWalk : public QObject {
public:
    struct Opening {
        std::string holder;   // object name of the window that holds the command
        std::string control;  // object name of the action, button or list used
        std::string trigger;  // control, with the key or the gesture ("mnuOpen Ctrl+O", "lvLists double click")
        std::string opened;   // object name of the window that opened
    };
    enum class Use { Skip, AsShown, Forced };

    // Which commands of a window are used; Forced enables a disabled one first, as a control left
    // enabled by mistake would let a person use it. Every command as shown by default.
    std::function<Use(const std::string& holder, const std::string& trigger)> use;
    // Whether a window that opens is walked; one that is not is closed at once.
    std::function<bool(const std::string& window)> walkWindow;
    // Each window of the program's own that opens, as it opens.
    std::function<void(QWidget*, const Opening&)> opened;
    // After each command used, with the commands under way: the outermost first, the one just
    // used last (its opened empty). What changed since the last call came with these.
    std::function<void(const std::vector<Opening>& firing)> fired;

    TriggerWalk()
    {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] { poll(); });
        timer_.start();
    }

    // Commands (object names) never used.
    void skip(const QString& objectName) { skipped_.insert(objectName); }

    // Walks from a window that stays open (a program's main window).
    void walk(QWidget& window)
    {
        walkRoot_ = &window;
        remember(&window);
        walked_.insert(window.objectName().toStdString());
        explore(window);
        handled_.erase(&window);
    }

    const std::vector<Opening>& openings() const { return openings_; }
    // The kinds of window walked.
    const std::set<std::string>& walked() const { return walked_; }
    // The commands that closed their window, by kind of window; a later walk given them uses them
    // last from the first visit on, so that it gets where this one got.
    const std::map<std::string, std::set<std::string>>& closingCommands() const { return closing_; }
    void closeLast(std::map<std::string, std::set<std::string>> commands) { closing_ = std::move(commands); }

    // A window of the program's own, not one of Qt's standard dialogs.
    static bool ours(const QWidget* w)
    {
        return w && !w->objectName().isEmpty() && !w->objectName().startsWith('Q')
            && !qobject_cast<const QMessageBox*>(w) && !qobject_cast<const QFileDialog*>(w)
            && !qobject_cast<const QInputDialog*>(w) && !qobject_cast<const QProgressDialog*>(w);
    }

private:
    enum class Kind { Action, Key, Button, DoubleClick, FunctionKey };
    struct Trigger {
        Kind kind;
        QPointer<QObject> control;
        std::string controlName;
        std::string name;
        QKeySequence key;
        int order = 0;        // 0 the others, 1 a run, 2 an undo
        bool toggle = false;  // a check box: switched, and switched back after the runs
    };

    void poll()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || handled_.count(modal))
            return;
        remember(modal);
        const Opening by = current();
        // Out of the timer's own slot: the visit opens windows whose loops need this timer.
        QTimer::singleShot(0, this, [this, by, w = QPointer<QWidget>(modal)] {
            if (w && w->isVisible())
                visit(w, by);
            else if (w)
                handled_.erase(w.data());
        });
    }

    Opening current() const { return firing_.empty() ? Opening{} : firing_.back(); }

    void tellFired()
    {
        if (fired)
            fired(firing_);
    }

    void remember(QWidget* window)
    {
        if (handled_.insert(window).second)
            QObject::connect(window, &QObject::destroyed, this, [this, window] { handled_.erase(window); });
    }

    static std::set<QWidget*> shownWindows()
    {
        std::set<QWidget*> out;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && !qobject_cast<QMenu*>(w) && w->windowType() != Qt::Popup
                && w->windowType() != Qt::ToolTip)
                out.insert(w);
        return out;
    }

    void visit(QWidget* window, Opening by)
    {
        remember(window);
        QPointer<QWidget> w(window);
        if (ours(window)) {
            by.opened = window->objectName().toStdString();
            openings_.push_back(by);
            if (opened)
                opened(window, by);
            QApplication::processEvents();
            if (w && w->isVisible() && (!walkWindow || walkWindow(by.opened))) {
                walked_.insert(by.opened);
                explore(*w);
            }
        }
        shut(w);
        if (w)
            handled_.erase(w.data());
        QApplication::processEvents();
    }

    static void shut(const QPointer<QWidget>& w)
    {
        if (!w || !w->isVisible())
            return;
        if (auto* dialog = qobject_cast<QDialog*>(w.data())) {
            dialog->reject();
            if (w && w->isVisible())
                dialog->QDialog::done(QDialog::Rejected);
        } else {
            w->close();
        }
        if (w && w->isVisible()) {
            ADD_FAILURE() << w->objectName().toStdString() << " stays open when it is told to close";
            w->hide();
        }
    }

    void explore(QWidget& window)
    {
        QPointer<QWidget> w(&window);
        const std::string holder = window.objectName().toStdString();
        // A kind of window is walked on where its last visit stopped; the commands that closed it
        // then come last.
        std::set<std::string>& used = used_[holder];
        std::set<std::string>& closing = closing_[holder];
        std::vector<Trigger> list = triggers(window);
        pickRows(window, true);
        std::stable_partition(list.begin(), list.end(), [&](const Trigger& t) { return !closing.count(t.name); });
        for (const Trigger& t : list) {
            if (!w || !w->isVisible())
                break;
            if (used.count(t.name))
                continue;
            const Use how = use ? use(holder, t.name) : Use::AsShown;
            if (how == Use::Skip)
                continue;
            used.insert(t.name);
            pickRows(*w);
            if (!w || !w->isVisible())
                break;
            if (qEnvironmentVariableIsSet("KLV_WALK_TRACE"))
                qInfo("walk: %s / %s", holder.c_str(), t.name.c_str());
            const std::set<QWidget*> before = shownWindows();
            firing_.push_back({holder, t.controlName, t.name, ""});
            fire(*w, t, how == Use::Forced);
            tellFired();
            firing_.pop_back();
            if (!w || !w->isVisible())
                closing.insert(t.name);
            // Windows shown beside the others: walked as those that block.
            for (QWidget* shown : shownWindows())
                if (!before.count(shown) && !handled_.count(shown))
                    visit(shown, {holder, t.controlName, t.name, ""});
        }
        // A window walked to its end is left the way it was left before, where that is by a
        // command of its own (a choice made, a dialog answered): what opened it goes on as then.
        if (w && w->isVisible() && w.data() != walkRoot_)
            for (const Trigger& t : list)
                if (closing.count(t.name) && (!use || use(holder, t.name) != Use::Skip)) {
                    pickRows(*w);
                    firing_.push_back({holder, t.controlName, t.name, ""});
                    fire(*w, t, false);
                    tellFired();
                    firing_.pop_back();
                    break;
                }
    }

    // A person picks a row before the commands that work on it: as a window opens, and again
    // where a command left a list without a current row.
    static void pickRows(QWidget& window, bool opening = false)
    {
        for (QAbstractItemView* view : window.findChildren<QAbstractItemView*>())
            if (view->window() == &window && (opening || !view->currentIndex().isValid()))
                firstRow(view);
        QApplication::processEvents();
    }

    // The menus an action stands in, and theirs, up to the menu bar.
    static void menuChain(QAction* a, std::vector<QAction*>& chain)
    {
        for (QObject* o : a->associatedObjects())
            if (auto* menu = qobject_cast<QMenu*>(o)) {
                chain.push_back(menu->menuAction());
                menuChain(menu->menuAction(), chain);
            }
    }

    static bool reachable(QAction* a, bool forced)
    {
        std::vector<QAction*> chain{a};
        menuChain(a, chain);
        for (QAction* up : chain)
            if (!up->isEnabled()) {
                if (!forced)
                    return false;
                up->setEnabled(true);
            }
        return true;
    }

    // Brings the page a control stands on to the front, as a person chooses the tab first.
    static void reveal(QWidget* control, QWidget& window)
    {
        for (QWidget* child = control; child && child != &window; child = child->parentWidget()) {
            QWidget* parent = child->parentWidget();
            if (auto* stack = qobject_cast<QStackedWidget*>(parent); stack && stack->indexOf(child) >= 0) {
                if (auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget()))
                    tabs->setCurrentWidget(child);
                else
                    stack->setCurrentWidget(child);
            }
        }
        QApplication::processEvents();
    }

    // Clicks the first row of a list where a person would, on its first shown cell.
    static void firstRow(QAbstractItemView* view)
    {
        QAbstractItemModel* model = view->model();
        if (!model || model->rowCount() == 0)
            return;
        int column = 0;
        while (column + 1 < model->columnCount() && view->visualRect(model->index(0, column)).isEmpty())
            ++column;
        const QModelIndex cell = model->index(0, column);
        if (!view->isVisible()) {
            view->setCurrentIndex(cell);
            return;
        }
        view->scrollTo(cell);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cell).center());
    }

    static void fire(QWidget& window, const Trigger& t, bool forced)
    {
        if (!t.control)
            return;
        if (auto* a = qobject_cast<QAction*>(t.control.data())) {
            if (!reachable(a, forced))
                return;
            if (t.kind == Kind::Action) {
                a->trigger();
            } else {
                window.activateWindow();
                QApplication::setActiveWindow(&window);
                QTest::keySequence(&window, t.key);
            }
        } else if (auto* shortcut = qobject_cast<QShortcut*>(t.control.data())) {
            if (!shortcut->isEnabled() && !forced)
                return;
            shortcut->setEnabled(true);
            window.activateWindow();
            QApplication::setActiveWindow(&window);
            QTest::keySequence(&window, t.key);
        } else if (auto* button = qobject_cast<QAbstractButton*>(t.control.data())) {
            reveal(button, window);
            if (!button->isEnabled() && forced)
                button->setEnabled(true);
            if (button->isEnabled() && button->isVisibleTo(&window))
                button->click();
        } else if (auto* view = qobject_cast<QAbstractItemView*>(t.control.data())) {
            reveal(view, window);
            if (!view->isVisible() || !view->model() || view->model()->rowCount() == 0)
                return;
            firstRow(view);
            if (t.kind == Kind::DoubleClick) {
                const QModelIndex cell = view->currentIndex();
                if (view->isVisible() && cell.isValid())
                    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cell).center());
            } else {
                window.activateWindow();
                QApplication::setActiveWindow(&window);
                view->setFocus();
                QTest::keySequence(view, t.key);
            }
        }
        QApplication::processEvents();
    }

    static bool ownedBy(QObject* o, const QWidget& window)
    {
        for (; o; o = o->parent())
            if (auto* w = qobject_cast<QWidget*>(o); w && w->isWindow() && !qobject_cast<QMenu*>(w))
                return w == &window;
        return false;
    }

    static int orderOf(const QString& name)
    {
        static const QRegularExpression undoing("del|torol|torl|remove|exclude|exall|clear|minus|uninstall",
                                                QRegularExpression::CaseInsensitiveOption);
        static const QRegularExpression running("(^|btn|bb|bit)ok(btn)?$|^btnok|start|run|query|calc|collect|import",
                                                QRegularExpression::CaseInsensitiveOption);
        if (undoing.match(name).hasMatch())
            return 2;
        return running.match(name).hasMatch() ? 1 : 0;
    }

    bool usable(const QString& name) const
    {
        static const QRegularExpression closing("exit|close|kilep|bezar|cancel|megsem",
                                                QRegularExpression::CaseInsensitiveOption);
        return !name.isEmpty() && !name.startsWith("qt_") && !name.startsWith("_q_") && !skipped_.count(name)
            && !closing.match(name).hasMatch();
    }

    std::vector<Trigger> triggers(QWidget& window) const
    {
        std::vector<Trigger> found;
        const auto add = [&](Kind kind, QObject* control, const QString& suffix = {}, const QKeySequence& key = {}) {
            const QString name = control->objectName();
            found.push_back({kind, control, name.toStdString(),
                             (suffix.isEmpty() ? name : name + " " + suffix).toStdString(), key, orderOf(name)});
        };
        std::vector<QAction*> actions;
        for (QMenuBar* bar : window.findChildren<QMenuBar*>())
            if (bar->window() == &window)
                for (QAction* title : bar->actions())
                    if (title->menu())
                        menuCommands(title->menu(), actions);
        std::set<QAction*> views;
        for (QToolBar* bar : window.findChildren<QToolBar*>())
            views.insert(bar->toggleViewAction());
        for (QAction* a : window.findChildren<QAction*>())
            if (!a->menu() && !a->isSeparator() && !views.count(a) && ownedBy(a, window)
                && std::find(actions.begin(), actions.end(), a) == actions.end())
                actions.push_back(a);
        for (QAction* a : actions) {
            if (!usable(a->objectName()))
                continue;
            add(Kind::Action, a);
            for (const QKeySequence& key : a->shortcuts())
                add(Kind::Key, a, key.toString(), key);
        }
        for (QShortcut* s : window.findChildren<QShortcut*>())
            if (ownedBy(s, window) && usable(s->objectName()))
                add(Kind::Key, s, s->key().toString(), s->key());
        for (QAbstractButton* b : window.findChildren<QAbstractButton*>())
            if (b->window() == &window && usable(b->objectName()) && !qobject_cast<QRadioButton*>(b)) {
                add(Kind::Button, b);
                found.back().toggle = qobject_cast<QCheckBox*>(b) != nullptr;
            }
        for (QAbstractItemView* v : window.findChildren<QAbstractItemView*>())
            if (v->window() == &window && usable(v->objectName())) {
                add(Kind::DoubleClick, v, "double click");
                for (int f = Qt::Key_F2; f <= Qt::Key_F12; ++f) {
                    const QKeySequence key(f);
                    add(Kind::FunctionKey, v, key.toString(), key);
                }
            }
        // The others and the check boxes switched, the runs; the check boxes back as they were,
        // the runs again; then the undoing commands.
        std::vector<Trigger> ordered;
        const auto take = [&](int order, bool again) {
            for (const Trigger& t : found)
                if (t.order == order && (!again || order != 0 || t.toggle)) {
                    ordered.push_back(t);
                    if (again)
                        ordered.back().name += " again";
                }
        };
        take(0, false);
        take(1, false);
        take(0, true);
        take(1, true);
        take(2, false);
        return ordered;
    }

    QTimer timer_;
    std::set<QWidget*> handled_;
    std::set<QString> skipped_;
    std::vector<Opening> firing_;
    std::vector<Opening> openings_;
    std::set<std::string> walked_;
    QWidget* walkRoot_ = nullptr;
    std::map<std::string, std::set<std::string>> used_;     // by kind of window
    std::map<std::string, std::set<std::string>> closing_;  // by kind of window
};

}  // namespace input
