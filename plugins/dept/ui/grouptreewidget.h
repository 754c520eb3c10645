#pragma once
// The cost-centre tree of the structure window: one item per group with its code, name and
// unit count, inactive groups in grey. Units dragged from the list and groups dragged within
// the tree are dropped on it; what a drop means is the window's business.

#include "plugins/dept/core/grouptree.h"

#include <QTreeWidget>

namespace klv::dept {

// Where a dragged group lands, by the point it is dropped at.
enum class GroupPlacement {
    LastChild,    // on an item's label or icon
    Before,       // on an item's indent: before it, under the same parent
    TopLevelEnd,  // below the last item
};

class GroupTreeWidget : public QTreeWidget {
    Q_OBJECT

public:
    explicit GroupTreeWidget(QWidget* parent = nullptr);

    // Shows the tree (after sorting); keeps the expanded groups.
    void showTree(const GroupTree& tree);
    // The group code of an item ("" for the default group); nullopt for none.
    static std::optional<std::string> codeOf(const QTreeWidgetItem* item);
    QTreeWidgetItem* itemOf(const std::string& code) const;
    std::optional<std::string> selectedCode() const;
    void selectCode(const std::string& code);
    // Every item, depth first.
    std::vector<QTreeWidgetItem*> allItems() const;
    // Sets the item's text from its node.
    static void setNodeText(QTreeWidgetItem* item, const GroupNode& node);

signals:
    void unitsDropped(const std::string& code);
    void groupDropped(const std::string& code, const std::string& targetCode, GroupPlacement placement);
    void focused();

protected:
    QMimeData* mimeData(const QList<QTreeWidgetItem*>& items) const override;
    QStringList mimeTypes() const override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    void addNodes(QTreeWidgetItem* parent, const GroupTree& nodes, const std::vector<std::string>& expanded);
};

}  // namespace klv::dept
