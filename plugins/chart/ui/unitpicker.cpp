/*
 * Shows a modal picker tree of groups and units, fills it from the data folder's database each
 * time it is shown, and loads the levels below lazily as branches open. Execute stores the mode
 * and folder that every later database read uses, so it has to come before the tree is shown.
 * fillTree loads the top groups and one level beneath them. On each expansion, treeExpanded reads
 * the level under the newly visible child groups. Each item carries its code, group flag, parent
 * code and loaded flag in custom data roles. On Ok, the selected groups and units are turned into
 * unit codes and written back through writeChartUnits.
 */
#include "plugins/chart/ui/unitpicker.h"

#include "platform/notify/notifier.h"
#include "platform/store/database.h"
#include "plugins/chart/core/chartunits.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

namespace klv::chart {

namespace {

// Custom item data roles, numbered upward from Qt::UserRole so they do not clash with Qt's own
// roles.
enum Role { CodeRole = Qt::UserRole, GroupRole, ParentRole, LoadedRole };

// Makes an unattached item showing the node's text, with code, group flag and parent code stored
// in the roles and the loaded flag starting false; the caller owns it until it is added to the
// tree.
QTreeWidgetItem* nodeItem(const UnitNode& node, const QIcon& icon)
{
    auto* item = new QTreeWidgetItem(QStringList(QString::fromStdString(node.text)));
    item->setData(0, CodeRole, QString::fromStdString(node.code));
    item->setData(0, GroupRole, node.group);
    item->setData(0, ParentRole, QString::fromStdString(node.parent));
    item->setData(0, LoadedRole, false);
    item->setIcon(0, icon);
    return item;
}

std::string codeOf(const QTreeWidgetItem* item) { return item->data(0, CodeRole).toString().toStdString(); }

}  // namespace

TfrmGetUnits::TfrmGetUnits(QWidget* parent) : QDialog(parent)
{
    setObjectName("frmGetUnits");
    setWindowTitle("Egységek kiválasztása");
    resize(360, 480);
    tree_ = new QTreeWidget(this);
    tree_->setObjectName("TreeView1");
    tree_->setHeaderHidden(true);
    tree_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    auto* ok = new QPushButton("Ok", this);
    ok->setObjectName("btnOk");
    ok->setDefault(true);
    auto* cancel = new QPushButton("Mégsem", this);
    cancel->setObjectName("btnCancel");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tree_);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, [this] { btnOkClick(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(tree_, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) { treeExpanded(item); });
}

// The mode and folder are set before exec() because exec() shows the dialog, and showEvent then
// fills the tree from them.
int TfrmGetUnits::Execute(UnitMode mode, const std::string& dataFolder)
{
    mode_ = mode;
    dataFolder_ = dataFolder;
    return exec();
}

// The tree is rebuilt on every show, so a reopened picker reflects the current database; read
// failures are reported instead of propagating out of the event handler.
void TfrmGetUnits::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    try {
        fillTree();
    } catch (const std::exception& e) {
        showError(e.what());
    }
}

void TfrmGetUnits::fillTree()
{
    tree_->clear();
    Database db(dataFolder_);
    const QIcon groupIcon = style()->standardIcon(QStyle::SP_DirIcon);
    for (const UnitNode& node : topGroups(db, mode_)) {
        QTreeWidgetItem* item = nodeItem(node, groupIcon);
        tree_->addTopLevelItem(item);
        // A group whose code equals its parent code gets no children loaded here.
        if (node.code != node.parent)
            loadChildren(item);
    }
}

void TfrmGetUnits::loadChildren(QTreeWidgetItem* group)
{
    Database db(dataFolder_);
    const QIcon groupIcon = style()->standardIcon(QStyle::SP_DirIcon);
    const QIcon unitIcon =
        style()->standardIcon(mode_ == UnitMode::Lines ? QStyle::SP_DriveNetIcon : QStyle::SP_ComputerIcon);
    // Children are read for the group's code and the day chartUnitsDay gives; subgroups get the
    // folder icon and units the mode's icon.
    for (const UnitNode& node : childNodes(db, mode_, codeOf(group), chartUnitsDay(db)))
        group->addChild(nodeItem(node, node.group ? groupIcon : unitIcon));
    group->setData(0, LoadedRole, true);
}

void TfrmGetUnits::treeExpanded(QTreeWidgetItem* item)
{
    // Every visible group already knows whether it has children.
    try {
        // Loads one level below each child of the expanded item, so those children show their own
        // expand arrows before they are opened.
        for (int i = 0; i < item->childCount(); ++i) {
            QTreeWidgetItem* child = item->child(i);
            // Units and groups already loaded are skipped, so expanding the same item again reads
            // nothing twice.
            if (!child->data(0, GroupRole).toBool() || child->data(0, LoadedRole).toBool())
                continue;
            if (codeOf(child) != child->data(0, ParentRole).toString().toStdString())
                loadChildren(child);
            // Marked loaded even when nothing was read, so a group whose code equals its parent
            // code is not checked again.
            child->setData(0, LoadedRole, true);
        }
    } catch (const std::exception& e) {
        showError(e.what());
    }
}

// Walks every item in the tree, selected or not, expanded or not, and collects codes in tree
// order.
void TfrmGetUnits::saveSelection()
{
    Database db(dataFolder_);
    const Date day = chartUnitsDay(db);
    std::vector<std::string> codes;
    for (QTreeWidgetItemIterator it(tree_); *it; ++it) {
        QTreeWidgetItem* item = *it;
        // An item whose direct parent is selected is skipped, because the parent's group already
        // supplies its units.
        if (!item->isSelected() || (item->parent() && item->parent()->isSelected()))
            continue;
        // A group's units come from the database for the day, not from the tree, so groups that
        // were never expanded still contribute all their units.
        if (item->data(0, GroupRole).toBool()) {
            for (std::string& code : groupUnitCodes(db, mode_, codeOf(item), day))
                codes.push_back(std::move(code));
        } else {
            codes.push_back(codeOf(item));
        }
    }
    writeChartUnits(db, codes);
}

// The dialog closes only when saving succeeded; on an exception it stays open and shows the error.
void TfrmGetUnits::btnOkClick()
{
    try {
        saveSelection();
        accept();
    } catch (const std::exception& e) {
        showError(e.what());
    }
}

}  // namespace klv::chart
