// WordTable::apply: the Qt side of the word tables.
#include "platform/words/wordtable.h"

#include <QAbstractButton>
#include <QAction>
#include <QDockWidget>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QStackedWidget>
#include <QTabWidget>

namespace klv {

namespace {

// Appended to an object's name to form the key of its tooltip: a button named saveButton takes its
// text from "saveButton" and its tooltip from "saveButton.Hint".
constexpr std::string_view kHintSuffix = ".Hint";

class Applier {
public:
    Applier(const WordTable& table, int lang) : table_(table), lang_(lang) {}

    void window(QWidget* w)
    {
        // The window's title comes from the fixed key "%Form%", not from its object name.
        if (auto t = table_.find("%Form%", lang_))
            w->setWindowTitle(QString::fromStdString(*t));
        children(w);
    }

private:
    std::optional<QString> lookup(const QString& name, std::string_view suffix = {}) const
    {
        std::string key = name.toStdString();
        key += suffix;
        if (auto t = table_.find(key, lang_))
            return QString::fromStdString(*t);
        return std::nullopt;
    }

    // Depth-first walk of the object tree. A child window that is neither a menu nor a dock is
    // skipped, together with everything below it.
    void children(QObject* parent)
    {
        for (QObject* child : parent->children()) {
            auto* w = qobject_cast<QWidget*>(child);
            // A menu and a floating dock are windows of their own, yet belong to this one.
            if (w && w->isWindow() && !qobject_cast<QMenu*>(w) && !qobject_cast<QDockWidget*>(w))
                continue;
            one(child);
            children(child);
        }
    }

    static bool isTabPage(QWidget* w)
    {
        auto* stack = qobject_cast<QStackedWidget*>(w->parentWidget());
        return stack && qobject_cast<QTabWidget*>(stack->parentWidget());
    }

    void one(QObject* o)
    {
        // Tab pages are handled before the name check, so an unnamed tab widget still gets its tab
        // texts.
        if (auto* tabs = qobject_cast<QTabWidget*>(o))
            tabPages(tabs);
        const QString name = o->objectName();
        if (name.isEmpty())
            return;

        // Actions are not widgets and carry both a text and a tooltip, so they are finished here.
        if (auto* action = qobject_cast<QAction*>(o)) {
            if (auto t = lookup(name))
                action->setText(*t);
            if (auto t = lookup(name, kHintSuffix))
                action->setToolTip(*t);
            return;
        }
        auto* w = qobject_cast<QWidget*>(o);
        // A tab page's name has already set its tab's text and tooltip in tabPages; skipping it
        // here keeps the hint off the page widget itself.
        if (!w || isTabPage(w))
            return;
        if (auto t = lookup(name)) {
            if (auto* label = qobject_cast<QLabel*>(w))
                label->setText(*t);
            else if (auto* button = qobject_cast<QAbstractButton*>(w))
                button->setText(*t);
            else if (auto* group = qobject_cast<QGroupBox*>(w))
                group->setTitle(*t);
            else if (auto* menu = qobject_cast<QMenu*>(w))
                menu->setTitle(*t);
            else if (auto* dock = qobject_cast<QDockWidget*>(w))
                dock->setWindowTitle(*t);
        }
        // A named widget of any type gets its hint, even one whose text no branch above sets.
        if (auto t = lookup(name, kHintSuffix))
            w->setToolTip(*t);
    }

    void tabPages(QTabWidget* tabs)
    {
        for (int i = 0; i < tabs->count(); ++i) {
            const QString name = tabs->widget(i)->objectName();
            if (name.isEmpty())
                continue;
            if (auto t = lookup(name))
                tabs->setTabText(i, *t);
            if (auto t = lookup(name, kHintSuffix))
                tabs->setTabToolTip(i, *t);
        }
    }

    const WordTable& table_;
    int lang_;
};

}  // namespace

void WordTable::apply(QWidget* window, int lang) const
{
    // A null window is ignored and nothing is changed.
    if (!window)
        return;
    Applier(*this, lang).window(window);
}

}  // namespace klv
