/*
 * Shows a site's trunk groups as a tree and reports which one the user picked. Every show clears
 * the tree and reloads it from the site's database through loadTrunkGroupTree, so changes to the
 * groups appear the next time the dialog opens. The caller reads selectedGroupId after exec
 * returns.
 */
#include "main/ui/statistics/trunkgrouppickerdialog.h"

#include "main/core/statistics/statisticsunits.h"
#include "main/ui/statistics/pickerwords.h"
#include "main/ui/statistics/staticons.h"
#include "platform/notify/notifier.h"
#include "platform/store/database.h"
#include "platform/words/wordtable.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace klv {

namespace {

// Each tree item carries the group's id and its parent's id under these roles. Only the id is read
// back.
constexpr int kIdRole = Qt::UserRole;
constexpr int kParentRole = Qt::UserRole + 1;

// Recursively creates one item per node, under parent when it is given or at the tree's top level
// when parent is null. Every item gets the same icon.
void addNodes(QTreeWidgetItem* parent, QTreeWidget* tree, const std::vector<statistics::TrunkGroupNode>& nodes,
              const QIcon& icon)
{
    for (const statistics::TrunkGroupNode& n : nodes) {
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
        item->setText(0, QString::fromStdString(n.name));
        item->setIcon(0, icon);
        item->setData(0, kIdRole, n.id);
        item->setData(0, kParentRole, n.parent);
        addNodes(item, tree, n.children, icon);
    }
}

}  // namespace

TfrmStatValGrp::TfrmStatValGrp(std::string siteFolder, int lang, QWidget* parent)
    : QDialog(parent), siteFolder_(std::move(siteFolder))
{
    setObjectName("frmStatValGrp");
    const WordTable& w = statPickerWords();
    auto* label = new QLabel(w.qtext("SrcLabel", lang), this);
    label->setObjectName("SrcLabel");
    srcView = new QTreeWidget(this);
    srcView->setObjectName("srcView");
    srcView->setHeaderHidden(true);
    srcView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    srcView->setSortingEnabled(true);
    srcView->sortByColumn(0, Qt::AscendingOrder);
    auto* ok = new QPushButton("OK", this);
    ok->setObjectName("btnOk");
    ok->setDefault(true);
    auto* cancel = new QPushButton(w.qtext("btnCancel", 0), this);
    cancel->setObjectName("btnCancel");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(srcView);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    resize(320, 400);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmStatValGrp::showEvent(QShowEvent* event)
{
    FormActivate();
    QDialog::showEvent(event);
}

void TfrmStatValGrp::FormActivate()
{
    // The tree is hidden while it is cleared and refilled, and shown again fully expanded.
    srcView->hide();
    srcView->clear();
    // If opening the database or loading the tree throws, the error is shown and the tree stays
    // empty, but the dialog still opens.
    try {
        Database db(siteFolder_);
        addNodes(nullptr, srcView, statistics::loadTrunkGroupTree(db), statIcon("COGRP"));
    } catch (const std::exception& e) {
        showError(e.what());
    }
    srcView->expandAll();
    srcView->show();
}

std::optional<int> TfrmStatValGrp::selectedGroupId() const
{
    const QTreeWidgetItem* item = srcView->currentItem();
    // With no current item, for example in an empty tree, there is no id. The current item may sit
    // at any depth, so a subgroup's id can be returned as well.
    if (!item)
        return std::nullopt;
    return item->data(0, kIdRole).toInt();
}

}  // namespace klv
