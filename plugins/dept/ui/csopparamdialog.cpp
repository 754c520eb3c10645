/*
 * Builds and runs the dialog that edits one department group record, either a new one or a stored
 * one given by code. The constructor lays out the widgets, applies the texts in the chosen
 * language and calls load to fill the parent and package combos and the fields. Only then does it
 * connect the change handlers. codeEdited keeps OK disabled until a new code is non-empty and
 * unused, and parentChosen puts back the first parent when the choice lies at or below the group
 * itself. btnOkClick gathers the fields through shownFields and inserts or updates the row,
 * closing the dialog only when that goes through.
 */
#include "plugins/dept/ui/csopparamdialog.h"

#include "plugins/dept/core/grouptree.h"
#include "plugins/dept/ui/codedcombo.h"
#include "plugins/dept/ui/fieldrows.h"
#include "plugins/dept/ui/paymodebox.h"

#include "platform/gui/numedit.h"
#include "platform/notify/notifier.h"
#include "platform/rules/refusalwords.h"
#include "platform/rules/refused.h"
#include "platform/store/database.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace klv::dept {

namespace {

// Built once on the first call. withRefusalWords adds to these rows the texts for refusals, which
// btnOkClick looks up by a refusal's key.
const WordTable& deptParamWords()
{
    // The rules of a cost centre are told in the words every window gives them.
    static const WordTable table = withRefusalWords({
        {"%Form%", "Költséghely paraméterei", "Department attributes", "Parametrel departamentului"},
        {"lbl_id", "&Azonosító:", "&ID:", ""},
        {"lbl_nev", "&Név:", "&Name:", ""},
        {"lbl_cim", "&Cim:", "&Address:", ""},
        {"lbl_mobil", "Admin &mobil:", "Admin &mobile:", ""},
        {"lbl_email", "Admin &eMail:", "Admin &eMail:", ""},
        {"lbl_napi", "Napi keret:", "Daily budget:", ""},
        {"lbl_havi", "Havi keret:", "Monthly budget:", ""},
        {"lbl_min", "Min", "Min", ""},
        {"lbl_max", "Max", "Max", ""},
        {"rgFizmod", "&Fizetési mód", "&Pay mode", ""},
        {"rbFizmodK", "&Készpénz", "&Cash", "&Numerar"},
        {"rbFizmodA", "&Átutalás ", "&Transfer", "&Transfer"},
        {"rbFizmodC", "&Csekk", "C&heck", "&Cec"},
        {"lbl_parent", "&Besorolás:", "&Parent:", ""},
        {"lbl_szolg", "&Szolgáltatói csomag:", "&Service package:", ""},
        {"lbl_sap", "&SAP azonosító:", "&SAP ID:", ""},
        {"chkAktiv", "&Aktiv", "&Active", ""},
        {"btnOk", "&Ok", "&Ok", "&Ok"},
        {"btnCancel", "&Mégsem", "&Cancel", "&Renunta"},
    });
    return table;
}

// Rounds to the nearest whole number with halves away from zero, so 2.5 gives 3 and -2.5 gives -3.
// With the edits set to whole numbers this normally just turns 7.0 into 7.
int whole(const TNumEdit* e) { return static_cast<int>(std::lround(e->Value())); }

}  // namespace

TfrmCsopParam::TfrmCsopParam(UnitDialogContext ctx, int defaultPackage, std::string code, bool isNew, QWidget* parent)
    : QDialog(parent), ctx_(std::move(ctx)), defaultPackage_(defaultPackage), code_(std::move(code)), isNew_(isNew)
{
    setObjectName("frmCsopParam");
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* outer = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    outer->addLayout(form);

    edId_ = lineEdit(this, "ed_id", 6);
    pnlKod_ = new QLabel(this);
    pnlKod_->setObjectName("pnlKod");
    edNev_ = lineEdit(this, "ed_nev", 30);
    edCim1_ = lineEdit(this, "ed_cim1", 20);
    edCim2_ = lineEdit(this, "ed_cim2", 20);
    edMobil_ = lineEdit(this, "ed_mobil", 20);
    edEmail_ = lineEdit(this, "ed_email", 50);
    edNlimmin_ = numEdit(this, "ed_nlimmin");
    edNlimmax_ = numEdit(this, "ed_nlimmax");
    edHlimmin_ = numEdit(this, "ed_hlimmin");
    edHlimmax_ = numEdit(this, "ed_hlimmax");
    // The limits are whole-number columns: "12,5" is refused, not stored rounded.
    for (TNumEdit* e : {edNlimmin_, edNlimmax_, edHlimmin_, edHlimmax_})
        e->setWhole(true);
    rgFizmod_ = new PayModeBox(this);
    cbParent_ = new QComboBox(this);
    cbParent_->setObjectName("cbParent");
    cbSzolg_ = new QComboBox(this);
    cbSzolg_->setObjectName("cbSzolg");
    edSap_ = lineEdit(this, "ed_SAP", 10);
    pnlSap_ = new QLabel(this);
    pnlSap_->setObjectName("pnlSAP");
    chkAktiv_ = new QCheckBox(this);
    chkAktiv_->setObjectName("chkAktiv");
    // Both labels are warnings beside their edits: pnlKod shows the name of a group already using
    // the typed code, and pnlSap the name found for the typed SAP ID.
    for (QLabel* warn : {pnlKod_, pnlSap_})
        warn->setStyleSheet("color: red; font-weight: bold;");

    auto* idRow = new QHBoxLayout;
    idRow->addWidget(edId_);
    idRow->addWidget(pnlKod_, 1);
    auto* idBox = new QWidget(this);
    idBox->setLayout(idRow);
    idRow->setContentsMargins(0, 0, 0, 0);
    addRow(form, "lbl_id", idBox)->setBuddy(edId_);
    addRow(form, "lbl_nev", edNev_);
    addRow(form, "lbl_cim", edCim1_);
    form->addRow(QString(), edCim2_);
    addRow(form, "lbl_mobil", edMobil_);
    addRow(form, "lbl_email", edEmail_);
    // Builds one min/max pair. Its labels get no text here; their object names match the "lbl_min"
    // and "lbl_max" rows of the word table.
    const auto limits = [this](TNumEdit* min, TNumEdit* max) {
        auto* box = new QWidget(this);
        auto* row = new QHBoxLayout(box);
        row->setContentsMargins(0, 0, 0, 0);
        auto* minLabel = new QLabel(box);
        minLabel->setObjectName("lbl_min");
        auto* maxLabel = new QLabel(box);
        maxLabel->setObjectName("lbl_max");
        row->addWidget(minLabel);
        row->addWidget(min);
        row->addWidget(maxLabel);
        row->addWidget(max);
        return box;
    };
    addRow(form, "lbl_napi", limits(edNlimmin_, edNlimmax_));
    addRow(form, "lbl_havi", limits(edHlimmin_, edHlimmax_));
    form->addRow(rgFizmod_);
    addRow(form, "lbl_parent", cbParent_);
    QLabel* szolgLabel = addRow(form, "lbl_szolg", cbSzolg_);
    // The service package is kept as stored, its choice hidden.
    szolgLabel->hide();
    cbSzolg_->hide();
    auto* sapRow = new QHBoxLayout;
    sapRow->addWidget(edSap_);
    sapRow->addWidget(pnlSap_, 1);
    sapRow->setContentsMargins(0, 0, 0, 0);
    auto* sapBox = new QWidget(this);
    sapBox->setLayout(sapRow);
    addRow(form, "lbl_sap", sapBox)->setBuddy(edSap_);
    form->addRow(chkAktiv_);

    auto* buttons = new QHBoxLayout;
    btnOk_ = new QPushButton(this);
    btnOk_->setObjectName("btnOk");
    btnOk_->setDefault(true);
    auto* btnCancel = new QPushButton(this);
    btnCancel->setObjectName("btnCancel");
    buttons->addStretch();
    buttons->addWidget(btnOk_);
    buttons->addWidget(btnCancel);
    outer->addLayout(buttons);
    connect(btnOk_, &QPushButton::clicked, this, &TfrmCsopParam::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    deptParamWords().apply(this, ctx_.lang);
    load();
    // Connected only after load, so filling the fields runs none of codeEdited, sapEdited or
    // parentChosen. pnlSap therefore starts empty even for a stored SAP ID.
    connect(edId_, &QLineEdit::textChanged, this, &TfrmCsopParam::codeEdited);
    connect(edSap_, &QLineEdit::textChanged, this, &TfrmCsopParam::sapEdited);
    connect(cbParent_, &QComboBox::currentIndexChanged, this, &TfrmCsopParam::parentChosen);
}

void TfrmCsopParam::load()
{
    try {
        Database site(ctx_.siteFolder);
        // The first entry, "---" with an empty code, stands for no parent. Groups with an empty
        // code are left out, so only this entry has one.
        std::vector<CodedItem> parents{{"---", ""}};
        for (const CodedItem& i : groupItems(site))
            if (!i.code.empty())
                parents.push_back(i);
        fillCoded(cbParent_, parents);
        Database shared(ctx_.sharedFolder);
        const std::vector<CodedItem> packages = servicePackageItems(shared);
        fillCoded(cbSzolg_, packages);

        edId_->setEnabled(isNew_);
        if (isNew_) {
            chkAktiv_->setChecked(true);
            for (TNumEdit* e : {edNlimmin_, edNlimmax_, edHlimmin_, edHlimmax_})
                showNumber(e, 0);
            // For a new group code_ names the preselected parent, not the group's own code. If
            // afterwards no entry is current, "---" is taken.
            selectCode(cbParent_, code_);
            if (cbParent_->currentIndex() < 0)
                cbParent_->setCurrentIndex(0);
            selectCode(cbSzolg_, std::to_string(defaultPackage_));
            firstParent_ = code_;
            // OK stays off until codeEdited accepts a typed code.
            btnOk_->setEnabled(false);
            return;
        }
        // A code with no stored record gives default fields, so the form opens blank.
        const GroupFields f = readGroup(site, code_).value_or(GroupFields{});
        edId_->setText(QString::fromStdString(f.kod));
        edNev_->setText(QString::fromStdString(f.nev));
        edCim1_->setText(QString::fromStdString(f.cim1));
        edCim2_->setText(QString::fromStdString(f.cim2));
        edMobil_->setText(QString::fromStdString(f.mobile));
        edEmail_->setText(QString::fromStdString(f.email));
        showNumber(edNlimmin_, f.nLimMin);
        showNumber(edNlimmax_, f.nLimMax);
        showNumber(edHlimmin_, f.hLimMin);
        showNumber(edHlimmax_, f.hLimMax);
        rgFizmod_->setLetter(f.fizmod);
        // The stored root mark is shown as the "---" entry with the empty code.
        selectCode(cbParent_, f.parent == kRootMark ? std::string() : f.parent);
        // A package code missing from the shared list falls back to the default package, whose
        // number 3 would be looked up as "3".
        if (indexOfCode(packages, f.kodtbl) >= 0)
            selectCode(cbSzolg_, f.kodtbl);
        else
            selectCode(cbSzolg_, std::to_string(defaultPackage_));
        edSap_->setText(QString::fromStdString(f.sap));
        chkAktiv_->setChecked(f.aktiv);
        // Kept as stored, root mark included, for parentChosen to compare with and to put back.
        firstParent_ = f.parent;
    } catch (const std::exception& e) {
        showError(e.what());
    }
}

void TfrmCsopParam::codeEdited()
{
    // Each edit starts from OK off and no warning, and the root mark itself never enables OK.
    btnOk_->setEnabled(false);
    pnlKod_->clear();
    const std::string code = textOf(edId_);
    if (code == kRootMark)
        return;
    try {
        Database site(ctx_.siteFolder);
        // A code already in use shows its group's name and keeps OK off. An unused code enables OK
        // unless it is empty.
        if (auto name = groupNameOfCode(site, code))
            pnlKod_->setText(QString::fromStdString(*name));
        else
            btnOk_->setEnabled(!code.empty());
    } catch (const std::exception& e) {
        showError(e.what());
    }
}

void TfrmCsopParam::sapEdited()
{
    try {
        Database site(ctx_.siteFolder);
        pnlSap_->setText(QString::fromStdString(groupNameOfSap(site, textOf(edSap_))));
    } catch (const std::exception& e) {
        showError(e.what());
    }
}

void TfrmCsopParam::parentChosen()
{
    const std::string chosen = chosenCode(cbParent_).value_or("");
    bool refused = false;
    // A new group is not checked against any subtree, so every parent is accepted.
    if (!isNew_) {
        try {
            Database site(ctx_.siteFolder);
            // A group is never its own parent nor a child of its own descendant.
            refused = isAtOrBelow(site, chosen, code_);
        } catch (const std::exception& e) {
            showError(e.what());
        }
    }
    if (refused) {
        // Signals are blocked while the first parent is put back, so this handler does not run
        // again for the restoring change.
        const QSignalBlocker block(cbParent_);
        selectCode(cbParent_, firstParent_ == kRootMark ? std::string() : firstParent_);
        parentChanged_ = false;
        return;
    }
    // An accepted choice counts as a change only when its code differs from the parent loaded
    // first.
    parentChanged_ = chosen != firstParent_;
}

GroupFields TfrmCsopParam::shownFields() const
{
    GroupFields f;
    // A stored group keeps its loaded code, since its code edit is disabled.
    f.kod = isNew_ ? textOf(edId_) : code_;
    f.nev = textOf(edNev_);
    f.cim1 = textOf(edCim1_);
    f.cim2 = textOf(edCim2_);
    f.mobile = textOf(edMobil_);
    f.email = textOf(edEmail_);
    f.nLimMin = whole(edNlimmin_);
    f.nLimMax = whole(edNlimmax_);
    f.hLimMin = whole(edHlimmin_);
    f.hLimMax = whole(edHlimmax_);
    f.fizmod = rgFizmod_->letter();
    f.parent = chosenCode(cbParent_).value_or("");
    // With no package chosen the code "1" is stored.
    f.kodtbl = chosenCode(cbSzolg_).value_or("1");
    f.sap = textOf(edSap_);
    f.aktiv = chkAktiv_->isChecked();
    return f;
}

std::string TfrmCsopParam::storedCode() const { return isNew_ ? textOf(edId_) : code_; }

void TfrmCsopParam::btnOkClick()
{
    if (!btnOk_->isEnabled())
        return;
    const GroupFields f = shownFields();
    try {
        Database site(ctx_.siteFolder);
        if (isNew_) {
            // When the insert returns false the dialog stays open and nothing is shown here.
            if (!insertGroup(site, f))
                return;
        } else {
            updateGroup(site, code_, f, chosenCode(cbParent_));
        }
    } catch (const Refused& r) {
        // A refusal is shown as the word-table text for its key followed by its detail, and the
        // dialog stays open so the entry can be corrected.
        showError(deptParamWords().text(r.key(), ctx_.lang) + r.detail());
        return;
    } catch (const std::exception& e) {
        showError(e.what());
        return;
    }
    // Reached only after the insert or update went through without a refusal or error.
    accept();
}

}  // namespace klv::dept
