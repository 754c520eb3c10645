// The saved lists as the list browser and the print window show them: one row per list with
// its type, period and total in the details view, or the lists as large icons, small icons or a
// plain list; sorted by a column on a click of its header. Both views hold the same lists and
// the same selection.
#pragma once

#include <QAbstractItemView>
#include <QIcon>
#include <QStackedWidget>
#include <QStringList>

#include <string>
#include <vector>

class QListWidget;
class QTreeWidget;

namespace klv {

class SavedListView : public QStackedWidget {
    Q_OBJECT

public:
    // captions: the four column captions ("Név", "Tipus", "Kezdő - Vég idő", "Végösszeg").
    SavedListView(const QStringList& captions, QWidget* parent = nullptr);

    QTreeWidget* details() const { return details_; }
    QListWidget* icons() const { return icons_; }

    // Single or extended selection, in both views.
    void setSelectionMode(QAbstractItemView::SelectionMode mode);
    // Empties both views; the captions lose their sort mark.
    void clear();
    void addList(const std::string& name, const QString& type, const QString& period, const QString& total);
    // 0 large icons, 1 small icons, 2 list, 3 details (other values: details).
    void setViewStyle(int style);
    int viewStyle() const { return style_; }

    // Sorts by a column, marking its caption " (a-z)" or " (z-a)" and giving the others back
    // their captions. The total column compares its text right-aligned in 25 characters; with
    // ignoreCode the name column compares from the character after the first "]".
    void sortBy(int column, bool ascending, bool ignoreCode = false);
    QStringList captions() const;

    std::vector<std::string> names() const;  // in the order shown
    std::vector<std::string> selectedNames() const;
    void select(const std::string& name, bool selected = true);

signals:
    void selectionChanged();
    void headerClicked(int column);
    void activated();

private:
    void copySelectionToIcons();
    void copySelectionToDetails();
    void refillIcons();
    void showCaptions();

    QTreeWidget* details_;
    QListWidget* icons_;
    QStringList captions_;
    QIcon icon_;
    int style_ = 3;
};

}  // namespace klv
