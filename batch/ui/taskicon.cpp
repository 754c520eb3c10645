/*
 * Wraps a QSystemTrayIcon that is created only when the desktop reports a tray. Every setter
 * stores its value first, so the getters and shown() still answer without a tray. update() pushes
 * the icon, tip and visibility to the real tray, and shows it only while it is active and its icon
 * is not null. A double click goes through doubleClick(), and a single trigger emits OnClick.
 */
#include "batch/ui/taskicon.h"

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QSystemTrayIcon>

namespace klv::batch {

namespace {
constexpr int kMaxTipChars = 63;
bool standInTray = false;
}  // namespace

void TTaskIcon::setStandInTray(bool present) { standInTray = present; }

TTaskIcon::TTaskIcon(QObject* parent) : QObject(parent)
{
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return;
    tray_ = std::make_unique<QSystemTrayIcon>();
    connect(tray_.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::DoubleClick)
            doubleClick();
        else if (reason == QSystemTrayIcon::Trigger)
            emit OnClick();
    });
}

TTaskIcon::~TTaskIcon()
{
    if (tray_)
        tray_->hide();
}

void TTaskIcon::setActive(bool active)
{
    active_ = active;
    update();
}

void TTaskIcon::setIcon(const QIcon& icon)
{
    icon_ = icon;
    update();
}

void TTaskIcon::setHint(const QString& hint)
{
    // Keeps only the first 63 characters: a 70-character hint is stored as 63.
    hint_ = hint.left(kMaxTipChars);
    if (tray_)
        tray_->setToolTip(hint_);
}

void TTaskIcon::setPopupMenu(QMenu* menu)
{
    menu_ = menu;
    if (tray_)
        tray_->setContextMenu(menu);
    // A menu that goes away is forgotten.
    if (menu)
        connect(menu, &QObject::destroyed, this, [this, menu] {
            if (menu_ == menu)
                menu_ = nullptr;
        });
}

bool TTaskIcon::shown() const
{
    // With the tests' switch set, shown() reports active_ alone and ignores the picture and any
    // real tray.
    if (standInTray)
        return active_;
    return tray_ && tray_->isVisible();
}

void TTaskIcon::doubleClick()
{
    if (menu_) {
        if (QAction* def = menu_->defaultAction()) {
            def->trigger();
            return;
        }
    }
    emit OnDblClick();
}

void TTaskIcon::update()
{
    if (!tray_)
        return;
    tray_->setIcon(icon_);
    tray_->setToolTip(hint_);
    tray_->setVisible(active_ && !icon_.isNull());
}

}  // namespace klv::batch
