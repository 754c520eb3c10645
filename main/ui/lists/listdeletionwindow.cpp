/*
 * Builds the list deletion dialog: two radio buttons choosing saved lists or every file of the LST
 * folder, a multi-selection list of entries, and an information box for the saved list clicked.
 * Each show logs the opening and refills the entries; switching the filter refills them and shows
 * the box only for saved lists. Delete takes all selected entries, needs the LstDel proof and a
 * confirmation, and then refills from disk. Closing makes sharedFolder the current folder.
 */
#include "main/ui/lists/listdeletionwindow.h"

#include "common/displaytext.h"
#include "main/core/lists/savedlists.h"
#include "main/core/users/usersession.h"
#include "platform/notify/notifier.h"
#include "platform/store/database.h"
#include "platform/words/wordtable.h"

#include <QDir>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace klv {

const WordTable& listDeletionWords()
{
    // The "@" keys are read through msg(); the other keys equal the object names given to the
    // widgets.
    static const WordTable table{
        {"%Form%", "Listák törlése", "Delete reports", ""},
        {"gbFilter", "Szűrő", "Filter", ""},
        {"rbLists", "Kalvora listák", "Kalvora reports", ""},
        {"rbAll", "Minden file", "All files", ""},
        {"gbInfo", "Információ", "Information", ""},
        {"lblType", "Lista típus:", "Type of report:", ""},
        {"lblUnit", "Lista egység:", "Unit of report:", ""},
        {"lblStart", "Lista kezdő idő:", "Strat time:", ""},
        {"lblEnd", "Lista vég idő:", "End time:", ""},
        {"lblCount", "Rekordok száma:", "Number. of calls:", ""},
        {"lblTotal", "Nettó végösszeg:", "Price of calls:", ""},
        {"btnDelete", "Törlés", "Delete", ""},
        {"btnClose", "&Bezár", "&Close", ""},
        {"@cLogDel", "Lst. állomány törlés", "Deleting reports", ""},
        {"@cDelAsk", "%1 állomány törlése. Biztosan törli?", "%1 file(s) to delete. Delete them?", ""},
        {"@cNoDelRight", "Nincs joga listát törölni!", "You have no right to delete reports!", ""},
    };
    return table;
}

// Only the LST folder derived from siteFolder is kept, not siteFolder itself.
TTalloDel::TTalloDel(std::string siteFolder, std::string sharedFolder, int languageIndex, UserSession& session,
                     std::optional<RightProof<rights::LstDel>> mayDelete, QWidget* parent)
    : QDialog(parent),
      lstFolder_(lists::listFolder(siteFolder)),
      sharedFolder_(std::move(sharedFolder)),
      language_(languageIndex),
      session_(session),
      mayDelete_(mayDelete)
{
    setObjectName("TalloDel");
    auto* filter = new QGroupBox(this);
    filter->setObjectName("gbFilter");
    rbLists = new QRadioButton(filter);
    rbLists->setObjectName("rbLists");
    // Saved lists is the starting mode, which matches the information box being shown at start.
    rbLists->setChecked(true);
    rbAll = new QRadioButton(filter);
    rbAll->setObjectName("rbAll");
    auto* filterLayout = new QHBoxLayout(filter);
    filterLayout->addWidget(rbLists);
    filterLayout->addWidget(rbAll);
    // Only rbLists is connected. A switch toggles both buttons, so connecting one of them gives
    // exactly one refill per switch.
    connect(rbLists, &QRadioButton::toggled, this, [this] {
        listEntries();
        gbInfo->setVisible(rbLists->isChecked());
    });

    lbFiles = new QListWidget(this);
    lbFiles->setObjectName("lbFiles");
    lbFiles->setSelectionMode(QAbstractItemView::ExtendedSelection);
    connect(lbFiles, &QListWidget::itemClicked, this, [this] { lbFilesClick(); });

    gbInfo = new QGroupBox(this);
    gbInfo->setObjectName("gbInfo");
    auto* form = new QFormLayout(gbInfo);
    // Each information field is a read-only line edit with a label beside it; the labels get
    // object names for the word table, and only the edit is returned.
    const auto field = [&](const char* label, const char* name) {
        auto* edit = new QLineEdit(gbInfo);
        edit->setObjectName(name);
        edit->setReadOnly(true);
        auto* l = new QLabel(gbInfo);
        l->setObjectName(label);
        form->addRow(l, edit);
        return edit;
    };
    edType = field("lblType", "edType");
    edUnit = field("lblUnit", "edUnit");
    edStart = field("lblStart", "edStart");
    edEnd = field("lblEnd", "edEnd");
    edCount = field("lblCount", "edCount");
    edTotal = field("lblTotal", "edTotal");

    btnDelete = new QPushButton(this);
    btnDelete->setObjectName("btnDelete");
    // A failed deletion shows its message instead of escaping the slot.
    connect(btnDelete, &QPushButton::clicked, this, [this] {
        try {
            btnDeleteClick();
        } catch (const std::exception& e) {
            showError(e.what());
        }
    });
    auto* close = new QPushButton(this);
    close->setObjectName("btnClose");
    // Close is the default button, so Enter closes the dialog rather than deleting.
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    auto* right = new QVBoxLayout;
    right->addWidget(gbInfo);
    right->addStretch(1);
    auto* middle = new QHBoxLayout;
    middle->addWidget(lbFiles, 1);
    middle->addLayout(right, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnDelete);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(filter);
    layout->addLayout(middle, 1);
    layout->addLayout(buttons);
    resize(720, 420);
    listDeletionWords().apply(this, language_);
}

std::string TTalloDel::msg(std::string_view key) const { return listDeletionWords().text(key, language_); }

// Logged at each show, not at construction.
void TTalloDel::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    session_.Writelog(msg("@cLogDel"));
    listEntries();
}

// A refill also clears the information box, since no entry is chosen afterwards. rbAll lists every
// file instead of saved lists only.
void TTalloDel::listEntries()
{
    lbFiles->clear();
    clearInfo();
    for (const std::string& entry : lists::listFolderEntries(lstFolder_, rbAll->isChecked()))
        lbFiles->addItem(QString::fromStdString(entry));
}

void TTalloDel::clearInfo()
{
    for (QLineEdit* e : {edType, edUnit, edStart, edEnd, edCount, edTotal})
        e->clear();
}

// Runs only in saved-list mode and only with a current item; in all-files mode the information box
// is hidden.
void TTalloDel::lbFilesClick()
{
    if (rbAll->isChecked() || !lbFiles->currentItem())
        return;
    clearInfo();
    try {
        // Opens the list's tables by the entry's name; a list without an information record leaves
        // the fields empty.
        lists::ListTables list(lstFolder_, lbFiles->currentItem()->text().toStdString());
        const auto info = list.info();
        if (!info)
            return;
        edType->setText(QString::fromStdString(info->lt));
        edUnit->setText(QString::fromStdString(info->unit));
        edStart->setText(QString::fromStdString(DateTimeToStr(info->ki)));
        edEnd->setText(QString::fromStdString(DateTimeToStr(info->vi)));
        edCount->setText(QString::number(info->rs));
        edTotal->setText(QString::fromStdString(CurrToStr(info->ne)));
    } catch (const DbError&) {
        clearInfo();  // a list that cannot be read shows nothing
    }
}

// Collects every selected entry in list order. With none selected it returns at once, before the
// right check.
void TTalloDel::btnDeleteClick()
{
    std::vector<std::string> chosen;
    for (int i = 0; i < lbFiles->count(); ++i)
        if (lbFiles->item(i)->isSelected())
            chosen.push_back(lbFiles->item(i)->text().toStdString());
    if (chosen.empty())
        return;
    if (!mayDelete_) {
        showError(msg("@cNoDelRight"));
        return;
    }
    // %1 gets the number of chosen entries; for example, three selected entries ask about 3.
    if (notify(QString::fromStdString(msg("@cDelAsk")).arg(chosen.size()).toStdString(), MsgType::Confirmation,
               MsgButton::Yes | MsgButton::No, MsgButton::No)
        != MsgButton::Yes)
        return;
    // The mode is passed so the same names are deleted as saved lists or as plain files. The
    // entries are then rebuilt from disk.
    lists::deleteListFolderEntries(*mayDelete_, lstFolder_, chosen, rbAll->isChecked());
    listEntries();
}

// Runs on every close, accepted or rejected, so the current folder always changes.
void TTalloDel::done(int result)
{
    QDir::setCurrent(QString::fromStdString(sharedFolder_));
    QDialog::done(result);
}

}  // namespace klv
