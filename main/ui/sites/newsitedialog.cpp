/*
 * Builds the new-site dialog and, on OK, checks and creates the site. At opening it reads, from
 * the site store, the next id, the existing site names and the first site's ROUTE, and from the
 * shared database the operator record's OneSys. proposeNewSite then fills the name, folder and
 * node, and exchangeTypes fills the type list. btnOkClick trims the name and folder, turns each
 * checkNewSite problem into a message and a field to fix, and otherwise builds the record and
 * passes it to createNewSite. The settings take the new site's name and, unless OneSys is set, its
 * folder.
 */
#include "main/ui/sites/newsitedialog.h"

#include "main/core/settings/mainsettings.h"
#include "main/core/sites/exchangetypes.h"
#include "main/core/sites/newsite.h"
#include "main/core/sites/sitestore.h"
#include "main/core/users/operatordata.h"
#include "platform/notify/notifier.h"
#include "platform/store/database.h"
#include "platform/text/trim.h"
#include "platform/words/wordtable.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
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

// The array length is kCollectionKindCount, and the radio buttons built from it use each index as
// their id.
const char* const* collectionKinds()
{
    static const char* const kinds[kCollectionKindCount] = {"Online", "QX-256/640", "QX-2M", "NORDA-VX", "GRX-5"};
    return kinds;
}

// Keys are the dialog's object names plus the @ message texts read by msg.
const WordTable& sysNewSetWords()
{
    static const WordTable table{
        {"%Form%", "Új központ létrehozása", "Creating new site", ""},
        {"gbNew", "Új központ", "New site", ""},
        {"lblName", "Központ neve:", "Site name:", ""},
        {"lblDir", "Mappa:", "Folder:", ""},
        {"lblNod", "Nod:", "Node:", ""},
        {"lblTipus", "Típusa:", "Type:", ""},
        {"gbOnline", "Adatgyűjtés", "&Acquisition", ""},
        {"gbSites", "Létező központok", "Available sites", ""},
        {"btnOk", "&Ok", "&Ok", ""},
        {"btnCancel", "&Mégsem", "&Cancel", ""},
        {"@cDefSys", "Rendszer", "Site", ""},
        {"@cEmptySys", "Üres rendszernév !", "Empty site name !", ""},
        {"@cEmptyDir", "Üres mappanév !", "Empty folder name !", ""},
        {"@cBadDir", "Hibás mappanév (egyetlen mappa neve adható meg): ",
         "Invalid folder name (give the name of one folder): ", ""},
        {"@cError", "Hiba !", "Error !", ""},
        {"@cExists", "Már létezik:", "Allready exists:", ""},
    };
    return table;
}

TSysNewSet::TSysNewSet(MainSettings& settings, RightProof<rights::Sites> right, QWidget* parent)
    : QDialog(parent), s_(settings), right_(right)
{
    setObjectName("SysNewSet");
    setModal(true);

    auto* gbNew = new QGroupBox(this);
    gbNew->setObjectName("gbNew");
    auto* form = new QFormLayout(gbNew);
    auto label = [this](const char* name) {
        auto* l = new QLabel(this);
        l->setObjectName(name);
        return l;
    };
    edtName = new QLineEdit(this);
    edtName->setObjectName("edtName");
    // The edits cap input at 20 characters for the name, 12 for the folder and 2 for the node.
    edtName->setMaxLength(20);
    edtDir = new QLineEdit(this);
    edtDir->setObjectName("edtDir");
    edtDir->setMaxLength(12);
    edtNod = new QLineEdit(this);
    edtNod->setObjectName("edtNod");
    edtNod->setMaxLength(2);
    edtNod->setMaximumWidth(60);
    cmbTipus = new QComboBox(this);
    cmbTipus->setObjectName("cmbTipus");
    form->addRow(label("lblName"), edtName);
    form->addRow(label("lblDir"), edtDir);
    form->addRow(label("lblNod"), edtNod);
    form->addRow(label("lblTipus"), cmbTipus);

    auto* gbOnline = new QGroupBox(this);
    gbOnline->setObjectName("gbOnline");
    auto* kinds = new QVBoxLayout(gbOnline);
    rgOnline = new QButtonGroup(this);
    rgOnline->setObjectName("rgOnline");
    for (int i = 0; i < kCollectionKindCount; ++i) {
        auto* b = new QRadioButton(QString::fromLatin1(collectionKinds()[i]), gbOnline);
        // A button's id is its index, so checkedId() gives the chosen collection kind.
        rgOnline->addButton(b, i);
        kinds->addWidget(b);
    }
    // The first kind starts checked, so a kind is always chosen unless the user changes it.
    rgOnline->button(0)->setChecked(true);

    auto* gbSites = new QGroupBox(this);
    gbSites->setObjectName("gbSites");
    auto* sitesLayout = new QVBoxLayout(gbSites);
    lbSites = new QListWidget(gbSites);
    lbSites->setObjectName("lbSites");
    // The existing sites are shown only for reference, without selection.
    lbSites->setSelectionMode(QAbstractItemView::NoSelection);
    sitesLayout->addWidget(lbSites);

    auto* left = new QVBoxLayout;
    left->addWidget(gbNew);
    left->addWidget(gbOnline);
    auto* columns = new QHBoxLayout;
    columns->setSpacing(12);
    columns->addLayout(left, 3);
    columns->addWidget(gbSites, 2);

    auto* buttons = new QDialogButtonBox(this);
    btnOk = buttons->addButton(QString(), QDialogButtonBox::AcceptRole);
    btnOk->setObjectName("btnOk");
    btnOk->setDefault(true);
    btnCancel = buttons->addButton(QString(), QDialogButtonBox::RejectRole);
    btnCancel->setObjectName("btnCancel");
    connect(btnOk, &QPushButton::clicked, this, [this] {
        try {
            btnOkClick();
        } catch (const std::exception& e) {
            showError(e.what());
        }
    });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 14, 14, 12);
    layout->setSpacing(12);
    layout->addLayout(columns);
    layout->addWidget(buttons);
    resize(560, 360);

    sysNewSetWords().apply(this, s_.LanguageIndex);

    // Opening.
    SiteStore store(s_.SharedDataPath);
    // The id is taken when the dialog opens and is used for the record on OK.
    newId_ = store.nextId();
    {
        Database shared(s_.SharedDataPath);
        // Without an operator record, a default OperatorRecord supplies OneSys.
        singleSite_ = readOperator(shared).value_or(OperatorRecord{}).OneSys;
    }
    const std::vector<SiteItem> sites = store.list();
    for (const SiteItem& site : sites)
        lbSites->addItem(QString::fromStdString(site.name));
    // route_ stays empty when no site exists yet.
    if (auto firstSite = store.first())
        route_ = firstSite->ROUTE;
    // The proposal is based on the number of existing sites and the localized default site name.
    const NewSiteProposal p = proposeNewSite(static_cast<int>(sites.size()), msg("@cDefSys"));
    edtName->setText(QString::fromStdString(p.name));
    edtDir->setText(QString::fromStdString(p.folder));
    edtNod->setText(QString::fromStdString(p.node));
    for (const std::string& type : exchangeTypes(s_.SharedDataPath, false))
        cmbTipus->addItem(QString::fromStdString(type));
    // The first exchange type is chosen when any exist, and the combo stays empty otherwise.
    if (cmbTipus->count() > 0)
        cmbTipus->setCurrentIndex(0);
}

std::string TSysNewSet::msg(std::string_view key) const { return sysNewSetWords().text(key, s_.LanguageIndex); }

// An error is shown and the field to correct gets focus, and the dialog stays open.
void TSysNewSet::fail(QLineEdit* field, const std::string& text)
{
    notify(text, MsgType::Error, MsgButton::Ok, MsgButton::Ok, msg("@cError"));
    field->setFocus();
}

void TSysNewSet::btnOkClick()
{
    // A name or folder of blanks is no name: the site could be neither chosen nor deleted.
    const std::string name = std::string(trimBlanks(edtName->text().toStdString()));
    const std::string dir = std::string(trimBlanks(edtDir->text().toStdString()));
    SiteStore store(s_.SharedDataPath);
    // Each problem ends the click through fail, and only None goes on to create the site.
    switch (checkNewSite(store, name, dir).problem) {
    case NewSiteProblem::EmptyName:
        return fail(edtName, msg("@cEmptySys"));
    case NewSiteProblem::EmptyDir:
        return fail(edtDir, msg("@cEmptyDir"));
    case NewSiteProblem::BadDir:
        return fail(edtDir, msg("@cBadDir") + dir);
    case NewSiteProblem::NameExists:
        return fail(edtName, msg("@cExists") + " " + name);
    case NewSiteProblem::DirExists:
        return fail(edtDir, msg("@cExists") + " " + dir);
    case NewSiteProblem::None:
        break;
    }
    const SysRecord record =
        newSiteRecord(name, dir, edtNod->text().toStdString(), cmbTipus->currentText().toStdString(),
                      std::max(0, rgOnline->checkedId()), route_, newId_);
    const std::string folder = createNewSite(right_, store, record);
    if (!singleSite_)
        s_.SiteDataPath = folder;
    s_.CurSysName = name;
    // Reached only when createNewSite returns. An exception from it reaches the OK handler's
    // showError and keeps the dialog open.
    accept();
}

}  // namespace klv
