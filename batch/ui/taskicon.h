#pragma once
// The tray icon of the batch program. Where the desktop has no tray (or under the offscreen
// platform) it is a silent stand-in: it keeps its settings and shows nothing.

#include <QIcon>
#include <QObject>
#include <QString>

#include <memory>

class QMenu;
class QSystemTrayIcon;

namespace klv::batch {

class TTaskIcon : public QObject {
    Q_OBJECT
public:
    explicit TTaskIcon(QObject* parent = nullptr);
    ~TTaskIcon() override;

    // Active: the icon is shown (when it has a picture).
    void setActive(bool active);
    bool active() const { return active_; }
    void setIcon(const QIcon& icon);
    QIcon icon() const { return icon_; }
    // The tip, cut to 63 characters.
    void setHint(const QString& hint);
    QString hint() const { return hint_; }
    void setPopupMenu(QMenu* menu);
    QMenu* popupMenu() const { return menu_; }

    // True when the icon is in a real tray (or in the tests' stand-in tray while it is active).
    bool shown() const;
    // Tests stand in for a desktop that has a tray, where the offscreen platform has none.
    static void setStandInTray(bool present);
    // What a double click does: the popup menu's default item, else OnDblClick.
    void doubleClick();

signals:
    void OnClick();
    void OnDblClick();

private:
    void update();

    bool active_ = false;
    QIcon icon_;
    QString hint_;
    QMenu* menu_ = nullptr;
    std::unique_ptr<QSystemTrayIcon> tray_;  // none where no tray exists
};

}  // namespace klv::batch
