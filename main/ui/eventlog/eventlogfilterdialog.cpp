/*
 * The event log's filter dialog and its word table. A kind combo box (period, user or event)
 * drives the value list: each change of kind reloads the list from the shared data folder through
 * logFilterValues. selected() reports the values the user marked. The constructor fills the list
 * once for the first kind, so the dialog shows values before any change is made.
 */
#include "main/ui/eventlog/eventlogfilterdialog.h"

#include "platform/notify/notifier.h"
#include "platform/store/database.h"
#include "platform/words/wordtable.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace klv {

const WordTable& logFiltWords()
{
    // Each row maps a key to its captions per language index. The @-keys are read through text(),
    // and the others match widget object names.
    static const WordTable table{
        {"%Form%", "Szűrés", "Filter", ""},
        {"lblKind", "Szűrési feltétel:", "Filter option", ""},
        {"btnOk", "&Ok", "&Ok", ""},
        {"@cPeriod", "Időszakra", "on period", ""},
        {"@cUser", "Felhasználóra", "on User", ""},
        {"@cEvent", "Eseményre", "on Event", ""},
    };
    return table;
}

TfrmLogFilt::TfrmLogFilt(std::string sharedDataPath, int languageIndex, QWidget* parent)
    : QDialog(parent), folder_(std::move(sharedDataPath))
{
    setObjectName("frmLogFilt");
    setModal(true);
    auto* lblKind = new QLabel(this);
    lblKind->setObjectName("lblKind");
    cbKind = new QComboBox(this);
    cbKind->setObjectName("cbKind");
    // The items are added in LogFilterKind order, because kind() casts the combo index straight to
    // the enum.
    for (const char* key : {"@cPeriod", "@cUser", "@cEvent"})
        cbKind->addItem(QString::fromStdString(logFiltWords().text(key, languageIndex)));
    lbValues = new QListWidget(this);
    lbValues->setObjectName("lbValues");
    lbValues->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lbValues->setSortingEnabled(true);
    btnOk = new QPushButton(this);
    btnOk->setObjectName("btnOk");
    btnOk->setDefault(true);
    auto* top = new QHBoxLayout;
    top->addWidget(lblKind);
    top->addWidget(cbKind, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(btnOk);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(lbValues, 1);
    layout->addLayout(bottom);
    resize(420, 360);

    logFiltWords().apply(this, languageIndex);
    // Errors from reading the database are caught and shown here, so no exception leaves the Qt
    // slot.
    connect(cbKind, &QComboBox::currentIndexChanged, this, [this] {
        try {
            cbKindChange();
        } catch (const std::exception& e) {
            showError(e.what());
        }
    });
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    cbKindChange();
}

// An empty combo reports index -1, which is raised to 0 so the first kind is used.
LogFilterKind TfrmLogFilt::kind() const { return static_cast<LogFilterKind>(std::max(cbKind->currentIndex(), 0)); }

void TfrmLogFilt::cbKindChange()
{
    lbValues->clear();
    // The database is opened for each refill and released when the method returns.
    Database db(folder_);
    for (const std::string& v : logFilterValues(db, kind()))
        lbValues->addItem(QString::fromStdString(v));
}

std::vector<std::string> TfrmLogFilt::selected() const
{
    std::vector<std::string> values;
    // The whole list is walked rather than selectedItems(), so the values come out in the list's
    // sorted order and not in click order.
    for (int i = 0; i < lbValues->count(); ++i)
        if (lbValues->item(i)->isSelected())
            values.push_back(lbValues->item(i)->text().toStdString());
    return values;
}

}  // namespace klv
