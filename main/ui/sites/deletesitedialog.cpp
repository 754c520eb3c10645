/*
 * Lists every site from the site store and shows the chosen one's exchange type and folder
 * read-only. Each change of the current row reruns lbSitesClick, which reloads the record by name
 * and enables Delete only for a site with a folder. Delete removes the record after a confirmation
 * and then points both the current directory and the settings' site data path at the shared data
 * folder. The deleted item then leaves the list and nothing stays selected.
 */
#include "main/ui/sites/deletesitedialog.h"

#include "main/core/settings/mainsettings.h"
#include "main/core/sites/sitestore.h"
#include "platform/notify/notifier.h"
#include "platform/words/wordtable.h"

#include <QDir>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace klv {

// Keys are the dialog's object names, plus @cDelConf, which msg reads for the confirmation.
const WordTable& sysDelWords()
{
    static const WordTable table{
        {"%Form%", "Központ törlése", "Delete site", ""},
        {"gbSites", "Rendszerek", "Sites", ""},
        {"lblTipus", "Központ", "Exchange", ""},
        {"lblDir", "Könyvtár", "Folder", ""},
        {"btnDelete", "Törlés", "Delete", ""},
        {"btnClose", "&Bezár", "&Close", ""},
        {"@cDelConf", "Valóban törli a központ adatait ?", "Do you really want to delete the site ?", ""},
    };
    return table;
}

// The rights proof is kept and handed to SiteStore::remove.
TSysDelForm::TSysDelForm(MainSettings& settings, RightProof<rights::Sites> proof, QWidget* parent)
    : QDialog(parent), s_(settings), right_(proof)
{
    setObjectName("SysDelForm");
    setModal(true);

    auto* gbSites = new QGroupBox(this);
    gbSites->setObjectName("gbSites");
    auto* listLayout = new QVBoxLayout(gbSites);
    lbSites = new QListWidget(gbSites);
    lbSites->setObjectName("lbSites");
    listLayout->addWidget(lbSites);

    auto* details = new QFormLayout;
    auto* lblTipus = new QLabel(this);
    lblTipus->setObjectName("lblTipus");
    auto* lblDir = new QLabel(this);
    lblDir->setObjectName("lblDir");
    edtTipus = new QLineEdit(this);
    edtTipus->setObjectName("edtTipus");
    edtTipus->setReadOnly(true);
    edtDir = new QLineEdit(this);
    edtDir->setObjectName("edtDir");
    edtDir->setReadOnly(true);
    details->addRow(lblTipus, edtTipus);
    details->addRow(lblDir, edtDir);

    btnDelete = new QPushButton(this);
    btnDelete->setObjectName("btnDelete");
    btnDelete->setEnabled(false);
    btnDelete->setIcon(style()->standardIcon(QStyle::SP_TrashIcon));
    btnClose = new QPushButton(this);
    btnClose->setObjectName("btnClose");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnDelete);
    buttons->addWidget(btnClose);

    auto* right = new QVBoxLayout;
    right->addLayout(details);
    right->addStretch(1);
    auto* columns = new QHBoxLayout;
    columns->setSpacing(12);
    columns->addWidget(gbSites, 1);
    columns->addLayout(right, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 14, 14, 12);
    layout->addLayout(columns);
    layout->addLayout(buttons);
    resize(480, 300);

    // currentRowChanged also fires for takeItem and setCurrentRow(-1), and lbSitesClick handles
    // the null item those leave behind.
    connect(lbSites, &QListWidget::currentRowChanged, this, [this] {
        try {
            lbSitesClick();
        } catch (const std::exception& e) {
            showError(e.what());
        }
    });
    connect(btnDelete, &QPushButton::clicked, this, [this] {
        try {
            btnDeleteClick();
        } catch (const std::exception& e) {
            showError(e.what());
        }
    });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);

    sysDelWords().apply(this, s_.LanguageIndex);
    for (const SiteItem& site : SiteStore(s_.SharedDataPath).list())
        lbSites->addItem(QString::fromStdString(site.name));
}

std::string TSysDelForm::msg(std::string_view key) const { return sysDelWords().text(key, s_.LanguageIndex); }

// The fields are cleared and Delete is disabled first, so a null item or a missing record leaves
// the form empty.
void TSysDelForm::lbSitesClick()
{
    QListWidgetItem* item = lbSites->currentItem();
    edtTipus->clear();
    edtDir->clear();
    btnDelete->setEnabled(false);
    if (!item)
        return;
    // The record is fetched again by its shown name on every change, not kept from the opening
    // list.
    const auto row = SiteStore(s_.SharedDataPath).byName(item->text().toStdString());
    if (!row)
        return;
    edtTipus->setText(QString::fromStdString(row->TIPUS));
    edtDir->setText(QString::fromStdString(row->Dir));
    // The site that lives in the shared data folder itself (no folder name) cannot be deleted.
    btnDelete->setEnabled(!row->Dir.empty());
}

void TSysDelForm::btnDeleteClick()
{
    QListWidgetItem* item = lbSites->currentItem();
    // Nothing happens without a current item or without a yes.
    if (!item || !askYesNo(msg("@cDelConf"), false))
        return;
    SiteStore(s_.SharedDataPath).remove(right_, item->text().toStdString());
    // The working directory and SiteDataPath both move to the shared data folder, whichever site
    // was deleted.
    QDir::setCurrent(QString::fromStdString(s_.SharedDataPath));
    s_.SiteDataPath = s_.SharedDataPath;
    // takeItem hands over ownership of the item and deleting it frees it. The row change this
    // causes reruns lbSitesClick.
    delete lbSites->takeItem(lbSites->row(item));
    // Row -1 leaves no item current.
    lbSites->setCurrentRow(-1);
    btnDelete->setEnabled(false);
}

}  // namespace klv
